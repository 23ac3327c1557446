/*
 * Loads, saves and deletes schedule items. One item is a series row in rcmytask, one rctable row
 * per date linked by groupid, contact links in useraction and label links in rctasklinkplace. A
 * save works out its dates and reads the old occurrence rows first, writes the series row, reads
 * it back for the values the occurrences copy, then fills the old rows again in id order and
 * deletes the surplus. Deleting an occurrence takes the series along only when no other occurrence
 * is left. Save and delete each run in one transaction, and both use SeriesLeftOut so that a
 * removed date stays out of its series.
 */
#include "schedule/ScheduleItemStore.h"

#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/RepeatSeries.h"
#include "core/TextCipher.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "schedule/ScheduleRecurrence.h"
#include "tasks/Tasks.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

using ScheduleColumns = QList<QPair<QString, QVariant>>;

// Inserts a row (id 0) or updates row id of table with the columns; the
// row's id, or 0 on failure.
qint64 scheduleWriteRow(Database& db, SqlQuery& q, const QString& table, qint64 id, const ScheduleColumns& values)
{
    // Names and values are split into two lists in the same order, because the placeholders are
    // matched by position. Column names go into the SQL text as they are; only the values are
    // bound.
    QStringList columns;
    QVariantList params;
    for (const auto& v : values) {
        columns << v.first;
        params << v.second;
    }
    if (id > 0) {
        QStringList sets;
        for (const QString& c : columns) sets << c + QStringLiteral("=?");
        // The id is bound last because "where id=?" is the last placeholder.
        params << id;
        if (!RunSql(q, QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) +
                           QStringLiteral(" where id=?"),
                    params))
            return 0;
        // An update that matches no row also ends here with the id, so the caller has to know that
        // the row exists. save looks a series row up beforehand and falls back to an insert when
        // it is gone.
        return id;
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    if (!RunSql(q, QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
                       QStringLiteral(") values (") + marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                params))
        return 0;
    return db.lastInsertId();
}

QDateTime scheduleMoment(const SqlQuery& q, const QString& column)
{
    return DbTime::fromDb(q.value(column));
}

// A moment to the minute.
QDateTime scheduleMinute(const QDateTime& t)
{
    // An invalid moment stays invalid, which here means that the reminder never fires.
    if (!t.isValid()) return t;
    // Seconds are dropped so that an old and a new reminder moment within the same minute compare
    // as equal.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}

// When a row's reminder fires: before the start by its lead, or at its
// reminder moment. Invalid when it never fires.
QDateTime scheduleFireMoment(bool alarmOn, bool before, qint64 leadSeconds, const QDateTime& start,
                             const QDateTime& alarmAt)
{
    if (!alarmOn) return {};
    // With a start of 09:00 and a lead of 900 seconds the reminder fires at 08:45; alarmAt plays
    // no part in that case.
    return before ? start.addSecs(-leadSeconds) : alarmAt;
}

// An old occurrence row as a reused row needs it.
struct ScheduleOldRow {
    // To the minute, and invalid when the row has no reminder. save compares it with the new
    // moment to decide whether the fired mark survives.
    QDateTime fires;
    bool fired = false;
};

// The occurrence rows a save may reuse (those of its series, else the one
// occurrence it was opened on), in id order, with their reminders. One
// occurrence saved as an item of its own leaves its series, which leaves
// its date out from then on. False when a statement failed.
bool scheduleOldRows(Database& db, SqlQuery& q, const ScheduleSaveInput& in, QList<qint64>& ids,
                     QHash<qint64, ScheduleOldRow>& rows)
{
    // Three cases: a series id selects all its rows, an occurrence id alone selects that single
    // row, and with neither there is nothing to reuse, which is a success and not an error.
    const bool bySeries = in.seriesId > 0;
    if (!bySeries && in.occurrenceId <= 0) return true;
    const QString sql
        = QStringLiteral(
              "select id,groupid,isalarm,myfield1,myfield2,myfield3,startdate,alarmdate,gqwtx from rctable where ")
        + (bySeries ? QStringLiteral("groupid=? order by id") : QStringLiteral("id=?"));
    if (!RunSql(q, sql, {bySeries ? in.seriesId : in.occurrenceId})) return false;
    // Ends up as the groupid of the last row read. It matters only for the single occurrence,
    // where it names the series the row is about to leave; it stays 0 when the row no longer
    // exists.
    qint64 group = 0;
    for (; !q.eof(); q.next()) {
        const qint64 id = q.toInt64(QStringLiteral("id"));
        group = q.toInt64(QStringLiteral("groupid"));
        ScheduleOldRow o;
        // The lead is amount times unit in seconds: 2 in myfield2 and 3600 in myfield3 give 7200
        // seconds before the start. The values come from the occurrence row itself, so they
        // describe the reminder as it stood before this save.
        o.fires = scheduleMinute(scheduleFireMoment(
            q.toBool(QStringLiteral("isalarm")), q.toBool(QStringLiteral("myfield1")),
            q.toInt64(QStringLiteral("myfield2")) * q.toInt64(QStringLiteral("myfield3")),
            scheduleMoment(q, QStringLiteral("startdate")), scheduleMoment(q, QStringLiteral("alarmdate"))));
        o.fired = q.toBool(QStringLiteral("gqwtx"));
        ids << id;
        rows.insert(id, o);
    }
    // The date is left out of the old series only when a single row really moves: it has a series,
    // and that is not the series being saved. This has to happen here, while the row still carries
    // its old groupid, since save overwrites that later.
    return bySeries || group <= 0 || group == in.record.id || SeriesLeftOut::leaveOutRow(db, in.occurrenceId);
}

} // namespace

ScheduleItemStore::ScheduleItemStore(Database& db) : db_(db) {}

// Turns the position in the unit list (minutes, hours, days) into the seconds that are multiplied
// with the lead amount. An unknown position gives 0.
int ScheduleItemStore::unitSeconds(int unitIndex)
{
    switch (unitIndex) {
    case 0: return 60;
    case 1: return 3600;
    case 2: return 86400;
    default: return 0;
    }
}

// The way back from unitSeconds: 3600 gives 1 and 86400 gives 2. Everything else, 60 and
// unexpected stored values included, gives 0, the minutes.
int ScheduleItemStore::unitIndex(int seconds)
{
    switch (seconds) {
    case 3600: return 1;
    case 86400: return 2;
    default: return 0;
    }
}

// The contacts of a series in the order their links were added. The join leaves out a link whose
// person has no userinfo row. A failed query returns an empty list, so the caller cannot tell it
// from an item without contacts.
QList<ScheduleContact> ScheduleItemStore::contacts(qint64 seriesId)
{
    QList<ScheduleContact> out;
    if (seriesId <= 0) return out;
    SqlQuery q(&db_);
    if (!RunSql(q,
                QStringLiteral("select uc.useruid,ui.uname,ui.uxb,ui.kzfield2 from useraction uc,userinfo ui "
                               "where uc.flag=5 and uc.linkid=? and uc.useruid=ui.keyid order by uc.id"),
                {seriesId}))
        return out;
    for (; !q.eof(); q.next()) {
        ScheduleContact c;
        c.key = q.toInt64(QStringLiteral("useruid"));
        const QString name = q.str(QStringLiteral("uname"));
        // A name is stored in plain text only when kzfield2 is "2"; any other value means it has
        // to go through DecryptHex.
        c.name = q.str(QStringLiteral("kzfield2")) == QLatin1String("2") ? name : DecryptHex(name);
        const QString sex = q.str(QStringLiteral("uxb"));
        // Image index: 0 for 男, 1 for 女, 2 when neither is stored.
        c.image = sex == QStringLiteral("男") ? 0 : sex == QStringLiteral("女") ? 1 : 2;
        out << c;
    }
    return out;
}

// Gives nullopt alike for an id that is not positive, a failed query and a missing row.
std::optional<ScheduleItemRecord> ScheduleItemStore::loadSeries(qint64 id)
{
    if (id <= 0) return std::nullopt;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select * from rcmytask where id=?"), {id}) || q.eof()) return std::nullopt;
    ScheduleItemRecord r;
    // The columns have to be read before the label query further down, because that one runs on
    // the same q and replaces its row.
    r.id = q.toInt64(QStringLiteral("id"));
    r.subject = q.str(QStringLiteral("rctitle")).trimmed();
    // A null type leaves styleType unset. save then skips the column, which is different from
    // storing 0.
    if (!q.isNull(QStringLiteral("styletype"))) r.styleType = q.toInt(QStringLiteral("styletype"));
    r.start = scheduleMoment(q, QStringLiteral("startdtime"));
    r.end = scheduleMoment(q, QStringLiteral("enddtime"));
    r.allDay = q.toBool(QStringLiteral("isqtsj"));
    r.progress = q.toInt(QStringLiteral("progress"));
    // -1 stands for no importance, so that 0 remains a value of its own.
    r.importance = q.isNull(QStringLiteral("tasklevel")) ? -1 : q.toInt(QStringLiteral("tasklevel"));
    r.notes = q.str(QStringLiteral("remarck"));
    r.alarmOn = q.toBool(QStringLiteral("isalarm"));
    r.context = q.str(QStringLiteral("myfield4"));
    r.goalId = q.toInt64(QStringLiteral("tagid"));
    r.goalPath = q.str(QStringLiteral("tagpath"));
    r.remindBefore = q.toBool(QStringLiteral("myfield1"));
    r.leadAmount = q.toInt(QStringLiteral("myfield2"));
    r.leadUnit = q.toInt(QStringLiteral("myfield3"));
    r.alarmAt = scheduleMoment(q, QStringLiteral("alarmdate"));
    r.flagA = q.toBool(QStringLiteral("txsyfs"));
    r.flagB = q.toBool(QStringLiteral("txxxfs"));
    r.reminderAction = q.str(QStringLiteral("soundfile")).trimmed();
    r.summary = q.str(QStringLiteral("text5"));
    r.stored.activelevel = q.toInt(QStringLiteral("activelevel"));
    r.stored.daystr = q.str(QStringLiteral("daystr"));
    r.stored.activestdate = scheduleMoment(q, QStringLiteral("activestdate"));
    r.stored.activedate = scheduleMoment(q, QStringLiteral("activedate"));
    r.stored.cfnum = q.toInt(QStringLiteral("cfnum"));
    r.stored.cffs = q.toBool(QStringLiteral("cffs"));
    // The raw columns are kept in r.stored as well as being turned into the rule.
    r.repeat.readStored(r.stored.activelevel, r.stored.daystr, r.stored.activestdate, r.stored.activedate,
                        r.stored.cfnum, r.stored.cffs);

    // The labels as the links give them.
    if (RunSql(q, QStringLiteral("select placename from rctasklinkplace where taskid=? order by rowid"), {id}))
        for (; !q.eof(); q.next()) r.labels += q.value(0).toString().trimmed() + QLatin1Char(' ');
    // The label text built above ends in a space after each name; save trims it before it writes
    // placenames and the links.
    r.contacts = contacts(id);
    return r;
}

// Builds a record from one rctable row, with its series reported separately through seriesId (0
// when there is none or nothing was loaded). Neither the record's id nor its recurrence is filled
// from the row, so a save of this record does not aim at the old series row.
std::optional<ScheduleItemRecord> ScheduleItemStore::loadOccurrence(qint64 occurrenceId, qint64* seriesId)
{
    if (seriesId) *seriesId = 0;
    if (occurrenceId <= 0) return std::nullopt;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select * from rctable where id=?"), {occurrenceId}) || q.eof()) return std::nullopt;
    ScheduleItemRecord r;
    const qint64 group = q.toInt64(QStringLiteral("groupid"));
    if (seriesId) *seriesId = group;
    r.subject = q.str(QStringLiteral("rctitle"));
    r.alarmOn = q.toBool(QStringLiteral("isalarm"));
    r.start = scheduleMoment(q, QStringLiteral("startdate"));
    r.end = scheduleMoment(q, QStringLiteral("enddate"));
    r.context = q.str(QStringLiteral("myfield4"));
    r.goalId = q.toInt64(QStringLiteral("tagid"));
    r.goalPath = q.str(QStringLiteral("tagpath"));
    r.remindBefore = q.toBool(QStringLiteral("myfield1"));
    r.leadAmount = q.toInt(QStringLiteral("myfield2"));
    r.leadUnit = q.toInt(QStringLiteral("myfield3"));
    r.alarmAt = scheduleMoment(q, QStringLiteral("alarmdate"));
    r.reminderAction = q.str(QStringLiteral("soundfile")).trimmed();
    r.importance = q.isNull(QStringLiteral("tasklevel")) ? -1 : q.toInt(QStringLiteral("tasklevel"));
    if (!q.isNull(QStringLiteral("styletype"))) r.styleType = q.toInt(QStringLiteral("styletype"));
    r.progress = q.toInt(QStringLiteral("rwjindw"));
    // Labels, importance text and type name are read from the texts copied into the occurrence,
    // not from the series or the link tables.
    r.labels = q.str(QStringLiteral("qvtext1"));
    r.importanceText = q.str(QStringLiteral("qvtext2"));
    r.styleName = q.str(QStringLiteral("qvtext3"));
    r.notes = q.str(QStringLiteral("qvtext4"));
    r.summary = q.str(QStringLiteral("qvtext5"));
    r.allDay = q.toBool(QStringLiteral("isqtsj"));
    // Contacts are linked to the series only, so they are looked up by groupid; a row without a
    // series gets an empty list.
    r.contacts = contacts(group);
    return r;
}

QStringList ScheduleItemStore::labelChoices()
{
    QStringList out;
    SqlQuery q(&db_);
    // The grouping returns each name once however many rows carry it. A failed statement gives an
    // empty list, and blank names are skipped below.
    if (!RunSql(q, QStringLiteral("select placesname from rctaskplaces group by placesname order by placesname collate GBK")))
        return out;
    for (; !q.eof(); q.next())
        if (!q.value(0).toString().trimmed().isEmpty()) out << q.value(0).toString();
    return out;
}

// Writes the whole item and reports the row ids it wrote and removed. Whether the series row is
// updated or inserted depends on record.id, while the occurrence rows to reuse come from
// in.seriesId or in.occurrenceId. That is how one occurrence can become a new series and still
// keep its rctable row.
ScheduleSaveResult ScheduleItemStore::save(const ScheduleSaveInput& in)
{
    ScheduleSaveResult res;
    const ScheduleItemRecord& r = in.record;
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    Transaction tx(db_);
    SqlQuery q(&db_);
    // Common way out before the commit. The id lists are emptied so that the caller does not act
    // on rows of a save that did not go through, and there is always some error text to show.
    auto fail = [&]() {
        res.error = q.lastError().isEmpty() ? db_.lastError() : q.lastError();
        if (res.error.isEmpty()) res.error = QStringLiteral("数据库错误");
        res.rowIds.clear();
        res.removedRowIds.clear();
        return res;
    };
    if (!tx.isActive()) return fail();

    // The dates of the recurrence, checked before anything is written.
    const RepeatRule& rule = r.repeat;
    const QDate itemStart = r.start.date();
    // With the recurrence off the list stays empty, and the start-date row is the only occurrence
    // written.
    const QList<QDate> expansion = rule.on ? ScheduleRecurrence::dates(rule, itemStart) : QList<QDate>();

    // The occurrence rows this save may reuse, with their reminders.
    QList<qint64> oldIds;
    QHash<qint64, ScheduleOldRow> oldRows;
    if (!scheduleOldRows(db_, q, in, oldIds, oldRows)) return fail();

    // The series row.
    qint64 id = r.id > 0 ? r.id : 0;
    QList<QDate> keptOut;
    if (id > 0) {
        if (!RunSql(q, QStringLiteral("select id,exdates from rcmytask where id=?"), {id})) return fail();
        // The series row was deleted since the item was opened: with id 0 the item is inserted as
        // a new one instead of updating nothing.
        if (q.eof()) id = 0;
        else
            keptOut = SeriesLeftOut::read(q.str(QStringLiteral("exdates")));
    }
    // The dates the series leaves out: those given, else those its row
    // keeps; only the rule's own dates count. The start date's row goes
    // with its date while another date remains.
    QSet<QDate> leftOut;
    // A given list wins even when it is empty, which brings back every date left out earlier; only
    // when none is given do the dates in exdates stay. Dates the rule no longer produces are
    // dropped: with 3 and 10 March left out and a rule that now yields 10 and 17 March, only 10
    // March remains.
    if (rule.on) {
        const QSet<QDate> ruleDays(expansion.cbegin(), expansion.cend());
        for (const QDate& d : in.leftOut ? *in.leftOut : keptOut)
            if (ruleDays.contains(d)) leftOut.insert(d);
    }
    // If every date of the rule is left out, the start-date row is written all the same, so a save
    // always produces at least one occurrence.
    const bool startLeftOut = leftOut.contains(itemStart)
        && std::any_of(expansion.cbegin(), expansion.cend(),
                       [&leftOut](const QDate& d) { return !leftOut.contains(d); });
    const QString subject = r.subject.trimmed();
    int repeatKind = 0;
    QString ruleText;
    ScheduleRecurrence::buildRecurrenceRule(rule, repeatKind, ruleText);
    ScheduleColumns master{
        {QStringLiteral("updatetime"), DbTime::toDb(now)},
        {QStringLiteral("rctitle"), subject},
        {QStringLiteral("startdtime"), DbTime::toDb(r.start)},
        {QStringLiteral("enddtime"), DbTime::toDb(r.end)},
        {QStringLiteral("isqtsj"), r.allDay},
        {QStringLiteral("progress"), std::clamp(r.progress, 0, 100)},
        {QStringLiteral("alarmdate"), r.alarmOn ? DbTime::toDb(r.alarmAt) : QVariant()},
        {QStringLiteral("tasklevel"), r.importance},
        {QStringLiteral("remarck"), r.notes.trimmed()},
        {QStringLiteral("txsyfs"), r.flagA},
        {QStringLiteral("txxxfs"), r.flagB},
        {QStringLiteral("soundfile"), r.reminderAction},
        {QStringLiteral("daystr"), ruleText},
        {QStringLiteral("activestdate"), DbTime::toDb(rule.storedStart())},
        {QStringLiteral("activedate"),
         rule.rangeEnd.isValid() ? DbTime::toDb(QDateTime(rule.rangeEnd, QTime(0, 0))) : QVariant()},
        {QStringLiteral("cfnum"), rule.count},
        {QStringLiteral("cffs"), rule.byEndDate},
        {QStringLiteral("activelevel"), repeatKind},
        {QStringLiteral("exdates"),
         leftOut.isEmpty() ? QVariant() : SeriesLeftOut::text(QList<QDate>(leftOut.cbegin(), leftOut.cend()))},
        {QStringLiteral("isalarm"), r.alarmOn},
        {QStringLiteral("myfield4"), r.context},
        {QStringLiteral("myfield1"), r.remindBefore},
        {QStringLiteral("tagpath"), r.goalPath.trimmed()},
        {QStringLiteral("text5"), r.summary},
        {QStringLiteral("placenames"), r.labels.trimmed()},
        {QStringLiteral("existfile"), in.hasAttachments},
    };
    // Left out when unset, so an update keeps the type the row already has.
    if (r.styleType) master.append({QStringLiteral("styletype"), *r.styleType});
    // A goal the picker cleared (no goal, no text) is cleared in the row too;
    // an id of 0 beside a path keeps the goal the row holds.
    if (r.goalId != 0 || r.goalPath.trimmed().isEmpty()) master.append({QStringLiteral("tagid"), r.goalId});
    // The lead is written only for a reminder that counts back from the start. Otherwise an update
    // keeps the stored amount and unit.
    if (r.alarmOn && r.remindBefore) {
        master.append({QStringLiteral("myfield2"), r.leadAmount});
        master.append({QStringLiteral("myfield3"), r.leadUnit});
    }
    // Has to be taken before the write, which replaces the 0 of a new item with its row id.
    res.inserted = id == 0;
    id = scheduleWriteRow(db_, q, QStringLiteral("rcmytask"), id, master);
    if (id <= 0) return fail();

    // What every occurrence copies from the series row as stored.
    if (!RunSql(q, QStringLiteral("select styletype,myfield1,myfield2,myfield3,myfield4,soundfile,activelevel,"
                                  "tasklevel,tagid,tagpath from rcmytask where id=?"),
                {id}) ||
        q.eof())
        return fail();
    // The columns are read back instead of taken from the record because the update may have
    // skipped type, goal and lead. The occurrences thus get what the series row really holds.
    ScheduleColumns copied;
    for (const QString& c : q.fieldNames()) copied.append({c, q.value(c)});
    // Both values are taken now because the next statement on q replaces this row.
    const bool before = q.toBool(QStringLiteral("myfield1"));
    const qint64 lead = q.toInt64(QStringLiteral("myfield2")) * q.toInt64(QStringLiteral("myfield3"));

    // Contacts.
    if (!RunSql(q, QStringLiteral("delete from useraction where flag=5 and linkid=?"), {id})) return fail();
    const QString created = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The old links were all deleted above, so the record's list is the complete new set and its
    // order becomes the order contacts() returns.
    for (const ScheduleContact& c : r.contacts) {
        if (c.key <= 0) continue;
        if (!RunSql(q, QStringLiteral("insert into useraction (useruid,titlemsg,createdate,linkid,flag) values (?,?,?,?,5)"),
                    {c.key, r.subject, created, id}))
            return fail();
    }

    // Occurrence rows: the start-date row, then the recurrence's dates.
    const qint64 spanDays = r.start.date().daysTo(r.end.date());
    const qint64 alarmOffsetDays = r.start.date().daysTo(r.alarmAt.date());
    int cursor = 0;
    // Writes one occurrence into the next old row, or into a new one when the old ones are used
    // up. Rows are paired by position, not by date: old ids 11, 12 and 13 with two dates to write
    // update 11 and 12 and leave 13 to be deleted. The start row keeps the record's exact moments;
    // the others combine their own day with the record's times.
    auto WriteOccurrence = [&](const QDate& day, bool startRow) -> bool {
        const qint64 reused = cursor < oldIds.size() ? oldIds[cursor] : 0;
        ++cursor;
        const QDateTime start = startRow ? r.start : QDateTime(day, r.start.time());
        const QDateTime end = startRow ? r.end : QDateTime(day.addDays(spanDays), r.end.time());
        const QDateTime alarm =
            startRow ? r.alarmAt : QDateTime(day.addDays(alarmOffsetDays), r.alarmAt.time());
        const QDateTime fires = scheduleMinute(scheduleFireMoment(r.alarmOn, before, lead, start, alarm));
        // A reminder dated before today counts as already fired, so saving an item with past dates
        // does not set off old reminders. One dated today still counts as open, whatever the hour.
        bool fired = (fires.isValid() ? fires : alarm).date() < today;
        if (reused > 0) {
            const ScheduleOldRow old = oldRows.value(reused);
            // A reminder that stays where it was keeps its fired mark.
            if (old.fires.isValid() && old.fires == fires) fired = old.fired;
        }
        ScheduleColumns row{
            {QStringLiteral("groupid"), id},
            {QStringLiteral("rctitle"), subject},
            {QStringLiteral("startdate"), DbTime::toDb(start)},
            {QStringLiteral("enddate"), DbTime::toDb(end)},
            {QStringLiteral("isqtsj"), r.allDay},
            {QStringLiteral("isalarm"), r.alarmOn},
            {QStringLiteral("alarmdate"), DbTime::toDb(alarm)},
            {QStringLiteral("gqwtx"), fired},
            {QStringLiteral("rwjindw"), std::clamp(r.progress, 0, 100)},
            {QStringLiteral("fjnum"), in.hasAttachments},
            {QStringLiteral("isgroup"), rule.on},
            {QStringLiteral("qvtext1"), r.labels},
            {QStringLiteral("qvtext2"), r.importanceText},
            {QStringLiteral("qvtext4"), r.notes},
            {QStringLiteral("qvtext5"), r.summary},
            {QStringLiteral("updatetime"), DbTime::toDb(now)},
        };
        // These columns are added to the ones above in the same statement, so the two lists must
        // not share a name.
        row += copied;
        // The type's name goes along with the type itself: when the type is unset, a reused row
        // keeps its old name text.
        if (r.styleType) row.append({QStringLiteral("qvtext3"), r.styleName});
        const qint64 rowId = scheduleWriteRow(db_, q, QStringLiteral("rctable"), reused, row);
        if (rowId <= 0) return false;
        res.rowIds << rowId;
        return true;
    };
    if (!startLeftOut && !WriteOccurrence(itemStart, true)) return fail();
    for (const QDate& d : expansion) {
        if (d == itemStart || leftOut.contains(d)) continue; // the start-date row holds it, or none stands there
        if (!WriteOccurrence(d, false)) return fail();
    }
    // The list cannot be empty here: the start row is skipped only when another date of the rule
    // is written. When it is skipped, this is the row of the first remaining date.
    res.startRowId = res.rowIds.first();

    // Labels.
    if (!Tasks::SaveScheduleLabelLinks(db_, id, r.labels.trimmed())) return fail();

    // Attachments of another record copied to this one.
    for (int docId : in.copiedAttachments) {
        // The file is copied inside the database, so its content does not pass through the
        // program. A source that no longer exists inserts nothing and is no error; the check of
        // changes() below then keeps a notice from going out with the id of some earlier insert.
        if (!RunSql(q,
                    QStringLiteral("insert into doc (dbid,dbtype,filename,filedatetime,filesize,fileblob) "
                                   "select ?,?,filename,filedatetime,filesize,fileblob from doc where id=?"),
                    {id, int(OwnerSchedule), docId}))
            return fail();
        if (db_.changes() > 0) ChangeNotices::announce(RecordKind::Attachment, db_.lastInsertId(), ChangeKind::Inserted);
    }

    // Old rows not reused.
    for (int i = cursor; i < oldIds.size(); ++i) {
        // cursor counts the occurrences written, so the ids from there on found no date. When more
        // dates than old rows were written the loop does not run.
        if (!RunSql(q, QStringLiteral("delete from rctable where id=?"), {oldIds[i]})) return fail();
        res.removedRowIds << oldIds[i];
    }

    ChangeNotices::announce(RecordKind::ScheduleItem, id, res.inserted ? ChangeKind::Inserted : ChangeKind::Updated);
    // A row id that was among the old rows was reused and counts as updated; the others are new.
    for (qint64 rowId : res.rowIds)
        ChangeNotices::announce(RecordKind::ScheduleOccurrence, rowId,
                                oldRows.contains(rowId) ? ChangeKind::Updated : ChangeKind::Inserted);
    for (qint64 rowId : res.removedRowIds)
        ChangeNotices::announce(RecordKind::ScheduleOccurrence, rowId, ChangeKind::Deleted);
    if (!tx.commit()) return fail();
    res.ok = true;
    res.id = id;
    return res;
}

// Removes a series with its label links, contact links and occurrences. It opens no transaction of
// its own, so the caller has to hold one and must not commit after false.
bool ScheduleItemStore::deleteSeriesRows(SqlQuery& q, qint64 seriesId)
{
    QList<qint64> rows;
    if (!RunSql(q, QStringLiteral("select id from rctable where groupid=?"), {seriesId})) return false;
    // The ids are collected before the deletes because the notices below still need them.
    for (; !q.eof(); q.next()) rows << q.toInt64(QStringLiteral("id"));
    // Each statement takes the series id as its one parameter, which lets a single loop run them
    // all; a further one has to keep to that.
    for (const char* sql : {"delete from rctasklinkplace where taskid=?", "delete from rcmytask where id=?",
                            "delete from useraction where flag=5 and linkid=?", "delete from rctable where groupid=?"})
        if (!RunSql(q, QString::fromLatin1(sql), {seriesId})) return false;
    for (qint64 row : rows) ChangeNotices::announce(RecordKind::ScheduleOccurrence, row, ChangeKind::Deleted);
    ChangeNotices::announce(RecordKind::ScheduleItem, seriesId, ChangeKind::Deleted);
    return true;
}

// With an occurrence id it deletes that occurrence, and the series too if it was the last one;
// without one it deletes the whole series. For series 7 with rows 31 and 32, deleting 31 reports 0
// in deletedSeries, and deleting 32 afterwards reports 7.
bool ScheduleItemStore::deleteItem(qint64 occurrenceId, qint64 seriesId, qint64* deletedSeries, QString* error)
{
    if (deletedSeries) *deletedSeries = 0;
    Transaction tx(db_);
    SqlQuery q(&db_);
    auto fail = [&]() {
        if (error) *error = q.lastError().isEmpty() ? db_.lastError() : q.lastError();
        if (deletedSeries) *deletedSeries = 0;
        return false;
    };
    if (!tx.isActive()) return fail();
    qint64 series = 0;
    if (occurrenceId > 0) {
        // The series of the occurrence itself, whoever opened it.
        if (!RunSql(q, QStringLiteral("select groupid from rctable where id=?"), {occurrenceId})) return fail();
        // If the row is already gone, the series named by the caller is used, so a series left
        // without occurrences is still cleaned up.
        series = q.eof() ? seriesId : q.toInt64(QStringLiteral("groupid"));
        // A repeating series keeps the date left out.
        if (!SeriesLeftOut::leaveOutRow(db_, occurrenceId)) return fail();
        if (!RunSql(q, QStringLiteral("delete from rctable where id=?"), {occurrenceId})) return fail();
        if (db_.changes() > 0) ChangeNotices::announce(RecordKind::ScheduleOccurrence, occurrenceId, ChangeKind::Deleted);
        if (series > 0) {
            // One row is enough to show that the series still has an occurrence.
            if (!RunSql(q, QStringLiteral("select id from rctable where groupid=? limit 1"), {series})) return fail();
            if (!q.eof()) {
                // The series keeps its other occurrences; it changed (the
                // sync sends it without the date).
                if (!RunSql(q, QStringLiteral("update rcmytask set updatetime=? where id=?"), {DbTime::toDb(Clock::now()), series}))
                    return fail();
                // From here on 0 means that the series stays: it skips the delete below and is
                // what the caller gets in deletedSeries.
                series = 0;
            }
        }
    } else {
        series = seriesId;
    }
    if (series > 0) {
        if (!deleteSeriesRows(q, series)) return fail();
    }
    if (!tx.commit()) return fail();
    // Set only after the commit, so a caller never sees a series id for a delete that failed.
    if (deletedSeries) *deletedSeries = series > 0 ? series : 0;
    return true;
}
