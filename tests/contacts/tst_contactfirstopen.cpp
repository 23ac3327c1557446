// The contacts page's first open through the navigation bar: a group tree
// that its count says is large is read over turns of the event loop under
// a busy sign (the root alone shown meanwhile) and ends as the tree read at
// once; a small one is read at once without the sign. The choice is made by
// the count of rows, never by a time, so these cases set the limit.
#include "support/TestMain.h"
#include "ContactRows.h"
#include "ContactsPageProgram.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactTreeReader.h"
#include "core/ChangeNotices.h"

#include <QPointer>

using namespace ContactRows;

namespace {

// Every node below the root, indented by its depth.
void describe(const ContactTreeNode* node, int depth, QStringList& out)
{
    for (const auto& c : node->children) {
        out << QString(depth * 2, QLatin1Char(' ')) + c->text;
        describe(c.get(), depth + 1, out);
    }
}

QStringList described(const ContactTreeNode* root)
{
    QStringList out;
    if (root) describe(root, 0, out);
    return out;
}

// Groups with members, a group inside a group, a contact under the root
// and one whose group is missing: 12 rows.
void fillTree()
{
    const qint64 friends = addGroup(QStringLiteral("朋友"), 0, 1, 0);
    const qint64 work = addGroup(QStringLiteral("同事"), 0, 1, 1);
    const qint64 team = addGroup(QStringLiteral("项目组"), work, 2, 0);
    for (int i = 0; i < 3; ++i) addContact(QStringLiteral("朋友%1").arg(i), friends, {{"nodeindex", i}});
    for (int i = 0; i < 2; ++i) addContact(QStringLiteral("同事%1").arg(i), work, {{"nodeindex", i}});
    for (int i = 0; i < 2; ++i) addContact(QStringLiteral("组员%1").arg(i), team, {{"nodelevel", 3}, {"nodeindex", i}});
    addContact(QStringLiteral("张三"), 0, {{"nodeindex", 2}});
    addContact(QStringLiteral("无组"), 99999, {{"nodeindex", 0}});
}

} // namespace

class TestContactFirstOpen : public QObject, public ContactsPageProgram {
    Q_OBJECT

    int savedLimit_ = ContactsPage::treeRowsReadInSlices;

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        makeProgram(QStringLiteral("firstopen"));
        fillTree();
        QCOMPARE(ContactTreeReader(Db()).rowCount(), 12);
    }
    // The window shown, then the navigation bar's 人脉 clicked; false when
    // no page came.
    bool clickContacts()
    {
        main_->show();
        if (!QTest::qWaitForWindowExposed(main_.get())) return false;
        main_->findNavButton(QStringLiteral("toolbar06"))->click();
        return page() && page()->isVisible();
    }

    void cleanup()
    {
        ContactsPage::treeRowsReadInSlices = savedLimit_;
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
    }

    void largeTreeReadsUnderItsBusySign_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("sliced");
        QTest::newRow("fewer rows than the limit: at once") << 13 << false;
        QTest::newRow("as many rows as the limit: in slices") << 12 << true;
        QTest::newRow("far more rows than the limit: in slices") << 1 << true;
    }
    void largeTreeReadsUnderItsBusySign()
    {
        QFETCH(int, limit);
        QFETCH(bool, sliced);
        ContactsPage::treeRowsReadInSlices = limit;
        const QStringList whole = described(ContactTreeReader(Db()).load().get());
        QVERIFY(clickContacts());
        ContactsPage* p = page();
        // Right after the click, before the event loop has turned again.
        QCOMPARE(p->loading(), sliced);
        QCOMPARE(p->showsBusySign(), sliced);
        if (sliced) {
            QVERIFY(p->cursor().shape() == Qt::BusyCursor);
            QCOMPARE(described(p->treeModel()->root()), QStringList());
            QVERIFY(p->tree()->isExpanded(p->treeModel()->indexOf(p->treeModel()->root())));
            QTRY_VERIFY(!p->loading());
        }
        QVERIFY(!p->showsBusySign());
        QVERIFY(p->cursor().shape() != Qt::BusyCursor);
        QCOMPARE(described(p->treeModel()->root()), whole);
        QVERIFY(p->tree()->isExpanded(p->treeModel()->indexOf(p->treeModel()->root())));
        // Nothing chosen, nothing listed: the page as a first open leaves it.
        QVERIFY(!p->tree()->currentIndex().isValid());
        QCOMPARE(p->listModel()->rowCount(), 0);
    }

    // A contact saved elsewhere while the tree is read is in the tree once
    // it is read.
    void changeWhileReadingIsShown()
    {
        ContactsPage::treeRowsReadInSlices = 1;
        QVERIFY(clickContacts());
        QVERIFY(page()->loading());
        const qint64 added = addContact(QStringLiteral("新来的"), 0, {{"nodeindex", 3}});
        ChangeNotices::announce(RecordKind::Contact, added, ChangeKind::Inserted);
        QTRY_VERIFY(!page()->loading());
        QVERIFY(!page()->showsBusySign());
        QVERIFY(page()->treeModel()->findNode(added));
        QCOMPARE(described(page()->treeModel()->root()), described(ContactTreeReader(Db()).load().get()));
    }

    // The account closing while the tree is read: the read stops there (the
    // page goes, or stays without a row of the account and its sign), and
    // nothing of it runs on afterwards.
    void accountClosingStopsTheRead()
    {
        ContactsPage::treeRowsReadInSlices = 1;
        QVERIFY(clickContacts());
        QPointer<ContactsPage> p = page();
        QVERIFY(p->loading());
        ChangeNotices::announceAccountClosing();
        QTest::qWait(100);
        if (p) {
            QVERIFY(!p->loading());
            QVERIFY(!p->showsBusySign());
            QVERIFY(!p->treeModel()->root() || p->treeModel()->root()->children.empty());
        }
    }
};

QM_TEST_MAIN(TestContactFirstOpen)
#include "tst_contactfirstopen.moc"
