// The rows a schedule item's save writes: its series row, one occurrence row
// per date of its recurrence (old row ids reused in order, surplus rows
// deleted) but the dates its occurrences left (deleted anywhere, or saved
// as items of their own), the reminders of those rows, contact and label
// links, the whole save undone when a statement fails, and the deletes.
#include "ScheduleRuleCases.h"
#include "support/FixedClock.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "core/RepeatSeries.h"
#include "gtd/TodayStore.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "schedule/ScheduleCommandStore.h"
#include "schedule/ScheduleItemStore.h"
#include "schedule/ScheduleRecurrence.h"

#include <QSignalSpy>

namespace {

// 2024-05-20 is a Monday.
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 0));

// Gives the first column of the first row. A failed statement and an empty result both come back
// as an invalid QVariant, which isNull() reports as null and toInt() turns into 0.
QVariant scalar(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    // RunSql leaves the query on its first row, so eof() here means that there is no row at all,
    // and value(0) may be read without a next().
    if (!RunSql(q, sql, params) || q.eof()) return QVariant();
    return q.value(0);
}

// Works for any single number, not just count(*). No row gives 0.
int count(const QString& sql, const QVariantList& params = {}) { return scalar(sql, params).toInt(); }

// For statements that return no rows: test data, triggers and updates made behind the store's
// back. The result is meant for QVERIFY, so that a broken setup fails at once and not in a later
// comparison.
bool run(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params);
}

// The occurrence rows of a series: id and start day, by id.
QList<QPair<qint64, QDate>> rowsOf(qint64 series)
{
    // The order by id matters: ids show the order in which the store laid the rows out, and the
    // tests compare these lists position by position. The time of day is dropped, so tests of
    // hours read startdate themselves.
    QList<QPair<qint64, QDate>> out;
    SqlQuery q(&Db());
    if (!RunSql(q, "select id,startdate from rctable where groupid=? order by id", {series})) return out;
    for (; !q.eof(); q.next()) out.append({q.toInt64("id"), DbTime::fromDb(q.value("startdate")).date()});
    return out;
}

// Keeps the id order of rowsOf and does not sort by date. A weekly rule on two weekdays therefore
// gives dates that go back in the middle of the list.
QList<QDate> daysOf(qint64 series)
{
    QList<QDate> out;
    for (const auto& r : rowsOf(series)) out << r.second;
    return out;
}

// A plain record with the reminder time at the start and a fresh rule that does not repeat until
// repeat() switches it on. Tests change fields on the result before they save it.
ScheduleItemRecord item(const QDateTime& start, const QDateTime& end, const QString& subject = "周会")
{
    ScheduleItemRecord r;
    r.subject = subject;
    r.start = start;
    r.end = end;
    r.alarmAt = start;
    r.repeat = ScheduleRecurrence::newItemRule(kNow);
    // The fresh rule is made from kNow, but the item may start on another day, so the range has to
    // begin at the item's own start date.
    r.repeat.rangeStart = start.date();
    return r;
}

// The rule on, of a kind, kept in step as the page keeps it.
void repeat(ScheduleItemRecord& r, int kind, bool byEnd = false)
{
    // Sets the switch, the kind and the way the rule ends, nothing more. The caller still gives
    // the rule text and either the count or the range end before it saves.
    r.repeat.on = true;
    r.repeat.kind = kind;
    r.repeat.byEndDate = byEnd;
}

// Saves as the page would. Without a series id it makes a new item, with one it rewrites that
// series. The record is taken by reference and changed: its repeat range is brought into step, and
// after a success it carries the saved id.
ScheduleSaveResult save(ScheduleItemRecord& r, qint64 series = -1, qint64 occurrence = -1)
{
    // Must run before the record is copied into the input, or the store would get a count and an
    // end date that disagree. With a daily step of 2 and an end 400 days off, the count becomes
    // 100 and the end moves to day 198.
    ScheduleRecurrence::syncRecurrenceRange(r.repeat, r.start.date());
    ScheduleSaveInput in;
    in.record = r;
    in.seriesId = series;
    in.occurrenceId = occurrence;
    const ScheduleSaveResult res = ScheduleItemStore(Db()).save(in);
    // Only a save that worked hands over its id; after a failure the record keeps the id it had.
    if (res.ok) r.id = res.id;
    return res;
}

} // namespace

// Each test saves records through the store and then reads the tables with plain SQL, so that
// column contents are checked and not just what the store reports. Qt Test runs init() and
// cleanup() around every test function and every data row, which is why counts over whole tables
// can be exact.
class TestScheduleStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;

private Q_SLOTS:
    void init()
    {
        // The home is reset before the account is made, so that the account starts without
        // anything a former test wrote.
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("store");
    }
    // Runs after a failed check as well, since QVERIFY and QCOMPARE only return from the test
    // function. The account is therefore gone before the next init() resets the home.
    void cleanup() { account_.reset(); }

    // ---------------------------------------------------------------- rules → rows

    void withoutRepeatOneRow()
    {
        FixedClock clock(kNow);
        // Ends on the day after it starts, so a row that took its end date from the start day
        // would show up below.
        ScheduleItemRecord r = item(QDateTime(QDate(2024, 5, 22), QTime(9, 0)), QDateTime(QDate(2024, 5, 23), QTime(11, 30)));
        const ScheduleSaveResult res = save(r);
        QVERIFY2(res.ok, qPrintable(res.error));
        QVERIFY(res.inserted);
        QCOMPARE(count("select count(*) from rcmytask"), 1);
        QCOMPARE(rowsOf(res.id).size(), 1);
        // startRowId names the occurrence row on the start date; with a single row it can only be
        // that one.
        QCOMPARE(res.startRowId, rowsOf(res.id).first().first);
        // isgroup is 0 for the row of an item that does not repeat; ruleDates() expects it to be
        // non-zero in every row of a repeating one.
        QCOMPARE(scalar("select isgroup from rctable where groupid=?", {res.id}).toInt(), 0);
        QCOMPARE(scalar("select startdate from rctable where groupid=?", {res.id}).toString(), QString("2024-05-22 09:00:00"));
        QCOMPARE(scalar("select enddate from rctable where groupid=?", {res.id}).toString(), QString("2024-05-23 11:30:00"));
        // activelevel holds the kind of the rule, with 0 for no repeat, and daystr holds the text
        // of the rule.
        QCOMPARE(scalar("select activelevel from rcmytask where id=?", {res.id}).toInt(), 0);
        // Both NULL and an empty text pass here, because a null QString equals an empty one.
        QCOMPARE(scalar("select daystr from rcmytask where id=?", {res.id}).toString(), QString());
    }

    // Each rule gives its rows, the start date's row first.
    void ruleDates_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("byEnd");
        QTest::addColumn<int>("countOrDays");  // the count, or the range end as days after the start
        QTest::addColumn<QList<QDate>>("rows");  // by id
        QTest::addColumn<QDate>("rangeEnd");  // after the page kept it in step

        // The cases come from a shared table, so a rule added there is tested here without a
        // change to this function. Each case brings its own start date, which need not be the day
        // of kNow.
        for (const ScheduleRuleCase& c : ScheduleRuleCases())
            QTest::newRow(c.name) << c.start << c.kind << c.text << c.byEnd << c.countOrDays << c.rows << c.rangeEnd;
    }
    void ruleDates()
    {
        QFETCH(QDate, start);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, byEnd);
        QFETCH(int, countOrDays);
        QFETCH(QList<QDate>, rows);
        QFETCH(QDate, rangeEnd);
        FixedClock clock(kNow);
        ScheduleItemRecord r = item(QDateTime(start, QTime(8, 0)), QDateTime(start, QTime(9, 0)));
        repeat(r, kind, byEnd);
        // The same text is expected back in daystr below, so the rule has to survive being read
        // into fields and written out again unchanged.
        r.repeat.readRuleText(kind, text);
        // Only the value that drives the rule is set. The other one, the count or the end date, is
        // worked out by the sync inside save().
        if (byEnd) r.repeat.rangeEnd = start.addDays(countOrDays);
        else r.repeat.count = countOrDays;
        const ScheduleSaveResult res = save(r);
        QVERIFY2(res.ok, qPrintable(res.error));
        // Compared in id order, so the right dates in the wrong order fail as well.
        QCOMPARE(daysOf(res.id), rows);
        // Reads the record and not the database: save() has changed the range end in r itself.
        QCOMPARE(r.repeat.rangeEnd, rangeEnd);
        QCOMPARE(count("select count(*) from rctable where groupid=? and isgroup<>0", {res.id}), int(rows.size()));
        QCOMPARE(scalar("select daystr from rcmytask where id=?", {res.id}).toString(), text);
        QCOMPARE(scalar("select activelevel from rcmytask where id=?", {res.id}).toInt(), kind);
    }

    // By end date the count follows the end; past 100 dates the end moves
    // onto the 100th, for every kind.
    void endDateCapsAtHundred_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("expectedCount");
        QTest::addColumn<QDate>("expectedEnd");
        // Differs from expectedCount only when the start date gets a row although the rule does
        // not give that date.
        QTest::addColumn<int>("rows");  // the start date's row counts once more when it is no date of the rule
        // Day 0 to day 400 in steps of 2 would be 201 dates. The 100th lies at 99 * 2 = 198 days,
        // so the end moves there.
        QTest::newRow("daily step 2 over 400 days") << 1 << "2" << 400 << 100 << QDate(2024, 5, 20).addDays(198) << 100;
        // The exact limit: day 198 is already the 100th date, so nothing has to move.
        QTest::newRow("daily step 2 over 198 days") << 1 << "2" << 198 << 100 << QDate(2024, 5, 20).addDays(198) << 100;
        // Day 199 is no date of the rule and the next one would be day 200, so there are still
        // just 100 dates. The limit is not passed and the end stays a day after the last date.
        QTest::newRow("daily step 2 over 199 days keeps the end")
            << 1 << "2" << 199 << 100 << QDate(2024, 5, 20).addDays(199) << 100;
        // 1100 days hold 158 Mondays; the 100th is 99 weeks after the first.
        QTest::newRow("weekly over 3 years") << 2 << "1,1,0,0,0,0,0,0" << 1100 << 100
                                             << QDate(2024, 5, 20).addDays(99 * 7) << 100;
        // 20 May 2024 is a Monday but not the first of its month, so the rule's dates begin on 3
        // June 2024. The 100th comes 99 months later, on 6 September 2032. The start date has a
        // row of its own on top, which makes 101.
        QTest::newRow("monthly first monday over 10 years") << 3 << "2,0,0,1" << 3700 << 100 << QDate(2032, 9, 6) << 101;
        // Both ends count: 20 May to 18 June is 29 days apart but 30 dates. Far below the limit,
        // the count simply follows the end.
        QTest::newRow("daily within 30 days") << 1 << "1" << 29 << 30 << QDate(2024, 6, 18) << 30;
    }
    void endDateCapsAtHundred()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, days);
        QFETCH(int, expectedCount);
        QFETCH(QDate, expectedEnd);
        QFETCH(int, rows);
        FixedClock clock(kNow);
        const QDate start(2024, 5, 20);
        ScheduleItemRecord r = item(QDateTime(start, QTime(8, 0)), QDateTime(start, QTime(9, 0)));
        repeat(r, kind, true);
        r.repeat.readRuleText(kind, text);
        r.repeat.rangeEnd = start.addDays(days);
        const ScheduleSaveResult res = save(r);
        QVERIFY2(res.ok, qPrintable(res.error));
        // The count was never set in this test; save() derived it from the end date and left it in
        // r.
        QCOMPARE(r.repeat.count, expectedCount);
        QCOMPARE(r.repeat.rangeEnd, expectedEnd);
        QCOMPARE(rowsOf(res.id).size(), rows);
        const QList<QDate> written = daysOf(res.id);
        // The maximum and not the last element, as the rows are in id order and not in date order.
        // The size check above ensures that the list is not empty, which dereferencing the result
        // needs.
        const QDate last = *std::max_element(written.begin(), written.end());
        // Less or equal, since an end that was kept may lie past the last date: in the 199 day
        // case the last row is on day 198.
        QVERIFY(last <= expectedEnd);
        // A moved end is the last date written.
        if (expectedEnd != start.addDays(days)) QCOMPARE(last, expectedEnd);
        QCOMPARE(scalar("select cfnum from rcmytask where id=?", {res.id}).toInt(), expectedCount);
    }

    // A weekly rule lists all its Mondays first, then its Tuesdays, and a
    // second save reuses the old ids in that very order.
    void weekdaysReuseIdsInOrder()
    {
        FixedClock clock(kNow);
        ScheduleItemRecord r = item(QDateTime(QDate(2024, 5, 20), QTime(8, 0)), QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        repeat(r, 2);
        // Mondays and Tuesdays of every week. Two weekdays are needed here, because with one the
        // layout order and the date order would be the same.
        r.repeat.readRuleText(2, "1,1,1,0,0,0,0,0");
        r.repeat.count = 6;
        const ScheduleSaveResult first = save(r);
        QVERIFY(first.ok);
        // Holds pairs of id and day. Comparing the ids alone would miss a save that reused them
        // all but gave them to other dates.
        const auto before = rowsOf(first.id);
        QCOMPARE(first.rowIds.size(), 6);
        // The changed title shows that the second save really rewrote the rows: all six must carry
        // it at the end, under their old ids.
        r.subject = "周会（改）";
        const ScheduleSaveResult second = save(r, first.id);
        QVERIFY(second.ok);
        QVERIFY(!second.inserted);
        QCOMPARE(second.rowIds, first.rowIds);
        QCOMPARE(rowsOf(first.id), before);
        QCOMPARE(count("select count(*) from rctable where rctitle=?", {QString("周会（改）")}), 6);
    }

    // Fewer occurrences delete the old rows of the highest ids; more reuse
    // all old ids and append.
    void surplusRowsGo()
    {
        FixedClock clock(kNow);
        ScheduleItemRecord r = item(QDateTime(QDate(2024, 5, 20), QTime(8, 0)), QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        repeat(r, 1);
        r.repeat.count = 5;
        const ScheduleSaveResult first = save(r);
        QVERIFY(first.ok);
        // Created after the first save, so it records only what the saves from here on announce.
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        r.repeat.count = 3;
        const ScheduleSaveResult fewer = save(r, first.id);
        QVERIFY(fewer.ok);
        // The three lowest ids stay with the first three dates; the fourth and fifth row are
        // surplus and are reported in id order.
        QCOMPARE(fewer.rowIds, first.rowIds.mid(0, 3));
        QCOMPARE(fewer.removedRowIds, first.rowIds.mid(3));
        QCOMPARE(rowsOf(first.id).size(), 3);
        // Counts the whole table and not just the series, so a surplus row that was merely
        // detached from its group would be found.
        QCOMPARE(count("select count(*) from rctable"), 3);
        bool deletedAnnounced = false;
        // A save announces more than deletions, so the loop looks for one notice with the right
        // kind of record, the id of the highest row and the right change, wherever it stands in
        // the list.
        for (const auto& n : notices)
            deletedAnnounced = deletedAnnounced || (n.at(0).value<RecordKind>() == RecordKind::ScheduleOccurrence &&
                                                    n.at(1).toLongLong() == first.rowIds[4] &&
                                                    n.at(2).value<ChangeKind>() == ChangeKind::Deleted);
        QVERIFY(deletedAnnounced);

        // From 3 rows to 7: three ids are reused and four rows are appended.
        r.repeat.count = 7;
        const ScheduleSaveResult more = save(r, first.id);
        QVERIFY(more.ok);
        QCOMPARE(more.rowIds.mid(0, 3), first.rowIds.mid(0, 3));
        QCOMPARE(more.rowIds.size(), 7);
        QCOMPARE(count("select count(*) from rctable"), 7);
    }

    // ---------------------------------------------------------------- dates left out

    // An occurrence that left its series (deleted in the editor, the
    // schedule view or the today page, turned into a task, or saved as an
    // item of its own) stays out through every later save of the series;
    // a rule that no longer gives its date forgets it.
    void occurrencesThatLeftStayOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted in the editor") << "editor";
        QTest::newRow("deleted in the schedule view") << "view";
        QTest::newRow("deleted on the today page") << "today";
        QTest::newRow("turned into a task") << "task";
        QTest::newRow("saved as an item of its own") << "alone";
    }
    void occurrencesThatLeftStayOut()
    {
        QFETCH(QString, how);
        FixedClock clock(kNow);
        ScheduleItemRecord r = item(QDateTime(kNow.date(), QTime(8, 0)), QDateTime(kNow.date(), QTime(9, 0)));
        repeat(r, 1);
        r.repeat.count = 5;
        const ScheduleSaveResult first = save(r);
        QVERIFY(first.ok);
        // The rule is daily from today, so index 2 is the row of the day after tomorrow, 22 May.
        const qint64 third = first.rowIds[2];
        const QDate gone = kNow.date().addDays(2);
        if (how == "editor") {
            QVERIFY(ScheduleItemStore(Db()).deleteItem(third, first.id));
        } else if (how == "view") {
            QVERIFY(ScheduleCommandStore(Db()).deleteOccurrence(third, first.id));
        } else if (how == "today") {
            QVERIFY(TodayStore(Db()).deleteOccurrence(third, first.id));
        } else if (how == "task") {
            QVERIFY(ScheduleCommandStore(Db()).convertToTask(first.id, third, false) > 0);
        } else {
            std::optional<ScheduleItemRecord> alone = ScheduleItemStore(Db()).loadOccurrence(third);
            QVERIFY(alone);
            alone->subject = "单独";
            // A fresh rule makes the loaded occurrence an item that does not repeat. The input
            // gets the occurrence id but no series id, which is what splits the row off.
            alone->repeat = ScheduleRecurrence::newItemRule(kNow);
            ScheduleSaveInput in;
            in.record = *alone;
            in.occurrenceId = third;
            QVERIFY(ScheduleItemStore(Db()).save(in).ok);
        }
        // However the occurrence left, the series must end up with the same list in exdates. Later
        // saves go by that list, since the missing row itself tells them nothing.
        QCOMPARE(SeriesLeftOut::read(scalar("select exdates from rcmytask where id=?", {first.id}).toString()),
                 QList<QDate>{gone});

        // Moved an hour: four rows, none on the date that left.
        r.start = r.start.addSecs(3600);
        // Start and end move together, so the length stays one hour, and every remaining row has
        // to be rewritten.
        r.end = r.end.addSecs(3600);
        const ScheduleSaveResult moved = save(r, first.id);
        QVERIFY(moved.ok);
        // The date left out still uses up one of the 5 repeats: no sixth day is added at the end
        // to make up for it.
        QCOMPARE(moved.rowIds.size(), 4);
        QCOMPARE(daysOf(first.id),
                 (QList<QDate>{kNow.date(), kNow.date().addDays(1), kNow.date().addDays(3), kNow.date().addDays(4)}));
        // Characters 12 to 16 of "2024-05-20 09:00:00" are the hour and minute, here "09:00".
        QCOMPARE(count("select count(*) from rctable where groupid=? and substr(startdate,12,5)='09:00'", {first.id}),
                 4);
        // Looks outside the series for the date that left. Only an occurrence saved on its own
        // still has a row there; a deleted one or one turned into a task has none.
        QCOMPARE(count("select count(*) from rctable where groupid<>? and substr(startdate,1,10)=?",
                       {first.id, gone.toString(Qt::ISODate)}),
                 how == "alone" ? 1 : 0);
        // Saved again: still out.
        QCOMPARE(save(r, first.id).rowIds.size(), 4);

        // Weekly on Mondays the date is no rule date: forgotten, and a daily
        // rule again lays it out.
        r.repeat.kind = RepeatRule::Weekly;
        // 22 May 2024 is a Wednesday, so a rule for Mondays cannot give it. The save then drops it
        // from exdates, and NULL is expected when no date is left in the list.
        r.repeat.readRuleText(2, "1,1,0,0,0,0,0,0");
        QVERIFY(save(r, first.id).ok);
        QVERIFY(scalar("select exdates from rcmytask where id=?", {first.id}).isNull());
        // Back to daily with the count still 5. Five rows prove that the date was really
        // forgotten; had it only been hidden, there would be four.
        r.repeat.kind = RepeatRule::Daily;
        QVERIFY(save(r, first.id).ok);
        QCOMPARE(rowsOf(first.id).size(), 5);
    }

    // The start date's occurrence deleted: a later save lays out none there
    // and the first date left holds the start-date row; a series that would
    // keep no date at all keeps its start date's row.
    void startDateLeftOut()
    {
        FixedClock clock(kNow);
        ScheduleItemRecord r = item(QDateTime(kNow.date(), QTime(8, 0)), QDateTime(kNow.date(), QTime(9, 0)));
        repeat(r, 1);
        r.repeat.count = 3;
        const ScheduleSaveResult first = save(r);
        QVERIFY(first.ok);
        // Removes the row on the start date only. The record in r still starts on that day and is
        // saved again with it.
        QVERIFY(ScheduleItemStore(Db()).deleteItem(first.rowIds[0], first.id));
        r.subject = "改";
        const ScheduleSaveResult again = save(r, first.id);
        QVERIFY(again.ok);
        QCOMPARE(daysOf(first.id), (QList<QDate>{kNow.date().addDays(1), kNow.date().addDays(2)}));
        // No row lies on the start date any more, so startRowId falls back to the first row that
        // is left.
        QCOMPARE(again.startRowId, again.rowIds.first());
        // The series keeps its own start although no occurrence is there, because the rule is
        // still counted from it.
        QCOMPARE(scalar("select startdtime from rcmytask where id=?", {first.id}).toString(),
                 QString("2024-05-20 08:00:00"));

        // Filled by hand because the save() helper has no way to pass leftOut.
        ScheduleSaveInput in;
        in.record = r;
        in.seriesId = first.id;
        // These are all three dates of the rule. Obeying the list fully would leave a series
        // without rows, so the start date is laid out in spite of it.
        in.leftOut = QList<QDate>{kNow.date(), kNow.date().addDays(1), kNow.date().addDays(2)};
        QVERIFY(ScheduleItemStore(Db()).save(in).ok);
        QCOMPARE(daysOf(first.id), QList<QDate>{kNow.date()});
    }

    // ---------------------------------------------------------------- reminders

    void reminderRows()
    {
        FixedClock clock(kNow);
        // Starts yesterday, repeats daily 4 times; the reminder is the day
        // before each occurrence at 18:30.
        const QDate start = kNow.date().addDays(-1);
        ScheduleItemRecord r = item(QDateTime(start, QTime(8, 0)), QDateTime(start.addDays(1), QTime(9, 0)));
        r.alarmOn = true;
        // The reminder follows alarmAt and not an amount before the start. Its distance from the
        // start date, here one day back, and its time of day carry over to each occurrence.
        r.remindBefore = false;
        r.alarmAt = QDateTime(start.addDays(-1), QTime(18, 30));
        repeat(r, 1);
        r.repeat.count = 4;
        const ScheduleSaveResult res = save(r);
        QVERIFY(res.ok);
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select startdate,enddate,alarmdate,gqwtx,isalarm from rctable where groupid=? order by id", {res.id}));
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.str("startdate") + "|" + q.str("enddate") + "|" + q.str("alarmdate") + "|" + q.str("gqwtx");
        // Now is 20 May at 10:00. The reminders of 18 and 19 May lie on earlier days and are
        // written as fired, so gqwtx is 1; those of 20 May 18:30 and 21 May are still to come and
        // get 0.
        QCOMPARE(rows, QStringList({"2024-05-19 08:00:00|2024-05-20 09:00:00|2024-05-18 18:30:00|1",
                                    "2024-05-20 08:00:00|2024-05-21 09:00:00|2024-05-19 18:30:00|1",
                                    "2024-05-21 08:00:00|2024-05-22 09:00:00|2024-05-20 18:30:00|0",
                                    "2024-05-22 08:00:00|2024-05-23 09:00:00|2024-05-21 18:30:00|0"}));
        // The series row carries the reminder of the first occurrence.
        QCOMPARE(scalar("select alarmdate from rcmytask where id=?", {res.id}).toString(), QString("2024-05-18 18:30:00"));
    }

    // A reminder that stays where it was keeps its fired mark; one that
    // moves is armed again.
    void firedMarkKeptWhileReminderStays()
    {
        FixedClock clock(kNow);
        ScheduleItemRecord r = item(QDateTime(kNow.date(), QTime(14, 0)), QDateTime(kNow.date(), QTime(15, 0)));
        r.alarmOn = true;
        // Half an hour before now, yet not marked as fired: only a reminder on an earlier day is.
        // A fresh save therefore writes 0, and a 1 seen later can only be the mark set by hand.
        r.alarmAt = QDateTime(kNow.date(), QTime(9, 30));
        const ScheduleSaveResult first = save(r);
        QVERIFY(first.ok);
        QCOMPARE(scalar("select gqwtx from rctable where id=?", {first.startRowId}).toInt(), 0);
        QVERIFY(run("update rctable set gqwtx=1 where id=?", {first.startRowId}));  // it popped up
        r.subject = "周会 2";
        QVERIFY(save(r, first.id).ok);
        QCOMPARE(scalar("select gqwtx from rctable where id=?", {first.startRowId}).toInt(), 1);
        // A new time on the same day is enough to clear the mark.
        r.alarmAt = QDateTime(kNow.date(), QTime(13, 30));
        QVERIFY(save(r, first.id).ok);
        QCOMPARE(scalar("select gqwtx from rctable where id=?", {first.startRowId}).toInt(), 0);
    }

    // Reminding before the start: the amount and unit are stored, and an
    // occurrence whose reminder time lies on an earlier day counts as fired.
    void reminderBeforeStart_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("fired");
        // 10 times 60 seconds before 14:00 is 13:50 today, so it is not fired.
        QTest::newRow("10 minutes") << 60 << 10 << 0;
        QTest::newRow("no unit") << 0 << 10 << 0;
        // 2 times 86400 seconds before 20 May 14:00 is 18 May 14:00. That is an earlier day, so
        // the row is born with the fired mark.
        QTest::newRow("2 days, today's start") << 86400 << 2 << 1;
    }
    void reminderBeforeStart()
    {
        QFETCH(int, unit);
        QFETCH(int, amount);
        QFETCH(int, fired);
        FixedClock clock(kNow);
        ScheduleItemRecord r = item(QDateTime(kNow.date(), QTime(14, 0)), QDateTime(kNow.date(), QTime(15, 0)));
        r.alarmOn = true;
        r.remindBefore = true;
        r.leadAmount = amount;
        r.leadUnit = unit;
        const ScheduleSaveResult res = save(r);
        QVERIFY(res.ok);
        // myfield1 says that the reminder goes by an amount before the start, myfield2 is the
        // amount and myfield3 the length of its unit in seconds. The unit is written to the
        // occurrence row too.
        QCOMPARE(scalar("select myfield1 from rcmytask where id=?", {res.id}).toInt(), 1);
        QCOMPARE(scalar("select myfield2 from rcmytask where id=?", {res.id}).toInt(), amount);
        QCOMPARE(scalar("select myfield3 from rcmytask where id=?", {res.id}).toInt(), unit);
        QCOMPARE(scalar("select myfield3 from rctable where id=?", {res.startRowId}).toInt(), unit);
        QCOMPARE(scalar("select gqwtx from rctable where id=?", {res.startRowId}).toInt(), fired);
    }

    // Without the reminder: alarmdate NULL on the series, the amount and
    // unit left as they were.
    void reminderOffKeepsAmount()
    {
        FixedClock clock(kNow);
        ScheduleItemRecord r = item(QDateTime(kNow.date(), QTime(14, 0)), QDateTime(kNow.date(), QTime(15, 0)));
        r.alarmOn = true;
        r.remindBefore = true;
        r.leadAmount = 3;
        r.leadUnit = 3600;
        const ScheduleSaveResult first = save(r);
        QVERIFY(first.ok);
        r.alarmOn = false;
        // Changed on purpose while the reminder is off: neither value may reach the table, so 3
        // and 3600 must still be there after the save.
        r.leadAmount = 7;
        r.leadUnit = 60;
        QVERIFY(save(r, first.id).ok);
        QVERIFY(scalar("select alarmdate from rcmytask where id=?", {first.id}).isNull());
        QCOMPARE(scalar("select myfield2 from rcmytask where id=?", {first.id}).toInt(), 3);
        QCOMPARE(scalar("select myfield3 from rcmytask where id=?", {first.id}).toInt(), 3600);
        QCOMPARE(scalar("select isalarm from rctable where groupid=?", {first.id}).toInt(), 0);
    }

    // ---------------------------------------------------------------- links

    void labelsAndContacts()
    {
        FixedClock clock(kNow);
        // The keyid given here is what a contact link stores in useruid.
        QVERIFY(run("insert into userinfo (keyid,uname,uxb,kzfield2) values (41,'张三','男','2')"));
        QVERIFY(run("insert into userinfo (keyid,uname,uxb,kzfield2) values (42,'李四','女','2')"));
        ScheduleItemRecord r = item(QDateTime(kNow.date(), QTime(14, 0)), QDateTime(kNow.date(), QTime(15, 0)));
        // Covers the splitting of labels: blanks and commas separate, quotes hold "c d" together,
        // and 全部 gets no label row although it stays in the stored text.
        r.labels = "a b,\"c d\" 全部 ";
        r.contacts = {{41, "张三", 0}, {42, "李四", 1}};
        const ScheduleSaveResult res = save(r);
        QVERIFY(res.ok);
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select placesname from rctaskplaces order by placesname"));
        QStringList labels;
        for (; !q.eof(); q.next()) labels << q.value(0).toString();
        QCOMPARE(labels, QStringList({"a", "b", "c d"}));
        QCOMPARE(count("select count(*) from rctasklinkplace where taskid=?", {res.id}), 3);
        // The series row has the text trimmed, while the occurrence row below keeps the trailing
        // blank as typed.
        QCOMPARE(scalar("select placenames from rcmytask where id=?", {res.id}).toString(), QString("a b,\"c d\" 全部"));
        QCOMPARE(scalar("select qvtext1 from rctable where id=?", {res.startRowId}).toString(), QString("a b,\"c d\" 全部 "));

        QVERIFY(RunSql(q, "select useruid,linkid,flag,createdate,titlemsg from useraction order by id"));
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.toInt("useruid"), 41);
        QCOMPARE(q.toInt64("linkid"), res.id);
        // Flag 5 marks the links of schedule items in useraction, so every count of contact links
        // filters on it together with linkid.
        QCOMPARE(q.toInt("flag"), 5);
        QCOMPARE(q.str("createdate"), QString("2024-05-20 10:00:00"));
        QCOMPARE(q.str("titlemsg"), QString("周会"));
        const QList<ScheduleContact> back = ScheduleItemStore(Db()).contacts(res.id);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[1].name, QString("李四"));
        QCOMPARE(back[1].image, 1);

        // Blank labels remove the links; the contacts are replaced.
        r.labels = "  ";
        r.contacts = {{42, "李四", 1}};
        // The same series is saved again. If contacts were added and not replaced, the count below
        // would be 3 instead of 1.
        QVERIFY(save(r, res.id).ok);
        QCOMPARE(count("select count(*) from rctasklinkplace where taskid=?", {res.id}), 0);
        QCOMPARE(count("select count(*) from useraction where flag=5 and linkid=?", {res.id}), 1);
    }

    // ---------------------------------------------------------------- failures

    // A statement that fails undoes the whole save and says why.
    void failureWritesNothing()
    {
        FixedClock clock(kNow);
        ScheduleItemRecord r = item(QDateTime(kNow.date(), QTime(14, 0)), QDateTime(kNow.date(), QTime(15, 0)));
        repeat(r, 1);
        r.repeat.count = 3;
        const ScheduleSaveResult first = save(r);
        QVERIFY(first.ok);
        // The trigger stops inserts into rctable but lets updates pass. Going from 3 to 5 rows
        // needs two inserts, so the save is bound to fail, while the three reused rows could be
        // updated without trouble.
        QVERIFY(run("create trigger no_more before insert on rctable begin select raise(abort,'disk full'); end"));
        r.subject = "改了";
        r.repeat.count = 5;
        r.contacts = {{7, "王五", 2}};
        const ScheduleSaveResult res = save(r, first.id);
        QVERIFY(!res.ok);
        // The text raised by the trigger has to come through in the result, so the user can be
        // told the cause.
        QVERIFY2(res.error.contains("disk full"), qPrintable(res.error));
        QCOMPARE(scalar("select rctitle from rcmytask where id=?", {first.id}).toString(), QString("周会"));
        // The old title in all three rows shows that no update of a reused row outlived the
        // failure.
        QCOMPARE(count("select count(*) from rctable where rctitle='周会'"), 3);
        QCOMPARE(count("select count(*) from useraction"), 0);
        // A new item leaves no series row either.
        ScheduleItemRecord other = item(QDateTime(kNow.date(), QTime(16, 0)), QDateTime(kNow.date(), QTime(17, 0)), "新");
        // Here the very first occurrence row fails. The single series row counted below is that of
        // the first item.
        QVERIFY(!save(other).ok);
        QCOMPARE(count("select count(*) from rcmytask"), 1);
    }

    // ---------------------------------------------------------------- one occurrence alone

    void occurrenceSavedAsItsOwnItem()
    {
        FixedClock clock(kNow);
        QVERIFY(run("insert into userinfo (keyid,uname,uxb,kzfield2) values (41,'张三','男','2')"));
        ScheduleItemRecord r = item(QDateTime(kNow.date(), QTime(8, 0)), QDateTime(kNow.date(), QTime(9, 0)));
        r.contacts = {{41, "张三", 0}};
        repeat(r, 1);
        r.repeat.count = 4;
        const ScheduleSaveResult series = save(r);
        QVERIFY(series.ok);
        // An attachment of the series: dbid is the owner's id and dbtype 2 goes with schedule
        // items.
        QVERIFY(run("insert into doc (dbid,dbtype,filename,filesize) values (?,2,'/tmp/plan.txt','-1')", {series.id}));
        // Has to be read before anything else inserts on this connection.
        const qint64 doc = Db().lastInsertId();
        const qint64 third = series.rowIds[2];

        qint64 group = 0;
        std::optional<ScheduleItemRecord> alone = ScheduleItemStore(Db()).loadOccurrence(third, &group);
        QVERIFY(alone);
        QCOMPARE(group, series.id);
        // An occurrence loads as an item not yet saved, so its id is 0; the series it came from is
        // told through the second argument only.
        QCOMPARE(alone->id, 0);
        QCOMPARE(alone->start, QDateTime(kNow.date().addDays(2), QTime(8, 0)));
        QCOMPARE(alone->contacts.size(), 1);
        alone->subject = "单独的一次";
        alone->alarmAt = alone->start;
        alone->repeat = ScheduleRecurrence::newItemRule(kNow);
        ScheduleSaveInput in;
        in.record = *alone;
        in.occurrenceId = third;
        in.hasAttachments = true;
        // The attachment belongs to the series, so its id is passed as one to copy. The checks at
        // the end expect one doc row for each of the two items.
        in.copiedAttachments = {int(doc)};
        const ScheduleSaveResult res = ScheduleItemStore(Db()).save(in);
        QVERIFY2(res.ok, qPrintable(res.error));
        QVERIFY(res.inserted);
        QVERIFY(res.id != series.id);
        // The row is moved to the new item and keeps its id, rather than being deleted and written
        // anew.
        QCOMPARE(res.startRowId, third);
        QCOMPARE(scalar("select groupid from rctable where id=?", {third}).toLongLong(), res.id);
        QCOMPARE(scalar("select isgroup from rctable where id=?", {third}).toInt(), 0);
        QCOMPARE(rowsOf(series.id).size(), 3);
        // The contact link came along with the loaded record and is written again for the new
        // item.
        QCOMPARE(count("select count(*) from useraction where flag=5 and linkid=?", {res.id}), 1);
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {res.id}), 1);
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {series.id}), 1);
    }

    // ---------------------------------------------------------------- delete

    void deletes()
    {
        FixedClock clock(kNow);
        ScheduleItemRecord r = item(QDateTime(kNow.date(), QTime(8, 0)), QDateTime(kNow.date(), QTime(9, 0)));
        r.labels = "工作";
        r.contacts = {{41, "张三", 0}};
        repeat(r, 1);
        r.repeat.count = 2;
        const ScheduleSaveResult res = save(r);
        QVERIFY(res.ok);
        ScheduleItemStore store(Db());
        // Starts at -1, which is neither of the answers expected below, so each check proves that
        // deleteItem() set it.
        qint64 gone = -1;
        // One of two: the series stays (whoever opened it, "-1" included).
        QVERIFY(store.deleteItem(res.rowIds[0], -1, &gone));
        // 0 means that the series lived on; when the series goes as well, its id is given instead.
        QCOMPARE(gone, 0);
        QCOMPARE(count("select count(*) from rcmytask"), 1);
        QCOMPARE(rowsOf(res.id).size(), 1);
        // The last one takes the series with its links.
        QVERIFY(store.deleteItem(res.rowIds[1], -1, &gone));
        // The call got -1 for the series, so the store had to find the owner through the
        // occurrence row.
        QCOMPARE(gone, res.id);
        QCOMPARE(count("select count(*) from rcmytask"), 0);
        QCOMPARE(count("select count(*) from rctasklinkplace"), 0);
        QCOMPARE(count("select count(*) from useraction"), 0);

        // A series held without an occurrence goes as a whole.
        const ScheduleSaveResult again = save(r = item(QDateTime(kNow.date(), QTime(8, 0)), QDateTime(kNow.date(), QTime(9, 0))));
        QVERIFY(again.ok);
        // The other way round: no occurrence, only the series id. Both the series row and its
        // occurrence row must go.
        QVERIFY(store.deleteItem(-1, again.id, &gone));
        QCOMPARE(gone, again.id);
        QCOMPARE(count("select count(*) from rctable"), 0);
        QCOMPARE(count("select count(*) from rcmytask"), 0);
    }
};

// Comes after the class, as it needs the full type. The moc file is included below because a class
// with Q_OBJECT that is defined in a .cpp gets its meta-object code that way.
QM_TEST_MAIN(TestScheduleStore)
#include "tst_schedulestore.moc"
