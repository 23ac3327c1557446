#pragma once
// The date groups of the in-basket list: which header an item goes under and
// what the header says, both seen from a given today.
//
// Today's week starts on Sunday. Items of this week have a header of their
// own day ("今天", "昨天", "前天", then the weekday); items of last week (its
// Sunday to Saturday) share "上周", everything before "更早"; an item dated
// after today (a changed clock) counts as today's.
#include <QDate>
#include <QString>

class InBasketDateGroups {
public:
    // The day that keys the group of an item created on day created.
    static QDate getDateHeader(const QDate& today, const QDate& created);
    // The caption of the header keyed by day headerDay.
    static QString headerCaption(const QDate& today, const QDate& headerDay);
    // Days since the most recent Sunday (0 on Sunday ... 6 on Saturday).
    static int daysSinceSunday(const QDate& day);
};
