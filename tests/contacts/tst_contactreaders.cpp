// The readers of the contacts page read straight from the statement (the
// shared fast row reader) and give, for every shape a row of userinfo may
// hold, what the row-by-row SqlQuery reader gives: texts, deciphered texts,
// numbers, tree nodes and list rows. The tree's statement, run on every open
// of the page, is served by an index that also gives its order.
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "ContactRows.h"

#include "contacts/ContactListReader.h"
#include "contacts/ContactRowReader.h"
#include "contacts/ContactTreeReader.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <functional>
#include <limits>
#include "core/ProgramSettings.h"

using namespace ContactRows;

// Lets cursorRowsReadAsQueryRows_data() use Fields as a column type and QFETCH take it out again.
// The macro has to stand outside every namespace and before that use.
Q_DECLARE_METATYPE(ContactRows::Fields)

namespace {

// Every column the list can show with a rule of its own, and some without.
const QStringList kReaderListColumns = {
    QStringLiteral("uname"),  QStringLiteral("umtel"),  QStringLiteral("ulevel"),        QStringLiteral("glrq"),
    QStringLiteral("uhsr"),   QStringLiteral("ujhjnr"), QStringLiteral("jnrylrq"),       QStringLiteral("activenewtime"),
    QStringLiteral("uemail"), QStringLiteral("uxb"),    QStringLiteral("uwkaddress"),    QStringLiteral("text1")};

// Flattens a node to texts so that one QCOMPARE of two lists covers the whole node and a failure
// gives the index of the first difference. The children, the parent and the row are left out: they
// belong to a place in a tree, and a node read alone has no such place to compare.
QStringList readerNodeFields(const ContactTreeNode& n)
{
    const ItemRecord& r = n.record;
    return {QString::number(n.keyid), QString::number(n.isGroup), QString::number(n.nodeIndex),
            QString::number(n.storedParent), n.text, QString::number(n.icon), r.id, r.nodeType, r.name, r.mobile,
            r.officePhone, r.homePhone, r.workUnit, r.importanceText, QString::number(r.importance), r.email, r.sex};
}

// Does the same for a list row. The cells come last because their number depends on the columns
// asked for, so a missing or extra cell changes the length of the list and leaves the indexes of
// the fixed fields as they are.
QStringList readerRowFields(const ContactListRow& row)
{
    const ItemRecord& r = row.record;
    return QStringList{QString::number(row.keyid), QString::number(row.isGroup), row.caption,
                       QString::number(row.icon), r.id, r.nodeType, r.name, r.mobile, r.officePhone, r.homePhone,
                       r.workUnit, r.department, r.position, r.webPage, r.sex, r.importanceText,
                       QString::number(r.importance), r.email} +
           row.cells;
}

// Asks SQLite how it would run the statement, without running it. Each result row is one step of
// the plan, and column 3 holds its readable text. If the statement can't be prepared the list
// stays empty, so a check that looks for an index name in it fails too.
QStringList queryPlan(const QString& sql)
{
    QStringList plan;
    Database& db = Db();
    if (sqlite3_stmt* st = db.prepare(QStringLiteral("explain query plan ") + sql, {})) {
        while (sqlite3_step(st) == SQLITE_ROW) plan << Database::columnValue(st, 3).toString();
        // The statement is a plain pointer with no guard around it, so any new way out of this
        // block has to release it as well.
        db.release(st);
    }
    return plan;
}

} // namespace

// Each test writes its own rows into a new account and then reads them back through the tree and
// list readers. Nothing is carried from one test to the next except what init() sets up.
class TestContactReaders : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;

private Q_SLOTS:
    // Qt Test calls this before every data row, not just before every function. The tests count on
    // that: legacyRowsReadAsWritten() runs once for each of its values and each time expects
    // exactly one child under the root.
    void init()
    {
        // The order matters: the home is emptied first, the settings are then loaded from that
        // clean state, and the account is opened last.
        TestHome::reset();
        Settings().load();
        account_ = std::make_unique<TestAccount>("readers");
    }
    // Runs after a failed check too, since QCOMPARE and QVERIFY merely return from the test. So
    // the account is gone before the next init() resets the home.
    void cleanup() { account_.reset(); }

    // The cases hold no expected values, because the SqlQuery reader is the yardstick. The type of
    // each value is part of its case: ulevel is given as the number 3, the text "4", the real 3.0,
    // an empty text and a null.
    void cursorRowsReadAsQueryRows_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<Fields>("fields");
        QTest::newRow("as stored now") << false
                                       << Fields{{"uxb", "男"}, {"ulevel", 3}, {"umtel", "13900000000"},
                                                 {"uemail", "a@example.com"}, {"glrq", "1980-02-03 00:00:00"},
                                                 {"udtfmt", "阳历"}, {"uwkaddress", "墨舟"}};
        // The flag only chooses the helper that writes the row. The sex has blanks around it here,
        // so both readers must treat them alike after deciphering.
        QTest::newRow("older enciphered") << true
                                          << Fields{{"uxb", " 女 "}, {"umtel", "13900000001"}, {"uemail", "b@example.com"},
                                                    {"ufz", "备注"}, {"ujhjnr", "2001-05-06"}, {"uwkaddress", "公司"}};
        QTest::newRow("older, lunar birthday") << true << Fields{{"udtfmt", "阴历"}, {"uhsr", "3-4"}, {"glrq", "1975-01-01"}};
        QTest::newRow("kind and flag with blanks") << false << Fields{{"nodetype", " 2 "}, {"kzfield2", " 2 "}, {"uxb", "男"}};
        QTest::newRow("no flag") << false << Fields{{"kzfield2", QVariant()}, {"uxb", "男"}};
        QTest::newRow("numbers as text") << false
                                         << Fields{{"nodetype", "2"}, {"nodeindex", "7"}, {"nodeparentkey", "0"},
                                                   {"ulevel", "4"}, {"nodelevel", "1"}};
        QTest::newRow("reals") << false << Fields{{"nodetype", 2.0}, {"nodeindex", 2.5}, {"ulevel", 3.0}};
        // The cast keeps the number in 64 bits: 13900000002 is above 2147483647, the largest
        // 32-bit int.
        QTest::newRow("number in a text column") << false << Fields{{"umtel", qint64(13900000002)}, {"uxb", 1}};
        QTest::newRow("bytes") << false << Fields{{"umtel", QByteArray("010-1234")}, {"uemail", QByteArray()}};
        QTest::newRow("nulls") << false
                               << Fields{{"uxb", QVariant()}, {"ulevel", QVariant()}, {"nodeparentkey", QVariant()},
                                         {"nodeindex", QVariant()}, {"uemail", QVariant()}};
        QTest::newRow("empty texts") << false << Fields{{"uxb", ""}, {"ulevel", ""}, {"uemail", ""}, {"umtel", ""}};
        QTest::newRow("a group") << false << Fields{{"nodetype", 1}, {"uemail", "g@example.com"}};
        QTest::newRow("an older group") << true << Fields{{"nodetype", 1}};
        QTest::newRow("other kind") << false << Fields{{"nodetype", 7}};
    }
    // Runs one statement through both kinds of source and compares them from the bottom up: raw
    // values and texts by column, then nodes and list rows built from them, and last the page's
    // own readers, which run their statements themselves. The first failure therefore points at
    // the lowest layer that differs.
    void cursorRowsReadAsQueryRows()
    {
        QFETCH(bool, legacy);
        QFETCH(Fields, fields);
        const qint64 id = legacy ? addLegacyContact(QStringLiteral("张三"), 0, fields)
                                 : addContact(QStringLiteral("张三"), 0, fields);
        QVERIFY(id > 0);
        const QString sql = ContactListReader::selectColumns() + QStringLiteral(" where keyid=?");
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, sql, {id}));
        // The query already stands on its first row after RunSql(), so only the end is checked
        // here. The cursor below starts before its first row and needs next() before anything is
        // read.
        QVERIFY(!q.eof());
        const ContactRowReader byQuery(q);
        SqlCursor c(Db(), sql, {id});
        QVERIFY(c.next());
        const ContactRowReader byCursor(c);

        // This has to hold before the loop, which uses one index for both readers.
        QCOMPARE(byCursor.columns(), byQuery.columns());
        QCOMPARE(byCursor.keyid(), id);
        QCOMPARE(byCursor.keyid(), byQuery.keyid());
        QCOMPARE(byCursor.isGroup(), byQuery.isGroup());
        QCOMPARE(byCursor.isLegacy(), byQuery.isLegacy());
        for (int i = 0; i < byQuery.columns().size(); ++i) {
            const QString& name = byQuery.columns()[i];
            QCOMPARE(byCursor.valueAt(i), byQuery.valueAt(i));
            QCOMPARE(byCursor.textAt(i), byQuery.textAt(i));
            QCOMPARE(byCursor.plainAt(i), byQuery.plainAt(i));
            // Looks the column up by its upper-case name and expects what the other reader gives
            // by position, so the lookup must ignore case and arrive at the same column.
            QCOMPARE(byCursor.plain(name.toUpper()), byQuery.plainAt(i));
            QCOMPARE(byCursor.integerAt(i), byQuery.integerAt(i));
            QCOMPARE(byCursor.isNullAt(i), byQuery.isNullAt(i));
        }
        // A column the select lacks reads as nothing.
        QCOMPARE(byCursor.plain(QStringLiteral("nosuchcolumn")), QString());
        // An absent column and an empty one both give an empty text from plain(); has() is what
        // tells them apart.
        QVERIFY(!byCursor.has(QStringLiteral("nosuchcolumn")));

        QCOMPARE(readerNodeFields(ContactTreeReader::makeNode(byCursor)), readerNodeFields(ContactTreeReader::makeNode(byQuery)));
        // The text of a cell depends on the rule set as well as on the row, a birthday for
        // instance reads differently under Fill and Refresh, so the rows are compared under each
        // of these sets.
        for (const ContactCellRuleSet set : {ContactCellRuleSet::Fill, ContactCellRuleSet::Refresh, ContactCellRuleSet::Simple,
                                             ContactCellRuleSet::FieldSet})
            QCOMPARE(readerRowFields(ContactListReader::makeRow(set, byCursor, kReaderListColumns)),
                     readerRowFields(ContactListReader::makeRow(set, byQuery, kReaderListColumns)));

        // The readers of the page give the same.
        const std::optional<ContactTreeNode> node = ContactTreeReader(Db()).readNode(id);
        QVERIFY(node);
        QCOMPARE(readerNodeFields(*node), readerNodeFields(ContactTreeReader::makeNode(byQuery)));
        const std::optional<ContactListRow> row = ContactListReader(Db()).readRow(id, kReaderListColumns);
        QVERIFY(row);
        // readRow() makes its cells by the Refresh set, so the row to compare with must be made by
        // that set too. The counterpart for fill() is in
        // listFillReadsEveryRowInTheStatementsOrder(), where the set is Fill.
        QCOMPARE(readerRowFields(*row), readerRowFields(ContactListReader::makeRow(ContactCellRuleSet::Refresh, byQuery,
                                                                                   kReaderListColumns)));
    }

    void legacyRowsReadAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("digits") << QStringLiteral("13900000001");
        QTest::newRow("address") << QStringLiteral("b@example.com");
        QTest::newRow("Chinese") << QStringLiteral("墨舟公司");
        QTest::newRow("mixed") << QStringLiteral("Room 3 号楼");
        QTest::newRow("euro sign") << QStringLiteral("€5");
        // Two blanks must come back as two blanks: the value is expected whole, neither trimmed
        // nor taken for empty.
        QTest::newRow("blank") << QStringLiteral("  ");
    }
    void legacyRowsReadAsWritten()
    {
        // An older row's enciphered texts and its importance (a number) read
        // as they were written, in the tree, the list and the refreshed row.
        QFETCH(QString, value);
        const qint64 id = addLegacyContact(QStringLiteral("赵六"), 0,
                                           {{"umtel", value}, {"uemail", value}, {"uwkaddress", value}});
        SqlQuery q(&Db());
        // The importance is written by a statement of its own once the row exists, so a plain
        // number 3 stands beside the enciphered texts.
        QVERIFY(RunSql(q, QStringLiteral("update userinfo set ulevel=3 where keyid=?"), {id}));
        const auto root = ContactTreeReader(Db()).load();
        // Guards the index on the next line: a failed QCOMPARE returns before children[0] is
        // touched.
        QCOMPARE(root->children.size(), size_t(1));
        const ItemRecord& node = root->children[0]->record;
        QCOMPARE(node.name, QStringLiteral("赵六"));
        QCOMPARE(node.mobile, value);
        QCOMPARE(node.workUnit, value);
        QCOMPARE(node.email, value);
        QCOMPARE(node.importanceText, QStringLiteral("3"));
        QCOMPARE(node.importance, 3);
        const QStringList columns = {QStringLiteral("uname"), QStringLiteral("umtel"), QStringLiteral("ulevel"),
                                     QStringLiteral("uwkaddress")};
        QVector<ContactListRow> rows;
        QVERIFY(ContactListReader(Db()).fill(ContactListReader::allContactsSql(), {}, columns, rows));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].caption, QStringLiteral("赵六"));
        // Four columns give three cells, because uname becomes the caption. The importance shows
        // as one star more than its number, so 3 gives four stars (U+2605).
        QCOMPARE(rows[0].cells, QStringList({value, QString(4, QChar(0x2605)), value}));
        const std::optional<ContactListRow> row = ContactListReader(Db()).readRow(id, columns);
        QVERIFY(row);
        // fill() and readRow() use different rule sets, but for these columns both must give the
        // same cells.
        QCOMPARE(row->cells, rows[0].cells);
        QCOMPARE(row->record.mobile, value);
    }

    void treeLoadReadsEveryRowAsItsOwnRead()
    {
        // Many rows whose sex, importance and unit repeat (or not, past the
        // first few distinct ones), older enciphered rows among them: each
        // node of the load holds its own row's values, as a read of that
        // row alone gives them.
        const qint64 g = addGroup(QStringLiteral("同事"));
        // Both lists have six entries but are stepped through at different speeds, i % 6 and (i /
        // 2) % 6, so the pairs vary: rows 1 and 7 share the second sex and take the levels at 0
        // and 3.
        const QVariantList sexes{QStringLiteral("男"), QStringLiteral("女"), QStringLiteral(" 男 "), QString(), QVariant(), 1};
        const QVariantList levels{2, QStringLiteral("3"), QStringLiteral(" 4"), QString(), QVariant(), 2.0};
        QHash<qint64, QString> names;
        // More distinct units than a load keeps, as stored and enciphered.
        for (int i = 0; i < 200; ++i) {
            const QString name = QStringLiteral("联系人%1").arg(i);
            // The remainder of i by 3 chooses the unit. Row 6 takes the one common name, row 4 one
            // of four names (4 % 4 gives 0), and row 5 a name with its own number. The last kind
            // gives 66 different units over the 200 rows.
            Fields f{{"uxb", sexes[i % sexes.size()]}, {"ulevel", levels[(i / 2) % levels.size()]},
                     {"uwkaddress", i % 3 ? QVariant(QStringLiteral("单位%1").arg(i % 3 == 1 ? i % 4 : i))
                                          : QVariant(QStringLiteral("墨舟公司"))},
                     {"umtel", QStringLiteral("139%1").arg(i)}};
            // Every fifth row is an older one. Odd rows go into the group and even ones under the
            // root, so both places hold older and newer rows, for example 5 and 10 beside 7 and 8.
            const bool legacy = i % 5 == 0;
            if (legacy) f.remove(QStringLiteral("ulevel"));
            const qint64 id = legacy ? addLegacyContact(name, i % 2 ? g : 0, f) : addContact(name, i % 2 ? g : 0, f);
            QVERIFY(id > 0);
            names.insert(id, name);
        }
        const auto root = ContactTreeReader(Db()).load();
        int seen = 0;
        // A std::function because the lambda calls itself for the children. A failed check returns
        // from the current call only: the callers go on with their own children, though the test
        // is already marked as failed.
        std::function<void(const ContactTreeNode&)> check = [&](const ContactTreeNode& n) {
            for (const auto& child : n.children) {
                const std::optional<ContactTreeNode> alone = ContactTreeReader(Db()).readNode(child->keyid);
                QVERIFY(alone);
                QCOMPARE(readerNodeFields(*child), readerNodeFields(*alone));
                // The group has no entry in names, so just the contacts are looked up and counted.
                if (!child->isGroup) {
                    QCOMPARE(child->record.name, names.value(child->keyid));
                    ++seen;
                }
                check(*child);
            }
        };
        check(*root);
        // Catches what the walk itself can't notice: a contact missing from the tree makes the
        // count too small, and one that appears twice makes it too large.
        QCOMPARE(seen, names.size());
    }

    void keysReadAsNumbers_data()
    {
        QTest::addColumn<qint64>("key");
        // The keys sit where the number of digits changes (9 and 10, 99 and 100) and at both ends
        // of the range. The smallest qint64 is a case of its own, as its positive counterpart
        // doesn't fit the type.
        for (const qint64 key : {qint64(0), qint64(1), qint64(-1), qint64(9), qint64(10), qint64(99), qint64(100),
                                 qint64(123456789), qint64(-987654321), std::numeric_limits<qint64>::max(),
                                 std::numeric_limits<qint64>::min()})
            QTest::newRow(qPrintable(QString::number(key))) << key;
    }
    void keysReadAsNumbers()
    {
        QFETCH(qint64, key);
        QCOMPARE(ContactRowReader::keyText(key), QString::number(key));
    }

    void listFillReadsEveryRowInTheStatementsOrder()
    {
        const qint64 g = addGroup(QStringLiteral("朋友"));
        addContact(QStringLiteral("张三"), g, {{"ulevel", 2}});
        addLegacyContact(QStringLiteral("李四"), g, {{"umtel", "13900000003"}});
        addContact(QStringLiteral("王五"), g, {{"uxb", "女"}});
        // The subgroup is a member as well, so the statement is expected to give four rows: three
        // contacts and this group.
        addGroup(QStringLiteral("同学"), g, 2);
        QVector<ContactListRow> rows;
        QVERIFY(ContactListReader(Db()).fill(ContactListReader::groupMembersSql(false), {g}, kReaderListColumns, rows));
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, ContactListReader::groupMembersSql(false), {g}));
        // Made once and used for the whole loop: it reads whatever row q stands on, so q.next() at
        // the end of each turn moves it along. The query must outlive it.
        const ContactRowReader byQuery(q);
        QCOMPARE(rows.size(), 4);
        for (const ContactListRow& r : rows) {
            QVERIFY(!q.eof());
            QCOMPARE(readerRowFields(r), readerRowFields(ContactListReader::makeRow(ContactCellRuleSet::Fill, byQuery,
                                                                                    kReaderListColumns)));
            q.next();
        }
        // All contacts by name in the GBK order (pinyin): 李, 王, 张.
        QVERIFY(ContactListReader(Db()).fill(ContactListReader::allContactsSql(), {}, kReaderListColumns, rows));
        // The same rows variable was filled with four rows above. Three names now show that fill()
        // replaces the old content instead of adding to it, and that the two groups aren't among
        // all contacts.
        QStringList names;
        for (const ContactListRow& r : rows) names << r.caption;
        QCOMPARE(names, QStringList({QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("张三")}));
    }

    void failedStatementsLeaveTheRowsAlone()
    {
        // Two rows are put in beforehand so that a failing fill() which cleared or resized the
        // list would be seen. One statement names an unknown column, the other is blank.
        QVector<ContactListRow> rows(2);
        QVERIFY(!ContactListReader(Db()).fill(QStringLiteral("select nosuchcolumn from userinfo"), {}, kReaderListColumns, rows));
        QVERIFY(!ContactListReader(Db()).fill(QStringLiteral("  "), {}, kReaderListColumns, rows));
        QCOMPARE(rows.size(), 2);
        // A key without a row gives an empty optional, not a node or row with default values, so
        // callers have to test the result.
        QVERIFY(!ContactTreeReader(Db()).readNode(123456));
        QVERIFY(!ContactListReader(Db()).readRow(123456, kReaderListColumns));
    }

    void treeLoadIsServedByAnIndex()
    {
        const QStringList plan = queryPlan(ContactTreeReader::loadSql());
        const QString text = plan.join(QStringLiteral(" | "));
        // The text must match exactly, so renaming the index means changing this line. SQLite
        // words a covering index differently (USING COVERING INDEX), which wouldn't match either.
        // On failure the whole plan is printed.
        QVERIFY2(text.contains(QStringLiteral("USING INDEX ix_userinfo_tree")), qPrintable(text));
        // The index gives the order: nothing is sorted afterwards.
        QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE")), qPrintable(text));
    }

    void nodesMadeAndFreedInAnyOrderKeepTheirValues()
    {
        // Enough nodes for several of the blocks nodes come from, freed
        // every other one, then the rest, with new ones made in between.
        std::vector<std::unique_ptr<ContactTreeNode>> nodes;
        for (int i = 0; i < 3000; ++i) {
            nodes.push_back(std::make_unique<ContactTreeNode>());
            nodes.back()->keyid = i;
            nodes.back()->text = QString::number(i);
        }
        // Frees 1500 nodes, those with even numbers. The 2000 made next are more than that, so
        // they can't all fit into the freed places.
        for (size_t i = 0; i < nodes.size(); i += 2) nodes[i].reset();
        std::vector<std::unique_ptr<ContactTreeNode>> more;
        for (int i = 0; i < 2000; ++i) {
            more.push_back(std::make_unique<ContactTreeNode>());
            more.back()->keyid = 10000 + i;
        }
        // The odd nodes lived through the freeing and the new allocations around them, so a place
        // handed out twice would show here as a changed key or text.
        for (size_t i = 1; i < nodes.size(); i += 2) {
            QCOMPARE(nodes[i]->keyid, qint64(i));
            QCOMPARE(nodes[i]->text, QString::number(i));
        }
        nodes.clear();
        for (size_t i = 0; i < more.size(); ++i) QCOMPARE(more[i]->keyid, qint64(10000 + i));
        more.clear();
        // Every block emptied: the next nodes come from the kept ones.
        for (int i = 0; i < 3000; ++i) {
            nodes.push_back(std::make_unique<ContactTreeNode>());
            // A new node must start with key 0 and a null text even where an earlier node lay, so
            // nothing of that node's values may remain.
            QCOMPARE(nodes.back()->keyid, qint64(0));
            QVERIFY(nodes.back()->text.isNull());
            nodes.back()->keyid = 20000 + i;
        }
        // Checked in a second pass, once all nodes exist, so that a later node written over an
        // earlier one is noticed. The keys start at 20000 to differ from those of both earlier
        // rounds.
        for (size_t i = 0; i < nodes.size(); ++i) QCOMPARE(nodes[i]->keyid, qint64(20000 + i));
        nodes.clear();
        const auto root = ContactTreeReader(Db()).load();
        QCOMPARE(root->text, QStringLiteral("分组"));
    }

    void groupsComeFirstUnderEveryParentWhateverTheirStoredPlace()
    {
        // Under A a group stored between contacts and one after them, under
        // its first subgroup the same one level down; B holds its groups
        // first already; rows of a parent stored after them wait under the
        // root (a group first, a contact last).
        const qint64 a = addGroup(QStringLiteral("A"), 0, 1, 0);
        const qint64 b = addGroup(QStringLiteral("B"), 0, 1, 1);
        addContact(QStringLiteral("a1"), a, {{"nodeindex", 0}});
        addContact(QStringLiteral("a2"), a, {{"nodeindex", 1}});
        // Stored at place 2, between a2 at 1 and a4 at 3, while a5 gets place 5 after them all.
        // Both are expected ahead of the contacts and in their own order.
        const qint64 a3 = addGroup(QStringLiteral("a3"), a, 2, 2);
        addContact(QStringLiteral("a4"), a, {{"nodeindex", 3}});
        addGroup(QStringLiteral("a5"), a, 2, 5);
        addContact(QStringLiteral("a3x"), a3, {{"nodelevel", 3}, {"nodeindex", 0}});
        addGroup(QStringLiteral("a3y"), a3, 3, 1);
        addGroup(QStringLiteral("b1"), b, 2, 0);
        addContact(QStringLiteral("b2"), b, {{"nodeindex", 1}});
        // The parent is on level 4 and its two members on level 2. They are expected under the
        // root, and late itself stays without children.
        const qint64 late = addGroup(QStringLiteral("late"), 0, 4, 0);
        addContact(QStringLiteral("lost"), late, {{"nodelevel", 2}, {"nodeindex", 7}});
        addGroup(QStringLiteral("lostgroup"), late, 2, 8);
        const auto root = ContactTreeReader(Db()).load();
        QStringList out;
        // Writes the tree as one line per node, indented by two blanks per level, so the expected
        // list below reads like the tree itself.
        std::function<void(const ContactTreeNode&, int)> walk = [&](const ContactTreeNode& n, int depth) {
            for (size_t i = 0; i < n.children.size(); ++i) {
                const ContactTreeNode& c = *n.children[i];
                // Each node must know its final index and its parent. Putting the groups first
                // changes the positions, so row has to agree with the order after that step and
                // not with the stored place.
                QCOMPARE(c.row, int(i));
                QCOMPARE(c.parent, &n);
                out << QString(depth * 2, QLatin1Char(' ')) + c.text;
                walk(c, depth + 1);
            }
        };
        walk(*root, 0);
        QCOMPARE(out, QStringList({"lostgroup", "A", "  a3", "    a3y", "    a3x", "  a5", "  a1", "  a2", "  a4", "B",
                                   "  b1", "  b2", "late", "lost"}));
    }

    void siblingsInOnePlaceKeepTheirKeyOrder()
    {
        // Rows of one parent, level and place come in the order of their
        // keys, whatever order they were written in.
        const qint64 g = addGroup(QStringLiteral("组"), 0, 1, 0, {{"keyid", 500}});
        addContact(QStringLiteral("丙"), g, {{"keyid", 30}, {"nodeindex", 1}});
        addContact(QStringLiteral("甲"), g, {{"keyid", 10}, {"nodeindex", 1}});
        addContact(QStringLiteral("乙"), g, {{"keyid", 20}, {"nodeindex", 1}});
        // Written last, but it leads the group through its place 0. The other three share place 1
        // and follow by key: 10, 20, 30.
        addContact(QStringLiteral("丁"), g, {{"keyid", 5}, {"nodeindex", 0}});
        addGroup(QStringLiteral("组二"), 0, 1, 0, {{"keyid", 400}});
        const auto root = ContactTreeReader(Db()).load();
        QCOMPARE(root->children.size(), size_t(2));
        QCOMPARE(root->children[0]->text, QStringLiteral("组二"));
        QCOMPARE(root->children[1]->text, QStringLiteral("组"));
        QStringList texts;
        for (const auto& c : root->children[1]->children) texts << c->text;
        QCOMPARE(texts, QStringList({QStringLiteral("丁"), QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    }
};

// The class is declared in a .cpp file, so the output of moc has to be included here, after the
// class, for its slots to be found.
QM_TEST_MAIN(TestContactReaders)
#include "tst_contactreaders.moc"
