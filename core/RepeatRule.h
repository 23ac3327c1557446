#pragma once
// The repeat rule of a task (and of a schedule item, which stores its rule in
// the same text): the values of the repeat page, the rule text kept in the
// column daystr, the range (activestdate, activedate, cfnum, cffs) and the
// dates on which a repeated reminder is due.
//
// Rule text, fields separated by "," (list indexes count from 0):
//   daily    N                        every N days
//   weekly   N,w1,...,w7              every N weeks; w1..w7 "1"/"0" for Monday..Sunday
//   monthly  1,D,N                    day D of every N-th month
//            2,O,W,N                  ordinal O (0 first .. 4 last) weekday W (0 Monday
//                                     .. 6 Sunday) of every N-th month
//            0,-1,N                   last day of every N-th month
//   yearly   1,M,D                    month M (0 January .. 11 December), day D
//            2,O,W,M                  ordinal O weekday W of month M
//            0,M,X                    last day of month M (X: the monthly interval,
//                                     carried along, not used)
//
// The dates are always bounded and defined: at most 100 occurrences for every
// kind, a day beyond a month's length counts as its last day (29 February in a
// common year is 28 February), a list without a selection counts as its first
// item, a count below 1 counts as 1, and a weekly rule without any weekday is
// refused (it gives no dates).
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <array>

class Database;

struct RepeatRule {
    enum Kind { None = 0, Daily = 1, Weekly = 2, Monthly = 3, Yearly = 4 };
    // The rows of the monthly and yearly panels; the value is the first field
    // of the rule text.
    enum Row { LastDayRow = 0, DayRow = 1, WeekdayRow = 2 };
    enum Ordinal { First = 0, Second = 1, Third = 2, Fourth = 3, Last = 4 };
    static constexpr int MaxOccurrences = 100;
    // The largest interval the rule's boxes take (four digits). A stored one
    // beyond it is cut where it is read, so the occurrence arithmetic
    // (interval times occurrence number) never overflows.
    static constexpr int MaxInterval = 9999;

    bool on = false;       // 提醒 on the repeat page
    int kind = Daily;      // the chosen 重复方式, Daily .. Yearly

    QString dailyInterval = QStringLiteral("1");
    QString weeklyInterval = QStringLiteral("1");
    std::array<bool, 7> weekdays{};  // Monday .. Sunday

    int monthlyRow = DayRow;
    QString monthlyDay = QStringLiteral("1");
    QString monthlyInterval = QStringLiteral("1");   // the 天 row; also used by 月最后一天
    int monthlyOrdinal = First;                       // -1: no selection
    int monthlyWeekday = 0;                           // 0 Monday .. 6 Sunday; -1: none
    QString monthlyInterval2 = QStringLiteral("1");  // the 在 row

    int yearlyRow = DayRow;
    int yearlyMonth = 0;                              // 天 and 月最后一天 rows; -1: none
    QString yearlyDay = QStringLiteral("1");
    int yearlyOrdinal = First;
    int yearlyWeekday = 0;
    int yearlyMonth2 = 0;                             // the 在 row

    QDate rangeStart;                   // 重复开始日期
    QTime remindTime = QTime(9, 0);     // 提醒时间点
    QDate rangeEnd;                     // 重复截止日期
    int count = 10;                     // 重复 … 次
    bool byEndDate = false;             // range by end date (cffs) or by count

    // The values of a new editor: repeat off, daily, today's weekday ticked,
    // this month, both day boxes the day of taskStart, range from today, by
    // count 10, end taskStart + 10 days.
    static RepeatRule defaults(const QDate& today, const QDate& taskStart);

    // --- the stored form ---------------------------------------------------
    // activelevel and daystr: 0 and '' while the rule is off.
    int storedKind() const;
    QString storedText() const;
    // The rule text of the chosen kind, whether or not the rule is on.
    QString ruleText() const;
    // activestdate: the range start with the reminder time.
    QDateTime storedStart() const;

    // Puts a stored rule text of the kind onto these values. Missing fields
    // leave their value; a list field that is no number leaves the list, one
    // outside the list leaves it without a selection (-1).
    void readRuleText(int kind, const QString& text);
    // Reads a whole stored rule (activelevel, daystr, activestdate,
    // activedate, cfnum, cffs). A kind above 0 turns the rule on; 0 turns it
    // off. An end before the start becomes the start; a count below 1 becomes 1.
    void readStored(int activelevel, const QString& daystr, const QDateTime& activestdate,
                    const QDateTime& activedate, int cfnum, bool cffs);

    // --- occurrences -------------------------------------------------------
    // The dates on which the repeated reminder is due, in date order, whether
    // or not the rule is on: by count the first `count` dates from the range
    // start, by end date every date from the range start through the end,
    // at most 100 either way. taskStart is the task's 开始日期 (a day box below
    // 1 counts as its day of the month); invalid → the range start.
    QList<QDate> occurrences(const QDate& taskStart) const;
    // Why the rule gives no dates at all ('' when it is usable).
    QString refusal() const;

    // How a weekly rule lists its dates: in date order, or all dates of its
    // first ticked weekday (Monday first), then those of the next.
    enum class WeekdayOrder { ByDate, ByWeekday };
    // The dates of the chosen kind from the range start (today when none),
    // whether or not the rule is on: by count the first `count` dates (1 ..
    // 100), by end date every date up to the end; at most limit either way.
    // A weekly rule without weekday gives none. Every kind but weekly gives
    // them in date order.
    QList<QDate> dates(const QDate& taskStart, int limit, WeekdayOrder order) const;

    // --- keeping the page in step -------------------------------------------
    // After any change of the page: an end before the start is raised to it, a
    // weekly rule without weekday gets the start's weekday, a blank or
    // non-positive monthly day with taskStart on its month's last day chooses
    // 月最后一天, the yearly day is rewritten as a number (blank → 1, below 1
    // → taskStart's day), then by count the end := the last counted date, by
    // end date the count := the number of dates (at most 100).
    void bringInStep(const QDate& taskStart);
    // The first part of bringInStep, before the dates are counted: the range
    // start (today when none) and end, the weekdays, the monthly row and the
    // yearly day. Returns the date a day box below 1 takes its day from
    // (taskStart; invalid → the range start).
    QDate settleBoxes(const QDate& taskStart);
    // A day typed into the monthly day box: blank, no number or below 1
    // becomes "1"; the length of taskStart's month chooses 月最后一天.
    void monthlyDayEdited(const QDate& taskStart);
    // A day typed into the yearly day box: the length of taskStart's month
    // chooses 月最后一天.
    void yearlyDayEdited(const QDate& taskStart);

    // --- calendar helpers ---------------------------------------------------
    // weekday: 1 Monday .. 7 Sunday; the day number in the month (0 for an
    // invalid month or weekday).
    static int firstWeekdayInMonth(int year, int month, int weekday);
    static int lastWeekdayInMonth(int year, int month, int weekday);
    // weekday: 0 Sunday, 1 Monday .. 6 Saturday; the first date on or after from.
    static QDate seekFirstWeekday(const QDate& from, int weekday);
    // The date, with the day cut to the length of the month.
    static QDate clampedDate(int year, int month, int day);
    // A typed number, trimmed; ok false for blank or no number.
    static int readNumber(const QString& text, bool* ok);

    bool operator==(const RepeatRule&) const = default;
};

// The reminder rows (table rwtable) of one task, as its editor saves them.
struct TaskReminderPlan {
    qint64 taskId = 0;
    QString subject;       // rctitle, trimmed when written
    QString actionPath;    // txsjfilename: sound or program, on every row
    int progress = 0;      // rwjindw
    bool alarmOn = false;  // 提 醒 on the first page: the single reminder; isalarm of every row
    QDateTime alarmAt;     // its due moment
    RepeatRule repeat;     // written when repeat.on
    QDate taskStart;       // the task's 开始日期
};

struct ReminderRow {
    QDateTime due;
    bool fired = false;  // gqwtx
};

// The rows a plan gives, in the order they are written: the single reminder
// (fired when now is past its moment), then the repeat occurrences at the
// reminder time (fired when their day is before today).
QList<ReminderRow> PlanReminderRows(const TaskReminderPlan& plan, const QDateTime& now);

// Replaces the task's rwtable rows by the rows of the plan, inside the
// caller's transaction (as a savepoint of it). A new row whose moment equals
// that of an old row keeps the old row's fired mark, so saving a task again
// neither repeats a reminder already shown nor drops one still due. False
// (and the old rows left as they were) when a statement fails.
bool RebuildTaskReminders(Database& db, const TaskReminderPlan& plan);
