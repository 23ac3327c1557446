/*
 * Turns a tab number into its first and last day, by date arithmetic on the day passed in.
 */
#include "gtd/TodayPeriod.h"

#include <algorithm>

QDate TodayPeriod::weekFirstDay(const QDate& today, int weekStart)
{
    const int start = std::clamp(weekStart, 0, 6);
    const int weekday = today.dayOfWeek() % 7; // Sunday 0 … Saturday 6
    // The added 7 keeps the remainder from going negative: Sunday (0) with week start 1 goes back
    // 6 days.
    return today.addDays(-((weekday - start + 7) % 7));
}

TodayPeriod TodayPeriod::ofTab(int tab, const QDate& today, int weekStart)
{
    switch (tab) {
    case 0: return {today.addDays(-1), today.addDays(-1)};
    case 2: return {today.addDays(1), today.addDays(1)};
    case 3: {
        const QDate first = weekFirstDay(today, weekStart);
        return {first, first.addDays(6)};
    }
    default: return {today, today};
    }
}
