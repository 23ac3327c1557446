#pragma once
// The schedule's table of repeat rules: for each, the item's start date, the
// kind and rule text, the range (a count, or an end some days after the
// start), the rows a save writes (their start days, by id: the start date's
// row first) and the range end once the page has kept it in step. The store
// tests check the rows; the calendar export checks that other programs
// expand its file to the same days.
#include <QDate>
#include <QList>
#include <QString>
#include <initializer_list>

struct ScheduleRuleCase {
    const char* name;
    QDate start;
    int kind;
    QString text;
    bool byEnd;
    int countOrDays;  // the count, or the range end as days after the start
    QList<QDate> rows;
    QDate rangeEnd;
};

inline QList<QDate> ScheduleRuleDays(std::initializer_list<const char*> texts)
{
    QList<QDate> out;
    for (const char* t : texts) out << QDate::fromString(QString::fromLatin1(t), Qt::ISODate);
    return out;
}

inline QList<ScheduleRuleCase> ScheduleRuleCases()
{
    const auto days = ScheduleRuleDays;
    return {
        {"daily count 5", QDate(2024, 5, 20), 1, "1", false, 5,
         days({"2024-05-20", "2024-05-21", "2024-05-22", "2024-05-23", "2024-05-24"}), QDate(2024, 5, 24)},
        {"daily step 3 count 4 ends 9 days on", QDate(2024, 5, 20), 1, "3", false, 4,
         days({"2024-05-20", "2024-05-23", "2024-05-26", "2024-05-29"}), QDate(2024, 5, 29)},
        {"monday only from a sunday", QDate(2024, 5, 19), 2, "1,1,0,0,0,0,0,0", false, 3,
         days({"2024-05-19", "2024-05-20", "2024-05-27", "2024-06-03"}), QDate(2024, 6, 3)},
        {"monday and tuesday: mondays first", QDate(2024, 5, 20), 2, "1,1,1,0,0,0,0,0", false, 5,
         days({"2024-05-20", "2024-05-27", "2024-06-03", "2024-05-21", "2024-05-28"}), QDate(2024, 6, 3)},
        {"every second week by end date", QDate(2024, 5, 20), 2, "2,1,0,0,0,0,0,0", true, 30,
         days({"2024-05-20", "2024-06-03", "2024-06-17"}), QDate(2024, 6, 19)},
        // Weekly rules of a step above 1 starting midweek: each weekday steps
        // on from its first date on or after the start.
        {"every second week from a wednesday: mon wed fri", QDate(2024, 5, 22), 2, "2,1,0,1,0,1,0,0", false, 6,
         days({"2024-05-22", "2024-05-27", "2024-06-10", "2024-06-05", "2024-05-24", "2024-06-07"}),
         QDate(2024, 6, 10)},
        {"every second week from a wednesday: mon fri", QDate(2024, 5, 22), 2, "2,1,0,0,0,1,0,0", false, 4,
         days({"2024-05-22", "2024-05-27", "2024-06-10", "2024-05-24", "2024-06-07"}), QDate(2024, 6, 10)},
        {"every third week from a thursday: tue thu sun by end date", QDate(2024, 5, 23), 2, "3,0,1,0,1,0,0,1", true, 40,
         days({"2024-05-23", "2024-05-28", "2024-06-18", "2024-06-13", "2024-05-26", "2024-06-16"}),
         QDate(2024, 7, 2)},
        {"monthly day 31 is each month's last", QDate(2024, 1, 31), 3, "1,31,1", false, 4,
         days({"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"}), QDate(2024, 4, 30)},
        {"monthly last day every 2 months", QDate(2024, 1, 10), 3, "0,-1,2", false, 3,
         days({"2024-01-10", "2024-01-31", "2024-03-31", "2024-05-31"}), QDate(2024, 5, 31)},
        {"monthly first monday by end date writes the end date", QDate(2024, 5, 1), 3, "2,0,0,1", true, 96,
         days({"2024-05-01", "2024-05-06", "2024-06-03", "2024-07-01", "2024-08-05"}), QDate(2024, 8, 5)},
        {"monthly last friday", QDate(2024, 5, 1), 3, "2,4,4,1", false, 2,
         days({"2024-05-01", "2024-05-31", "2024-06-28"}), QDate(2024, 6, 28)},
        {"yearly last day of february is the 28th", QDate(2027, 3, 1), 4, "0,1,1", false, 2,
         days({"2027-03-01", "2028-02-28", "2029-02-28"}), QDate(2029, 2, 28)},
        {"yearly 30 february is its last day", QDate(2024, 1, 5), 4, "1,1,30", false, 2,
         days({"2024-01-05", "2024-02-29", "2025-02-28"}), QDate(2025, 2, 28)},
        {"yearly second sunday of may", QDate(2024, 1, 1), 4, "2,1,6,4", false, 2,
         days({"2024-01-01", "2024-05-12", "2025-05-11"}), QDate(2025, 5, 11)},
        // A stored step near the integer limit is cut where it is read: the
        // month arithmetic never overflows.
        {"monthly step near the limit", QDate(2024, 1, 10), 3, "1,10,2147483647", false, 3,
         days({"2024-01-10", "2857-04-10", "3690-07-10"}), QDate(3690, 7, 10)},
        {"unreadable step counts as 1", QDate(2024, 5, 20), 1, "x", false, 3,
         days({"2024-05-20", "2024-05-21", "2024-05-22"}), QDate(2024, 5, 22)},
    };
}
