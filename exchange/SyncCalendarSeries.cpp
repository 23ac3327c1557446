/*
 * Lets the calendar sync treat a repeating series as one item. load reads the sync state and the
 * schedule rows, builds a Series for each series that can go out whole, and indexes its occurrence
 * rows, which is what holding looks up. sendOut writes a Series onto a store item; takeIn goes the
 * other way and saves an item's recurrence as a schedule series. settleState works on the database
 * alone, moving sync entries between a series' key and its occurrence rows when an appointment
 * began or ceased to repeat. A pointer from holding goes stale at the next load.
 */
#include "exchange/SyncCalendarSeries.h"

#include "core/RepeatSeries.h"
#include "exchange/RruleReader.h"
#include "exchange/SyncState.h"
#include "platform/Database.h"
#include "platform/SqlCursor.h"

#include <QDebug>
#include <QSet>
#include <algorithm>

namespace {

struct SyncSeriesRow {
    qint64 id;
    QDateTime start, end;
    QString time;
};

} // namespace

bool SyncCalendarSeries::load(Database& db)
{
    // A failure in the first two queries leaves both tables empty, but one in the last may leave
    // some series built, so the result must be checked before they are used.
    series_.clear();
    byRow_.clear();
    // The rows the sync keeps items of.
    QSet<qint64> synced;
    {
        SqlCursor c(db, QStringLiteral("select recid from syncstate where kind=? and filename<>''"),
                    {QString::fromLatin1(SyncState::Calendar)});
        while (c.next()) synced.insert(c.integer(0));
        if (c.failed()) return false;
    }
    // Every occurrence row of a repeating series, by series then id (the
    // start-date row first).
    QHash<qint64, QVector<SyncSeriesRow>> rows;
    {
        SqlCursor c(db, QStringLiteral("select r.id,r.groupid,r.startdate,r.enddate,r.updatetime from rctable r, rcmytask m "
                                       "where r.groupid=m.id and m.activelevel between 1 and 4 order by r.groupid,r.id"));
        // A row without a valid start is dropped, so it counts neither for the shape nor for the
        // index.
        while (c.next())
            if (c.moment(2).isValid()) rows[c.integer(1)].append({c.integer(0), c.moment(2), c.moment(3), c.textOr(4)});
        if (c.failed()) return false;
    }
    SqlCursor s(db,
                QStringLiteral("select id,activelevel,daystr,activestdate,activedate,cfnum,cffs,updatetime,exdates "
                               "from rcmytask where activelevel between 1 and 4 order by id"));
    while (s.next()) {
        const QVector<SyncSeriesRow> own = rows.value(s.integer(0));
        if (own.isEmpty()) continue;
        RepeatRule rule;
        rule.readStored(int(s.integerOr(1, 0)), s.textOr(2), s.moment(3), s.moment(4), int(s.integerOr(5, 0)), s.flag(6));
        // starts keeps the order of own, because the positions in shape (shown, onDate, moved) are
        // used as indexes into own.
        QList<QDateTime> starts;
        for (const SyncSeriesRow& r : own) starts << r.start;
        const RepeatSeriesShape shape = ShapeOfRepeatSeries(rule, starts, SeriesLeftOut::read(s.textOr(8)));
        // A series none of whose rows stands on its date is rows of their
        // own; so is one whose occurrences went out one by one before
        // series did (their items stay theirs: nothing appears twice).
        if (!rule.on || shape.dates.isEmpty() || shape.onDate.isEmpty()) continue;
        // More than one occurrence with an item of its own keeps the series apart. Exactly one
        // does not: that is a single appointment that became repeating, whose entry settleState
        // moves to the series key.
        if (!synced.contains(SyncState::seriesRow(s.integer(0))) &&
            std::count_if(own.cbegin(), own.cend(), [&synced](const SyncSeriesRow& r) { return synced.contains(r.id); }) > 1)
            continue;
        Series x;
        x.id = s.integer(0);
        x.shownRow = own[shape.shown >= 0 ? shape.shown : shape.onDate.first()].id;
        x.time = s.textOr(7);
        for (const int r : shape.onDate) {
            // Times are compared as text, so the latest wins only while they are written in fixed
            // width with the year first.
            x.time = std::max(x.time, own[r].time);
            // The index is the place x takes when it is appended below, so no step from here to
            // there may skip the series.
            byRow_.insert(own[r].id, int(series_.size()));
        }
        x.recurrence = RruleReader::recurrenceValue(rule);
        x.excluded = shape.missing;
        // An occurrence moved off its date changes the series as well: the
        // series goes out without that date in the pass that sends the
        // occurrence as an item of its own.
        for (const auto& moved : shape.moved) {
            x.excluded << moved.second;
            x.time = std::max(x.time, own[moved.first].time);
        }
        // Missing and moved dates were joined from two lists, so they are put in date order here.
        std::sort(x.excluded.begin(), x.excluded.end());
        const SyncSeriesRow& first = own.first();
        x.firstStart = QDateTime(shape.dates.first(), shape.at);
        // The start-date row gives the length for the whole series: 09:00 to 10:30 adds 5400
        // seconds to the last date's start. Without a valid end the length is 0.
        x.lastEnd = QDateTime(shape.dates.last(), shape.at).addSecs(first.end.isValid() ? first.start.secsTo(first.end) : 0);
        series_ << x;
    }
    return !s.failed();
}

const SyncCalendarSeries::Series* SyncCalendarSeries::holding(qint64 row) const
{
    const auto it = byRow_.constFind(row);
    return it == byRow_.constEnd() ? nullptr : &series_.at(*it);
}

bool SyncCalendarSeries::repeats(const StoreItem& item)
{
    return !item.property(QStringLiteral("Recurrence")).toMap().isEmpty();
}

QDateTime SyncCalendarSeries::lastEnd(const StoreItem& item)
{
    const QDateTime start = item.moment(QStringLiteral("Start")), end = item.moment(QStringLiteral("End"));
    const QList<QDate> dates = RruleReader::datesOf(item.property(QStringLiteral("Recurrence")), QDate());
    // An item that does not repeat, or lacks a start or an end, answers with its own End.
    if (dates.isEmpty() || IsStoreNoDate(start) || IsStoreNoDate(end)) return end;
    // Adding the length, not the end's time of day, keeps items that pass midnight right: 22:00 to
    // 01:00 ends three hours after the last start, on the following day.
    return QDateTime(dates.last(), start.time()).addSecs(start.secsTo(end));
}

bool SyncCalendarSeries::sendOut(const Series* series, StoreItem& item)
{
    if (!series) {
        // An item that does not repeat is left untouched; only one that still carries a rule has
        // it cleared.
        if (!repeats(item)) return true;
        return item.setProperty(QStringLiteral("Recurrence"), QVariantMap()) &&
               item.setProperty(QStringLiteral("RecurrenceExceptions"), QVariantList());
    }
    QVariantList excluded;
    for (const QDate& d : series->excluded) excluded << d;
    return item.setProperty(QStringLiteral("Recurrence"), series->recurrence) &&
           item.setProperty(QStringLiteral("RecurrenceExceptions"), excluded);
}

qint64 SyncCalendarSeries::takeIn(Database& db, const StoreItem& item, ScheduleSeriesValues values, qint64 seriesId,
                                  qint64 singleRow, qint64* startRow)
{
    values.repeat = RruleReader::ruleOf(item.property(QStringLiteral("Recurrence")));
    for (const QVariant& d : item.property(QStringLiteral("RecurrenceExceptions")).toList()) values.excluded << d.toDate();
    QString error;
    const qint64 id = SaveScheduleSeries(db, seriesId, singleRow, values, startRow, &error);
    // An id of 0 or below means the save failed; it is logged here and still returned, so the
    // caller has to test it.
    if (id <= 0) qWarning().noquote() << QStringLiteral("sync: a repeating item could not be written: %1").arg(error);
    return id;
}

bool SyncCalendarSeries::settleState(Database& db)
{
    const QString kind = QString::fromLatin1(SyncState::Calendar);
    QHash<qint64, QString> uidOfRow;
    QSet<QString> uids;
    QSet<qint64> synced; // rows whose item was written
    {
        SqlCursor c(db, QStringLiteral("select recid,uid,filename from syncstate where kind=?"), {kind});
        while (c.next()) {
            uidOfRow.insert(c.integer(0), c.textOr(1));
            uids.insert(c.textOr(1));
            if (!c.textOr(2).isEmpty()) synced.insert(c.integer(0));
        }
        if (c.failed()) return false;
    }
    QSet<qint64> repeating;
    {
        SqlCursor c(db, QStringLiteral("select id from rcmytask where activelevel between 1 and 4"));
        while (c.next()) repeating.insert(c.integer(0));
        if (c.failed()) return false;
    }
    // A series' occurrence rows, the start-date row first.
    auto rowsOf = [&db](qint64 series, QVector<qint64>& out) {
        SqlCursor c(db, QStringLiteral("select id from rctable where groupid=? order by id"), {series});
        while (c.next()) out << c.integer(0);
        return !c.failed();
    };
    auto move = [&db, &kind, &uidOfRow](qint64 from, qint64 to) {
        // The map follows the table, so the later steps of settleState see the entry under its new
        // row.
        uidOfRow.insert(to, uidOfRow.take(from));
        return db.exec(QStringLiteral("update syncstate set recid=? where kind=? and recid=?"), {to, kind, from});
    };
    // A series that no longer repeats is kept under its start-date row.
    for (const qint64 row : uidOfRow.keys()) {
        // keys() returned a copy, which is why move may change uidOfRow inside this loop.
        const qint64 series = SyncState::seriesOf(row);
        if (series <= 0 || repeating.contains(series)) continue;
        QVector<qint64> own;
        if (!rowsOf(series, own)) return false;
        // A start-date row that already has an entry keeps it, and the series' entry stays where
        // it is.
        if (!own.isEmpty() && !uidOfRow.contains(own.first()) && !move(row, own.first())) return false;
    }
    SyncState exported(db, SyncState::Series);
    if (!exported.load()) return false;
    for (const qint64 series : std::as_const(repeating)) {
        const qint64 key = SyncState::seriesRow(series);
        if (uidOfRow.contains(key)) continue;
        // An appointment the other program made repeat keeps its UID; a
        // series whose occurrences went out one by one stays so.
        QVector<qint64> own;
        if (!rowsOf(series, own)) return false;
        // Only entries with a file name count, since an entry without one has no written item to
        // preserve.
        const auto kept = std::count_if(own.cbegin(), own.cend(), [&synced](qint64 row) { return synced.contains(row); });
        if (kept > 1) continue;
        if (kept == 1) {
            for (const qint64 row : std::as_const(own))
                if (synced.contains(row) && !move(row, key)) return false;
            continue;
        }
        // Else the UID the iCalendar export gave the series.
        const SyncStateEntry* e = exported.byRow(series);
        // A UID that a calendar entry already uses is not given out again, as two entries would
        // then name the same item.
        if (e && !e->uid.isEmpty() && !uids.contains(e->uid) &&
            !db.exec(QStringLiteral("insert or ignore into syncstate (kind,recid,uid) values (?,?,?)"), {kind, key, e->uid}))
            return false;
    }
    return true;
}
