// The rules of the contacts page without its window: the tree read from the
// account, the cells of the list, the letter filter, the all-fields,
// field-set and name searches, the pinyin-initials match, the stored
// layout and the search scopes.
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "ContactRows.h"

#include "contacts/ContactCellRules.h"
#include "contacts/ContactFieldSets.h"
#include "contacts/ContactListReader.h"
#include "contacts/ContactSearch.h"
#include "contacts/ContactTreeReader.h"
#include "contacts/ContactViewLayout.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "core/ProgramSettings.h"

using namespace ContactRows;

namespace {

// Keeps the order of the rows, so comparing the result with a list checks the order too. Tests
// that don't care about the order use contains() on it.
QStringList captionsOf(const QVector<ContactListRow>& rows)
{
    QStringList out;
    for (const ContactListRow& r : rows) out << r.caption;
    return out;
}

// Takes the direct children only; deeper levels are checked by calling it on the child in
// question.
QStringList childTexts(const ContactTreeNode& node)
{
    QStringList out;
    for (const auto& c : node.children) out << c->text;
    return out;
}

// The name becomes the caption and takes no cell, so the birthday is cell 0 and the stars are cell
// 1.
const QStringList kBirthdayColumns = {QStringLiteral("uname"), QStringLiteral("glrq"), QStringLiteral("ulevel")};

} // namespace

class TestContactRules : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;

private Q_SLOTS:
    // Runs before every data row as well, so birthdayCells() can expect its contact to be the only
    // one in the account.
    void init()
    {
        TestHome::reset();
        Settings().load();
        account_ = std::make_unique<TestAccount>("rules");
    }
    void cleanup() { account_.reset(); }

    // The root isn't a row of userinfo: load() makes it even when there is nothing to read, so its
    // text, icon and mark have to be there without any data.
    void emptyAccountTreeIsTheRootAlone()
    {
        const auto root = ContactTreeReader(Db()).load();
        QCOMPARE(root->text, QStringLiteral("分组"));
        QCOMPARE(root->icon, int(ContactIconRoot));
        QCOMPARE(root->record.rootMark, qint64(1));
        QVERIFY(root->children.empty());
    }

    // Rows are written in a different order from the one expected, so the result can come only
    // from the stored places and from the rule that groups go first.
    void treeKeepsOrderGroupsFirstAndOrphansUnderTheRoot()
    {
        const qint64 work = addGroup("工作", 0, 1, 1);
        const qint64 home = addGroup("家庭", 0, 1, 0);
        addContact("张三", work, {{"nodeindex", 1}, {"uxb", " 男 "}});
        addContact("李四", work, {{"nodeindex", 0}, {"uxb", "女"}});
        // Place 5 puts this subgroup behind both contacts of its parent, at 0 and 1, yet it is
        // expected as the first child.
        const qint64 sub = addGroup("同事", work, 2, 5);
        addContact("王五", 0, {{"nodeindex", 0}, {"uxb", "男女"}});
        // A group whose parent row was deleted outside the program, with a member.
        const qint64 lost = addGroup("旧组", 999, 2, 0);
        addContact("赵六", lost);
        const auto root = ContactTreeReader(Db()).load();
        // The orphaned group hangs under the root and comes first there, ahead of the groups at
        // places 0 and 1. The contact at place 0 still comes after every group.
        QCOMPARE(childTexts(*root), QStringList({"旧组", "家庭", "工作", "王五"}));
        const ContactTreeNode* lostNode = root->children[0].get();
        // Although the node is shown under the root, it keeps the key of its missing parent, 999.
        // Its own member is still found below it.
        QCOMPARE(lostNode->storedParent, qint64(999));
        QCOMPARE(childTexts(*lostNode), QStringList({"赵六"}));
        const ContactTreeNode* workNode = root->children[2].get();
        QCOMPARE(childTexts(*workNode), QStringList({"同事", "李四", "张三"}));
        QCOMPARE(workNode->children[0]->keyid, sub);
        QCOMPARE(workNode->children[1]->icon, int(ContactIconFemale));
        QCOMPARE(workNode->children[2]->icon, int(ContactIconMale));
        QCOMPARE(root->children[3]->icon, int(ContactIconMale)); // "男" anywhere wins
        QCOMPARE(root->children[1]->keyid, home);
        QCOMPARE(root->children[1]->icon, int(ContactIconGroup));
        // The stored parent key is not changed.
        QCOMPARE(Db().scalar("select nodeparentkey from userinfo where keyid=?", {lost}).toLongLong(), qint64(999));
    }

    void treeDeciphersOlderRows()
    {
        const qint64 g = addGroup("组");
        addLegacyContact("孙七", g, {{"uxb", "女"}, {"uemail", "sun@example.com"}, {"umtel", "13800000000"}});
        const auto root = ContactTreeReader(Db()).load();
        const ContactTreeNode* n = root->children[0]->children[0].get();
        QCOMPARE(n->text, QStringLiteral("孙七"));
        QCOMPARE(n->record.email, QStringLiteral("sun@example.com"));
        QCOMPARE(n->record.mobile, QStringLiteral("13800000000"));
        // The icon follows the sex, so this also shows that the older row's uxb was read as 女.
        QCOMPARE(n->icon, int(ContactIconFemale));
    }

    // Each case gives two expected texts for the same row: the one made when the list is filled
    // and the one made when a single row is read again. They come from different rule sets and
    // often differ.
    void birthdayCells_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("udtfmt");
        QTest::addColumn<QString>("uhsr");
        QTest::addColumn<QString>("glrq");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("refresh");
        // The lunar text that the refreshed row works out from the solar date 1980-06-16. It
        // doesn't look at uhsr, which is why it ends in 初四 even where uhsr says 5-3.
        const QString b = QStringLiteral(" 阴历") + QStringLiteral("庚申【猴】年五月初四");
        // The fill joins two columns: month and day from uhsr (5-3, 五月初三) and the year from glrq
        // (1980).
        QTest::newRow("lunar month-day takes the solar year")
            << false << "阴历" << "5-3" << "1980-06-16 00:00:00" << "阴历1980年五月初三" << b;
        // With a year in uhsr, that year wins over the one in glrq: 1979 and not 1980.
        QTest::newRow("lunar with its own year") << false << "阴历" << "1979-5-3" << "1980-06-16 00:00:00"
                                                 << "阴历1979年五月初三" << b;
        // The fill shows nothing for a lunar year of 1930, while the refreshed text is unaffected
        // because it rests on glrq.
        QTest::newRow("lunar year out of range") << false << "阴历" << "1930-5-3" << "1980-06-16 00:00:00" << ""
                                                 << b;
        // The refreshed row puts 阳历 before the solar date and the fill doesn't.
        QTest::newRow("solar") << false << "阳历" << "" << "1980-06-16 00:00:00" << "1980年6月16日"
                               << "阳历1980年6月16日";
        // With both calendars marked, the fill keeps to the solar date. The refreshed cell holds
        // both texts, the solar one first, with a line break between them.
        QTest::newRow("both, plain row: the solar date")
            << false << "阳历阴历" << "5-4" << "1980-06-16 00:00:00" << "1980年6月16日"
            << QStringLiteral("阳历1980年6月16日\r\n") + b;
        // Without a solar date there is nothing to convert, so uhsr is shown as it was typed,
        // after the word 阴历, in both texts.
        QTest::newRow("older row, both, no solar date")
            << true << "阳历阴历" << "1979-5-3" << "" << " 阴历 1979-5-3" << " 阴历 1979-5-3";
        // A uhsr that can't be read as numbers leaves the filled cell empty, but the refreshed one
        // still shows the typed text.
        QTest::newRow("lunar text of no numbers") << false << "阴历" << "x-5-3" << "" << "" << " 阴历 x-5-3";
    }
    void birthdayCells()
    {
        QFETCH(bool, legacy);
        QFETCH(QString, udtfmt);
        QFETCH(QString, uhsr);
        QFETCH(QString, glrq);
        QFETCH(QString, fill);
        QFETCH(QString, refresh);
        Fields f{{"udtfmt", udtfmt}, {"uhsr", uhsr}};
        // An empty date means that the column isn't passed at all, which is different from passing
        // an empty text.
        if (!glrq.isEmpty()) f.insert("glrq", glrq);
        const qint64 id = legacy ? addLegacyContact("甲", 0, f) : addContact("甲", 0, f);
        QVector<ContactListRow> rows;
        // Parent 0 stands for the top level, where the contact was added. The filled row is made
        // here and the single read follows below, both from the same stored row.
        QVERIFY(ContactListReader(Db()).fill(ContactListReader::groupMembersSql(false), {0}, kBirthdayColumns, rows));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].caption, QStringLiteral("甲"));
        QCOMPARE(rows[0].cells.value(0), fill);
        const auto again = ContactListReader(Db()).readRow(id, kBirthdayColumns);
        QVERIFY(again);
        QCOMPARE(again->cells.value(0), refresh);
    }

    // The number of stars is the level plus one: 0 gives one star, 2 gives three and 4 gives five.
    // A row without a level shows one star, the same as level 0.
    void starsAndOtherCells_data()
    {
        QTest::addColumn<QVariant>("level");
        QTest::addColumn<QString>("stars");
        QTest::newRow("0") << QVariant(0) << "★";
        QTest::newRow("2") << QVariant(2) << "★★★";
        QTest::newRow("4") << QVariant(4) << "★★★★★";
        QTest::newRow("none") << QVariant() << "★";
    }
    void starsAndOtherCells()
    {
        QFETCH(QVariant, level);
        QFETCH(QString, stars);
        // uemail is left empty and text1 holds an address, which the record must then give as its
        // email. jnrfmt supplies the 阳历 in front of the anniversary.
        Fields f{{"uemail", ""}, {"text1", "second@example.com"}, {"ujhjnr", "1990-10-01 00:00:00"}, {"jnrfmt", "阳历"}};
        if (level.isValid()) f.insert("ulevel", level);
        addContact("乙", 0, f);
        QVector<ContactListRow> rows;
        // The unknown column must still give a cell, an empty one, or the cells after it would
        // slip out of line with their columns.
        const QStringList columns = {"uname", "ulevel", "ujhjnr", "nosuchcolumn"};
        QVERIFY(ContactListReader(Db()).fill(ContactListReader::allContactsSql(), {}, columns, rows));
        QCOMPARE(rows[0].cells, QStringList({stars, "阳历1990年10月1日", ""}));
        QCOMPARE(rows[0].record.email, QStringLiteral("second@example.com"));
        QCOMPARE(rows[0].record.kind, int(ItemRecordContactList));
    }

    // The typed text must cover the whole name, one letter for each character, and ? stands for
    // any single character. So z?s fits 张小三, while zsx is too long and s too short for 张三. An
    // empty text matches nothing.
    void pinyinInitials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("match");
        QTest::newRow("zs") << "张三" << "zs" << true;
        QTest::newRow("z?") << "张三" << "z?" << true;
        QTest::newRow("?s") << "张三" << "?s" << true;
        QTest::newRow("ZS upper") << "张三" << "ZS" << true;
        QTest::newRow("zsx") << "张三" << "zsx" << false;
        QTest::newRow("s") << "张三" << "s" << false;
        QTest::newRow("empty") << "张三" << "" << false;
        QTest::newRow("z?s on three") << "张小三" << "z?s" << true;
        // A name in Latin letters has no pinyin initials to match. The letter filter finds such a
        // name by its own first letter instead.
        QTest::newRow("latin name") << "wang" << "w" << false;
    }
    void pinyinInitials()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        QCOMPARE(ContactSearch::matchPinyinInitials(name, typed), match);
    }

    void letterFilterByNameOrInitials()
    {
        addContact("Wang", 0, {{"uxb", "男"}});
        addContact("王小明", 0, {{"uxb", "女"}});
        addContact("李四");
        addLegacyContact("吴用", 0, {{"uxb", "男"}});
        const QStringList columns = ContactViewLayout::defaultColumns();
        QVector<ContactListRow> rows;
        QVERIFY(ContactSearch(Db()).filterByInitial("W", columns, rows));
        // Wang is found by its first letter, 王小明 and the older row 吴用 by their initials; 李四 begins
        // with L and stays out.
        QCOMPARE(captionsOf(rows).size(), 3);
        QVERIFY(captionsOf(rows).contains("Wang"));
        QVERIFY(captionsOf(rows).contains("王小明"));
        QVERIFY(captionsOf(rows).contains("吴用"));
        for (const ContactListRow& r : rows)
            if (r.caption == "王小明") QCOMPARE(r.icon, int(ContactIconFemale));
        // Finding nothing is a success: the call returns true and empties the list, which still
        // held the three rows of the search before.
        QVERIFY(ContactSearch(Db()).filterByInitial("Z", columns, rows));
        QVERIFY(rows.isEmpty());
    }

    // The digits 0000111 occur in the mobile number 13900001111 and are also the name of a group,
    // so finding one row shows that groups are skipped.
    void allFieldsSearch()
    {
        addContact("张三", 0, {{"keyid", 4321}, {"umtel", "13900001111"}});
        addContact("李四", 0, {{"keyid", 4322}, {"ufz", "Likes TEA"}});
        addLegacyContact("王五", 0, {{"uwkaddress", "墨舟公司"}});
        addGroup("0000111");
        const QStringList columns = ContactViewLayout::defaultColumns();
        ContactSearch s(Db());
        QVector<ContactListRow> rows;
        QVERIFY(s.searchAllFields("0000111", columns, rows));
        QCOMPARE(captionsOf(rows), QStringList({"张三"}));
        // 4321 occurs only as the key of a contact, and the key isn't one of the searched fields.
        QVERIFY(s.searchAllFields("4321", columns, rows));
        QVERIFY(rows.isEmpty());
        // Upper and lower case don't matter: tea finds a note with TEA.
        QVERIFY(s.searchAllFields("tea", columns, rows));
        QCOMPARE(captionsOf(rows), QStringList({"李四"}));
        // The older row stores its unit enciphered, so it can be found only by searching the
        // deciphered text.
        QVERIFY(s.searchAllFields("墨舟", columns, rows));
        QCOMPARE(captionsOf(rows), QStringList({"王五"}));
        QVERIFY(s.searchAllFields("zs", columns, rows));
        QCOMPARE(captionsOf(rows), QStringList({"张三"}));
        QCOMPARE(rows[0].record.nodeType, QStringLiteral("2"));
    }

    void fieldSetSearches()
    {
        addContact("生日人", 0, {{"glrq", "1980-06-16 00:00:00"}, {"udtfmt", "阳历"}, {"ulevel", 2}, {"activenewtime", "2024-03-05 00:00:00"}});
        addContact("阴历人", 0, {{"uhsr", "1981-2-3"}});
        addContact("爱好人", 0, {{"uah", "钓鱼"}});
        addContact("结婚人", 0, {{"ujhjnr", "2001-10-01 00:00:00"}, {"uzgxl", "Master"}});
        const QStringList columns = {"uname", "ulevel", "activenewtime"};
        ContactSearch s(Db());
        QVector<ContactListRow> rows;
        // The typed date lacks the leading zero and the time of the stored 1980-06-16 00:00:00, so
        // it is the dates that are compared and not the letters.
        QVERIFY(s.searchFieldSet(ContactSearchScope::Basic, "1980-6-16", columns, rows));
        QCOMPARE(captionsOf(rows), QStringList({"生日人"}));
        QCOMPARE(rows[0].cells, QStringList({"★★★", "2024/3/5"}));
        // It works the other way round as well: the stored 1981-2-3 is found by a text with
        // slashes and leading zeros.
        QVERIFY(s.searchFieldSet(ContactSearchScope::Basic, "1981/02/03", columns, rows));
        QCOMPARE(captionsOf(rows), QStringList({"阴历人"}));
        // A date field is matched as a date only.
        QVERIFY(s.searchFieldSet(ContactSearchScope::Basic, "1980", columns, rows));
        QVERIFY(rows.isEmpty());
        // The hobby column belongs to the Personal set. The same text searched under Basic just
        // below finds nothing, so a search stays within the columns of its scope.
        QVERIFY(s.searchFieldSet(ContactSearchScope::Personal, "钓", columns, rows));
        QCOMPARE(captionsOf(rows), QStringList({"爱好人"}));
        QVERIFY(s.searchFieldSet(ContactSearchScope::Basic, "钓", columns, rows));
        QVERIFY(rows.isEmpty());
        QVERIFY(s.searchFieldSet(ContactSearchScope::Family, "2001-10-1", columns, rows));
        QCOMPARE(captionsOf(rows), QStringList({"结婚人"}));
        QVERIFY(s.searchFieldSet(ContactSearchScope::Family, "master", columns, rows));
        QCOMPARE(captionsOf(rows), QStringList({"结婚人"}));
        // The name by its initials where the scope holds it.
        QVERIFY(s.searchFieldSet(ContactSearchScope::Basic, "a?r", columns, rows));
        // a?r stands for the initials of 爱好人 with the middle one left open. The other three names
        // end in r as well but begin with another letter.
        QCOMPARE(captionsOf(rows), QStringList({"爱好人"}));
        // A blank text finds nothing.
        QVERIFY(s.searchFieldSet(ContactSearchScope::Basic, "  ", columns, rows));
        QVERIFY(rows.isEmpty());
    }

    void nameSearchStatement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // The number 13123456789 contains both 12345 and 123456, so only the length of the typed
        // text decides: mobile numbers are searched from six digits on.
        QTest::newRow("five digits leave the mobile alone") << "12345" << QStringList();
        QTest::newRow("six digits search it") << "123456" << QStringList({"手机"});
        QTest::newRow("name part") << "三" << QStringList({"张三"});
        QTest::newRow("initials") << "zs" << QStringList({"张三"});
        // As a wildcard of the SQL pattern, % would find all three contacts, so it has to be
        // escaped to find just the one that has it in its name.
        QTest::newRow("percent taken literally") << "%" << QStringList({"百分%"});
    }
    void nameSearchStatement()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        // The initials are stored in kzfield1 and the statement searches them there, so each
        // contact gets them by hand. The lower-case zs must still find ZS.
        addContact("张三", 0, {{"kzfield1", "ZS"}});
        addContact("手机", 0, {{"umtel", "13123456789"}, {"kzfield1", "SJ"}});
        addContact("百分%", 0, {{"kzfield1", "BF"}});
        addGroup("三组");
        QVariantList params;
        // The call fills params along with the text. The two belong together and must be passed on
        // as a pair.
        const QString sql = ContactSearch::nameSearchSql(text, params);
        QVector<ContactListRow> rows;
        QVERIFY(ContactListReader(Db()).fill(sql, params, ContactViewLayout::defaultColumns(), rows));
        QCOMPARE(captionsOf(rows), found);
        // A blank search gives an empty statement, which tells the caller that there is nothing to
        // run.
        QVERIFY(ContactSearch::nameSearchSql("   ", params).isEmpty());
    }

    void storedColumnsAndWidths_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("columns");
        const QStringList defaults = ContactViewLayout::defaultColumns();
        QTest::newRow("missing") << "" << defaults;
        QTest::newRow("no hex") << "ZZZZ" << defaults;
        // These are proper hex digits, unlike the case above, but no usable column list comes out
        // of them, so the defaults are taken as well.
        QTest::newRow("damaged") << "0123456789ABCDEF0123456789ABCDEF" << defaults;
        // The column lxtime is taken out wherever it is stored, and the comma at the end adds no
        // empty column.
        QTest::newRow("lxtime dropped") << EncryptHex("uname,lxtime,uqq,") << QStringList({"uname", "uqq"});
        // Once lxtime is gone nothing is left, and an empty list falls back to the defaults.
        QTest::newRow("only lxtime") << EncryptHex("lxtime") << defaults;
        // Names are turned to lower case, but they aren't checked against the known columns.
        QTest::newRow("unknown column kept") << EncryptHex("UNAME,nosuch") << QStringList({"uname", "nosuch"});
    }
    void storedColumnsAndWidths()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, columns);
        QCOMPARE(ContactViewLayout::columnsFromStored(stored), columns);
        // What storedColumns() writes must be read back unchanged, so the two have to be altered
        // together.
        QCOMPARE(ContactViewLayout::columnsFromStored(ContactViewLayout::storedColumns(columns)), columns);
        // Splitting gives five parts: 120, 0, an empty one, x and another empty one. Index 5 lies
        // past the end. A 0 becomes 50, while an empty, unreadable or missing width becomes 100.
        const QStringList widths = QStringLiteral("120,0,,x,").split(',');
        QList<int> read;
        for (int i = 0; i < 6; ++i) read << ContactViewLayout::widthAt(widths, i);
        QCOMPARE(read, QList<int>({120, 50, 100, 100, 100, 100}));
    }

    void layoutDefaultsAndStyles()
    {
        ContactViewLayout l = ContactViewLayout::read();
        QCOMPARE(l.leftWidth, 180);
        QCOMPARE(l.listHeight, 232);
        QCOMPARE(l.style, int(ContactViewLayout::Report));
        QCOMPARE(l.searchScope, QStringLiteral("姓名"));
        {
            // The inner braces end this IniFile before read() opens the same file.
            IniFile ini(ConfigIniPath());
            ini.writeInteger("UForm", "ViewType", 7);
        }
        // A stored style of 7 is taken as large icons, not as the report style used when nothing
        // is stored.
        QCOMPARE(ContactViewLayout::read().style, int(ContactViewLayout::LargeIcons));
        QCOMPARE(ContactViewLayout::captionOf("uhsr"), QStringLiteral("生日"));
        QCOMPARE(ContactViewLayout::captionOf("jnrylrq"), QStringLiteral("纪念日"));
        QCOMPARE(ContactViewLayout::captionOf("umtel"), QStringLiteral("移动电话"));
        QCOMPARE(ContactViewLayout::captionOf("nosuch"), QString());
        // The widths are written with a comma after each one, the form that widthAt() reads once
        // it is split. The 10 leaves ViewHeight unwritten, and the 1 goes to ViewType.
        ContactViewLayout::writeClosingLayout(10, 1, {120, 80});
        IniFile ini(ConfigIniPath());
        QCOMPARE(ini.readString("UForm", "VIEWFW"), QStringLiteral("120,80,"));
        QVERIFY(!ini.valueExists("UForm", "ViewHeight"));
        QCOMPARE(ini.readInteger("UForm", "ViewType"), 1);
    }

    void searchScopes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name") << "姓名" << int(ContactSearchScope::Name) << "姓名";
        QTest::newRow("own spelling") << "Veskar66-家庭教育" << int(ContactSearchScope::Family) << "Veskar66-家庭教育";
        // The part after the dash decides the scope, whatever stands before it. The shown name
        // then gets the current spelling in front, so older settings still work and are displayed
        // like new ones.
        QTest::newRow("older spelling") << "某某66-客户关系" << int(ContactSearchScope::Customer) << "Veskar66-客户关系";
        // Blanks around the stored name are ignored and don't appear in the shown one.
        QTest::newRow("all") << " 所有信息项 " << int(ContactSearchScope::AllFields) << "所有信息项";
        // An unknown name gives no scope but is kept as it is for display.
        QTest::newRow("other") << "电话" << int(ContactSearchScope::None) << "电话";
    }
    void searchScopes()
    {
        QFETCH(QString, stored);
        QFETCH(int, scope);
        QFETCH(QString, shown);
        QCOMPARE(int(ContactFieldSets::scopeOf(stored)), scope);
        QCOMPARE(ContactFieldSets::normalisedScopeName(stored), shown);
        QCOMPARE(ContactFieldSets::scopeNames().size(), 6);
    }
};

QM_TEST_MAIN(TestContactRules)
#include "tst_contactrules.moc"
