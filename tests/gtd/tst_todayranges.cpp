// The today page's period selects: each is served by an index (its plan
// searches, never scans a table), and each lists exactly the rows, values
// and order that the day test on every row (strftime of the stored moment)
// listed, for stored moments on and around the period's edges in every
// shape a stored moment takes.
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "TodayRows.h"

#include "core/AccountUpgrade.h"
#include "core/TextCipher.h"
#include "gtd/InBasketStore.h"
#include "gtd/TodayStore.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"

#include <QRegularExpression>

using namespace TodayRows;

namespace {

// ---- the lists as the day test on every row read them, each by the plan
// it had before the moments were indexed (the whole table read; the
// occurrences walked back over the index on startdate for their order)

QString refDay(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Both edges count, so on a one-day period only that date passes. An unreadable moment is outside
// every period.
bool refWithin(const QDateTime& t, const TodayPeriod& p) { return t.isValid() && t.date() >= p.first && t.date() <= p.last; }

// Four tests joined by or: the occurrence covers the first day, covers the last day, starts
// inside, or ends inside. The last two also list a pair whose end lies before its start, as long
// as one of them falls in the period. A NULL moment makes its tests NULL, so such a row needs the
// other moment to qualify it.
QVector<TodayRow> refOccurrences(const TodayPeriod& period)
{
    // As yyyy-MM-dd text the bounds sort like dates, which is what lets the SQL compare strings.
    const QString p = refDay(period.first), q = refDay(period.last);
    QVector<TodayRow> rows;
    SqlQuery s(&Db());
    if (!RunSql(s,
                QStringLiteral("select rctitle,startdate,enddate,groupid,id,isqtsj,rwjindw from rctable where "
                               "(strftime('%Y-%m-%d',startdate)<=? and strftime('%Y-%m-%d',enddate)>=?) or "
                               "(strftime('%Y-%m-%d',startdate)<=? and strftime('%Y-%m-%d',enddate)>=?) or "
                               "(strftime('%Y-%m-%d',startdate) between ? and ?) or "
                               "(strftime('%Y-%m-%d',enddate) between ? and ?) order by startdate desc"),
                {p, p, q, q, p, q, p, q}))
        return rows;
    for (; !s.eof(); s.next()) {
        TodayRow r;
        r.title = s.str(QStringLiteral("rctitle"));
        r.start = s.dateTime(QStringLiteral("startdate"));
        r.end = s.dateTime(QStringLiteral("enddate"));
        r.groupId = s.toInt(QStringLiteral("groupid"));
        r.id = s.toInt(QStringLiteral("id"));
        r.allDay = s.toBool(QStringLiteral("isqtsj"));
        r.progress = s.toInt(QStringLiteral("rwjindw"));
        r.kind = TodayOccurrence;
        rows << r;
    }
    // The stable sort matters: rows with equal starts keep the query's descending text order. If
    // "2024-12-11 00:00:00" and "2024-12-11" both read as midnight, the longer text stays ahead.
    // The store's list is compared position by position, so these ties are part of the expected
    // result.
    std::stable_sort(rows.begin(), rows.end(), [](const TodayRow& a, const TodayRow& b) { return a.start.value() < b.start.value(); });
    return rows;
}

// With "not indexed" and no order by, rows come in the order the table is walked, and that order
// is part of what the store's list is compared with.
QVector<TodayRow> refContactReminders(const TodayPeriod& period)
{
    QVector<TodayRow> rows;
    SqlQuery s(&Db());
    if (!RunSql(s, QStringLiteral("select title,alarmtime,groupid from usertable not indexed where strftime('%Y-%m-%d',alarmtime) between ? and ?"),
                {refDay(period.first), refDay(period.last)}))
        return rows;
    for (; !s.eof(); s.next()) {
        const QString title = s.str(QStringLiteral("title"));
        // Only the first colon splits the title: "提醒:联系人3" gives "联系人3", a second colon would stay
        // in the name, and a title without one is used whole.
        const qsizetype colon = title.indexOf(QLatin1Char(':'));
        TodayRow r;
        r.title = s.dateTime(QStringLiteral("alarmtime")).date().toString(QStringLiteral("MM月dd日")) +
                  QStringLiteral(" 人脉提醒 联系 ") + (colon >= 0 ? title.mid(colon + 1) : title);
        // A reminder row carries the groupid as its id, not a key of usertable. fillEdges sets it
        // to the value's number, so a missing reminder can be told from the ids.
        r.id = s.toInt(QStringLiteral("groupid"));
        r.kind = TodayContactReminder;
        rows << r;
    }
    return rows;
}

// A task is listed when any of its three moments falls in the period, but its row carries at most
// one of them.
QVector<TodayRow> refTasks(const TodayPeriod& period)
{
    const QString p = refDay(period.first), q = refDay(period.last);
    QVector<TodayRow> rows;
    SqlQuery s(&Db());
    if (!RunSql(s,
                QStringLiteral("select rctitle,startdtime,enddtime,id,Achievetime,progress from mytask not indexed where "
                               "strftime('%Y-%m-%d',startdtime) between ? and ? or "
                               "strftime('%Y-%m-%d',enddtime) between ? and ? or "
                               "strftime('%Y-%m-%d',Achievetime) between ? and ?"),
                {p, q, p, q, p, q}))
        return rows;
    for (; !s.eof(); s.next()) {
        TodayRow r;
        r.title = s.str(QStringLiteral("rctitle"));
        r.id = s.toInt(QStringLiteral("id"));
        r.progress = s.toInt(QStringLiteral("progress"));
        const QDateTime start = s.dateTime(QStringLiteral("startdtime"));
        const QDateTime end = s.dateTime(QStringLiteral("enddtime"));
        const QDateTime done = s.dateTime(QStringLiteral("Achievetime"));
        // Completion wins over the due moment, and that over the start: a task due and finished
        // inside the period gets only done. The query judges by strftime and this chain by the
        // moment as read by the cursor, so where the two differ a listed row may carry none.
        if (refWithin(done, period)) r.done = done;
        else if (refWithin(end, period)) r.end = end;
        else if (refWithin(start, period)) r.start = start;
        rows << r;
    }
    return rows;
}

QVector<TodayRow> refInBasket(const TodayPeriod& period)
{
    QVector<TodayRow> rows;
    SqlQuery s(&Db());
    // Only a one-day period has a defined order, newest text first; a longer one keeps the table's
    // own order. The leading space separates the clause from the "?" it is appended to.
    const QString order = period.singleDay() ? QStringLiteral(" order by createdate desc") : QString();
    if (!RunSql(s,
                QStringLiteral("select nodetitle,isjm,createdate,keyid from usernote not indexed where "
                               "strftime('%Y-%m-%d',createdate) between ? and ?") + order,
                {refDay(period.first), refDay(period.last)}))
        return rows;
    for (; !s.eof(); s.next()) {
        TodayRow r;
        // The title goes through the same InBasketStore function the application offers, so this
        // reference checks which rows are listed and in what order, not the conversion of the text
        // itself.
        r.title = InBasketStore::itemText(s.str(QStringLiteral("nodetitle")), s.str(QStringLiteral("isjm")));
        r.start = s.dateTime(QStringLiteral("createdate"));
        r.id = s.toInt(QStringLiteral("keyid"));
        rows << r;
    }
    return rows;
}

// Flattens a row to one string so that a failed compare prints readable values, for example
// "7|title|2024-12-11T08:00:00.000|-|-|g3|k0|a1|p50". Milliseconds are kept so that 08:00:00 and
// 08:00:00.250 differ. The first arg fills %1, the four-string arg fills %2 to %5 in one pass, and
// the rest follow in number order, so the calls must stay in this sequence.
QString describe(const TodayRow& r)
{
    auto t = [](const QDateTime& d) { return d.isValid() ? d.toString(Qt::ISODateWithMs) : QStringLiteral("-"); };
    return QStringLiteral("%1|%2|%3|%4|%5|g%6|k%7|a%8|p%9")
        .arg(r.id)
        .arg(r.title, t(r.start), t(r.end), t(r.done))
        .arg(r.groupId)
        .arg(r.kind)
        .arg(int(r.allDay))
        .arg(r.progress);
}

// Keeps the order of the rows, so comparing two of these lists also compares their order, unlike
// idsOf.
QStringList described(const QVector<TodayRow>& rows)
{
    QStringList out;
    for (const TodayRow& r : rows) out << describe(r);
    return out;
}

// The stored moments on and around a period's edges, in every shape: the
// last second before it, its first and last seconds, date-only values, the
// first second after it, the other separators and precisions, NULL and '',
// a text strftime does not read, days past a month's end, the 24th hour and
// zone suffixes (which strftime moves to another day).
QVariantList edgeValues(const TodayPeriod& p)
{
    const QString before = refDay(p.first.addDays(-1)), first = refDay(p.first), last = refDay(p.last),
                  after = refDay(p.last.addDays(1));
    // Day 31 is used whatever the month's length; strftime carries a surplus day into the next
    // month.
    const QString monthEnd = p.first.toString(QStringLiteral("yyyy-MM-")) + QStringLiteral("31");
    const QString prevMonth = p.first.addMonths(-1).toString(QStringLiteral("yyyy-MM-"));
    // The zone suffixes are converted to UTC: 22:00-03:00 on the day before is 01:00 on the first
    // day, so it is listed, while 23:30-02:00 on the last day is 01:30 on the day after, so it is
    // not. The repeated 12:00:00 gives rows with equal moments, which tests ties. fillEdges picks
    // values by position, so inserting or moving an entry changes its mixed tasks.
    return {before + " 23:59:59", first + " 00:00:00", first, first + " 12:00:00", first + " 12:00:00",
            last + " 23:59:59", last, after + " 00:00:00", after, QVariant(), QString(""),
            first + "T08:00:00", first + " 08:00", first + " 08:00:00.250", first + " 07:00:00 ", first + "junk",
            before + " 24:00:00", before + " 22:00:00-03:00", after + " 01:00:00+02:00", last + " 23:30:00-02:00",
            first + " 00:30:00+01:00", prevMonth + "29 10:00:00", prevMonth + "30 10:00:00", prevMonth + "31 23:00:00",
            monthEnd + " 10:00:00", QStringLiteral("2024-02-30"),
            refDay(p.first.addDays(-3)) + " 10:00:00", refDay(p.last.addDays(3)) + " 10:00:00"};
}

// Writes every edge value into every moment column the lists read. With 28 values that is 34 rows
// a value, 952 in all, grouped in one transaction. It must return void because QVERIFY leaves by a
// plain return.
void fillEdges(const TodayPeriod& p)
{
    const QVariantList v = edgeValues(p);
    Transaction t(Db());
    int n = 0;
    for (const QVariant& a : v) {
        ++n;
        // Every fifth note has spaces around its isjm, so both spellings pass through the list.
        insert("usernote", {{"keyid", n}, {"nodetitle", QStringLiteral("想法 %1").arg(n)}, {"nodetype", "2"},
                            {"isjm", n % 5 ? "2" : " 2 "}, {"createdate", a}, {"updatedate", a}});
        insert("usertable", {{"title", QStringLiteral("提醒:联系人%1").arg(n)}, {"alarmtime", a}, {"groupid", n}});
        // This task and the next two set one moment each, so each column's range has to find its
        // row without help from the others.
        insert("mytask", {{"rctitle", QStringLiteral("开始 %1").arg(n)}, {"startdtime", a}, {"progress", n}});
        insert("mytask", {{"rctitle", QStringLiteral("截止 %1").arg(n)}, {"enddtime", a}, {"progress", n}});
        insert("mytask", {{"rctitle", QStringLiteral("完成 %1").arg(n)}, {"Achievetime", a}, {"progress", 100}});
        // All three moments set, and mostly different: the start is the value after a, wrapping to
        // the first at the end, and the completion is taken in steps of seven. For n = 1 the end
        // is value 0, the start value 1 and the completion value 7. This exercises the order of
        // choice in refTasks and rows matched by more than one column.
        insert("mytask", {{"rctitle", QStringLiteral("三者 %1").arg(n)}, {"startdtime", v.value(n % v.size())},
                          {"enddtime", a}, {"Achievetime", v.value((n * 7) % v.size())}, {"progress", 50}});
        // Occurrences: every pair of start and end, reversed ones included.
        int m = 0;
        for (const QVariant& b : v)
            insert("rctable", {{"rctitle", QStringLiteral("日程 %1-%2").arg(n).arg(++m)}, {"startdate", a}, {"enddate", b},
                               {"groupid", n}, {"isqtsj", m % 2}, {"rwjindw", m % 3 ? 50 : 100}});
    }
    QVERIFY(t.commit());
}

// The ids of rows, in id order (a rewritten moment may move a row among
// equal starts).
QList<qint32> idsOf(const QVector<TodayRow>& rows)
{
    // Repeated ids are kept, so a row listed twice shows up as a difference.
    QList<qint32> out;
    for (const TodayRow& r : rows) out << r.id;
    std::sort(out.begin(), out.end());
    return out;
}

// Asks SQLite for the plan of the very text and parameters the store would run. A failing
// statement adds "failed", which puts the cause in the test's message; such a plan holds no search
// step and cannot pass.
QStringList planOf(const TodayStore::Select& s)
{
    QStringList details;
    SqlCursor c(Db(), QStringLiteral("explain query plan ") + s.sql, s.params);
    const int cDetail = c.column(QLatin1StringView("detail"));
    while (c.next()) details << c.textOr(cDetail);
    if (c.failed()) details << QStringLiteral("failed");
    return details;
}

} // namespace

// plansUseIndexes checks how the store's selects run, sameRowsAsTheDayTest what they return. Qt
// runs init and cleanup around every data row, so each starts from a fresh account and fillEdges
// never meets rows of an earlier case.
class TestTodayRanges : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;

private Q_SLOTS:
    void init()
    {
        // The home must be reset before the account is made in it; cleanup has already released
        // the previous account by then.
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("ranges");
    }
    void cleanup() { account_.reset(); }

    void plansUseIndexes_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("tab");
        // Tabs 1 and 3 stand for a one-day and a week period, since a select may differ between
        // them, as the in-basket order does.
        for (int tab : {1, 3})
            for (const char* list : {"occurrences", "contact reminders", "tasks", "inbox", "birthdays", "lunar birthdays"})
                QTest::newRow(qPrintable(QStringLiteral("%1, tab %2").arg(QLatin1String(list)).arg(tab)))
                    << QString::fromLatin1(list) << tab;
    }
    void plansUseIndexes()
    {
        QFETCH(QString, list);
        QFETCH(int, tab);
        const TodayPeriod p = TodayPeriod::ofTab(tab, QDate(2024, 12, 11), 1);
        fillEdges(p);
        // Any name without a branch falls through to the in-basket select, as "inbox" does. A list
        // added to the data needs its own branch here, or it would only test the in-basket again.
        const TodayStore::Select s = list == "occurrences"         ? TodayStore::occurrenceSelect(p)
                                     : list == "contact reminders" ? TodayStore::contactReminderSelect(p)
                                     : list == "tasks"             ? TodayStore::taskSelect(p)
                                     : list == "birthdays"         ? TodayStore::solarBirthdaySelect(p.last)
                                     : list == "lunar birthdays"   ? TodayStore::lunarBirthdaySelect(TodayStore::lunarKey(p.last))
                                                                   : TodayStore::inBasketSelect(p);
        // Ranges on the stored text only: no moment is parsed per row.
        QVERIFY2(!s.sql.contains(QLatin1String("strftime")), qPrintable(s.sql));
        const QStringList plan = planOf(s);
        bool searched = false;
        for (const QString& step : plan) {
            // The match relies on plan lines that say "TABLE". The search test below needs the
            // same wording, so an SQLite library that words its plans otherwise fails the test
            // instead of slipping past this check.
            QVERIFY2(!step.startsWith(QLatin1String("SCAN TABLE")), qPrintable(plan.join(" / ")));
            if (step.startsWith(QLatin1String("SEARCH TABLE")) && step.contains(QLatin1String(" USING "))) searched = true;
        }
        QVERIFY2(searched, qPrintable(plan.join(" / ")));
        // Every range bounded on both sides: one open on a side walks every
        // row of the past or of the future.
        static const QRegularExpression openRange(QStringLiteral("\\((\\w+|<expr>)(<|>|<=|>=)\\?\\)"));
        // A step ending in "(startdate>?)" is refused, while "(startdate>? AND startdate<?)"
        // passes because the first "?" is not followed by the closing bracket.
        for (const QString& step : plan) QVERIFY2(!openRange.match(step).hasMatch(), qPrintable(plan.join(" / ")));
    }

    void sameRowsAsTheDayTest_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("tab");
        QTest::newRow("a day") << QDate(2024, 12, 11) << 1;
        QTest::newRow("yesterday") << QDate(2024, 12, 11) << 0;
        QTest::newRow("a week") << QDate(2024, 12, 11) << 3;
        QTest::newRow("a week over the year's end") << QDate(2025, 1, 1) << 3;
        // In this case 2024-02-30 is read by strftime as 2024-03-01, so it belongs to the day
        // although its text sorts before it.
        QTest::newRow("the first of a month") << QDate(2024, 3, 1) << 1;
        // Here 2025-02-29 is read as 2025-03-01 and is listed, while 2025-02-31 becomes the 3rd
        // and is not.
        QTest::newRow("tomorrow the first of a month") << QDate(2025, 2, 28) << 2;
    }
    void sameRowsAsTheDayTest()
    {
        QFETCH(QDate, today);
        QFETCH(int, tab);
        const TodayPeriod p = TodayPeriod::ofTab(tab, today, 1);
        // The order of steps matters: fill, note the listed ids while the moments still have their
        // older shapes, rewrite, then compare. Taking the ids after the rewrite would hide a row
        // that the rewrite moved out of the period.
        fillEdges(p);
        // The upgrade's rewrite of older shapes keeps every row the day
        // test listed; the lists' ranges then find exactly those.
        const QList<qint32> listed = idsOf(refContactReminders(p) + refOccurrences(p) + refTasks(p) + refInBasket(p));
        QVERIFY(NormaliseStoredMoments(Db()));
        QCOMPARE(idsOf(refContactReminders(p) + refOccurrences(p) + refTasks(p) + refInBasket(p)), listed);
        const TodayStore store(Db());
        bool ok = false;
        const QVector<TodayRow> schedule = store.scheduleRows(p, &ok);
        QVERIFY(ok);
        // Reminders come first and occurrences after them, in one list. The reference is read
        // again after the rewrite, so both sides see the same stored text.
        QCOMPARE(described(schedule), described(refContactReminders(p) + refOccurrences(p)));
        // Two empty lists would compare equal, and a reference query that fails also returns an
        // empty one, so the references must be shown to hold rows.
        QVERIFY(!refOccurrences(p).isEmpty());
        QVERIFY(!refContactReminders(p).isEmpty());
        const QVector<TodayRow> tasks = store.taskRows(p, &ok);
        QVERIFY(ok);
        QCOMPARE(described(tasks), described(refTasks(p)));
        QVERIFY(!tasks.isEmpty());
        const QVector<TodayRow> inbox = store.inBasketRows(p, &ok);
        QVERIFY(ok);
        QCOMPARE(described(inbox), described(refInBasket(p)));
        QVERIFY(!inbox.isEmpty());
    }
};

// TestTodayRanges is declared with Q_OBJECT in a .cpp file, so the moc include below has to stay,
// after the class.
QM_TEST_MAIN(TestTodayRanges)
#include "tst_todayranges.moc"
