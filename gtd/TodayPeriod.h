#pragma once
// The days a tab of the today page covers: 昨天, 今天 and 明天 one day each,
// 本周 the seven days from the latest day not after today whose weekday is
// the week start. A pure function of "today" and the week start, so the
// caller decides which clock gives today.
#include <QDate>

struct TodayPeriod {
    QDate first; // P
    QDate last;  // Q (= P on the day tabs)

    bool singleDay() const { return first == last; }

    // tab 0 yesterday, 1 today, 2 tomorrow, 3 the week; other tabs cover
    // today (they list nothing). weekStart: 0 Sunday … 6 Saturday; below 0
    // counts as 0, above 6 as 6.
    static TodayPeriod ofTab(int tab, const QDate& today, int weekStart);
    // The first day of the week that holds today.
    static QDate weekFirstDay(const QDate& today, int weekStart);
};
