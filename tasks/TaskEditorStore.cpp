/*
 * Loads one task row with its delegates and labels into a record, and writes such a record back
 * together with the rows that hang on it. In a save, the row comes first because the delegates,
 * the reminder plan and the label links need its id, which a new task gets only from the insert.
 * The steps share one Transaction, and a failed step returns before the commit with the error in
 * the result. The times are then read back from the row, so the caller sees what the database
 * holds. Reading turns missing or unreadable values into defaults, and some of those decide which
 * columns the next save leaves out.
 */
#include "tasks/TaskEditorStore.h"

#include "core/ChangeNotices.h"

#include "core/TextCipher.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "core/LabelStore.h"

#include <QSet>
#include <algorithm>

namespace {

// A stored moment; the zero date of older data counts as none.
QDateTime readMoment(const SqlQuery& q, const QString& column)
{
    // The comparison is by date alone, so a bare time of day stored on 1899-12-30 is dropped as
    // well, while a moment on 1899-12-31 is kept.
    const QDateTime m = q.dateTime(column);
    if (!m.isValid() || m.date() <= QDate(1899, 12, 30)) return QDateTime();
    return m;
}

// An invalid date gives an empty QVariant, the counterpart of readMoment(), from which load() gets
// an invalid date for a day that is not set.
QVariant dayValue(const QDate& d)
{
    // Only dates are chosen; the day is stored at midnight.
    return d.isValid() ? DbTime::toDb(QDateTime(d, QTime(0, 0))) : QVariant();
}

// Takes the error from the query, so it has to run before q executes another statement. The
// callers return the result themselves and don't use the false.
bool fail(TaskSaveResult& r, const SqlQuery& q)
{
    r.ok = false;
    r.error = q.lastError();
    return false;
}

} // namespace

TaskEditorStore::TaskEditorStore(Database& db) : db_(db) {}

const QString& TaskEditorStore::doneStatus()
{
    // A function-local static is built on first use and lives until the program ends, so callers
    // may keep the reference.
    static const QString s = QStringLiteral("已完成");
    return s;
}

// The second trim allows a space before the sign: " 75 % " becomes "75 %", then "75 ", then 75.
// Only one sign is removed, so "50%%" gives 0, as does "12.5". The range isn't checked here: "150"
// gives 150, and save() clamps it to 100.
int TaskEditorStore::readProgress(const QString& text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('%'))) t.chop(1);
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The join leaves out a delegate whose contact has no userinfo row. A failed query gives an empty
// list, which looks the same as a task without delegates.
QList<TaskDelegate> TaskEditorStore::delegates(qint64 id)
{
    QList<TaskDelegate> out;
    SqlQuery q(&db_);
    if (!RunSql(q,
                QStringLiteral("select uc.useruid,ui.uname,ui.uxb,ui.kzfield2 from useraction uc,userinfo ui "
                               "where uc.flag=1 and uc.linkid=? and uc.useruid=ui.keyid order by uc.id"),
                {id}))
        return out;
    // RunSql leaves the query on its first row, so the end is tested before the first step and
    // q.next() comes after the row is read.
    for (; !q.eof(); q.next()) {
        TaskDelegate d;
        d.contactId = q.toInt64(QStringLiteral("useruid"));
        // Older contact rows keep their name and sex enciphered.
        const QString kz = q.str(QStringLiteral("kzfield2")).trimmed();
        d.name = CryptContactField(q.str(QStringLiteral("uname")), QStringLiteral("uname"), kz, true);
        const QString sex = CryptContactField(q.str(QStringLiteral("uxb")), QStringLiteral("uxb"), kz, true).trimmed();
        // Index of the picture: 0 for 男, 1 for 女, and 2 for anything else, an empty value
        // included.
        d.image = sex == QStringLiteral("男") ? 0 : sex == QStringLiteral("女") ? 1 : 2;
        out << d;
    }
    return out;
}

// A failed query and a missing row both give nullopt, so the caller can't tell them apart from the
// result.
std::optional<TaskEditorRecord> TaskEditorStore::load(qint64 id)
{
    if (id < 1) return std::nullopt;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select * from mytask where id=?"), {id}) || q.eof()) return std::nullopt;

    TaskEditorRecord r;
    r.id = id;
    r.environment = q.str(QStringLiteral("gzhj"));
    r.timeNeeded = q.str(QStringLiteral("sytime"));
    r.energy = q.str(QStringLiteral("xqjl"));
    r.subject = q.str(QStringLiteral("rctitle")).trimmed();
    r.aim = q.str(QStringLiteral("title")).trimmed();
    r.goalId = q.toInt64(QStringLiteral("tagid"));
    r.goalPath = q.str(QStringLiteral("tagpath"));
    // The type is parsed from its text so that a null or a non-number stays unset instead of
    // turning into type 0. save() then leaves the column alone.
    if (!q.isNull(QStringLiteral("styletype"))) {
        bool ok = false;
        const int t = q.value(QStringLiteral("styletype")).toString().trimmed().toInt(&ok);
        if (ok) r.styleType = t;
    }
    // The date of an invalid moment is itself invalid, which is how the record says that no day is
    // set.
    r.start = readMoment(q, QStringLiteral("startdtime")).date();
    r.due = readMoment(q, QStringLiteral("enddtime")).date();
    r.importance = q.isNull(QStringLiteral("tasklevel")) ? -1 : q.toInt(QStringLiteral("tasklevel"), -1);
    r.progress = q.toInt(QStringLiteral("progress"));
    r.status = q.str(QStringLiteral("txxxmsg"));
    r.notes = q.str(QStringLiteral("remarck")).trimmed();
    r.summary = q.str(QStringLiteral("text5"));
    // The array counts from 0 and the columns from 1: analysis[0] is text1 and analysis[3] is
    // text4. text5 is kept apart as the summary.
    for (int i = 0; i < 4; ++i) r.analysis[size_t(i)] = q.str(QStringLiteral("text%1").arg(i + 1));
    r.willingness = q.toInt(QStringLiteral("sxqd"));
    r.alarmOn = q.toBool(QStringLiteral("isalarm"));
    r.alarmAt = readMoment(q, QStringLiteral("alarmdate"));
    r.reminderAction = q.str(QStringLiteral("txsjfilename")).trimmed();
    r.repeatAction = q.str(QStringLiteral("soundfile")).trimmed();
    r.flagA = q.toBool(QStringLiteral("txsyfs"));
    r.flagB = q.toBool(QStringLiteral("txxxfs"));
    r.inserted = readMoment(q, QStringLiteral("inserttime"));
    r.updated = readMoment(q, QStringLiteral("updatetime"));
    r.achieved = readMoment(q, QStringLiteral("Achievetime"));
    r.activelevel = q.toInt(QStringLiteral("activelevel"));
    r.daystr = q.str(QStringLiteral("daystr"));
    r.activestdate = readMoment(q, QStringLiteral("activestdate"));
    r.activedate = readMoment(q, QStringLiteral("activedate"));
    r.cfnum = q.toInt(QStringLiteral("cfnum"));
    r.cffs = q.toBool(QStringLiteral("cffs"));
    const QString storedLabels = q.str(QStringLiteral("placenames")).trimmed();

    r.delegates = delegates(id);

    LabelStore labels(db_, LabelStore::Family::Tasks);
    r.labels = labels.linkedText(id);
    if (r.labels.trimmed().isEmpty()) r.labels = storedLabels;
    return r;
}

// With task 7 under 3 and 3 at the top, a child of 7 gets level 2: one step up from 7 to 3 makes
// level 1, and one is added for the child. If 7 has two stored children, the new index is 3. If
// the count query fails, nodeIndex stays unset and save() leaves that column out of the insert.
TaskPlace TaskEditorStore::placeFromRows(int parentId)
{
    TaskPlace p;
    SqlQuery q(&db_);
    // A parent id whose row is gone, or can't be read, falls through to the top-level case with
    // parentId 0.
    if (parentId > 0 && RunSql(q, QStringLiteral("select id from mytask where id=?"), {parentId}) && !q.eof()) {
        p.parentId = parentId;
        // The parent's level: the length of its chain of stored parents
        // (a loop in the stored parents is walked once).
        QSet<int> seen{parentId};
        int level = 0;
        for (int at = parentId;;) {
            if (!RunSql(q, QStringLiteral("select parentid from mytask where id=?"), {at}) || q.eof()) break;
            const int up = q.toInt(QStringLiteral("parentid"));
            if (up <= 0 || seen.contains(up)) break;
            // A stored parent without a row ends the chain, so its child counts as top level. The
            // count of top-level tasks at the end treats such orphans the same way.
            if (!RunSql(q, QStringLiteral("select id from mytask where id=?"), {up}) || q.eof()) break;
            seen.insert(up);
            ++level;
            at = up;
        }
        p.nodeLevel = level + 1;
        if (RunSql(q, QStringLiteral("select count(*) from mytask where parentid=?"), {parentId}))
            p.nodeIndex = q.value(0).toInt() + 1;
        return p;
    }
    if (RunSql(q, QStringLiteral("select count(*) from mytask where parentid is null or parentid<=0 "
                                 "or parentid not in (select id from mytask)")))
        p.nodeIndex = q.value(0).toInt();
    return p;
}

// Callers must test ok before using the result: the times and refused labels may already be filled
// when a later step fails, while id and ok are set only after the commit.
TaskSaveResult TaskEditorStore::save(const TaskSaveInput& in)
{
    TaskSaveResult res;
    const TaskEditorRecord& r = in.record;
    const QDateTime now = Clock::now();
    Transaction tx(db_);
    SqlQuery q(&db_);
    if (!tx.isActive()) {
        res.error = db_.lastError();
        return res;
    }

    qint64 id = r.id;
    // A record with an id that names no row takes the insert branch. The insert doesn't carry the
    // old id over, so the result's id can differ from the record's.
    bool exists = false;
    if (id > 0) {
        if (!RunSql(q, QStringLiteral("select id from mytask where id=?"), {id})) {
            fail(res, q);
            return res;
        }
        exists = !q.eof();
    }

    const QString subject = r.subject.trimmed();
    const RepeatRule& rule = in.repeat;
    // These pairs serve both the update and the insert. Column names come from this list alone and
    // are joined into the statement, while the values are bound as parameters.
    QList<QPair<QString, QVariant>> values{
        {QStringLiteral("updatetime"), DbTime::toDb(now)},
        {QStringLiteral("gzhj"), r.environment},
        {QStringLiteral("sytime"), r.timeNeeded},
        {QStringLiteral("xqjl"), r.energy},
        {QStringLiteral("wprnum"), int(r.delegates.size())},
        {QStringLiteral("rctitle"), subject},
        {QStringLiteral("title"), r.aim.trimmed()},
        {QStringLiteral("tagpath"), r.goalPath.trimmed()},
        {QStringLiteral("startdtime"), dayValue(r.start)},
        {QStringLiteral("enddtime"), dayValue(r.due)},
        {QStringLiteral("alarmdate"), r.alarmOn ? DbTime::toDb(r.alarmAt) : QVariant()},
        {QStringLiteral("tasklevel"), r.importance},
        {QStringLiteral("remarck"), r.notes.trimmed()},
        {QStringLiteral("isalarm"), r.alarmOn},
        // A progress outside 0..100 is no progress any reader knows.
        {QStringLiteral("progress"), std::clamp(r.progress, 0, 100)},
        {QStringLiteral("txsyfs"), r.flagA},
        {QStringLiteral("txxxfs"), r.flagB},
        {QStringLiteral("txxxmsg"), r.status},
        {QStringLiteral("soundfile"), r.repeatAction},
        {QStringLiteral("txsjfilename"), r.reminderAction},
        {QStringLiteral("daystr"), rule.storedText()},
        {QStringLiteral("activestdate"), DbTime::toDb(rule.storedStart())},
        {QStringLiteral("activedate"), rule.rangeEnd.isValid() ? DbTime::toDb(QDateTime(rule.rangeEnd, QTime(0, 0))) : QVariant()},
        {QStringLiteral("cfnum"), rule.count},
        {QStringLiteral("cffs"), rule.byEndDate},
        {QStringLiteral("activelevel"), rule.storedKind()},
        {QStringLiteral("sxqd"), r.willingness},
        {QStringLiteral("text1"), r.analysis[0]},
        {QStringLiteral("text2"), r.analysis[1]},
        {QStringLiteral("text3"), r.analysis[2]},
        {QStringLiteral("text4"), r.analysis[3]},
        {QStringLiteral("text5"), r.summary},
        {QStringLiteral("placenames"), r.labels.trimmed()},
        {QStringLiteral("existfile"), in.hasAttachments},
    };
    // A goal the picker cleared (no goal, no text) is cleared in the row too.
    if (r.goalId != 0 || r.goalPath.trimmed().isEmpty()) values.append({QStringLiteral("tagid"), r.goalId});
    // A column left out of an update keeps its stored value. An unset calendar type or completion
    // time therefore leaves the row as it was, which writing a default would not.
    if (r.styleType) values.append({QStringLiteral("styletype"), *r.styleType});
    if (in.achieved) values.append({QStringLiteral("Achievetime"), DbTime::toDb(*in.achieved)});

    // The two lists are filled in step, since a parameter finds its column by position only.
    // Whatever is added to one needs its partner at the same place in the other.
    QStringList columns;
    QVariantList params;
    for (const auto& v : values) {
        columns << v.first;
        params << v.second;
    }
    if (exists) {
        QStringList sets;
        for (const QString& c : columns) sets << c + QStringLiteral("=?");
        // The id goes in last because the where clause holds the last question mark of the
        // statement.
        params << id;
        if (!RunSql(q, QStringLiteral("update mytask set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where id=?"),
                    params)) {
            fail(res, q);
            return res;
        }
    } else {
        // The creation time and the place in the tree are written on insert only, so editing a
        // stored task neither moves it nor changes when it was created.
        columns << QStringLiteral("inserttime") << QStringLiteral("parentid") << QStringLiteral("nodelevel");
        params << DbTime::toDb(now) << in.place.parentId << in.place.nodeLevel;
        if (in.place.nodeIndex) {
            columns << QStringLiteral("nodeindex");
            params << *in.place.nodeIndex;
        }
        // The marks are counted after the optional nodeindex was added, so their number matches
        // the parameters in either case.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        if (!RunSql(q, QStringLiteral("insert into mytask (") + columns.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                           marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                    params)) {
            fail(res, q);
            return res;
        }
        // Read before the delegate inserts below, which would replace the connection's last insert
        // id with that of a useraction row.
        id = db_.lastInsertId();
    }

    // Delegates.
    if (!RunSql(q, QStringLiteral("delete from useraction where flag=1 and linkid=?"), {id})) {
        fail(res, q);
        return res;
    }
    const QString created = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The task's delegate rows were just deleted, so the list is written out in full, and
    // delegates() gets its order back by sorting on the row id. An unchanged delegate also gets a
    // new row and a new createdate.
    for (const TaskDelegate& d : r.delegates) {
        if (!RunSql(q,
                    QStringLiteral("insert into useraction (useruid,titlemsg,createdate,linkid,flag,typestr) "
                                   "values (?,?,?,?,1,?)"),
                    {d.contactId, subject, created, id, QStringLiteral("任务")})) {
            fail(res, q);
            return res;
        }
    }

    // Reminder rows.
    TaskReminderPlan plan;
    plan.taskId = id;
    plan.subject = subject;
    plan.actionPath = r.reminderAction;
    // Clamped as in the row above, so that the reminders are planned from the same progress that
    // was stored.
    plan.progress = std::clamp(r.progress, 0, 100);
    plan.alarmOn = r.alarmOn;
    plan.alarmAt = r.alarmAt;
    plan.repeat = rule;
    plan.taskStart = in.repeatTaskStart;
    // Runs on the same database object, inside the open transaction. It has its own statements, so
    // the error is taken from db_ and not from q.
    if (!RebuildTaskReminders(db_, plan)) {
        res.error = db_.lastError();
        return res;
    }

    // Label links, and the label text as the links give it.
    LabelStore labels(db_, LabelStore::Family::Tasks);
    if (!labels.saveLinks(id, r.labels.trimmed(), &res.refusedLabels) || !labels.rebuildRecordText(id)) {
        res.error = db_.lastError();
        // A failure here reports the error alone, since names refused by a save that didn't happen
        // are of no use to the caller.
        res.refusedLabels.clear();
        return res;
    }

    // Read back because a completion time that in.achieved left alone is known only from the row.
    // The same holds for the creation time of an updated task.
    if (!RunSql(q, QStringLiteral("select inserttime,updatetime,Achievetime from mytask where id=?"), {id}) || q.eof()) {
        fail(res, q);
        return res;
    }
    res.inserted = readMoment(q, QStringLiteral("inserttime"));
    res.updated = readMoment(q, QStringLiteral("updatetime"));
    res.achieved = readMoment(q, QStringLiteral("Achievetime"));
    // Heard by every window that shows the task once the save commits.
    ChangeNotices::announce(RecordKind::Task, id, exists ? ChangeKind::Updated : ChangeKind::Inserted);
    if (!tx.commit()) {
        res.error = db_.lastError();
        return res;
    }
    res.ok = true;
    res.id = id;
    return res;
}

// Grouping gives each name once, however many rows carry it. A failed query gives an empty list.
QStringList TaskEditorStore::labelNames()
{
    QStringList out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select placesname from taskplaces group by placesname"))) return out;
    for (; !q.eof(); q.next()) out << q.value(0).toString();
    return out;
}
