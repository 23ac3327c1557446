/*
 * Adapts RepeatRule to schedule items: rule text, dates, matching count and range end, and values
 * for new items and step boxes. The date arithmetic stays in RepeatRule; no state is kept here,
 * but the sync and reset methods change the rule they are given.
 */
#include "schedule/ScheduleRecurrence.h"

#include <algorithm>

void ScheduleRecurrence::buildRecurrenceRule(const RepeatRule& rule, int& repeatKind, QString& ruleText)
{
    repeatKind = rule.storedKind();
    ruleText = rule.storedText();
}

QList<QDate> ScheduleRecurrence::dates(const RepeatRule& r, const QDate& itemStart, int limit)
{
    return r.dates(itemStart, limit, RepeatRule::WeekdayOrder::ByWeekday);
}

void ScheduleRecurrence::syncRecurrenceRange(RepeatRule& r, const QDate& itemStart)
{
    // Must come first: it settles the boxes and gives the date that dates() is asked with.
    const QDate anchor = r.settleBoxes(itemStart);
    r.count = std::clamp(r.count, 1, MaxRows);

    // One date above the limit shows whether the range is too long.
    QList<QDate> found = dates(r, anchor, MaxRows + 1);
    // Weekly dates come grouped by weekday: Mondays 4 and 11, then Wednesday 6. Unsorted, the last
    // would be the 6th instead of the 11th.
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
    // Seconds are dropped: 14:37:52 becomes 14:37.
    r.remindTime = QTime(now.time().hour(), now.time().minute());
    resetRecurrenceDefaults(r, now.date());
    return r;
}

void ScheduleRecurrence::resetRecurrenceDefaults(RepeatRule& r, const QDate& itemStart)
{
    if (!itemStart.isValid()) return;
    r.monthlyDay = r.yearlyDay = QString::number(itemStart.day());
    // Nine days on makes ten days with both ends counted.
    r.rangeEnd = itemStart.addDays(9);
}

QString ScheduleRecurrence::clampedDailyStep(const QString& text)
{
    bool ok = false;
    const int n = RepeatRule::readNumber(text, &ok);
    // 45 becomes 30, 0 becomes 1.
    return QString::number(ok ? std::clamp(n, 1, 30) : 1);
}

QString ScheduleRecurrence::clampedWeeklyStep(const QString& text)
{
    bool ok = false;
    const int n = RepeatRule::readNumber(text, &ok);
    return QString::number(ok ? std::clamp(n, 1, 7) : 1);
}
