#include "tasks/TaskStore.h"

#include "core/AccountState.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

// The columns both the full load and the refresh read. remarck is only
// tested for text, so the flag is computed by the database instead of
// carrying every note into memory.
const QString kTaskColumns = QStringLiteral(
    "id, rctitle, enddtime, startdtime, updatetime, tasklevel, progress, existfile, isalarm, "
    "case when remarck is null then 0 when length(trim(remarck, ?)) > 0 then 1 else 0 end as hasnotes, "
    "activelevel, gzyxj, parentid, nodeindex, Achievetime, gzhj, sytime, xqjl, txxxmsg, wprnum, placenames");

// Blank is every character up to and including the space.
QString blankCharacters()
{
    QString s;
    for (int c = 1; c <= 32; ++c) s += QChar(c);
    return s;
}

int intOr(const QVariant& v, int def)
{
    if (v.isNull() || !v.isValid()) return def;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

bool isTrue(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return false;
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
}

QString dayText(const QVariant& v)
{
    const QDateTime m = DbTime::fromDb(v);
    return m.isValid() ? m.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString momentText(const QVariant& v, const char* format)
{
    const QDateTime m = DbTime::fromDb(v);
    return m.isValid() ? m.toString(QLatin1String(format)) : QString();
}

// Fills the fields that the full load and the refresh read alike.
TTask readCommon(const SqlQuery& q)
{
    TTask t;
    t.Id = q.toInt(QStringLiteral("id"));
    t.ParentId = intOr(q.value(QStringLiteral("parentid")), 0);
    t.Subject = q.str(QStringLiteral("rctitle"));
    t.DueText = dayText(q.value(QStringLiteral("enddtime")));
    t.HasAttachment = isTrue(q.value(QStringLiteral("existfile")));
    t.Importance = intOr(q.value(QStringLiteral("tasklevel")), -1);
    t.HasNotes = isTrue(q.value(QStringLiteral("hasnotes")));
    t.HasReminder = isTrue(q.value(QStringLiteral("isalarm")));
    t.Repeats = intOr(q.value(QStringLiteral("activelevel")), 0) > 0;
    t.Progress = intOr(q.value(QStringLiteral("progress")), 0);
    t.Status = q.str(QStringLiteral("txxxmsg"));
    t.SixPointRank = intOr(q.value(QStringLiteral("gzyxj")), -1);
    t.NodeIndex = intOr(q.value(QStringLiteral("nodeindex")), 0);
    t.CompletionTime = DbTime::fromDb(q.value(QStringLiteral("Achievetime")));
    t.Energy = q.str(QStringLiteral("xqjl"));
    t.TimeNeeded = q.str(QStringLiteral("sytime"));
    t.Environment = q.str(QStringLiteral("gzhj"));
    return t;
}

bool exec(Database& db, const QString& sql, const QVariantList& params)
{
    SqlQuery q(&db);
    return RunSql(q, sql, params);
}

} // namespace

TaskStore::TaskStore(Database& db) : db_(db) {}

QVector<TTask> TaskStore::loadTasks()
{
    QVector<TTask> tasks;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select ") + kTaskColumns + QStringLiteral(" from mytask"), {blankCharacters()}))
        return tasks;

    // Labels and delegate counts of all tasks at once, in the order the
    // table returns them.
    QHash<int, QString> labels;
    SqlQuery l(&db_);
    if (RunSql(l, QStringLiteral("select taskid, placename from tasklinkplace"))) {
        for (; !l.eof(); l.next())
            labels[l.toInt(QStringLiteral("taskid"))] += l.str(QStringLiteral("placename")).trimmed() + QLatin1Char(' ');
    }
    QHash<int, int> delegates;
    SqlQuery d(&db_);
    if (RunSql(d, QStringLiteral("select linkid, count(*) as n from useraction where flag=1 group by linkid"))) {
        for (; !d.eof(); d.next()) delegates[d.toInt(QStringLiteral("linkid"))] = d.toInt(QStringLiteral("n"));
    }

    tasks.reserve(q.recordCount());
    for (; !q.eof(); q.next()) {
        TTask t = readCommon(q);
        t.ModifiedText = momentText(q.value(QStringLiteral("updatetime")), "yyyy-MM-dd HH:mm");
        t.StartText = dayText(q.value(QStringLiteral("startdtime")));
        t.Labels = labels.value(t.Id);
        t.DelegateCount = delegates.value(t.Id);
        tasks.append(std::move(t));
    }
    return tasks;
}

std::optional<TTask> TaskStore::loadTask(int id)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select ") + kTaskColumns + QStringLiteral(" from mytask where id=?"),
                {blankCharacters(), id}) ||
        q.eof())
        return std::nullopt;
    TTask t = readCommon(q);
    t.DelegateCount = intOr(q.value(QStringLiteral("wprnum")), 0);
    t.Labels = q.str(QStringLiteral("placenames"));
    t.ModifiedText = momentText(q.value(QStringLiteral("updatetime")), "yyyy-MM-dd HH:mm:ss");
    t.StartText = momentText(q.value(QStringLiteral("startdtime")), "yyyy-MM-dd HH:mm:ss");
    return t;
}

bool TaskStore::taskExists(int id)
{
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("select id from mytask where id=?"), {id}) && !q.eof();
}

QVector<int> TaskStore::storedSubtaskIds(int id)
{
    QVector<int> result;
    QSet<int> seen{id};
    QVector<int> level{id};
    SqlQuery q(&db_);
    while (!level.isEmpty()) {
        QVector<int> next;
        for (int parent : level) {
            if (!RunSql(q, QStringLiteral("select id from mytask where parentid=? order by id"), {parent})) continue;
            for (; !q.eof(); q.next()) {
                const int child = q.toInt(QStringLiteral("id"));
                if (seen.contains(child)) continue;
                seen.insert(child);
                result.append(child);
                next.append(child);
            }
        }
        level = next;
    }
    return result;
}

bool TaskStore::deleteOne(int id, QStringList& freedCopies)
{
    if (!exec(db_, QStringLiteral("delete from tasklinkplace where taskid=?"), {id})) return false;
    if (!exec(db_, QStringLiteral("delete from useraction where flag=1 and linkid=?"), {id})) return false;
    // The task's attachments. Copies of the oldest kind live in the
    // attachments folder under their file name; the file goes once no
    // other row names it (checked after the rows are gone).
    SqlQuery a(&db_);
    if (RunSql(a, QStringLiteral("select filename from doc where dbid=? and dbtype=1 and filesize='0'"), {id})) {
        for (; !a.eof(); a.next()) {
            const QString name = QFileInfo(a.str(QStringLiteral("filename")).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
            if (!name.isEmpty()) freedCopies << name;
        }
    }
    if (!exec(db_, QStringLiteral("delete from doc where dbid=? and dbtype=1"), {id})) return false;
    if (!exec(db_, QStringLiteral("delete from mytask where id=?"), {id})) return false;
    if (!exec(db_, QStringLiteral("delete from rwtable where groupid=?"), {id})) return false;
    return true;
}

bool TaskStore::deleteTasks(const QVector<int>& ids)
{
    if (ids.isEmpty()) return true;
    QStringList freedCopies;
    {
        Transaction t(db_);
        if (!t.isActive()) return false;
        for (int id : ids)
            if (!deleteOne(id, freedCopies)) return false;
        if (!t.commit()) return false;
    }
    const QString folder = Account().AttachDir;
    if (folder.isEmpty()) return true;
    for (const QString& name : std::as_const(freedCopies)) {
        SqlQuery q(&db_);
        const bool stillNamed = RunSql(q,
            QStringLiteral("select id from doc where filesize='0' and substr(filename, -length(?))=?"), {name, name}) &&
            !q.eof();
        if (!stillNamed) QFile::remove(QDir::cleanPath(folder + QLatin1Char('/') + name));
    }
    return true;
}

bool TaskStore::deleteTaskWithSubtasks(int id)
{
    QVector<int> ids{id};
    ids += storedSubtaskIds(id);
    return deleteTasks(ids);
}

bool TaskStore::setCompletion(const QVector<TaskCompletion>& changes)
{
    if (changes.isEmpty()) return true;
    const QVariant now = DbTime::toDb(Clock::now());
    Transaction t(db_);
    if (!t.isActive()) return false;
    for (const TaskCompletion& c : changes) {
        if (c.completed) {
            if (!exec(db_, QStringLiteral("update mytask set progress=100, txxxmsg=?, Achievetime=?, updatetime=? where id=?"),
                      {QStringLiteral("已完成"), now, now, c.id}))
                return false;
            if (!exec(db_, QStringLiteral("update rwtable set rwjindw=100 where groupid=?"), {c.id})) return false;
        } else {
            if (!exec(db_, QStringLiteral("update mytask set progress=50, updatetime=?, txxxmsg=?, Achievetime=null where id=?"),
                      {now, QStringLiteral("进行中"), c.id}))
                return false;
        }
    }
    return t.commit();
}

bool TaskStore::savePositions(const QVector<TaskPositionWrite>& writes)
{
    if (writes.isEmpty()) return true;
    Transaction t(db_);
    if (!t.isActive()) return false;
    for (const TaskPositionWrite& w : writes) {
        QStringList sets;
        QVariantList params;
        if (w.nodeIndex) { sets << QStringLiteral("nodeindex=?"); params << *w.nodeIndex; }
        if (w.parentId) { sets << QStringLiteral("parentid=?"); params << *w.parentId; }
        if (w.nodeLevel) { sets << QStringLiteral("nodelevel=?"); params << *w.nodeLevel; }
        if (sets.isEmpty()) continue;
        params << w.id;
        // Only fixed column names are joined here; every value is bound.
        if (!exec(db_, QStringLiteral("update mytask set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where id=?"), params))
            return false;
    }
    return t.commit();
}

std::optional<int> TaskStore::setSixPointRank(int id, int rank)
{
    if (rank < 1 || rank > 6) return std::nullopt;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select gzyxj from mytask where id=?"), {id}) || q.eof()) return std::nullopt;
    if (intOr(q.value(0), -1) == rank) return std::nullopt;

    // The first free rank from rank up to 6; a failing look-up counts as taken.
    int freeRank = 0;
    for (int f = rank; f <= 6 && !freeRank; ++f) {
        if (RunSql(q, QStringLiteral("select id from mytask where gzyxj=?"), {f}) && q.eof()) freeRank = f;
    }
    const QVariant now = DbTime::toDb(Clock::now());
    Transaction t(db_);
    if (!t.isActive()) return std::nullopt;
    bool ok = freeRank == 0
        ? exec(db_, QStringLiteral("update mytask set gzyxj=gzyxj+1, updatetime=? where gzyxj>=?"), {now, rank})
        : exec(db_, QStringLiteral("update mytask set gzyxj=gzyxj+1, updatetime=? where gzyxj<? and gzyxj>=?"), {now, freeRank, rank});
    ok = ok && exec(db_, QStringLiteral("update mytask set gzyxj=?, updatetime=? where id=?"), {rank, now, id});
    ok = ok && exec(db_, QStringLiteral("update mytask set gzyxj=-1, updatetime=? where gzyxj>=7"), {now});
    if (!ok || !t.commit()) return std::nullopt;
    return freeRank;
}

bool TaskStore::clearSixPointRank(int id)
{
    return exec(db_, QStringLiteral("update mytask set gzyxj=-1 where id=?"), {id});
}

int TaskStore::shiftedRank(int oldRank, int rank, int freeRank)
{
    if (oldRank < 1 || oldRank > 6 || oldRank < rank) return oldRank;
    if (freeRank == 0) return oldRank == 6 ? -1 : oldRank + 1;
    return oldRank < freeRank ? oldRank + 1 : oldRank;
}

QString TaskStore::internalLinkText(const QVector<QPair<int, QString>>& tasks)
{
    QString text;
    for (const auto& [id, subject] : tasks)
        text += QStringLiteral("\r\n{任务}") + subject + QStringLiteral(" \\\\Quillmarch:Task_") + QString::number(id);
    if (!text.isEmpty()) text += QStringLiteral("\r\n ");
    return text;
}
