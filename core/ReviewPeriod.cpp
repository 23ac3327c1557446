/*
 * Turns a position in the preset list into a first and last day, both inclusive, counted from the
 * day passed in. The two functions are tied by order: the position of a text in the list is the
 * case number that computes its dates, so a preset must be added or moved in both places. Neither
 * function reads the clock.
 */
#include "core/ReviewPeriod.h"

const QStringList& ReviewPeriod::presetNames()
{
    static const QStringList names = {
        QString(),              QStringLiteral("今天"),   QStringLiteral("明天"),   QStringLiteral("昨天"),
        QStringLiteral("本周"), QStringLiteral("下周"),   QStringLiteral("上周"),   QStringLiteral("本月"),
        QStringLiteral("下个月"), QStringLiteral("上个月"), QStringLiteral("今年"), QStringLiteral("去年"),
        QStringLiteral("明年")};
    return names;
}

std::optional<QPair<QDate, QDate>> ReviewPeriod::presetPeriod(int choice, const QDate& today)
{
    // The week's Sunday, whatever the configured first day of the week.
    const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
    // Months are counted from day 1, so addMonths never has to shorten a day such as the 31st; in
    // January, one month less gives December of the year before.
    const QDate month(today.year(), today.month(), 1);
    const QDate year(today.year(), 1, 1);
    auto span = [](const QDate& a, const QDate& b) { return std::optional<QPair<QDate, QDate>>({a, b}); };
    switch (choice) {
    case 1: return span(today, today);
    case 2: return span(today.addDays(1), today.addDays(1));
    case 3: return span(today.addDays(-1), today.addDays(-1));
    case 4: return span(sunday, sunday.addDays(6));
    case 5: return span(sunday.addDays(7), sunday.addDays(13));
    case 6: return span(sunday.addDays(-7), sunday.addDays(-1));
    // Last days are the first day of the following month or year, less one.
    case 7: return span(month, month.addMonths(1).addDays(-1));
    case 8: return span(month.addMonths(1), month.addMonths(2).addDays(-1));
    case 9: return span(month.addMonths(-1), month.addDays(-1));
    case 10: return span(year, year.addYears(1).addDays(-1));
    case 11: return span(year.addYears(-1), year.addDays(-1));
    case 12: return span(year.addYears(1), year.addYears(2).addDays(-1));
    default: return std::nullopt;
    }
}
