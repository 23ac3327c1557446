// The account book's rules without windows: period presets, the records
// filter and its order, items (trees, saves, moves, deletes), analyses, the
// book password, and the CSV file written and read back.
#include "support/FixedClock.h"
#include "support/StatementTrace.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/CsvReader.h"
#include "core/DataModule.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/TempDir.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlQuery.h"
#include "records/MoneyAnalysis.h"
#include "records/MoneyBook.h"
#include "records/MoneyCsv.h"
#include "records/MoneyItems.h"
#include "records/MoneyPassword.h"

#include <QFile>
#include <QTest>

namespace {

// Writes one record directly, past MoneyBook::save, so the day may be text that a save would not
// produce. Type 0 puts the amount into srje and type 1 into zcje, with 0 in the other column.
// Returns the new row's id.
qint64 AddMoneyRecord(int type, const QString& item, const QString& when, double amount, const QString& remark = {},
                      const QString& member = {})
{
    Database& db = Db();
    db.exec(QStringLiteral("insert into moneylist (tagid,xmlx,xmname,szrq,remark,srje,zcje,jtcy) values (0,?,?,?,?,?,?,?)"),
            {type, item, when, remark, type == 0 ? amount : 0.0, type == 1 ? amount : 0.0, member});
    return db.lastInsertId();
}

// The first column of the first row. A failed statement and an empty result both give an invalid
// value, which reads as 0 or as an empty text once converted.
QVariant MoneyCell(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    if (!RunSql(q, sql, params) || q.isEmpty()) return {};
    return q.value(0);
}

} // namespace

// The tests work on the database of a fresh account, without a window. Item keys such as 1, 2, 9
// and 10 are not created by the tests: they belong to the items a new account starts with.
class TestMoneyBook : public QObject {
    Q_OBJECT
    std::unique_ptr<TestAccount> account_;

private Q_SLOTS:
    // Runs before each test. The home is emptied first and the account created in it afterwards;
    // the other way round the reset would take the new account's files away.
    void init()
    {
        TestHome::reset();
        account_ = std::make_unique<TestAccount>(QStringLiteral("book"));
        QVERIFY(Db().isOpen());
    }
    // Ends the account after each test, before the next init empties the home it lives in.
    void cleanup() { account_.reset(); }

    // Each row gives the day taken as today, the preset, and the first and last day expected, both
    // included.
    void presets_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // Weeks run from Sunday to Saturday. 10 March 2024 is a Sunday and so begins its own week,
        // and the Monday after it still belongs to the same one.
        QTest::newRow("本周 on a Sunday") << QDate(2024, 3, 10) << QStringLiteral("本周") << QDate(2024, 3, 10) << QDate(2024, 3, 16);
        QTest::newRow("本周 on a Monday") << QDate(2024, 3, 11) << QStringLiteral("本周") << QDate(2024, 3, 10) << QDate(2024, 3, 16);
        QTest::newRow("上周") << QDate(2024, 3, 11) << QStringLiteral("上周") << QDate(2024, 3, 3) << QDate(2024, 3, 9);
        QTest::newRow("本季度 in August") << QDate(2024, 8, 15) << QStringLiteral("本季度") << QDate(2024, 7, 1) << QDate(2024, 9, 30);
        // February lies in the first quarter, so the quarter before it is in the previous year.
        // The month before January crosses the year in the same way.
        QTest::newRow("上季度 in February") << QDate(2024, 2, 10) << QStringLiteral("上季度") << QDate(2023, 10, 1) << QDate(2023, 12, 31);
        QTest::newRow("本月 in a leap February") << QDate(2024, 2, 10) << QStringLiteral("本月") << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("上月 in January") << QDate(2024, 1, 5) << QStringLiteral("上月") << QDate(2023, 12, 1) << QDate(2023, 12, 31);
        // Today counts as one of the seven days, so the period begins six days back, on the 4th.
        QTest::newRow("近7天") << QDate(2024, 3, 10) << QStringLiteral("近7天") << QDate(2024, 3, 4) << QDate(2024, 3, 10);
        // The leap February gives 20 days from the 10th to the 29th and March gives 10, which
        // makes 30 with today included.
        QTest::newRow("近30天") << QDate(2024, 3, 10) << QStringLiteral("近30天") << QDate(2024, 2, 10) << QDate(2024, 3, 10);
        QTest::newRow("今年") << QDate(2024, 3, 10) << QStringLiteral("今年") << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    }
    void presets()
    {
        QFETCH(QDate, today);
        QFETCH(QString, preset);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // Today is passed in, so no fixed clock is needed.
        const auto period = MoneyBook::presetPeriod(preset, today);
        QVERIFY(period);
        QCOMPARE(period->first, from);
        QCOMPARE(period->second, to);
        // An unknown preset, here the empty text, gives no period at all instead of some default
        // one.
        QVERIFY(!MoneyBook::presetPeriod(QString(), today));
    }

    void filterTakesWholeDaysTrimmedItemsAndLiteralRemarks()
    {
        // One minute before the end of the last day in the filter. It must be found, while the
        // record of the following midnight must not.
        const qint64 late = AddMoneyRecord(1, QStringLiteral("午餐"), QStringLiteral("2024-03-10 23:59:00"), 12.5, QStringLiteral("100% 牛肉"));
        AddMoneyRecord(1, QStringLiteral("午餐"), QStringLiteral("2024-03-11 00:00:00"), 3);
        AddMoneyRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-01 08:00:00"), 1000, QStringLiteral("1000 元"));
        MoneyBook book(Db());
        MoneyFilter f;
        f.from = QDate(2024, 3, 1);
        f.to = QDate(2024, 3, 10);
        QVector<MoneyRow> rows = book.records(f);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].id, late);  // newest day first
        QCOMPARE(rows[0].expense, 12.5);
        QCOMPARE(rows[0].income, 0.0);
        QCOMPARE(rows[1].income, 1000.0);
        // The leading blanks are cut off before comparing. The list of item names shows sub-items
        // indented by two blanks, so a name picked there arrives like this.
        f.item = QStringLiteral("  午餐");
        QCOMPARE(book.records(f).size(), 1);
        f.item.clear();
        // Taken as a wildcard, the percent sign would let "1000 元" match as well, since that holds
        // a 0 too.
        f.remark = QStringLiteral("0%");  // no wildcard: matches "100% 牛肉" only
        rows = book.records(f);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].id, late);
        f.remark.clear();
        // Type 0 leaves the income alone. Until here the filter named no type and returned both.
        f.type = 0;
        QCOMPARE(book.records(f).size(), 1);
    }

    // The records of a period, read on every open of the book and change
    // of period, are found through the index of their day, whatever else
    // the filter asks.
    void periodIsReadThroughItsIndex_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("remark");
        QTest::newRow("the period alone") << QString() << QString();
        QTest::newRow("an item and a remark too") << QStringLiteral("午餐") << QStringLiteral("牛肉");
    }
    void periodIsReadThroughItsIndex()
    {
        QFETCH(QString, item);
        QFETCH(QString, remark);
        // Twenty days with one record each, all with the same item and remark, so the period by
        // itself cuts the result to the three days from the 5th to the 7th.
        for (int d = 1; d <= 20; ++d)
            AddMoneyRecord(1, QStringLiteral("午餐"), QStringLiteral("2024-03-%1 12:00:00").arg(d, 2, 10, QLatin1Char('0')), d,
                           QStringLiteral("牛肉"));
        MoneyFilter f;
        f.from = QDate(2024, 3, 5);
        f.to = QDate(2024, 3, 7);
        f.item = item;
        f.remark = remark;
        QVector<MoneyRow> rows;
        const QStringList run = StatementsRunBy([&] { rows = MoneyBook(Db()).records(f); });
        QCOMPARE(rows.size(), 3);
        int checked = 0;
        for (const QString& sql : run) {
            // Reading the records may run other statements too. Those that name the day column are
            // the ones whose plan matters.
            if (!sql.contains(QStringLiteral("szrq"))) continue;
            const QString plan = QueryPlanOf(sql).join(" | ");
            QVERIFY2(plan.contains("USING INDEX ix_moneylist_day") && !plan.contains("SCAN"), qPrintable(sql + "\n" + plan));
            ++checked;
        }
        // Shows that the loop did examine a statement, as it would also pass with none, and that
        // the period is read in one query and not in several.
        QCOMPARE(checked, 1);
    }

    void emptyAccountHasZeroTotals()
    {
        MoneyFilter f;
        f.from = QDate(2024, 1, 1);
        f.to = QDate(2024, 12, 31);
        const QVector<MoneyRow> rows = MoneyBook(Db()).records(f);
        QVERIFY(rows.isEmpty());
        // Income comes first and expense second. Without rows both sums are 0, and they are still
        // written with two decimals.
        const auto [in, out] = MoneyBook::sums(rows);
        QCOMPARE(MoneyBook::money(in), QStringLiteral("0.00￥"));
        QCOMPARE(MoneyBook::money(out), QStringLiteral("0.00￥"));
        QCOMPARE(MoneyBook::periodText(f.from, f.to), QStringLiteral("2024-01-01 至 2024-12-31 总计"));
    }

    // The six rows differ in the hour, in the fraction of the amount (10.0 to 10.5) and in the
    // case of the name. Sorting ignores these differences, so the rows count as equal in each of
    // the three columns.
    void equalDatesAndAmountsKeepTheirOrder()
    {
        QVector<MoneyRow> rows;
        for (int i = 0; i < 6; ++i) {
            MoneyRow r;
            r.id = i + 1;
            r.date = QDateTime(QDate(2024, 3, 10), QTime(i, 0));
            r.expense = 10 + i * 0.1;
            r.itemName = i % 2 ? QStringLiteral("abc") : QStringLiteral("ABC");
            rows.append(r);
        }
        for (int column : {int(MoneyBook::DateCol), int(MoneyBook::ExpenseCol), int(MoneyBook::ItemCol)})
            for (bool ascending : {true, false}) {
                // Each sort starts from the original order. Equal rows keep it in both directions,
                // so a descending sort may not be made by reversing an ascending one, which would
                // give 6 to 1.
                QVector<MoneyRow> sorted = rows;
                MoneyBook::sortRows(sorted, column, ascending);
                for (int i = 0; i < 6; ++i) QCOMPARE(sorted[i].id, qint64(i + 1));
            }
        QVector<MoneyRow> byDay = rows;
        // Midnight of the next day is an earlier hour but a later day, so this row must come
        // first. The other five follow in their old order.
        byDay[5].date = QDateTime(QDate(2024, 3, 11), QTime(0, 0));
        MoneyBook::sortRows(byDay, MoneyBook::DateCol, false);
        QCOMPARE(byDay[0].id, qint64(6));
        QCOMPARE(byDay[1].id, qint64(1));
    }

    // The records list: newest day first, equal days in stored order, each
    // row holding the moment the row reader reads from its stored text, for
    // many days (more than are kept at once), repeated days, a stored day
    // without a time, an impossible day, and a span of centuries.
    void recordsComeNewestDayFirstWithTheirStoredMoments()
    {
        QStringList texts;
        for (int i = 0; i < 500; ++i)
            texts << QDate(2024, 1, 1).addDays((i * 137) % 366).toString(QStringLiteral("yyyy-MM-dd")) +
                         QStringLiteral(" %1:%2:%3").arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))
                             .arg((i * 7) % 60, 2, 10, QLatin1Char('0'));
        // The impossible 30 February still lies inside the period, because the stored days are
        // compared as text. Its row must be returned, with an invalid moment.
        texts << QStringLiteral("2024-03-05") << QStringLiteral("2024-02-30 10:00:00") << QStringLiteral("2024-03-05 23:59:59");
        struct Case {
            QDate from, to;
            QStringList texts;
        };
        const Case cases[] = {
            {QDate(2024, 1, 1), QDate(2024, 12, 31), texts},
            {QDate(1900, 1, 1), QDate(2100, 12, 31),
             {QStringLiteral("1901-05-06 01:02:03"), QStringLiteral("2099-12-31 23:59:59"), QStringLiteral("1901-05-06 00:00:00"),
              QStringLiteral("2000-02-29 12:00:00")}},
        };
        for (const Case& c : cases) {
            // Both cases use the same table, so the records of the one before are cleared first.
            Db().exec(QStringLiteral("delete from moneylist"));
            for (const QString& t : c.texts) AddMoneyRecord(1, QStringLiteral("午餐"), t, 1);
            struct Expected {
                qint64 id;
                LocalMoment when;
            };
            std::vector<Expected> expected;
            // The expectation is read separately, in stored order and through the general row
            // reader, so that the book's own faster reading of moments is held against it.
            SqlCursor read(Db(), QStringLiteral("select id,szrq from moneylist where substr(szrq,1,10) between ? and ? order by id"),
                           {c.from.toString(QStringLiteral("yyyy-MM-dd")), c.to.toString(QStringLiteral("yyyy-MM-dd"))});
            while (read.next()) expected.push_back({read.integer(0), read.localMoment(1)});
            // Makes sure that none of the texts falls outside the period; otherwise a row missing
            // on both sides would go unnoticed.
            QCOMPARE(qsizetype(expected.size()), qsizetype(c.texts.size()));
            // A moment without a valid day counts as day 0, which is earlier than the days of both
            // cases, and so goes to the end of the list.
            auto dayOf = [](const LocalMoment& m) { return m.day().isValid() ? m.day().toJulianDay() : 0; };
            // Stable, so that records of one day stay in the order of their ids, as the list
            // promises.
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const Expected& a, const Expected& b) { return dayOf(a.when) > dayOf(b.when); });
            MoneyFilter f;
            f.from = c.from;
            f.to = c.to;
            const QVector<MoneyRow> rows = MoneyBook(Db()).records(f);
            QCOMPARE(qsizetype(rows.size()), qsizetype(expected.size()));
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QCOMPARE(rows[i].id, expected[size_t(i)].id);
                // The validity is compared first, and the value just where there is one.
                QCOMPARE(rows[i].date.isValid(), expected[size_t(i)].when.isValid());
                if (rows[i].date.isValid()) QCOMPARE(rows[i].date.value(), expected[size_t(i)].when.value());
            }
        }
    }

    // The bound a reader is given sizes its list, never cuts it: every row
    // comes back whatever the bound, in the order read, and the list keeps
    // no room beyond its rows.
    void readRowsTakesEveryRowWhateverItsBound()
    {
        // The remainders spread types, items, days and members over the 40 rows, so that
        // neighbours differ and a value read into the wrong row would show.
        for (int i = 0; i < 40; ++i)
            AddMoneyRecord(i % 3 ? 1 : 0, i % 2 ? QStringLiteral("午餐") : QStringLiteral("工资"),
                           QStringLiteral("2024-03-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')), i + 0.5,
                           QStringLiteral("说明 %1").arg(i), i % 4 ? QString() : QStringLiteral("妈妈"));
        QCOMPARE(MoneyBook::recordCount(Db()), qsizetype(40));
        const QString sql = QStringLiteral("select id,xmlx,xmname,szrq,remark,srje,zcje,jtcy from moneylist where id>? order by id");
        // Read without a bound, as the yardstick for the others. The fresh table numbers its rows
        // from 1, so ids above 5 leave 35 of the 40.
        const QVector<MoneyRow> plain = MoneyBook::readRows(Db(), sql, {5});
        QCOMPARE(plain.size(), qsizetype(35));
        // No room at all, too little, exactly enough, the count of the whole table, and far too
        // much.
        for (const qsizetype bound : {qsizetype(0), qsizetype(1), qsizetype(35), qsizetype(40), qsizetype(5000)}) {
            const QVector<MoneyRow> rows = MoneyBook::readRows(Db(), sql, {5}, bound);
            QCOMPARE(rows.size(), plain.size());
            // An unused remainder would stay allocated as long as the list lives. With the bound
            // of 5000 that would be room for 4965 rows too many.
            QCOMPARE(rows.capacity(), rows.size());
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QCOMPARE(rows[i].id, plain[i].id);
                QCOMPARE(rows[i].income, plain[i].income);
                QCOMPARE(rows[i].expense, plain[i].expense);
                QCOMPARE(rows[i].itemName, plain[i].itemName);
                QCOMPARE(rows[i].date.value(), plain[i].date.value());
                QCOMPARE(rows[i].remark, plain[i].remark);
                QCOMPARE(rows[i].member, plain[i].member);
            }
        }
        // Every record, read with the book's count as its bound.
        QCOMPARE(MoneyCsv::allRecords(Db()).size(), qsizetype(40));
    }

    // The record is first an expense of 200 and then saved again as income. The amount has to move
    // to the other column and the old column has to become 0, or the record would count on both
    // sides.
    void recordSaveKeepsTheTypesAmountOnly()
    {
        MoneyBook book(Db());
        MoneyRecord r;
        r.date = QDateTime(QDate(2024, 3, 10), QTime(9, 30));
        r.type = 1;
        r.item = QStringLiteral("  汽油费");
        r.amount = 200;
        const qint64 id = book.save(r);
        QVERIFY(id > 0);
        // With an id set, save changes that record instead of adding one, and returns the same id.
        r.id = id;
        r.type = 0;
        QCOMPARE(book.save(r), id);
        QCOMPARE(MoneyCell("select srje from moneylist where id=?", {id}).toDouble(), 200.0);
        QCOMPARE(MoneyCell("select zcje from moneylist where id=?", {id}).toDouble(), 0.0);
        // The blanks before the name were cut off in saving, so the stored name equals the item's
        // own and can be matched with it.
        QCOMPARE(MoneyCell("select xmname from moneylist where id=?", {id}).toString(), QStringLiteral("汽油费"));
        QVERIFY(book.remove({id}));
        QVERIFY(!book.load(id));
    }

    void itemNamesListSubItemsIndented()
    {
        const QStringList names = MoneyItems(Db()).names(1);
        const int traffic = int(names.indexOf(QStringLiteral("交通")));
        QVERIFY(traffic >= 0);
        // A sub-item follows its parent directly, and two blanks in front show its level. The
        // value lookup gives an empty text if there is no next entry, so a missing sub-item fails
        // here without a crash.
        QCOMPARE(names.value(traffic + 1), QStringLiteral("  违章交通"));
        QVERIFY(!names.contains(QStringLiteral("工资")));
    }

    void itemSaveRules()
    {
        MoneyItems items(Db());
        // An id of 0 asks for a new item. save takes it by reference and puts the new key into it,
        // which the checks further down use.
        qint64 id = 0;
        // The other type's name, in another Latin case, is taken too.
        QCOMPARE(items.save(id, 1, QStringLiteral("工资"), 0), MoneyItems::SaveResult::Exists);
        QCOMPARE(items.save(id, 1, QStringLiteral("Gym"), 0), MoneyItems::SaveResult::Saved);
        qint64 other = 0;
        // Names are unique over both types and without regard to Latin case, since a record stores
        // the item's name and not its key.
        QCOMPARE(items.save(other, 0, QStringLiteral("gym"), 0), MoneyItems::SaveResult::Exists);
        // A new sub-item shows first under its parent.
        qint64 sub = 0;
        QCOMPARE(items.save(sub, 1, QStringLiteral("加油"), 9), MoneyItems::SaveResult::Saved);
        // Sub-items appear only as children of their parent's row, so the parent is looked for at
        // the top level first.
        for (const MoneyItemRow& top : items.tree(1))
            if (top.id == 9) QCOMPARE(top.children.first().id, sub);
        // Its own parent, a parent of the other type, and an item with sub-items changing level or type: refused.
        qint64 self = id;
        QCOMPARE(items.save(self, 1, QStringLiteral("Gym"), id), MoneyItems::SaveResult::Refused);
        qint64 traffic = 9;
        QCOMPARE(items.save(traffic, 1, QStringLiteral("交通"), 10), MoneyItems::SaveResult::Refused);
        QCOMPARE(items.save(traffic, 0, QStringLiteral("交通"), 0), MoneyItems::SaveResult::Refused);
        // The same item with its sub-items may still be renamed, as its type and level stay as
        // they are.
        QCOMPARE(items.save(traffic, 1, QStringLiteral("出行"), 0), MoneyItems::SaveResult::Saved);
        qint64 wrongType = 0;
        // Item 1 is an income item, so an expense item cannot be put below it.
        QCOMPARE(items.save(wrongType, 1, QStringLiteral("奖金分"), 1), MoneyItems::SaveResult::Refused);
    }

    void itemDeleteTakesSubItemsAndBlanksOwnRecords()
    {
        // One record carries the name of the item itself, the other that of one of its sub-items.
        // Deleting the item removes both names from the item table, but just the first record
        // loses its text.
        const qint64 own = AddMoneyRecord(1, QStringLiteral("交通"), QStringLiteral("2024-03-10 10:00:00"), 5);
        const qint64 child = AddMoneyRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-10 10:00:00"), 5);
        QVERIFY(MoneyItems(Db()).remove(9));
        QCOMPARE(MoneyCell("select count(*) from moneytype where id=9 or pid=9").toInt(), 0);
        QCOMPARE(MoneyCell("select xmname from moneylist where id=?", {own}).toString(), QString());
        // The record of the sub-item keeps its name although that item no longer exists.
        QCOMPARE(MoneyCell("select xmname from moneylist where id=?", {child}).toString(), QStringLiteral("汽油费"));
    }

    void aFailedItemDeleteKeepsEverything()
    {
        // The records cannot be updated: the item and its sub-items stay.
        QVERIFY(Db().exec(QStringLiteral("drop table moneylist")));
        QVERIFY(!MoneyItems(Db()).remove(9));
        // The item and its five sub-items. Removing the items and changing the records succeed or
        // fail together, so no half of the work is left behind.
        QCOMPARE(MoneyCell("select count(*) from moneytype where id=9 or pid=9").toInt(), 6);
    }

    void movesWriteBothPositions()
    {
        // Gives item 2 position 0 and item 1 position 1, so the first two income items change
        // places.
        QVERIFY(MoneyItems(Db()).writePositions(2, 0, 1, 1));
        const QVector<MoneyItemRow> tree = MoneyItems(Db()).tree(0);
        QCOMPARE(tree[0].id, qint64(2));
        QCOMPARE(tree[1].id, qint64(1));
    }

    void comparisonAndComposition()
    {
        AddMoneyRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-02 08:00:00"), 1000);
        AddMoneyRecord(0, QStringLiteral("工资"), QStringLiteral("2024-03-03 08:00:00"), 500.5);
        AddMoneyRecord(1, QStringLiteral("汽油费"), QStringLiteral("2024-03-04 08:00:00"), 300);
        AddMoneyRecord(1, QStringLiteral("交通"), QStringLiteral("2024-03-05 08:00:00"), 20);
        // No item has this name. The comparison groups records by the name they carry and counts
        // it, giving 300 + 20 + 7 = 327; the composition goes through the item tree, where it has
        // no place, and arrives at 320.
        AddMoneyRecord(1, QStringLiteral("不存在的项目"), QStringLiteral("2024-03-05 08:00:00"), 7);
        AddMoneyRecord(1, QStringLiteral("交通"), QStringLiteral("2024-04-05 08:00:00"), 99); // outside
        MoneyAnalysis a(Db());
        const MoneyComparison c = a.comparison(QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(c.income.size(), 1);
        QCOMPARE(c.income[0].count, 2);
        QCOMPARE(c.incomeTotal, 1500.5);
        QCOMPARE(c.expense.size(), 3);  // sub-item records are a group of their own
        QCOMPARE(c.expenseTotal, 327.0);
        const MoneyComposition e = a.composition(1, QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(e.items.size(), 1);
        QCOMPARE(e.items[0].itemName, QStringLiteral("交通"));
        // Besides 汽油费 the parent has an entry for the records booked on itself, so that the
        // entries add up to its total of 320.
        QCOMPARE(e.items[0].children.size(), 2);
        // The amount stands in the field named income although these are expenses: a composition
        // covers one type and uses the same field for both.
        QCOMPARE(e.items[0].income, 320.0);
        QCOMPARE(e.total, 320.0);  // the unknown item is left out
        // A period without records gives totals of 0 and an empty list.
        const MoneyComparison empty = a.comparison(QDate(2020, 1, 1), QDate(2020, 1, 31));
        QCOMPARE(empty.incomeTotal, 0.0);
        QVERIFY(a.composition(0, QDate(2020, 1, 1), QDate(2020, 1, 31)).items.isEmpty());
    }

    void passwordIsADigest()
    {
        Database& db = Db();
        QVERIFY(!BookPasswordIsSet(db));
        // Blanks at both ends are cut off before storing and before checking, so " pw " and "pw"
        // are the same password. Upper and lower case stay different.
        QVERIFY(StoreBookPassword(db, QStringLiteral(" pw ")));
        const QString stored = MoneyCell("select moneypassword from usermsg").toString();
        QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(!stored.contains(QStringLiteral("pw")));
        QVERIFY(stored.size() <= 200);
        QVERIFY(BookPasswordIsSet(db));
        QVERIFY(VerifyBookPassword(db, QStringLiteral("pw")));
        QVERIFY(!VerifyBookPassword(db, QStringLiteral("PW")));
        // Nothing is left of this text after trimming, so storing it removes the password.
        QVERIFY(StoreBookPassword(db, QStringLiteral("   ")));
        QVERIFY(!BookPasswordIsSet(db));
        // A plain value of an older file: accepted once, then a digest.
        QVERIFY(db.exec(QStringLiteral("update usermsg set moneypassword='pw'")));
        // A wrong attempt must leave the plain value as it is. Replacing it here would store a
        // digest of the wrong text and lock the owner out.
        QVERIFY(!VerifyBookPassword(db, QStringLiteral("px")));
        QCOMPARE(MoneyCell("select moneypassword from usermsg").toString(), QStringLiteral("pw"));
        QVERIFY(VerifyBookPassword(db, QStringLiteral(" pw")));
        QVERIFY(MoneyCell("select moneypassword from usermsg").toString().startsWith(QStringLiteral("pbkdf2-sha256$")));
        // Checks once more, now against the digest that has just replaced the plain value.
        QVERIFY(VerifyBookPassword(db, QStringLiteral("pw")));
    }

    // The expected text shows the rules for writing: all values are quoted, a quote inside is
    // doubled, a missing date becomes an empty value, an amount of nothing becomes 0, and the last
    // line ends with a line break too.
    void csvContentQuotesAndAmounts()
    {
        MoneyRow income;
        income.itemName = QStringLiteral("工资");
        income.date = QDateTime(QDate(2024, 3, 2), QTime(8, 0));
        income.remark = QStringLiteral("他说\"好\"");
        MoneyRow expense;
        expense.itemName = QStringLiteral("汽油费");
        expense.expense = 12.5;
        expense.member = QStringLiteral("妈妈");
        const QString text = Gbk::decode(MoneyCsv::content({income, expense}).value());
        QCOMPARE(text, QStringLiteral("\"收支项目\",\"日期\",\"说明\",\"金额\",\"家庭成员\"\r\n"
                                      "\"工资\",\"2024-03-02\",\"他说\"\"好\"\"\",\"0\",\"\"\r\n"
                                      "\"汽油费\",\"\",\"\",\"12.5\",\"妈妈\"\r\n"));
        // Read back from the written text, the doubled quotes become single ones again and the
        // heading is kept apart from the rows.
        const CsvReader::Table back = CsvReader::table(text);
        QCOMPARE(back.heading, (QStringList{"收支项目", "日期", "说明", "金额", "家庭成员"}));
        QCOMPARE(back.rows.size(), 2);
        QCOMPARE(back.rows[0].fields[2], QStringLiteral("他说\"好\""));
    }

    void csvReaderFollowsRfc4180_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::newRow("blank inside an unquoted value") << "a b,c\r\n" << QList<QStringList>{{"a b", "c"}};
        // Inside quotes a comma and a line break belong to the value. Outside them a lone line
        // feed ends a record just as a carriage return with a line feed does.
        QTest::newRow("quoted comma and line break") << "\"x,y\",\"1\r\n2\"\n" << QList<QStringList>{{"x,y", "1\r\n2"}};
        QTest::newRow("doubled quote") << "\"他说\"\"好\"\"\"" << QList<QStringList>{{"他说\"好\""}};
        // The trailing comma stands for one more, empty value. Records may differ in their number
        // of values, and the last one needs no line break.
        QTest::newRow("trailing comma") << "a,\nb" << QList<QStringList>{{"a", ""}, {"b"}};
        // The blank between the comma and the quote is dropped, and the quote still opens a quoted
        // value.
        QTest::newRow("blank before a quote") << "a, \"b\"" << QList<QStringList>{{"a", "b"}};
        QTest::newRow("empty lines") << "\r\n\r\na\r\n\r\n" << QList<QStringList>{{"a"}};
    }
    void csvReaderFollowsRfc4180()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, records);
        QCOMPARE(CsvReader::records(text), records);
    }

    void importDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment");
        // Month and day may be written with one digit, and a date without a time means midnight.
        QTest::newRow("dashes") << QStringLiteral("2024-3-5") << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        QTest::newRow("slashes with time") << QStringLiteral("2024/03/05 8:07") << QDateTime(QDate(2024, 3, 5), QTime(8, 7));
        QTest::newRow("seconds") << QStringLiteral("2024-03-05 18:07:09") << QDateTime(QDate(2024, 3, 5), QTime(18, 7, 9));
        QTest::newRow("chinese") << QStringLiteral("2024年3月5日") << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        // The day is refused and not carried over into March. Unreadable text gives the same
        // invalid moment.
        QTest::newRow("impossible day") << QStringLiteral("2024-02-30") << QDateTime();
        QTest::newRow("junk") << QStringLiteral("昨天") << QDateTime();
    }
    void importDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        QCOMPARE(MoneyCsv::parseDate(text), moment);
    }

    void importWritesMappedRowsByItemType()
    {
        QString text = MoneyCsv::header() + QStringLiteral("\r\n");
        // The first two rows name an unknown item. Of the other eight the odd ones are 工资 and the
        // even ones 汽油费, four each. Place %2 occurs twice, so row 4 has both the day 2024-03-4 and
        // the remark r4.
        for (int i = 0; i < 10; ++i)
            text += QStringLiteral("\"%1\",\"2024-03-%2\",\"r%2\",\"%3\",\"\"\r\n")
                        .arg(i < 2 ? QStringLiteral("无此项目") : i % 2 ? QStringLiteral("工资") : QStringLiteral("汽油费"))
                        .arg(i + 1)
                        .arg(10 + i);
        const QString path = TempDir() + QStringLiteral("/book-import.csv");
        {
            // The block closes the file, and so writes it out completely, before the import opens
            // it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(Gbk::encode(text));
        }
        QStringList items, columns;
        for (const CsvReader::Record& r : CsvReader::table(text).rows) items << r.fields[0];
        // The part of each target before the equals sign is its column name. The list pairs the
        // file's columns with the targets in the same order.
        for (const QString& t : MoneyCsv::targets()) columns << t.section(QLatin1Char('='), 0, 0);
        QVector<MoneyMapRow> map = MoneyCsv::mapRows(Db(), items);
        // One entry for each row, not for each different name: the ten rows name three items.
        QCOMPARE(map.size(), 10);
        QVERIFY(!map[0].found);
        QVERIFY(map[2].found);
        const ImportReport report = MoneyCsv::importFile(nullptr, Db(), path, columns, map);
        QVERIFY(report.ok);
        QCOMPARE(report.imported, 8);
        // The two rows of the unmapped item are named with their lines.
        QCOMPARE(report.lines(), (QStringList{"第 2 行：收支项目“无此项目”没有映射", "第 3 行：收支项目“无此项目”没有映射"}));
        QCOMPARE(MoneyCsv::summaryText(report), QStringLiteral("共导入 8 条收支记录，跳过 2 条"));
        // The file has a single amount column. The type of the mapped item decides whether the
        // amount is stored as income or as expense.
        QCOMPARE(MoneyCell("select count(*) from moneylist where xmname='工资' and srje>0 and zcje=0").toInt(), 4);
        QCOMPARE(MoneyCell("select count(*) from moneylist where xmname='汽油费' and zcje>0 and srje=0 and xmlx=1").toInt(), 4);
        // The short day of the file is stored in the full form with a time, which the comparison
        // of days as text depends on.
        QCOMPARE(MoneyCell("select szrq from moneylist where remark='r4'").toString(), QStringLiteral("2024-03-04 00:00:00"));
    }
};

QM_TEST_MAIN(TestMoneyBook)
#include "tst_moneybook.moc"
