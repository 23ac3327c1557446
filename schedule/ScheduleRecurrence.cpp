#include "schedule/ScheduleRecurrence.h"

#include "platform/Clock.h"

#include <algorithm>
#include <functional>

namespace {

// A step box: no number or below 1 counts as 1; a stored step beyond the
// boxes' range is cut, so the date arithmetic never overflows.
int scheduleStepOf(const QString& text)
{
    bool ok = false;
    const int n = RepeatRule::ReadNumber(text, &ok);
    return ok && n >= 1 ? std::min(n, RepeatRule::MaxInterval) : 1;
}

// A day box: no number counts as 1, below 1 as the day of the item's start.
int scheduleDayOf(const QString& text, const QDate& itemStart)
{
    bool ok = false;
    const int d = RepeatRule::ReadNumber(text, &ok);
    if (!ok) return 1;
    return d < 1 ? itemStart.day() : d;
}

// A list index: no choice counts as the first entry.
int scheduleIndexOf(int index, int size) { return index >= 0 && index < size ? index : 0; }

// The ordinal weekday of a month: ordinal 0..3 the n-th, 4 the last;
// weekday 0 Monday .. 6 Sunday.
QDate scheduleOrdinalDate(int year, int month, int ordinal, int weekday)
{
    const int wd = weekday + 1;
    const int day = ordinal == RepeatRule::Last ? RepeatRule::LastWeekdayInMonth(year, month, wd)
                                                : RepeatRule::FirstWeekdayInMonth(year, month, wd) + 7 * ordinal;
    return QDate(year, month, day);
}

// The dates of one increasing sequence: candidate(k) is the k-th (invalid to
// stop); candidates before the start are passed over, the end (when valid)
// closes the sequence, and at most limit dates are taken.
QList<QDate> scheduleSequence(const std::function<QDate(int)>& candidate, const QDate& start, const QDate& end,
                              int limit)
{
    QList<QDate> out;
    // Only the first candidates can lie before the start.
    for (int k = 0; out.size() < limit && k <= limit + 2; ++k) {
        const QDate d = candidate(k);
        if (!d.isValid()) break;
        if (end.isValid() && d > end) break;
        if (d < start) continue;
        out << d;
    }
    return out;
}

} // namespace

void ScheduleRecurrence::BuildRecurrenceRule(const RepeatRule& rule, int& repeatKind, QString& ruleText)
{
    repeatKind = rule.storedKind();
    ruleText = rule.storedText();
}

QList<QDate> ScheduleRecurrence::dates(const RepeatRule& r, const QDate& itemStart, int limit)
{
    if (r.kind < RepeatRule::Daily || r.kind > RepeatRule::Yearly || limit < 1) return {};
    const QDate start = r.rangeStart.isValid() ? r.rangeStart : Clock::today();
    const QDate anchor = itemStart.isValid() ? itemStart : start;
    QDate end;  // invalid: the count closes the sequence
    int take = std::min(std::clamp(r.count, 1, MaxRows), limit);
    if (r.byEndDate) {
        end = r.rangeEnd.isValid() && r.rangeEnd > start ? r.rangeEnd : start;
        take = limit;
    }

    switch (r.kind) {
    case RepeatRule::Daily: {
        const int step = scheduleStepOf(r.dailyInterval);
        return scheduleSequence([&](int k) { return start.addDays(qint64(k) * step); }, start, end, take);
    }
    case RepeatRule::Weekly: {
        const int step = scheduleStepOf(r.weeklyInterval);
        // The first `take` dates of all ticked weekdays together ...
        QList<QPair<int, QDate>> all;
        for (int i = 0; i < 7; ++i) {
            if (!r.weekdays[i]) continue;
            const QDate first = RepeatRule::SeekFirstWeekday(start, (i + 1) % 7);
            for (const QDate& d :
                 scheduleSequence([&](int k) { return first.addDays(qint64(k) * 7 * step); }, start, end, take))
                all.append({i, d});
        }
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        if (all.size() > take) all.resize(take);
        // ... written weekday by weekday.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<QDate> out;
        for (const auto& p : all) out << p.second;
        return out;
    }
    case RepeatRule::Monthly: {
        const int every = scheduleStepOf(r.monthlyInterval);
        if (r.monthlyRow == RepeatRule::WeekdayRow) {
            bool ok = false;
            const int raw = RepeatRule::ReadNumber(r.monthlyInterval2, &ok);
            const int n = !ok ? every : std::clamp(raw, 1, RepeatRule::MaxInterval);
            const int ordinal = scheduleIndexOf(r.monthlyOrdinal, 5);
            const int weekday = scheduleIndexOf(r.monthlyWeekday, 7);
            const QDate month1(start.year(), start.month(), 1);
            return scheduleSequence(
                [&](int k) {
                    const QDate m = month1.addMonths(k * n);
                    return m.isValid() ? scheduleOrdinalDate(m.year(), m.month(), ordinal, weekday) : QDate();
                },
                start, end, take);
        }
        const int day = r.monthlyRow == RepeatRule::LastDayRow ? 31 : scheduleDayOf(r.monthlyDay, anchor);
        QDate month1(start.year(), start.month(), 1);
        if (RepeatRule::ClampedDate(start.year(), start.month(), day) < start) month1 = month1.addMonths(1);
        return scheduleSequence(
            [&](int k) {
                const QDate m = month1.addMonths(k * every);
                return m.isValid() ? RepeatRule::ClampedDate(m.year(), m.month(), day) : QDate();
            },
            start, end, take);
    }
    case RepeatRule::Yearly: {
        if (r.yearlyRow == RepeatRule::WeekdayRow) {
            const int month = scheduleIndexOf(r.yearlyMonth2, 12) + 1;
            const int ordinal = scheduleIndexOf(r.yearlyOrdinal, 5);
            const int weekday = scheduleIndexOf(r.yearlyWeekday, 7);
            return scheduleSequence(
                [&](int k) { return scheduleOrdinalDate(start.year() + k, month, ordinal, weekday); }, start, end,
                take);
        }
        const int month = scheduleIndexOf(r.yearlyMonth, 12) + 1;
        int day;
        if (r.yearlyRow == RepeatRule::LastDayRow)
            // February is the 28th, leap year or not.
            day = month == 2 ? 28 : (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
        else
            day = scheduleDayOf(r.yearlyDay, anchor);
        int year = start.year();
        if (RepeatRule::ClampedDate(year, month, day) < start) ++year;
        return scheduleSequence([&](int k) { return RepeatRule::ClampedDate(year + k, month, day); }, start, end,
                                take);
    }
    default:
        return {};
    }
}

void ScheduleRecurrence::SyncRecurrenceRange(RepeatRule& r, const QDate& itemStart)
{
    if (!r.rangeStart.isValid()) r.rangeStart = Clock::today();
    const QDate anchor = itemStart.isValid() ? itemStart : r.rangeStart;
    if (!r.rangeEnd.isValid() || r.rangeEnd < r.rangeStart) r.rangeEnd = r.rangeStart;
    r.count = std::clamp(r.count, 1, MaxRows);

    if (r.kind == RepeatRule::Weekly && std::none_of(r.weekdays.begin(), r.weekdays.end(), [](bool w) { return w; }))
        r.weekdays[r.rangeStart.dayOfWeek() - 1] = true;
    if (r.kind == RepeatRule::Monthly && r.monthlyRow == RepeatRule::DayRow) {
        bool ok = false;
        const int d = RepeatRule::ReadNumber(r.monthlyDay, &ok);
        if ((!ok || d < 1) && anchor.day() == anchor.daysInMonth()) r.monthlyRow = RepeatRule::LastDayRow;
    }
    if (r.kind == RepeatRule::Yearly) {
        bool ok = false;
        const int d = RepeatRule::ReadNumber(r.yearlyDay, &ok);
        r.yearlyDay = QString::number(!ok ? 1 : d < 1 ? anchor.day() : d);
    }

    QList<QDate> found = dates(r, anchor, MaxRows + 1);
    std::sort(found.begin(), found.end());
    if (r.byEndDate) {
        if (found.size() > MaxRows) {
            r.count = MaxRows;
            r.rangeEnd = found[MaxRows - 1];
        } else {
            r.count = int(found.size());
        }
    } else if (!found.isEmpty()) {
        r.rangeEnd = found.last();
    }
}

RepeatRule ScheduleRecurrence::newItemRule(const QDateTime& now)
{
    RepeatRule r = RepeatRule::defaults(now.date(), now.date());
    r.remindTime = QTime(now.time().hour(), now.time().minute());
    ResetRecurrenceDefaults(r, now.date());
    return r;
}

void ScheduleRecurrence::ResetRecurrenceDefaults(RepeatRule& r, const QDate& itemStart)
{
    if (!itemStart.isValid()) return;
    r.monthlyDay = r.yearlyDay = QString::number(itemStart.day());
    r.rangeEnd = itemStart.addDays(9);
}

QString ScheduleRecurrence::clampedDailyStep(const QString& text)
{
    bool ok = false;
    const int n = RepeatRule::ReadNumber(text, &ok);
    return QString::number(ok ? std::clamp(n, 1, 30) : 1);
}

QString ScheduleRecurrence::clampedWeeklyStep(const QString& text)
{
    bool ok = false;
    const int n = RepeatRule::ReadNumber(text, &ok);
    return QString::number(ok ? std::clamp(n, 1, 7) : 1);
}
