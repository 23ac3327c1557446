#pragma once
// A repeating schedule series as its rows stand to its rule: which rule
// date each occurrence row (rctable) stands on, which rows were moved off
// their dates, and the dates the series leaves out. The schedule editor's
// save, the sync and the iCalendar export read a series alike.
//
// The dates a series leaves out are kept with its series row
// (rcmytask.exdates, "yyyy-MM-dd" joined by ","): the rule dates whose
// occurrence was deleted, or taken out of the series as an item of its
// own. A save of the series lays out no row on them; the sync and the
// export write them as EXDATE.
#include "core/RepeatRule.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>

class Database;

// How the occurrence rows of a repeating series stand to its rule's dates.
struct RepeatSeriesShape {
    QList<QDate> dates; // the rule's dates from the first row's day, in date order
    QTime at; // the series' time of day: its first row's
    QList<int> onDate; // rows on their rule date at that time
    int shown = -1; // the row on the first rule date; -1 none
    QList<QDate> missing; // rule dates left without a row (EXDATE)
    QList<QPair<int, QDate>> moved; // rows moved off their date, each with the date it stands for
    QList<int> loose; // rows that stand for no rule date
};

// The shape of a series: starts are its occurrence rows' starts in id
// order (the first, the start-date row, keeps the lowest id); rows are
// named by their index in it. A row moved off its date stands for the
// nearest rule date left without a row, never for one the series leaves
// out (leftOut).
RepeatSeriesShape ShapeOfRepeatSeries(const RepeatRule& rule, const QList<QDateTime>& starts,
                                      const QList<QDate>& leftOut = {});

namespace SeriesLeftOut {

// The dates of the stored text, in date order, each once; an unreadable
// entry is passed over.
QList<QDate> read(const QString& stored);
// The stored text of the dates (in date order, each once; "" for none).
QString text(QList<QDate> dates);
// Adds the day of occurrence row `row` to the dates its series leaves out
// (a row of no repeating series: nothing), before the row is deleted or
// taken out of its series; the series counts as changed then (its
// updatetime). Joins the caller's transaction. False when a statement
// failed.
bool leaveOutRow(Database& db, qint64 row);

} // namespace SeriesLeftOut
