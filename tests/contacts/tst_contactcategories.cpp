// The left pane of the contacts page in the running main window: the seven
// category buttons with their views and the page 搜索, each filling the
// contact list.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "ContactRows.h"
#include "ContactsPageProgram.h"

#include "contacts/ContactCategoryPane.h"
#include "contacts/ContactListModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactsPage.h"
#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "shell/MainWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace ContactRows;

namespace {

// Stores one contact record (flag 2) dated daysAgo days before today, at 15:00. With today
// 2026-06-20 and 16 days the createdate is 2026-06-04 15:00:00. The first argument may also be a
// group's key, which recency() uses for a record that must be ignored.
void addRecord(qint64 contact, const QDate& today, int daysAgo)
{
    Db().exec("insert into useraction (useruid,flag,titlemsg,createdate) values (?,2,'见面',?)",
              {contact, today.addDays(-daysAgo).toString("yyyy-MM-dd") + QStringLiteral(" 15:00:00")});
}

} // namespace

// Each test starts the whole program on an empty account, adds its own contacts, and then clicks a
// category button or a search choice and compares the names in the list. Contacts and records go
// in after startProgram(), which makes the account, and before the click whose view has to count
// them. The expected names are in the order listed() sorts them, not in the order of the page.
class TestContactCategories : public QObject, protected ContactsPageProgram {
    Q_OBJECT

    ContactCategoryPane* pane() const { return page()->categoryPane(); }
    // Hides the inherited function of the same name, so the call has to be qualified to reach it.
    bool startProgram() { return ContactsPageProgram::startProgram("categories", QSize(1000, 900)); }
    void clickButton(ContactCategoryPane::View view) { QTest::mouseClick(pane()->viewButton(view), Qt::LeftButton); }
    // The captions in the contact list, sorted by character code so that the page's own order does
    // not matter. The names used here therefore come out as 丁, 丙, 乙, 甲.
    QStringList listed() const
    {
        QStringList out;
        ContactListModel* m = page()->listModel();
        for (int r = 0; r < m->rowCount(); ++r) out << m->rowAt(r).caption;
        out.sort();
        return out;
    }
    // The texts of the direct children in tree order. A null parent gives an empty list, so a
    // missing entry shows up as a failed comparison.
    static QStringList captions(QTreeWidgetItem* parent)
    {
        QStringList out;
        for (int i = 0; parent && i < parent->childCount(); ++i) out << parent->child(i)->text(0);
        return out;
    }
    // The first child whose text starts with prefix, or null. A prefix is enough because most
    // entries carry a count behind their name, as in "一周前(1)".
    static QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& prefix)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0).startsWith(prefix)) return parent->child(i);
        return nullptr;
    }
    // Sends a real mouse click to the middle of the item. It is scrolled into view first, since a
    // position outside the viewport would hit nothing. A null item fails the test, but QVERIFY
    // returns from this helper alone and the caller runs on.
    void clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        QVERIFY(item);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    // Reads the list directly after the click without waiting for events, so the page has to fill
    // it while it handles the click.
    QStringList listedBy(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        clickItem(tree, item);
        return listed();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no test sees the contacts
    // or settings of another.
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    // The window goes first, while the account and the services it works with still exist. The
    // message box answerer goes last, so it is there during the whole teardown.
    void cleanup()
    {
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        // Carries out pending deleteLater() calls now; otherwise those objects could live on into
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Checks the two ways of counting by age. The first group puts a contact under its newest
    // record, the second under each period that holds one of its records.
    void recency()
    {
        const QDate today(2026, 6, 20);
        // Pins the program's time to the date addRecord() counts back from, so the ages stay the
        // same on whatever day the test runs.
        FixedClock clock(QDateTime(today, QTime(10, 0)));
        QVERIFY(startProgram());
        const qint64 a = addContact("甲");
        const qint64 b = addContact("乙");
        addContact("丙");
        addContact("丁");
        addRecord(a, today, 16);
        addRecord(a, today, 40);
        addRecord(b, today, 3);
        addRecord(b, today, 100);
        const qint64 group = addGroup("组");
        addRecord(group, today, 200); // a group's record lists nobody

        clickButton(ContactCategoryPane::Records);
        QCOMPARE(pane()->views()->currentIndex(), int(ContactCategoryPane::CategoryPage));
        QTreeWidget* tree = pane()->categoryTree();
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("联系记录"));
        QCOMPARE(captions(root), QStringList({"最近一次联系发生在", "过去一段时间联系过"}));
        QTreeWidgetItem* last = root->child(0);
        QTreeWidgetItem* within = root->child(1);
        // The first-level entry has a text colour of its own, compared exactly.
        QCOMPARE(last->foreground(0).color(), QColor(31, 58, 135));
        // Each contact stands in one entry: 乙 by its 3-day-old record, 甲 by its 16-day-old one, 丙
        // and 丁 under 没有记录. The counts add up to the four contacts, and the group is not among
        // them.
        QCOMPARE(captions(last), QStringList({"最近7天内(1)", "一周前(1)", "半个月前(0)", "一个月前(0)", "两个月前(0)",
                                              "三个月前(0)", "半年前(0)", "一年前(0)", "没有记录(2)"}));
        // These periods contain one another. 乙 counts from the first on; 甲 joins at 过去一个月内 with 16
        // days, and its second record, 40 days old, does not count it twice.
        QCOMPARE(captions(within),
                 QStringList({"过去一周内(1)", "过去一个月内(2)", "过去三个月内(2)", "过去半年内(2)", "过去一年内(2)"}));

        // The 16-day-old record: 一周前, not 半个月前.
        QCOMPARE(listedBy(tree, child(last, "一周前")), QStringList({"甲"}));
        // An entry with count 0 has to empty the list, which still shows 甲 from the click before.
        QCOMPARE(listedBy(tree, child(last, "半个月前")), QStringList());
        // Records 3 and 100 days old: only in 最近7天内 in the first group.
        QCOMPARE(listedBy(tree, child(last, "最近7天内")), QStringList({"乙"}));
        QCOMPARE(listedBy(tree, child(last, "三个月前")), QStringList());
        for (const char* w : {"过去一周内", "过去一个月内", "过去三个月内", "过去半年内", "过去一年内"})
            QVERIFY2(listedBy(tree, child(within, QString::fromUtf8(w))).contains(QStringLiteral("乙")), w);
        // 没有记录: exactly the contacts without records.
        QCOMPARE(listedBy(tree, child(last, "没有记录")), QStringList({"丁", "丙"}));
        // A first-level entry lists nobody.
        QCOMPARE(listedBy(tree, last), QStringList());

        // The arrow keys list each entry's contacts.
        clickItem(tree, child(last, "最近7天内"));
        tree->setFocus();
        // No mouse is involved here, so the list has to follow the current item and not just
        // clicks.
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("一周前(1)"));
        QCOMPARE(listed(), QStringList({"甲"}));
        QTest::keyClick(tree, Qt::Key_Up);
        QCOMPARE(listed(), QStringList({"乙"}));
    }

    // Four contacts cover a filled value, an empty text and a column not given at all. The group
    // carries the position 经理 too, so it would raise that count to 2 if groups were included.
    void valuesStarsAndPlaces()
    {
        QVERIFY(startProgram());
        addContact("甲", 0, {{"uzw", "经理"}, {"uwkaddress", "墨舟公司"}, {"ulevel", 0}, {"usf2", "浙江"}, {"text2", "杭州"}});
        addContact("乙", 0, {{"uzw", ""}, {"uwkaddress", ""}, {"ulevel", 3}, {"usf2", "浙江"}, {"text2", "宁波"}});
        addContact("丙", 0, {{"ulevel", 4}});
        addContact("丁", 0, {{"ulevel", 4}, {"usf2", "北京"}});
        addGroup("组", 0, 1, 0, {{"uzw", "经理"}});

        // 职务: one 未填写 first for null and "" together.
        clickButton(ContactCategoryPane::Positions);
        QTreeWidget* tree = pane()->categoryTree();
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(captions(root), QStringList({"未填写 (3)", "经理 (1)"}));
        QCOMPARE(listedBy(tree, root->child(0)), QStringList({"丁", "丙", "乙"}));
        QCOMPARE(listedBy(tree, root->child(1)), QStringList({"甲"}));

        // 单位: null and "" may each give one.
        clickButton(ContactCategoryPane::Companies);
        // The tree is the same widget as before but filled anew, so the root is fetched again and
        // no item of the former view is used.
        root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("单位"));
        QStringList companies = captions(root);
        // Sorted because the order of the two 未填写 entries is left open.
        companies.sort();
        QCOMPARE(companies, QStringList({"墨舟公司 (1)", "未填写 (1)", "未填写 (2)"}));
        QCOMPARE(listedBy(tree, child(root, "墨舟公司")), QStringList({"甲"}));
        // Clicking one 未填写 entry lists both kinds: 乙 with the empty text and 丙 and 丁 without a
        // value, three names although the entries count 1 and 2.
        QCOMPARE(listedBy(tree, child(root, "未填写")), QStringList({"丁", "丙", "乙"}));

        // 星级: the sixth entry counts ulevel 3 and above.
        clickButton(ContactCategoryPane::Stars);
        QCOMPARE(pane()->views()->currentIndex(), int(ContactCategoryPane::StarPage));
        QTreeWidget* stars = pane()->starTree();
        QTreeWidgetItem* top = stars->topLevelItem(0);
        // The entries stand for ulevel 0 to 4: 甲 has 0, 乙 has 3, 丙 and 丁 have 4. 乙 is counted in
        // the fourth and again in the sixth, where 1 and 2 make 3.
        QCOMPARE(captions(top), QStringList({"(1)", "(0)", "(0)", "(1)", "(2)", "应多联系(3)"}));
        QCOMPARE(listedBy(stars, top->child(5)), QStringList({"丁", "丙", "乙"}));
        QCOMPARE(listedBy(stars, top->child(4)), QStringList({"丁", "丙"}));
        QCOMPARE(listedBy(stars, top->child(0)), QStringList({"甲"}));

        // 位置: provinces with their cities.
        clickButton(ContactCategoryPane::Places);
        root = tree->topLevelItem(0);
        // 丙 has no province and gets no entry here, unlike the 未填写 entries of the views above.
        QCOMPARE(captions(root), QStringList({"北京", "浙江"}));
        QCOMPARE(captions(child(root, "浙江")), QStringList({"杭州", "宁波"}));
        // A province lists the contacts of all its cities, here 宁波 and 杭州.
        QCOMPARE(listedBy(tree, child(root, "浙江")), QStringList({"乙", "甲"}));
        QCOMPARE(listedBy(tree, child(child(root, "浙江"), "宁波")), QStringList({"乙"}));

        // 分组 shows the group tree again.
        clickButton(ContactCategoryPane::Groups);
        // QCOMPARE needs both sides to have the same type, hence the cast to QWidget*.
        QCOMPARE(pane()->views()->currentWidget(), static_cast<QWidget*>(page()->tree()));
    }

    // The labels are used 2, 1 and 0 times (朋友, 同事, 客户) and have indexnum 5, 1 and 9, so the two
    // ways of sorting give different orders and cannot be mistaken for each other.
    void labelOrder_data()
    {
        QTest::addColumn<int>("setting"); // -1: none written
        QTest::addColumn<QStringList>("order");
        QTest::newRow("by count (default)") << -1 << QStringList({"朋友", "同事", "客户"});
        QTest::newRow("ISAllPX 0: by indexnum, largest first") << 0 << QStringList({"客户", "朋友", "同事"});
    }
    void labelOrder()
    {
        QFETCH(int, setting);
        QFETCH(QStringList, order);
        // Written before the program starts, so the value is in place whenever it is read. With -1
        // the key stays out of the file and the default applies.
        if (setting >= 0) IniFile(ConfigIniPath()).writeInteger(QStringLiteral("UForm"), QStringLiteral("ISAllPX"), setting);
        QVERIFY(startProgram());
        const qint64 a = addContact("甲");
        const qint64 b = addContact("乙");
        Db().exec("insert into userplaces (placename,indexnum) values ('同事',1),('朋友',5),('客户',9)");
        Db().exec("insert into userlinkplace (keyid,placename) values (?,'朋友'),(?,'朋友'),(?,'同事')", {a, b, a});
        clickButton(ContactCategoryPane::Labels);
        QCOMPARE(pane()->views()->currentIndex(), int(ContactCategoryPane::LabelPage));
        QTreeWidget* labels = pane()->labelList();
        QStringList names;
        for (int i = 0; i < labels->topLevelItemCount(); ++i) names << labels->topLevelItem(i)->text(0);
        QCOMPARE(names, order);
        QTreeWidgetItem* friends = labels->findItems(QStringLiteral("朋友"), Qt::MatchExactly).value(0);
        QCOMPARE(friends->text(1), QStringLiteral("2"));
        QCOMPARE(listedBy(labels, friends), QStringList({"乙", "甲"}));

        // RefreshLabelTree acts while the labels are shown.
        Db().exec("insert into userplaces (placename,indexnum) values ('新标签',0)");
        Contacts::RefreshLabelTree();
        QCOMPARE(labels->topLevelItemCount(), 4);
    }

    // Contacts and a group share the digits 12345 in different columns, so each search shows which
    // columns it reads and that groups stay out.
    void searchPage()
    {
        QVERIFY(startProgram());
        addGroup("组", 0, 1, 0, {{"uwtlp", "0571-12345"}});
        addContact("甲", 0, {{"umtel", "13912345000"}, {"ufz", "老同学"}});
        addContact("乙", 0, {{"uemail", "yi@x.cn"}, {"uqq", "777"}});
        addContact("丙", 0, {{"field2", "12345"}});
        QTabWidget* tabs = pane()->pages();
        QCOMPARE(tabs->tabText(0), QStringLiteral("查看"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("搜索"));
        tabs->setCurrentIndex(1);
        QVERIFY(pane()->searchChoices()->button(0)->isChecked());
        QComboBox* fields = pane()->fieldBox();
        QCOMPARE(fields->itemText(0), QStringLiteral("指定字段"));
        // One item for each user field caption, plus 指定字段 at the top.
        QCOMPARE(fields->count(), int(Settings().userFieldCaptions.size()) + 1);

        // Picks a search choice by its button id, enters the text, clicks the search button and
        // returns the sorted names. The list is not cleared in between, so a search that does
        // nothing returns the names of the one before.
        auto search = [&](int choice, const QString& text) {
            pane()->searchChoices()->button(choice)->click();
            pane()->searchBox()->setText(text);
            QTest::mouseClick(pane()->searchButton(), Qt::LeftButton);
            return listed();
        };
        // 电话号码 with a text a group row holds: no group.
        QCOMPARE(search(1, QStringLiteral("12345")), QStringList({"丙", "甲"}));
        // The spaces around the name are dropped before the search.
        QCOMPARE(search(0, QStringLiteral(" 乙 ")), QStringList({"乙"}));
        QCOMPARE(search(2, QStringLiteral("x.cn")), QStringList({"乙"}));
        QCOMPARE(search(6, QStringLiteral("同学")), QStringList({"甲"}));
        QCOMPARE(page()->countLabel()->text(), QStringLiteral("当前窗口共1人"));
        // 所有: every field.
        QCOMPARE(search(7, QStringLiteral("777")), QStringList({"乙"}));
        // 指定字段 itself searches nothing: the list stays.
        fields->setCurrentIndex(0);
        // 乙 is left over from the search for 777; a search by name would have given 甲.
        QCOMPARE(search(8, QStringLiteral("甲")), QStringList({"乙"}));
        // A chosen field: that column only.
        fields->setCurrentIndex(fields->findData(QStringLiteral("ufz")));
        // findData() gives -1 for an unknown column and 0 would be 指定字段, so anything above 0 is a
        // real field.
        QVERIFY(fields->currentIndex() > 0);
        QCOMPARE(search(8, QStringLiteral("同学")), QStringList({"甲"}));
        QCOMPARE(search(8, QStringLiteral("777")), QStringList());
        // A quote or percent sign is a plain character.
        QCOMPARE(search(0, QStringLiteral("%")), QStringList());
    }
};

QM_TEST_MAIN(TestContactCategories)
#include "tst_contactcategories.moc"
