#pragma once
// The repeating schedule items of the calendar pass. A series whose rule
// repeats is one store item under one UID, with its RRULE and the dates it
// left out (EXDATE), written by the iCalendar export's code; it shows the
// values of its occurrence row on the first rule date. An occurrence moved
// off its date is an item of its own (its date left out of the series), as
// the export writes it apart. A series item from the store whose rule the
// repeat rules hold comes in as one series through the schedule editor's
// own store, and an edit on either side moves the whole series.
//
// The sync state keeps a series under SyncState::seriesRow(id); its UID is
// the iCalendar export's for the same series.
#include "exchange/ItemStore.h"
#include "schedule/Schedule.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QVector>

class Database;

class SyncCalendarSeries {
public:
    struct Series {
        qint64 id = 0;           // rcmytask.id
        qint64 shownRow = 0;     // the occurrence row whose values it shows
        QString time;            // the latest change of the series, its rows on their dates and those moved off them
        QVariantMap recurrence;  // the Recurrence property (RruleReader)
        QList<QDate> excluded;   // rule dates without their row (deleted or moved)
        QDateTime firstStart;    // its first rule date at its time of day (DTSTART)
        QDateTime lastEnd;       // the end of its last date's occurrence
    };

    // Reads the repeating series and their occurrence rows; false when a
    // statement fails.
    bool load(Database& db);
    // The series a row stands in as the row of one of its rule dates
    // (nullptr: the row is an item of its own).
    const Series* holding(qint64 row) const;
    const QVector<Series>& list() const { return series_; }

    // Whether an item repeats (its Recurrence property holds a rule).
    static bool repeats(const StoreItem& item);
    // The end of an item's last occurrence.
    static QDateTime lastEnd(const StoreItem& item);
    // Sets an item's recurrence from a series (none: a row of its own, for
    // an item that repeated).
    static bool sendOut(const Series* series, StoreItem& item);
    // Writes an item into series seriesId (0: a new one made of row
    // singleRow, 0: of a new row) with the values the calendar map read
    // and the item's rule and dates left out (an item that no longer
    // repeats makes it a single item); the series' id, 0 on failure;
    // *startRow its start-date row.
    static qint64 takeIn(Database& db, const StoreItem& item, ScheduleSeriesValues values, qint64 seriesId,
                         qint64 singleRow, qint64* startRow);

    // Before the calendar pass reads its sync state: a series kept under
    // an occurrence row (an appointment the other program made repeat) or
    // under the series (one that no longer repeats) is kept under what it
    // is now, and a series the iCalendar export gave a UID goes out under
    // it. False when a statement fails.
    static bool settleState(Database& db);

private:
    QVector<Series> series_;
    QHash<qint64, int> byRow_; // occurrence row → its series
};
