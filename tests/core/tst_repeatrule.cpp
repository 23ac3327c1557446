// Repeat rules: the rule text read onto the page's values and written back,
// the dates of every kind with their bounds, the count and end date kept in
// step, the reminder rows of a task and the repeat page itself.
#include "support/FixedClock.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/DataModule.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "core/RepeatRule.h"
#include "core/RepeatRulePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>

// Checks a repeat rule from its stored text to the dates, reminder rows and widgets built on it.
// The helpers build a rule from kind, text and range, and read a task's rows back in time order.
// Table-driven tests cover the rule alone, the database tests go through RebuildTaskReminders and
// look at the rows with SQL, and the page tests drive the widgets and compare what rule() returns.
// Database and page tests set a fixed clock before anything else, so "today" is the same on every
// run. The metatype declaration lets a whole rule be a column of a test table.
Q_DECLARE_METATYPE(RepeatRule)

namespace {

const QDate kToday(2024, 3, 15);  // a Friday
// At ten o'clock the 08:15 and 09:30 reminders of the tests have passed while the one at 11:00 is
// still ahead; the expected fired marks depend on this.
const QDateTime kNow(kToday, QTime(10, 0));

// A valid end date alone switches the rule to its end date; without one the count decides. The
// remind time is not set here, so tests that look at alarm times must set it themselves. Fields
// the text does not mention keep the values of a fresh RepeatRule.
RepeatRule ruleOf(int kind, const QString& text, const QDate& start, int count, const QDate& end = {})
{
    RepeatRule r;
    r.on = true;
    r.readRuleText(kind, text);
    r.rangeStart = start;
    r.count = count;
    r.byEndDate = end.isValid();
    r.rangeEnd = end;
    return r;
}

QStringList texts(const QList<QDate>& dates)
{
    QStringList out;
    for (const QDate& d : dates) out << d.toString(QStringLiteral("yyyy-MM-dd"));
    return out;
}

// The rows are filled by position in rowsOf, and the first five members are all strings, so
// swapping two of them would still compile and mix up the values.
struct StoredRow {
    QString alarmdate, startdate, enddate, soundfile, rctitle;
    bool isalarm, gqwtx;
    int rwjindw;
};

// The tests index the result, so the order matters: alarm times are stored as "yyyy-MM-dd
// HH:mm:ss", where text order is time order, and the id settles equal times.
QList<StoredRow> rowsOf(qint64 taskId)
{
    QList<StoredRow> rows;
    SqlQuery q(&Db());
    RunSql(q, "select * from rwtable where groupid=? order by alarmdate,id", {taskId});
    // The row is read before the first next(), so the loop relies on RunSql leaving the query on
    // its first row.
    for (; !q.eof(); q.next())
        rows << StoredRow{q.str("alarmdate"), q.str("startdate"), q.str("enddate"), q.str("soundfile"),
                          q.str("rctitle"), q.toBool("isalarm"), q.toBool("gqwtx"), q.toInt("rwjindw")};
    return rows;
}

} // namespace

// The test slots share no members: each builds its own rule, plan or page, so one can be changed
// or run alone. Qt Test calls the slot ending in _data first to fill the table for its namesake.
class TestRepeatRule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- text and form ---------------------------------------------------------

    void ruleTextRoundTrips_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("form");  // the values that matter, as "name=value"
        QTest::newRow("every 2 days") << 1 << "2" << "daily=2";
        // The weekly text is the interval followed by seven flags from Monday to Sunday, so
        // "1,1,0,0,1,0,0,0" is interval 1 with flags 1001000, Monday and Thursday.
        QTest::newRow("Monday and Thursday") << 2 << "1,1,0,0,1,0,0,0" << "weekly=1 days=1001000";
        QTest::newRow("15th of every third month") << 3 << "1,15,3" << "row=1 day=15 every=3";
        // Ordinal and weekday are list positions counted from 0: ordinal 4 is the last entry,
        // "last", and weekday 4 is Friday.
        QTest::newRow("last Friday of every month") << 3 << "2,4,4,1" << "row=2 ord=4 wd=4 every2=1";
        QTest::newRow("last day of every second month") << 3 << "0,-1,2" << "row=0 day=-1 every=2";
        // Months count from 0 as well, so 2 is March, while the day of the month is written as it
        // is.
        QTest::newRow("10 March") << 4 << "1,2,10" << "yrow=1 month=2 yday=10";
        QTest::newRow("second Sunday of May") << 4 << "2,1,6,4" << "yrow=2 yord=1 ywd=6 month2=4";
        // The last-day row of a yearly rule puts its third field into the monthly interval, which
        // is why "every" is checked for a yearly text.
        QTest::newRow("yearly last day carries the interval") << 4 << "0,1,3" << "yrow=0 month=1 every=3";
        QTest::newRow("weekly interval as typed") << 2 << " 2 ,0,0,0,0,0,1,1" << "weekly=2 days=0000011";
    }
    void ruleTextRoundTrips()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, form);
        RepeatRule r;
        r.readStored(kind, text, {}, {}, 5, false);
        QVERIFY(r.on);
        QCOMPARE(r.storedKind(), kind);
        QString days;
        // Joins the seven flags into one string, Monday first, so that they compare with a form
        // such as "days=1001000".
        for (bool w : r.weekdays) days += w ? '1' : '0';
        const QMap<QString, QString> values{
            {"daily", r.dailyInterval},          {"weekly", r.weeklyInterval.trimmed()},
            {"days", days},                      {"row", QString::number(r.monthlyRow)},
            {"day", r.monthlyDay},               {"every", r.monthlyInterval},
            {"ord", QString::number(r.monthlyOrdinal)}, {"wd", QString::number(r.monthlyWeekday)},
            {"every2", r.monthlyInterval2},      {"yrow", QString::number(r.yearlyRow)},
            {"month", QString::number(r.yearlyMonth)}, {"yday", r.yearlyDay},
            {"yord", QString::number(r.yearlyOrdinal)}, {"ywd", QString::number(r.yearlyWeekday)},
            {"month2", QString::number(r.yearlyMonth2)}};
        // Only the names listed in the form are compared. A misspelt name gives an empty value
        // from the map and fails against the expected one instead of passing unnoticed.
        for (const QString& pair : form.split(' ')) {
            const QStringList kv = pair.split('=');
            QCOMPARE(values.value(kv[0]), kv[1]);
        }
        // The weekly text keeps its interval as typed; the split drops the blanks.
        const QString expected = kind == 2 ? QString(text).remove(' ') : text;
        QCOMPARE(r.storedText().remove(' '), expected);
    }

    void readingLeavesWhatTheTextDoesNotSay()
    {
        RepeatRule r = RepeatRule::defaults(kToday, kToday);
        // A copy of the defaults, against which the later checks prove that a field was left alone
        // and not set to the same value by chance of the text.
        const RepeatRule before = r;

        // Fewer than eight weekly fields change nothing but the kind.
        r.readRuleText(RepeatRule::Weekly, "2,1,1,1");
        QCOMPARE(r.kind, int(RepeatRule::Weekly));
        QCOMPARE(r.weekdays, before.weekdays);
        QCOMPARE(r.weeklyInterval, before.weeklyInterval);

        // A list field that is no number leaves the list; one outside it clears it.
        r.readRuleText(RepeatRule::Monthly, "2,x,9,2");
        // The text "2,x,9,2" holds both cases: "x" leaves the ordinal as it was, while 9 is a
        // number beyond the seven weekdays and turns the selection into -1. The interval after
        // them is still read.
        QCOMPARE(r.monthlyRow, int(RepeatRule::WeekdayRow));
        QCOMPARE(r.monthlyOrdinal, before.monthlyOrdinal);
        QCOMPARE(r.monthlyWeekday, -1);
        QCOMPARE(r.monthlyInterval2, QString("2"));

        // Missing fields are skipped; an unknown first field reads as the day row.
        r.readRuleText(RepeatRule::Monthly, "7,20");
        QCOMPARE(r.monthlyRow, int(RepeatRule::DayRow));
        QCOMPARE(r.monthlyDay, QString("20"));
        QCOMPARE(r.monthlyInterval, before.monthlyInterval);

        // A yearly rule with month -1 keeps no month but still gives dates.
        r.readStored(4, "1,-1,5", QDateTime(kToday, QTime(9, 0)), QDateTime(kToday, QTime(0, 0)), 2, false);
        QCOMPARE(r.yearlyMonth, -1);
        QCOMPARE(r.ruleText(), QString("1,-1,5"));
        // Without a month the dates are worked out for January. 5 January 2024 lies before the
        // start of 15 March, so the first date is in 2025.
        QCOMPARE(texts(r.occurrences(kToday)), QStringList({"2025-01-05", "2026-01-05"}));
    }

    void storedRangeIsRead()
    {
        RepeatRule r = RepeatRule::defaults(kToday, kToday);
        r.readStored(1, "3", QDateTime(QDate(2024, 5, 1), QTime(7, 30, 12)), QDateTime(QDate(2024, 4, 1), QTime()),
                     0, true);
        QCOMPARE(r.rangeStart, QDate(2024, 5, 1));
        // The remind time keeps hours and minutes only: 07:30:12 is read as 07:30, and
        // storedStart() gives it back without the seconds.
        QCOMPARE(r.remindTime, QTime(7, 30));
        QCOMPARE(r.rangeEnd, QDate(2024, 5, 1));  // an end before the start becomes the start
        QCOMPARE(r.count, 1);                      // count 0 becomes 1
        QVERIFY(r.byEndDate);
        QCOMPARE(r.storedStart(), QDateTime(QDate(2024, 5, 1), QTime(7, 30)));

        // Kind 0 means no repeat. The rule then also writes kind 0 and an empty text, whatever its
        // fields still hold from the read before.
        r.readStored(0, "", {}, {}, 5, false);
        QVERIFY(!r.on);
        QCOMPARE(r.storedKind(), 0);
        QCOMPARE(r.storedText(), QString());
    }

    // --- dates -------------------------------------------------------------------

    void occurrences_data()
    {
        QTest::addColumn<RepeatRule>("rule");
        QTest::addColumn<QDate>("taskStart");
        // The number of dates expected, which is not always the count in the rule: with an end
        // date the rule's own count is ignored, and a count below 1 gives one date.
        QTest::addColumn<int>("count");
        // Only the leading dates are listed; together with the number of dates and the last one
        // they pin down the series without writing out up to 100 entries.
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("last");

        const QDate jan31(2024, 1, 31);
        // The end date would allow a date for each day of a year, but the series is cut at 100: 15
        // March plus 99 days is 22 June.
        QTest::newRow("daily by end date a year ahead stops at 100")
            << ruleOf(1, "1", kToday, 10, kToday.addYears(1)) << kToday << 100
            << QStringList{"2024-03-15", "2024-03-16"} << "2024-06-22";
        QTest::newRow("daily every 3 days, count 4")
            << ruleOf(1, "3", kToday, 4) << kToday << 4 << QStringList{"2024-03-15", "2024-03-18"} << "2024-03-24";
        QTest::newRow("daily blank interval counts as 1")
            << ruleOf(1, " ", kToday, 2) << kToday << 2 << QStringList{"2024-03-15", "2024-03-16"} << "2024-03-16";
        QTest::newRow("count 0 counts as 1")
            << ruleOf(1, "1", kToday, 0) << kToday << 1 << QStringList{"2024-03-15"} << "2024-03-15";
        QTest::newRow("count below 0 counts as 1")
            << ruleOf(1, "1", kToday, -4) << kToday << 1 << QStringList{"2024-03-15"} << "2024-03-15";
        QTest::newRow("end date on the last date is written")
            << ruleOf(1, "2", kToday, 1, kToday.addDays(4)) << kToday << 3 << QStringList{"2024-03-15"}
            << "2024-03-19";
        // Both ends are included, so an end 30 days ahead gives 31 dates.
        QTest::newRow("weekly every week, all days, 30 days ahead")
            << ruleOf(2, "1,1,1,1,1,1,1,1", kToday, 1, kToday.addDays(30)) << kToday << 31
            << QStringList{"2024-03-15", "2024-03-16", "2024-03-17"} << "2024-04-14";
        QTest::newRow("weekly stops at 100 too")
            << ruleOf(2, "1,1,1,1,1,1,1,1", kToday, 1, kToday.addYears(2)) << kToday << 100
            << QStringList{"2024-03-15"} << "2024-06-22";
        // The two-week step runs from the first matches after the start, 18 and 21 March, and not
        // from the week of the start itself. The third date is therefore 18 March plus 14 days, 1
        // April.
        QTest::newRow("weekly Monday and Thursday every 2 weeks, count 3")
            << ruleOf(2, "2,1,0,0,1,0,0,0", kToday, 3) << kToday << 3 << QStringList{"2024-03-18", "2024-03-21"}
            << "2024-04-01";
        // occurrences() does not choose a weekday on its own and gives no dates; it is
        // bringInStep() that fills in the weekday of the start.
        QTest::newRow("weekly without weekday is refused")
            << ruleOf(2, "1,0,0,0,0,0,0,0", kToday, 5) << kToday << 0 << QStringList{} << "";
        QTest::newRow("monthly day 10 from the 15th starts next month")
            << ruleOf(3, "1,10,1", kToday, 3) << kToday << 3 << QStringList{"2024-04-10", "2024-05-10"}
            << "2024-06-10";
        // When the day has already passed in the start month, the series moves on by one month and
        // not by the interval: 10 March is past, so it begins on 10 April and only then steps
        // three months to 10 July.
        QTest::newRow("monthly day 10 every 3 months moves one month first")
            << ruleOf(3, "1,10,3", kToday, 2) << kToday << 2 << QStringList{"2024-04-10", "2024-07-10"}
            << "2024-07-10";
        QTest::newRow("monthly last day from 31 January")
            << ruleOf(3, "0,-1,1", jan31, 4) << jan31 << 4 << QStringList{"2024-01-31", "2024-02-29", "2024-03-31"}
            << "2024-04-30";
        // The wanted day stays 31 throughout. February's 28th is a limit for that month only, so
        // March returns to the 31st instead of going on from the 28th.
        QTest::newRow("monthly day 31 is the last day of short months")
            << ruleOf(3, "1,31,1", QDate(2023, 1, 15), 4) << QDate(2023, 1, 15) << 4
            << QStringList{"2023-01-31", "2023-02-28", "2023-03-31"} << "2023-04-30";
        // The task starts on the 20th while the rule's range starts on the 15th; the 20 in the
        // result shows that the day comes from the task.
        QTest::newRow("monthly day below 1 is the task start's day")
            << ruleOf(3, "1,0,1", kToday, 2) << QDate(2024, 3, 20) << 2 << QStringList{"2024-03-20"}
            << "2024-04-20";
        QTest::newRow("monthly last Friday")
            << ruleOf(3, "2,4,4,1", kToday, 3) << kToday << 3 << QStringList{"2024-03-29", "2024-04-26"}
            << "2024-05-31";
        QTest::newRow("monthly first Monday skips one before the start")
            << ruleOf(3, "2,0,0,1", kToday, 2) << kToday << 2 << QStringList{"2024-04-01"} << "2024-05-06";
        // The dates are 24 March, 26 May, 28 July and 22 September; the last one falls on the end
        // date itself and still counts.
        QTest::newRow("monthly fourth Sunday every 2 months by end date")
            << ruleOf(3, "2,3,6,2", kToday, 1, QDate(2024, 9, 22)) << kToday << 4
            << QStringList{"2024-03-24", "2024-05-26"} << "2024-09-22";
        QTest::newRow("monthly weekday without selection counts as the first item")
            << ruleOf(3, "2,-1,-1,1", kToday, 1) << kToday << 1 << QStringList{"2024-04-01"} << "2024-04-01";
        QTest::newRow("yearly 10 March already past starts next year")
            << ruleOf(4, "1,2,10", kToday, 2) << kToday << 2 << QStringList{"2025-03-10"} << "2026-03-10";
        // As with the monthly day 31, the day 29 is kept and shortened per year, so the leap year
        // 2028 gets its 29th back.
        QTest::newRow("yearly 29 February in common years is the 28th")
            << ruleOf(4, "1,1,29", kToday, 4) << kToday << 4
            << QStringList{"2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"} << "2028-02-29";
        QTest::newRow("yearly 31 April is the 30th")
            << ruleOf(4, "1,3,31", kToday, 1) << kToday << 1 << QStringList{"2024-04-30"} << "2024-04-30";
        QTest::newRow("yearly last day of February in a leap year is the 28th")
            << ruleOf(4, "0,1,1", QDate(2024, 1, 1), 1) << QDate(2024, 1, 1) << 1 << QStringList{"2024-02-28"}
            << "2024-02-28";
        QTest::newRow("yearly second Sunday of May")
            << ruleOf(4, "2,1,6,4", kToday, 3) << kToday << 3 << QStringList{"2024-05-12", "2025-05-11"}
            << "2026-05-10";
        // The count of 9 has no effect next to an end date: 1 June of 2024, 2025 and 2026 are the
        // three dates.
        QTest::newRow("yearly by end date")
            << ruleOf(4, "1,5,1", kToday, 9, QDate(2026, 6, 1)) << kToday << 3 << QStringList{"2024-06-01"}
            << "2026-06-01";
        // A stored interval near the integer limit is cut where it is read:
        // the arithmetic of the occurrences never overflows.
        QTest::newRow("daily interval near the limit")
            << ruleOf(1, "2147483647", kToday, 3) << kToday << 3 << QStringList{"2024-03-15", "2051-07-31"}
            << "2078-12-15";
        // The cut is at 9999 here too, now in months, which is 833 years and 3 months: 10 April
        // 2024 leads to 10 July 2857. The first step past 10 March is still a single month.
        QTest::newRow("monthly interval near the limit")
            << ruleOf(3, "1,10,2147483647", kToday, 3) << kToday << 3 << QStringList{"2024-04-10", "2857-07-10"}
            << "3690-10-10";
        // The weekday row differs from the day row when the start month has no date left: it moves
        // by the whole interval. The first Monday of March 2024, the 4th, is past, so March plus
        // 9999 months gives June 2857 at once.
        QTest::newRow("monthly weekday interval near the limit")
            << ruleOf(3, "2,0,0,2147483646", kToday, 2) << kToday << 2 << QStringList{"2857-06-04"}
            << "3690-09-04";
        QTest::newRow("end before start gives the start only")
            << ruleOf(1, "1", kToday, 9, kToday.addDays(-5)) << kToday << 1 << QStringList{"2024-03-15"}
            << "2024-03-15";
    }
    void occurrences()
    {
        QFETCH(RepeatRule, rule);
        QFETCH(QDate, taskStart);
        QFETCH(int, count);
        QFETCH(QStringList, first);
        QFETCH(QString, last);
        const QList<QDate> dates = rule.occurrences(taskStart);
        QCOMPARE(dates.size(), count);
        QCOMPARE(texts(dates.mid(0, first.size())), first);
        // An empty series has no last date, and calling last() on it is not allowed.
        if (count) QCOMPARE(texts({dates.last()}).first(), last);
        // Equal neighbours pass this check, so a repeated date has to show up in the count or the
        // listed dates.
        QVERIFY(std::is_sorted(dates.begin(), dates.end()));
        // A rule gives a refusal text exactly when it gives no dates; in this table that is only
        // the weekly rule without a weekday.
        QCOMPARE(rule.refusal().isEmpty(), count > 0);
    }

    // The helpers number the weekdays in two ways: the month functions take 1 for Monday to 7 for
    // Sunday, the seek function takes 0 for Sunday. Neither is the list numbering of the rule
    // text, where Monday is 0.
    void calendarHelpers()
    {
        // March 2024 starts on a Friday and ends on a Sunday.
        QCOMPARE(RepeatRule::firstWeekdayInMonth(2024, 3, 5), 1);
        QCOMPARE(RepeatRule::firstWeekdayInMonth(2024, 3, 1), 4);
        QCOMPARE(RepeatRule::lastWeekdayInMonth(2024, 3, 7), 31);
        QCOMPARE(RepeatRule::lastWeekdayInMonth(2024, 3, 1), 25);
        // Weekday 0 does not exist in the numbering from 1 to 7; the answer 0 is no day of a
        // month, so a caller can tell it apart.
        QCOMPARE(RepeatRule::firstWeekdayInMonth(2024, 3, 0), 0);
        // The given day itself counts as a match: Friday sought from Friday 15 March stays there,
        // while Thursday is six days on.
        QCOMPARE(RepeatRule::seekFirstWeekday(kToday, 5), kToday);               // Friday
        QCOMPARE(RepeatRule::seekFirstWeekday(kToday, 0), QDate(2024, 3, 17));   // Sunday
        QCOMPARE(RepeatRule::seekFirstWeekday(kToday, 4), QDate(2024, 3, 21));   // Thursday
        QCOMPARE(RepeatRule::clampedDate(2023, 2, 29), QDate(2023, 2, 28));
        // Only the day is brought into range. A month of 13 gives a null date.
        QCOMPARE(RepeatRule::clampedDate(2023, 13, 1), QDate());
    }

    // --- count and end date in step -------------------------------------------------

    void countAndEndDateInStep()
    {
        // By count: the end is the last counted date.
        RepeatRule daily = ruleOf(1, "3", kToday, 4);
        daily.bringInStep(kToday);
        // Four dates three days apart span three steps, so the end is nine days after the start.
        QCOMPARE(daily.rangeEnd, kToday.addDays(9));

        // By end date: the count, at most 100.
        RepeatRule many = ruleOf(1, "2", kToday, 1, kToday.addDays(400));
        many.bringInStep(kToday);
        // Every second day for 400 days would be 201 dates, which the limit brings down to 100.
        QCOMPARE(many.count, 100);
        RepeatRule few = ruleOf(1, "2", kToday, 1, kToday.addDays(7));
        few.bringInStep(kToday);
        // Days 0, 2, 4 and 6 fit into a range of seven days, so the count is 4 although the end
        // date itself is not hit.
        QCOMPARE(few.count, 4);

        // An end before the start is raised to it.
        RepeatRule early = ruleOf(1, "1", kToday, 1, kToday.addDays(-3));
        early.bringInStep(kToday);
        QCOMPARE(early.rangeEnd, kToday);
        QCOMPARE(early.count, 1);

        // A weekly rule without weekday gets the start's weekday.
        RepeatRule weekly = ruleOf(2, "1,0,0,0,0,0,0,0", kToday, 2);
        weekly.bringInStep(kToday);
        QVERIFY(weekly.weekdays[4]);
        QCOMPARE(weekly.rangeEnd, kToday.addDays(7));

        // Monthly: no usable day with the task starting on a month's last day
        // chooses the last day.
        RepeatRule monthly = ruleOf(3, "1,,1", kToday, 2);
        monthly.bringInStep(QDate(2024, 4, 30));
        QCOMPARE(monthly.monthlyRow, int(RepeatRule::LastDayRow));
        // The range still begins on 15 March, so the two dates are 31 March and 30 April.
        QCOMPARE(monthly.rangeEnd, QDate(2024, 4, 30));

        // Yearly: the day box is rewritten as a number.
        RepeatRule yearly = ruleOf(4, "1,5,", kToday, 1);
        yearly.bringInStep(kToday);
        QCOMPARE(yearly.yearlyDay, QString("1"));
        // A number below 1 is replaced by the day of the task start, here the 20th, unlike the
        // blank box above, which became 1.
        yearly.yearlyDay = "-3";
        yearly.bringInStep(QDate(2024, 3, 20));
        QCOMPARE(yearly.yearlyDay, QString("20"));
        QCOMPARE(yearly.rangeEnd, QDate(2024, 6, 20));
    }

    void typedDays()
    {
        RepeatRule r = ruleOf(3, "1,5,1", kToday, 1);
        r.monthlyDay = "abc";
        r.monthlyDayEdited(kToday);
        QCOMPARE(r.monthlyDay, QString("1"));
        r.monthlyDay = "0";
        r.monthlyDayEdited(kToday);
        QCOMPARE(r.monthlyDay, QString("1"));
        r.monthlyDay = "30";
        // The limit is the length of the month of the date passed in. A day that reaches it
        // switches to the last-day row, so 30 does so for April; in the same way 29 does for
        // February 2024 below.
        r.monthlyDayEdited(QDate(2024, 4, 2));  // April has 30 days
        QCOMPARE(r.monthlyRow, int(RepeatRule::LastDayRow));

        r.yearlyDay = "29";
        r.yearlyDayEdited(QDate(2024, 2, 1));
        QCOMPARE(r.yearlyRow, int(RepeatRule::LastDayRow));
    }

    // --- reminder rows ------------------------------------------------------------

    void reminderRowsOfATask()
    {
        FixedClock clock(kNow);
        TestAccount acc("rows");
        TaskReminderPlan plan;
        plan.taskId = 7;
        plan.subject = "  交报告 ";
        plan.actionPath = "/sounds/ding.wav";
        plan.progress = 40;
        plan.alarmOn = true;
        plan.alarmAt = QDateTime(kToday, QTime(9, 30));  // already past
        plan.repeat = ruleOf(1, "1", kToday.addDays(-1), 3);
        plan.repeat.remindTime = QTime(8, 15);          // today's occurrence is past too
        QVERIFY(RebuildTaskReminders(Db(), plan));

        const QList<StoredRow> rows = rowsOf(7);
        // Three repeated dates and the single reminder make four rows, mixed by time because
        // rowsOf sorts them.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].alarmdate, QString("2024-03-14 08:15:00"));
        QVERIFY(rows[0].gqwtx);   // an earlier day counts as fired
        QCOMPARE(rows[1].alarmdate, QString("2024-03-15 08:15:00"));
        QVERIFY(!rows[1].gqwtx);  // today's occurrence is still due
        QCOMPARE(rows[2].alarmdate, QString("2024-03-15 09:30:00"));
        QVERIFY(rows[2].gqwtx);   // the single reminder is past
        QCOMPARE(rows[3].alarmdate, QString("2024-03-16 08:15:00"));
        for (const StoredRow& r : rows) {
            QCOMPARE(r.soundfile, QString("/sounds/ding.wav"));
            // The stored title is the subject without its surrounding blanks.
            QCOMPARE(r.rctitle, QString("交报告"));
            // The mark follows the single reminder's switch and is set on the repeated rows too;
            // with the switch off, the repeated rows below carry no mark.
            QVERIFY(r.isalarm);
            QCOMPARE(r.rwjindw, 40);
            QCOMPARE(r.startdate, r.alarmdate.left(10) + " 08:00:00");
            QCOMPARE(r.enddate, r.alarmdate.left(10) + " 12:00:00");
        }

        // Only the repeat reminder: every row still carries the sound.
        plan.alarmOn = false;
        QVERIFY(RebuildTaskReminders(Db(), plan));
        // A rebuild replaces the rows of the task and does not add to them, so four rows become
        // three.
        QCOMPARE(rowsOf(7).size(), 3);
        QCOMPARE(rowsOf(7).first().soundfile, QString("/sounds/ding.wav"));
        QVERIFY(!rowsOf(7).first().isalarm);

        // Neither reminder: no rows.
        plan.repeat.on = false;
        QVERIFY(RebuildTaskReminders(Db(), plan));
        QVERIFY(rowsOf(7).isEmpty());
    }

    void savingAgainKeepsFiredMarks()
    {
        FixedClock clock(kNow);
        TestAccount acc("marks");
        TaskReminderPlan plan;
        plan.taskId = 3;
        plan.subject = "a";
        plan.alarmOn = true;
        plan.alarmAt = QDateTime(kToday, QTime(11, 0));
        plan.repeat = ruleOf(1, "1", kToday, 2);
        plan.repeat.remindTime = QTime(9, 45);
        QVERIFY(RebuildTaskReminders(Db(), plan));
        // The poll fires today's repeated reminder; the single one is still due.
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "update rwtable set gqwtx=1 where groupid=3 and alarmdate=?", {"2024-03-15 09:45:00"}));

        // The same settings saved again: the fired one stays fired, nothing else changes.
        QVERIFY(RebuildTaskReminders(Db(), plan));
        // In time order these are today 09:45, today 11:00 and tomorrow 09:45; only the first was
        // marked as fired.
        QList<StoredRow> rows = rowsOf(3);
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[0].gqwtx);
        QVERIFY(!rows[1].gqwtx);
        QVERIFY(!rows[2].gqwtx);

        // A past time that was not fired yet (the program was closed) stays due.
        clock.set(QDateTime(kToday, QTime(11, 30)));
        QVERIFY(RebuildTaskReminders(Db(), plan));
        rows = rowsOf(3);
        QCOMPARE(rows[1].alarmdate, QString("2024-03-15 11:00:00"));
        QVERIFY(!rows[1].gqwtx);

        // A changed time is a new reminder.
        plan.repeat.remindTime = QTime(10, 30);
        QVERIFY(RebuildTaskReminders(Db(), plan));
        rows = rowsOf(3);
        QCOMPARE(rows[0].alarmdate, QString("2024-03-15 10:30:00"));
        // No earlier row has the time 10:30, so no mark is carried over, and a repeated date of
        // today is due even though the clock shows 11:30.
        QVERIFY(!rows[0].gqwtx);
    }

    void rebuildingJoinsTheCallersTransaction()
    {
        FixedClock clock(kNow);
        TestAccount acc("tx");
        TaskReminderPlan plan;
        plan.taskId = 9;
        plan.repeat = ruleOf(1, "1", kToday, 5);
        QVERIFY(RebuildTaskReminders(Db(), plan));
        {
            // The transaction is never committed, so leaving the block rolls it back. If
            // RebuildTaskReminders committed on its own, the two rows would remain; the five
            // written before show that it did not.
            Transaction tx(Db());
            plan.repeat.count = 2;
            QVERIFY(RebuildTaskReminders(Db(), plan));
            QCOMPARE(rowsOf(9).size(), 2);
            // The caller's save fails later and rolls back.
        }
        QCOMPARE(rowsOf(9).size(), 5);
    }

    // --- the page -------------------------------------------------------------------

    void pageShowsAndReturnsTheRule_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("daily") << 1 << "2";
        QTest::newRow("weekly") << 2 << "1,1,0,0,1,0,0,0";
        QTest::newRow("monthly day") << 3 << "1,15,3";
        QTest::newRow("monthly weekday") << 3 << "2,4,4,1";
        QTest::newRow("monthly last day") << 3 << "0,-1,2";
        QTest::newRow("yearly day") << 4 << "1,2,10";
        QTest::newRow("yearly weekday") << 4 << "2,1,6,4";
        QTest::newRow("yearly last day") << 4 << "0,11,1";
    }
    void pageShowsAndReturnsTheRule()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        FixedClock clock(kNow);
        RepeatRulePage page;
        // The task start and the defaults come before the stored values, and the page is made
        // ready last, once it holds its rule. The other page tests keep this order.
        page.setTaskStartDate(kToday);
        page.resetDefaults();
        page.loadStored(kind, text, QDateTime(kToday, QTime(7, 0)), QDateTime(kToday.addDays(60), QTime()), 6,
                        false);
        page.setReady(true);
        QVERIFY(page.isrepeat->isChecked());
        // The page is never shown, so isVisible() would be false for every child; isHidden() tells
        // only whether the widget itself was hidden.
        QVERIFY(!page.body->isHidden());
        QCOMPARE(page.panels->currentIndex(), kind - 1);
        QCOMPARE(page.remindTimeEdit->time(), QTime(7, 0));
        const RepeatRule r = page.rule();
        QCOMPARE(r.storedKind(), kind);
        QCOMPARE(r.storedText(), text);
        QCOMPARE(r.storedStart(), QDateTime(kToday, QTime(7, 0)));
        QCOMPARE(page.countEdit->value(), 6);
        // By count, the end date shows the sixth date.
        QCOMPARE(page.activedate->date(), r.occurrences(kToday).last());
    }

    void pageWidgetsMakeTheRule()
    {
        FixedClock clock(kNow);
        RepeatRulePage page;
        page.setTaskStartDate(kToday);
        page.resetDefaults();
        page.setReady(true);
        int modified = 0;
        // Connected after the page is ready, so only the edits made below are counted.
        connect(&page, &RepeatRulePage::modified, [&] { ++modified; });
        QVERIFY(page.body->isHidden());
        QCOMPARE(page.rule().storedKind(), 0);

        page.isrepeat->click();
        QVERIFY(!page.body->isHidden());
        QVERIFY(page.dailyRadio->isChecked());
        QCOMPARE(page.rule().storedText(), QString("1"));

        page.weeklyRadio->click();
        QCOMPARE(page.panels->currentIndex(), 1);
        QVERIFY(page.weekBoxes[4]->isChecked());  // today's weekday
        page.weekBoxes[0]->click();
        page.weekBoxes[4]->click();
        page.weekBoxes[0]->click();  // nothing ticked: the start's weekday comes back
        QVERIFY(page.weekBoxes[4]->isChecked());
        page.weekBoxes[1]->click();
        // Friday came back by itself and Tuesday was added, which gives the flags 0100100 after
        // the interval 1.
        QCOMPARE(page.rule().storedText(), QString("1,0,1,0,0,1,0,0"));

        page.monthlyRadio->click();
        page.monthWeekdayRadio->click();
        page.monthOrdinal->setCurrentIndex(4);
        page.monthWeekday->setCurrentIndex(4);
        QCOMPARE(page.rule().storedText(), QString("2,4,4,1"));
        // The count has not been touched and still has its default of 10: the months from March to
        // December.
        QCOMPARE(page.activedate->date(), QDate(2024, 12, 27));  // the tenth last Friday

        // Count and end date follow each other.
        page.dailyRadio->click();
        page.countEdit->setValue(5);
        QCOMPARE(page.activedate->date(), kToday.addDays(4));
        QVERIFY(page.countEdit->isEnabled());
        QVERIFY(!page.activedate->isEnabled());
        page.endDateRadio->click();
        QVERIFY(!page.countEdit->isEnabled());
        QVERIFY(page.activedate->isEnabled());
        page.activedate->setDate(kToday.addDays(20));
        // The start day is included, so an end 20 days later makes 21 dates.
        QCOMPARE(page.countEdit->value(), 21);
        page.activedate->setDate(kToday.addYears(1));
        QCOMPARE(page.countEdit->value(), 100);
        page.activestdate->setDate(kToday.addYears(2));
        QCOMPARE(page.activedate->date(), kToday.addYears(2));  // raised to the start
        QVERIFY(modified > 0);
    }

    void pageDayBoxesAfterTyping()
    {
        FixedClock clock(kNow);
        RepeatRulePage page;
        // The rule starts in March, which has 31 days, and the task in April. Typing 30 can only
        // mean the last day if the task's month is used.
        page.setTaskStartDate(QDate(2024, 4, 10));  // April: 30 days
        page.resetDefaults();
        page.loadStored(3, "1,10,1", QDateTime(kToday, QTime(9, 0)), {}, 3, false);
        page.setReady(true);
        page.monthDayEdit->setFocus();
        // Without the selection the typed digits would be added to the "10" already in the box.
        page.monthDayEdit->selectAll();
        QTest::keyClicks(page.monthDayEdit, "30");
        // Return makes the line edit report that editing is finished; typing the digits alone does
        // not.
        QTest::keyClick(page.monthDayEdit, Qt::Key_Return);
        QVERIFY(page.monthLastRadio->isChecked());
        QCOMPARE(page.rule().storedText(), QString("0,-1,1"));

        page.monthDayRadio->click();
        page.monthDayEdit->selectAll();
        QTest::keyClick(page.monthDayEdit, Qt::Key_Delete);
        QTest::keyClick(page.monthDayEdit, Qt::Key_Return);
        QCOMPARE(page.monthDayEdit->text(), QString("1"));
        QCOMPARE(page.rule().storedText(), QString("1,1,1"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included at the
// end, after the class.
QM_TEST_MAIN(TestRepeatRule)
#include "tst_repeatrule.moc"
