/*
 * Turns the values of a repeat rule into a bounded list of due dates, converts the rule to and
 * from its stored text, and writes a task's reminder rows. Interval and day boxes are held as
 * text, and blank or odd input gets its default where the dates are calculated. Each kind
 * describes its dates as a function of k and hands it to one collecting loop, which applies start,
 * end and limit. Page stepping and reminder rows take their dates from that same calculation, so
 * the count shown on the page agrees with the rows written.
 */
#include "core/RepeatRule.h"

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "core/DelimitedText.h"

#include <QHash>
#include <algorithm>
#include <functional>

namespace {

// An interval box: no number or below 1 counts as 1.
int repeatIntervalOf(const QString& text)
{
    // "abc" and "0" give 1, "12" gives 12 and "20000" gives 9999.
    bool ok = false;
    const int n = RepeatRule::readNumber(text, &ok);
    return ok && n >= 1 ? std::min(n, RepeatRule::MaxInterval) : 1;
}

// A day box: no number counts as 1, below 1 as the day of the task's start.
int dayOf(const QString& text, const QDate& anchor)
{
    // A day above 31 passes through unchanged, because the callers cut it with clampedDate for the
    // month in question.
    bool ok = false;
    const int d = RepeatRule::readNumber(text, &ok);
    if (!ok) return 1;
    if (d < 1) return anchor.day();
    return d;
}

// A list index: no selection (or one outside the list) counts as the first item.
int indexOf(int index, int size) { return index >= 0 && index < size ? index : 0; }

// Sets a list from a rule field: no number leaves it, a number outside the
// list clears the selection.
void readIndex(int& target, const QString& field, int size)
{
    bool ok = false;
    const int v = RepeatRule::readNumber(field, &ok);
    if (!ok) return;
    // The -1 stays in the rule so that the page can show an empty list; the date calculation turns
    // it into the first item through indexOf.
    target = v >= 0 && v < size ? v : -1;
}

// The ordinal weekday of a month: ordinal 0..3 the n-th, 4 the last.
QDate ordinalWeekday(int year, int month, int ordinal, int weekday /* 0 Monday */)
{
    // Rule weekdays count from 0 for Monday, the calendar helpers from 1.
    const int wd = weekday + 1;
    // In a month that starts on a Wednesday the first Monday is the 6th, so ordinal 2 gives 6 + 14
    // = 20. The fourth falls on 7 + 21 = 28 at the latest, so ordinals 0 to 3 exist in any month.
    const int day = ordinal == RepeatRule::Last
                        ? RepeatRule::lastWeekdayInMonth(year, month, wd)
                        : RepeatRule::firstWeekdayInMonth(year, month, wd) + 7 * ordinal;
    return QDate(year, month, day);
}

// Collects the dates of one increasing sequence: next(k) gives the k-th
// candidate (invalid to stop); candidates before the start are skipped; the
// collection stops at the end date (by end date) or at limit dates.
QList<QDate> collect(const std::function<QDate(int)>& next, const QDate& start, const QDate& end, int limit)
{
    QList<QDate> out;
    // A candidate before the start can only come first, so limit + 1 steps suffice.
    for (int k = 0; out.size() < limit && k <= limit + 1; ++k) {
        const QDate d = next(k);
        // An invalid candidate ends the sequence instead of being skipped, so a date beyond the
        // calendar's range stops the loop.
        if (!d.isValid()) break;
        // Stopping here relies on the increasing order: once one candidate is past the end, so are
        // its successors. An invalid end means there is no end date.
        if (end.isValid() && d > end) break;
        // A skipped candidate does not use up any of the limit.
        if (d < start) continue;
        out << d;
    }
    return out;
}

} // namespace

// --- calendar helpers -------------------------------------------------------

int RepeatRule::firstWeekdayInMonth(int year, int month, int weekday)
{
    if (weekday < 1 || weekday > 7) return 0;
    const QDate first(year, month, 1);
    if (!first.isValid()) return 0;
    // For a month starting on Wednesday (3) and a wanted Monday (1), (1 - 3 + 7) % 7 = 5, giving
    // the 6th. Adding 7 keeps the remainder from going negative.
    return 1 + (weekday - first.dayOfWeek() + 7) % 7;
}

int RepeatRule::lastWeekdayInMonth(int year, int month, int weekday)
{
    if (weekday < 1 || weekday > 7) return 0;
    const QDate first(year, month, 1);
    if (!first.isValid()) return 0;
    const QDate last(year, month, first.daysInMonth());
    // Steps back from the month's end: if the 31st is a Friday (5) and Sunday (7) is wanted, (5 -
    // 7 + 7) % 7 = 5, giving the 26th.
    return last.day() - (last.dayOfWeek() - weekday + 7) % 7;
}

QDate RepeatRule::seekFirstWeekday(const QDate& from, int weekday)
{
    if (!from.isValid() || weekday < 0 || weekday > 6) return {};
    // Qt numbers Sunday 7, while this parameter uses 0. From a Thursday (4), weekday 0 gives (7 -
    // 4 + 7) % 7 = 3 days ahead; a start already on the weekday is returned itself.
    const int wanted = weekday == 0 ? 7 : weekday;
    return from.addDays((wanted - from.dayOfWeek() + 7) % 7);
}

QDate RepeatRule::clampedDate(int year, int month, int day)
{
    const QDate first(year, month, 1);
    if (!first.isValid()) return {};
    // The first of the month is checked beforehand because the month length is needed as the upper
    // bound. Day 31 in April becomes 30, and day 0 becomes 1.
    return QDate(year, month, std::clamp(day, 1, first.daysInMonth()));
}

int RepeatRule::readNumber(const QString& text, bool* ok)
{
    bool good = false;
    // The whole trimmed text must be a number that fits an int, so "3a" fails. A failure also
    // returns 0, and the caller needs ok to tell it from a typed 0.
    const int v = text.trimmed().toInt(&good);
    if (ok) *ok = good;
    return good ? v : 0;
}

// --- defaults and the stored form ---------------------------------------------

RepeatRule RepeatRule::defaults(const QDate& today, const QDate& taskStart)
{
    RepeatRule r;
    const QDate start = taskStart.isValid() ? taskStart : today;
    r.weekdays[today.dayOfWeek() - 1] = true;
    r.yearlyMonth = today.month() - 1;
    r.monthlyDay = r.yearlyDay = QString::number(start.day());
    r.rangeStart = today;
    // The end counts from the task's start but the range from today, so an old task can get an end
    // before its start here; settleBoxes raises it later.
    r.rangeEnd = start.addDays(10);
    return r;
}

// Switched off and an unknown kind are stored alike as None, and storedText follows this result so
// that kind and text stay consistent.
int RepeatRule::storedKind() const { return on && kind >= Daily && kind <= Yearly ? kind : None; }

QString RepeatRule::storedText() const { return storedKind() == None ? QString() : ruleText(); }

QDateTime RepeatRule::storedStart() const
{
    // Without a valid reminder time midnight is stored, the same fallback PlanReminderRows uses.
    return rangeStart.isValid() ? QDateTime(rangeStart, remindTime.isValid() ? remindTime : QTime(0, 0))
                                : QDateTime();
}

QString RepeatRule::ruleText() const
{
    const QString n = QStringLiteral(",");
    switch (kind) {
    case Daily:
        return dailyInterval.trimmed();
    case Weekly: {
        // Every 2 weeks on Monday and Wednesday becomes "2,1,0,1,0,0,0,0".
        QString t = weeklyInterval;
        for (bool w : weekdays) t += w ? QStringLiteral(",1") : QStringLiteral(",0");
        return t;
    }
    case Monthly:
        // The typed interval is filled in last, so a percent sign in it cannot be taken for a
        // placeholder still to be filled.
        if (monthlyRow == WeekdayRow)
            return QStringLiteral("2,%1,%2,%3").arg(monthlyOrdinal).arg(monthlyWeekday).arg(monthlyInterval2.trimmed());
        // The -1 occupies the day field, which keeps the interval in third place as in the day
        // row.
        if (monthlyRow == LastDayRow) return QStringLiteral("0,-1,") + monthlyInterval.trimmed();
        return QStringLiteral("1,") + monthlyDay.trimmed() + n + monthlyInterval.trimmed();
    case Yearly:
        if (yearlyRow == WeekdayRow)
            return QStringLiteral("2,%1,%2,%3").arg(yearlyOrdinal).arg(yearlyWeekday).arg(yearlyMonth2);
        if (yearlyRow == LastDayRow)
            return QStringLiteral("0,%1,").arg(yearlyMonth) + monthlyInterval.trimmed();
        return QStringLiteral("1,%1,").arg(yearlyMonth) + yearlyDay.trimmed();
    default:
        return QString();
    }
}

void RepeatRule::readRuleText(int ruleKind, const QString& text)
{
    if (ruleKind < Daily || ruleKind > Yearly) return;
    // The kind is set before the text is examined, so an empty or short text still switches the
    // kind and keeps the other values.
    kind = ruleKind;
    if (ruleKind == Daily) {
        if (!text.isEmpty()) dailyInterval = text;
        return;
    }
    const QStringList f = SplitDelimitedText(text);
    auto has = [&](int i) { return i < f.size(); };
    if (ruleKind == Weekly) {
        // The interval and seven weekday marks are taken together or not at all.
        if (f.size() <= 7) return;
        weeklyInterval = f[0];
        for (int i = 0; i < 7; ++i) weekdays[i] = f[i + 1] == QLatin1String("1");
        return;
    }
    if (f.isEmpty()) return;
    const QString row = f[0];
    if (ruleKind == Monthly) {
        if (row == QLatin1String("2")) {
            monthlyRow = WeekdayRow;
            if (has(1)) readIndex(monthlyOrdinal, f[1], 5);
            if (has(2)) readIndex(monthlyWeekday, f[2], 7);
            if (has(3)) monthlyInterval2 = f[3];
        } else {
            // An unknown row number counts as the day row here, whereas the yearly branch treats
            // it as the last-day row. The -1 of a last-day text lands in monthlyDay.
            monthlyRow = row == QLatin1String("0") ? LastDayRow : DayRow;
            if (has(1)) monthlyDay = f[1];
            if (has(2)) monthlyInterval = f[2];
        }
        return;
    }
    // Yearly.
    if (row == QLatin1String("1")) {
        yearlyRow = DayRow;
        if (has(1)) readIndex(yearlyMonth, f[1], 12);
        if (has(2)) yearlyDay = f[2];
    } else if (row == QLatin1String("2")) {
        yearlyRow = WeekdayRow;
        if (has(1)) readIndex(yearlyOrdinal, f[1], 5);
        if (has(2)) readIndex(yearlyWeekday, f[2], 7);
        if (has(3)) readIndex(yearlyMonth2, f[3], 12);
    } else {
        yearlyRow = LastDayRow;
        if (has(1)) readIndex(yearlyMonth, f[1], 12);
        if (has(2)) monthlyInterval = f[2];
    }
}

void RepeatRule::readStored(int activelevel, const QString& daystr, const QDateTime& activestdate,
                            const QDateTime& activedate, int cfnum, bool cffs)
{
    // An invalid moment leaves the present start and time alone. Seconds are dropped.
    if (activestdate.isValid()) {
        rangeStart = activestdate.date();
        remindTime = QTime(activestdate.time().hour(), activestdate.time().minute());
    }
    if (activedate.isValid()) rangeEnd = activedate.date();
    count = std::clamp(cfnum, 1, MaxOccurrences);
    // This has to follow both date assignments, since either one may have kept its earlier value.
    if (rangeStart.isValid() && (!rangeEnd.isValid() || rangeStart > rangeEnd)) rangeEnd = rangeStart;
    byEndDate = cffs;
    on = activelevel >= Daily && activelevel <= Yearly;
    // A rule that is off leaves the kind and its boxes unchanged.
    if (on) readRuleText(activelevel, daystr);
}

// --- occurrences ------------------------------------------------------------------

QString RepeatRule::refusal() const
{
    // The text doubles as the test: occurrences and settleBoxes just check whether it is empty.
    if (kind == Weekly && std::none_of(weekdays.begin(), weekdays.end(), [](bool w) { return w; }))
        return QStringLiteral("每周重复至少要选择一天。");
    return QString();
}

QList<QDate> RepeatRule::occurrences(const QDate& taskStart) const
{
    if (!refusal().isEmpty()) return {};
    // Date order matters to bringInStep, which takes the last entry as the range end.
    return dates(taskStart, MaxOccurrences, WeekdayOrder::ByDate);
}

QList<QDate> RepeatRule::dates(const QDate& taskStart, int limit, WeekdayOrder order) const
{
    if (kind < Daily || kind > Yearly || limit < 1) return {};
    const QDate start = rangeStart.isValid() ? rangeStart : Clock::today();
    const QDate anchor = taskStart.isValid() ? taskStart : start;
    QDate end;  // invalid: bounded by the count
    // By count, a count of 0 becomes 1, and a count of 10 with limit 5 gives 5.
    int take = std::min(std::clamp(count, 1, MaxOccurrences), limit);
    if (byEndDate) {
        // An end before the start collapses to the start, which leaves a one-day range. The count
        // plays no part in this mode.
        end = rangeEnd.isValid() && rangeEnd > start ? rangeEnd : start;
        take = limit;
    }

    switch (kind) {
    case Daily: {
        const int n = repeatIntervalOf(dailyInterval);
        // Candidate 0 is the start itself: an interval of 3 from the 1st gives the 1st, 4th and
        // 7th.
        return collect([&](int k) { return start.addDays(qint64(k) * n); }, start, end, take);
    }
    case Weekly: {
        const int n = repeatIntervalOf(weeklyInterval);
        // The first `take` dates of all ticked weekdays together (no two
        // weekdays share a date) ...
        QList<QPair<int, QDate>> all;
        // A single weekday may supply the whole result, so each one collects up to take dates.
        // With count 3, Monday and Thursday from Wednesday the 1st, the lists are 6, 13, 20 and 2,
        // 9, 16, and 2, 6, 9 remain.
        for (int i = 0; i < 7; ++i) {
            if (!weekdays[i]) continue;
            // Maps Monday..Sunday 0..6 to the Sunday-is-0 numbering. Each weekday counts its n
            // weeks from its own first date, not from a common calendar week.
            const QDate first = seekFirstWeekday(start, (i + 1) % 7);
            for (const QDate& d : collect([&](int k) { return first.addDays(qint64(k) * 7 * n); }, start, end, take))
                all.append({i, d});
        }
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        // Cutting after the date sort but before any regrouping makes both orders hold the same
        // dates.
        if (all.size() > take) all.resize(take);
        // ... in date order or weekday by weekday.
        if (order == WeekdayOrder::ByWeekday)
            std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<QDate> out;
        for (const auto& p : all) out << p.second;
        return out;
    }
    case Monthly: {
        const int n1 = repeatIntervalOf(monthlyInterval);
        if (monthlyRow == WeekdayRow) {
            bool ok = false;
            const int raw = readNumber(monthlyInterval2, &ok);
            // An unreadable interval in this row falls back to the day row's interval, while 0 or
            // a negative number becomes 1.
            const int n = !ok ? n1 : std::clamp(raw, 1, RepeatRule::MaxInterval);
            const int ordinal = indexOf(monthlyOrdinal, 5);
            const int weekday = indexOf(monthlyWeekday, 7);
            const QDate month1(start.year(), start.month(), 1);
            return collect(
                [&](int k) {
                    // The step is taken from the starting month even if its date is already past.
                    // Starting 20 January with interval 3, a first Monday on the 6th is skipped
                    // and April comes next.
                    const QDate m = month1.addMonths(k * n);
                    return m.isValid() ? ordinalWeekday(m.year(), m.month(), ordinal, weekday) : QDate();
                },
                start, end, take);
        }
        const bool lastDay = monthlyRow == LastDayRow;
        const int d = lastDay ? 31 : dayOf(monthlyDay, anchor);
        QDate month1(start.year(), start.month(), 1);
        // Unlike the weekday row, a day already past moves the first month on by one. Starting 20
        // January, day 5 with interval 3 gives 5 February, then 5 May.
        if (clampedDate(start.year(), start.month(), d) < start) month1 = month1.addMonths(1);
        return collect(
            [&](int k) {
                // Months are counted from a first of the month, not from the previous date, so day
                // 31 gives 28 February and then 31 March again.
                const QDate m = month1.addMonths(k * n1);
                return m.isValid() ? clampedDate(m.year(), m.month(), d) : QDate();
            },
            start, end, take);
    }
    case Yearly: {
        if (yearlyRow == WeekdayRow) {
            const int month = indexOf(yearlyMonth2, 12) + 1;
            const int ordinal = indexOf(yearlyOrdinal, 5);
            const int weekday = indexOf(yearlyWeekday, 7);
            return collect([&](int k) { return ordinalWeekday(start.year() + k, month, ordinal, weekday); },
                           start, end, take);
        }
        const int month = indexOf(yearlyMonth, 12) + 1;
        int d;
        if (yearlyRow == LastDayRow) {
            // The last day of the month as the rule has always counted it:
            // February is the 28th, leap year or not.
            d = month == 2 ? 28 : (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
        } else {
            d = dayOf(yearlyDay, anchor);
        }
        int year = start.year();
        // A rule for 1 March with a start of 10 May begins next year.
        if (clampedDate(year, month, d) < start) ++year;
        return collect([&](int k) { return clampedDate(year + k, month, d); }, start, end, take);
    }
    default:
        return {};
    }
}

// --- keeping the page in step ---------------------------------------------------------

void RepeatRule::bringInStep(const QDate& taskStart)
{
    // The boxes are settled first, because the dates depend on them and on the anchor returned.
    const QList<QDate> dates = occurrences(settleBoxes(taskStart));
    if (byEndDate) {
        // This can be 0, for example day 20 in a range from the 10th to the 12th.
        count = int(dates.size());
    } else if (!dates.isEmpty()) {
        rangeEnd = dates.last();
    }
}

QDate RepeatRule::settleBoxes(const QDate& taskStart)
{
    // The start comes first: the anchor, the end and the default weekday are derived from it.
    if (!rangeStart.isValid()) rangeStart = Clock::today();
    const QDate anchor = taskStart.isValid() ? taskStart : rangeStart;
    if (!rangeEnd.isValid() || rangeEnd < rangeStart) rangeEnd = rangeStart;

    if (kind == Weekly && !refusal().isEmpty()) weekdays[rangeStart.dayOfWeek() - 1] = true;
    if (kind == Monthly && monthlyRow == DayRow) {
        bool ok = false;
        const int d = readNumber(monthlyDay, &ok);
        // The text of the day box stays as it is; with any other anchor, dayOf supplies the day.
        if ((!ok || d < 1) && anchor.day() == anchor.daysInMonth()) monthlyRow = LastDayRow;
    }
    if (kind == Yearly) {
        bool ok = false;
        const int d = readNumber(yearlyDay, &ok);
        // Blank becomes "1", "-2" the anchor's day and " 07 " becomes "7". A day of 40 stays and
        // is cut when the dates are made.
        yearlyDay = QString::number(!ok ? 1 : d < 1 ? anchor.day() : d);
    }
    return anchor;
}

void RepeatRule::monthlyDayEdited(const QDate& taskStart)
{
    bool ok = false;
    const int d = readNumber(monthlyDay, &ok);
    // Returning here keeps a blank box from choosing the last-day row, even when "1" has just been
    // filled in.
    if (!ok || d < 1) {
        monthlyDay = QStringLiteral("1");
        return;
    }
    if (taskStart.isValid() && d == taskStart.daysInMonth()) monthlyRow = LastDayRow;
}

void RepeatRule::yearlyDayEdited(const QDate& taskStart)
{
    bool ok = false;
    const int d = readNumber(yearlyDay, &ok);
    // Text that is no number is left for settleBoxes to rewrite. A 30 chooses the last-day row for
    // a task starting in April, but not for one starting in May.
    if (ok && taskStart.isValid() && d == taskStart.daysInMonth()) yearlyRow = LastDayRow;
}

// --- reminder rows ------------------------------------------------------------------

QList<ReminderRow> PlanReminderRows(const TaskReminderPlan& plan, const QDateTime& now)
{
    QList<ReminderRow> rows;
    // The single reminder compares full moments, the repeats below compare days: an occurrence due
    // at 9:00 today is still unfired at 15:00.
    if (plan.alarmOn && plan.alarmAt.isValid()) rows << ReminderRow{plan.alarmAt, now > plan.alarmAt};
    if (plan.repeat.on) {
        const QTime at = plan.repeat.remindTime.isValid() ? plan.repeat.remindTime : QTime(0, 0);
        for (const QDate& d : plan.repeat.occurrences(plan.taskStart))
            rows << ReminderRow{QDateTime(d, at), d < now.date()};
    }
    return rows;
}

bool RebuildTaskReminders(Database& db, const TaskReminderPlan& plan)
{
    Transaction tx(db);
    // No early return in this function reaches the commit at the end.
    if (!tx.isActive()) return false;
    SqlQuery q(&db);

    // The fired marks of the rows now stored, by their moment.
    QHash<QString, QList<bool>> fired;
    // The marks must be read before the delete below removes the rows holding them.
    if (!RunSql(q, QStringLiteral("select alarmdate,gqwtx from rwtable where groupid=?"), {plan.taskId}))
        return false;
    for (; !q.eof(); q.next())
        fired[DbTime::toText(q.dateTime(QStringLiteral("alarmdate")))].append(q.toBool(QStringLiteral("gqwtx")));

    if (!RunSql(q, QStringLiteral("delete from rwtable where groupid=?"), {plan.taskId})) return false;

    const QString subject = plan.subject.trimmed();
    const QString insert = QStringLiteral(
        "insert into rwtable (groupid,rctitle,soundfile,isalarm,alarmdate,startdate,enddate,rwjindw,gqwtx) "
        "values (?,?,?,?,?,?,?,?,?)");
    for (const ReminderRow& row : PlanReminderRows(plan, Clock::now())) {
        bool mark = row.fired;
        auto old = fired.find(DbTime::toText(row.due));
        // Taking the mark out of the list lets two rows with the same moment, such as the single
        // reminder and an occurrence, each receive a mark of their own.
        if (old != fired.end() && !old->isEmpty()) mark = old->takeFirst();
        // The start and end columns get 8:00 and 12:00 of the due day, whatever the reminder time
        // is.
        const QDate day = row.due.date();
        if (!RunSql(q, insert,
                    {plan.taskId, subject, plan.actionPath, plan.alarmOn, DbTime::toDb(row.due),
                     DbTime::toDb(QDateTime(day, QTime(8, 0))), DbTime::toDb(QDateTime(day, QTime(12, 0))),
                     plan.progress, mark}))
            return false;
    }
    return tx.commit();
}
