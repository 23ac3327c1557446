// SaveScheduleSeries: a repeating item of another program's calendar
// written through the editor's own store, so its occurrences are laid out
// as the editor lays them out.
#include "schedule/Schedule.h"

#include "core/ChangeNotices.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/SqlCursor.h"
#include "schedule/ScheduleItemStore.h"

#include <QSet>
#include <algorithm>

qint64 SaveScheduleSeries(Database& db, qint64 seriesId, qint64 occurrenceId, const ScheduleSeriesValues& v,
                          qint64* startRow, QString* error)
{
    if (startRow) *startRow = 0;
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return qint64(0);
    };
    ScheduleItemStore store(db);
    ScheduleSaveInput in;
    ScheduleItemRecord& r = in.record;
    if (seriesId > 0) {
        const auto loaded = store.loadSeries(seriesId);
        if (!loaded) return fail(QStringLiteral("日程不存在"));
        r = *loaded;
        in.seriesId = seriesId;
    } else if (occurrenceId > 0) {
        qint64 group = 0;
        const auto loaded = store.loadOccurrence(occurrenceId, &group);
        if (!loaded) return fail(QStringLiteral("日程不存在"));
        const auto series = group > 0 ? store.loadSeries(group) : std::nullopt;
        if (series) {
            r = *series;
            in.seriesId = group;
        } else {
            r = *loaded;
            in.occurrenceId = occurrenceId;
        }
    }
    r.subject = v.subject;
    r.notes = v.notes;
    r.reminderAction = v.sound;
    r.start = v.start;
    r.end = v.end;
    r.allDay = v.allDay;
    r.alarmOn = v.alarmOn;
    r.remindBefore = v.alarmOn && v.remindBefore;
    if (r.remindBefore) {
        // A lead below 0 comes after the start.
        const qint64 lead = v.leadSeconds, size = lead < 0 ? -lead : lead;
        r.leadUnit = size > 0 && size % 86400 == 0 ? 86400 : size > 0 && size % 3600 == 0 ? 3600 : 60;
        r.leadAmount = int(lead / r.leadUnit);
        r.alarmAt = v.start.addSecs(-lead);
    } else {
        r.alarmAt = v.alarmOn && v.alarmAt.isValid() ? v.alarmAt : v.start;
    }
    r.repeat = v.repeat;
    // The other program's dates left out are the series' own from now on.
    in.leftOut = v.excluded;

    Transaction tx(db);
    if (!tx.isActive()) return fail(db.lastError());
    const ScheduleSaveResult saved = store.save(in);
    if (!saved.ok) return fail(saved.error);
    // The occurrences of the dates left out go (the start date's row of a
    // series that leaves out every date).
    const QSet<QDate> excluded(v.excluded.cbegin(), v.excluded.cend());
    for (const qint64 row : saved.rowIds) {
        if (excluded.isEmpty()) break;
        SqlCursor c(db, QStringLiteral("select startdate from rctable where id=?"), {row});
        if (!c.next() || !excluded.contains(c.moment(0).date())) continue;
        if (!db.exec(QStringLiteral("delete from rctable where id=?"), {row})) return fail(db.lastError());
        ChangeNotices::announce(RecordKind::ScheduleOccurrence, row, ChangeKind::Deleted);
    }
    // The item and its rows carry the other program's change time.
    const QString changed = DbTime::toDb(v.changed.isValid() ? v.changed : Clock::now()).toString();
    if (!db.exec(QStringLiteral("update rcmytask set updatetime=? where id=?"), {changed, saved.id}) ||
        !db.exec(QStringLiteral("update rctable set updatetime=? where groupid=?"), {changed, saved.id}))
        return fail(db.lastError());
    if (!tx.commit()) return fail(db.lastError());
    if (startRow) *startRow = saved.startRowId;
    return saved.id;
}
