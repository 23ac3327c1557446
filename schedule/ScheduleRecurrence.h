#pragma once
// The recurrence of a schedule item: the dates its rule gives, in the order
// their occurrence rows are written, and the range kept in step with them.
//
// The rule's values and its stored text are the task module's RepeatRule
// (the same page, the same text); `on` is the page's 重复. The range start is
// rangeStart with remindTime as its time of day (stored as activestdate).
//
// Every date is defined before a row is written: a monthly or yearly day
// beyond a month's length is the month's last day, a list without a choice
// counts as its first entry, and no rule gives more than MaxRows dates.
#include "core/RepeatRule.h"

#include <QDate>
#include <QDateTime>
#include <QList>

class ScheduleRecurrence {
public:
    static constexpr int MaxRows = RepeatRule::MaxOccurrences;

    // The kind and rule text a series row stores: 0 and "" while the rule
    // is off, else the chosen kind (1 daily .. 4 yearly) and its text.
    static void buildRecurrenceRule(const RepeatRule& rule, int& repeatKind, QString& ruleText);

    // The dates of the rule from its range start, whether or not it is on:
    // by count the first `count` dates (1 .. 100), by end date every date up
    // to the end, at most limit. A weekly rule gives all dates of its first
    // ticked weekday (Monday first), then those of the next; every other
    // kind gives them in date order. itemStart is the item's start date (a
    // day box below 1 counts as its day of the month).
    static QList<QDate> dates(const RepeatRule& rule, const QDate& itemStart, int limit = MaxRows);

    // Makes the count and the range end describe the same dates as dates():
    // an end before the start becomes the start, a weekly rule without
    // weekday gets the start's weekday, a monthly day box below 1 (or no
    // number) with itemStart on its month's last day chooses 月最后一天, the
    // yearly day box becomes a number; then by count the end becomes the
    // date of the last occurrence, by end date the count becomes the number
    // of dates, and when more than 100 dates would fall before the end, the
    // end moves onto the 100th.
    static void syncRecurrenceRange(RepeatRule& rule, const QDate& itemStart);

    // The values of a new item starting at now: off, daily, today's weekday
    // ticked, this month, range from now, count 10.
    static RepeatRule newItemRule(const QDateTime& now);
    // After an opener preset a new item's dates: both day boxes take the day
    // of itemStart, the range end itemStart + 9 days.
    static void resetRecurrenceDefaults(RepeatRule& rule, const QDate& itemStart);

    // The step boxes as the page writes them back once edited: the daily
    // step 1 .. 30, the weekly step 1 .. 7 (blank or no number: 1).
    static QString clampedDailyStep(const QString& text);
    static QString clampedWeeklyStep(const QString& text);
};
