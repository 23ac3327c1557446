/*
 * Turns a creation day into the day that keys its group, and such a key into a caption. Both
 * directions measure from the Sunday of today's week, so the boundaries in getDateHeader and
 * headerCaption must be changed together.
 */
#include "gtd/InBasketDateGroups.h"

int InBasketDateGroups::daysSinceSunday(const QDate& day) { return day.dayOfWeek() % 7; }

QDate InBasketDateGroups::getDateHeader(const QDate& today, const QDate& created)
{
    const int d = daysSinceSunday(today);
    if (!created.isValid() || created > today) return today;
    // With today Wednesday the 15th, d is 3: items before the 5th key on the 4th, those of the 5th
    // to 11th on the 11th.
    if (created < today.addDays(-d - 7)) return today.addDays(-d - 8);
    if (created < today.addDays(-d)) return today.addDays(-d - 1);
    return created;
}

QString InBasketDateGroups::headerCaption(const QDate& today, const QDate& headerDay)
{
    static const char* const weekdays[7] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    const int d = daysSinceSunday(today);
    if (headerDay < today.addDays(-d - 7)) return QStringLiteral("更早");
    // Tested before the near days, so on a Sunday the Saturday just past reads 上周, not 昨天.
    if (headerDay < today.addDays(-d)) return QStringLiteral("上周");
    if (headerDay < today.addDays(-2)) return QString::fromUtf8(weekdays[daysSinceSunday(headerDay)]);
    if (headerDay == today.addDays(-2)) return QStringLiteral("前天");
    if (headerDay == today.addDays(-1)) return QStringLiteral("昨天");
    return QStringLiteral("今天");
}
