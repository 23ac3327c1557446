/*
 * Reads and writes a task's row in mytask and its delegate rows in useraction, and exports the
 * delegates' contact records as CSV. Saves and delegate changes follow one path: open a
 * Transaction, run bound statements through runStatement, announce the task as updated, commit. A
 * failed statement returns false before the commit is reached. Both delegate writers also recount
 * the rows into mytask.wprnum, so that column has to be refreshed by any new code that adds or
 * deletes delegates.
 */
#include "tasks/TaskDetailsStore.h"

#include "core/ChangeNotices.h"
#include "core/TextCipher.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "platform/SafeWrite.h"

#include <QSet>

namespace {

// Compared exactly with the stored status, which load and save read without trimming.
const QString kStatusDone = QStringLiteral("已完成");

// Uses a query object of its own, so the result a caller holds in its own query is left alone.
bool runStatement(Database& db, const QString& sql, const QVariantList& params)
{
    SqlQuery q(&db);
    return RunSql(q, sql, params);
}

// A null, empty or blank column gives an invalid QDateTime, which stands for no date set.
QDateTime storedMoment(const SqlQuery& q, const QString& column)
{
    if (q.str(column).trimmed().isEmpty()) return {};
    return DbTime::fromDb(q.value(column));
}

} // namespace

TaskDetailsStore::TaskDetailsStore(Database& db) : db_(db) {}

// Gives nullopt both for a failed query and for a missing row, so callers cannot tell the two
// apart. Texts are trimmed, but the status is returned as stored.
std::optional<TaskDetails> TaskDetailsStore::load(int id)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id, rctitle, tagpath, remarck, text5, startdtime, enddtime, progress, txxxmsg "
                                  "from mytask where id=?"),
                {id}) ||
        q.eof())
        return std::nullopt;
    TaskDetails d;
    d.id = q.toInt(QStringLiteral("id"));
    d.subject = q.str(QStringLiteral("rctitle")).trimmed();
    d.goalPath = q.str(QStringLiteral("tagpath")).trimmed();
    d.notes = q.str(QStringLiteral("remarck")).trimmed();
    d.summary = q.str(QStringLiteral("text5")).trimmed();
    d.start = storedMoment(q, QStringLiteral("startdtime"));
    d.due = storedMoment(q, QStringLiteral("enddtime"));
    d.progress = q.toInt(QStringLiteral("progress"));
    d.status = q.str(QStringLiteral("txxxmsg"));
    return d;
}

// Writes just the optionals that hold a value; the columns of the others keep their content. With
// only the subject " A " set, the statement becomes "rctitle=?,updatetime=?" with the parameters
// "A", now and the id. A missing task returns false before anything is written.
bool TaskDetailsStore::save(int id, const TaskDetailsEdit& edit)
{
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select txxxmsg from mytask where id=?"), {id}) || q.eof()) return false;
    // The old status must be read before the update overwrites it. A task already done gives false
    // here, so saving it again keeps its first Achievetime.
    const bool becomesDone = edit.status && *edit.status == kStatusDone && q.str(QStringLiteral("txxxmsg")) != kStatusDone;
    const QVariant now = DbTime::toDb(Clock::now());

    // Only fixed column names are joined; every value is bound.
    QStringList sets;
    QVariantList params;
    // Adds the column and its value together, because the placeholders are matched by position;
    // the id for the where clause therefore has to come last.
    auto set = [&](const char* column, const QVariant& value) {
        sets << QLatin1String(column) + QStringLiteral("=?");
        params << value;
    };
    if (edit.start) set("startdtime", DbTime::toDb(*edit.start));
    if (edit.due) set("enddtime", DbTime::toDb(*edit.due));
    if (edit.status) set("txxxmsg", *edit.status);
    if (edit.subject) set("rctitle", edit.subject->trimmed());
    if (edit.notes) set("remarck", edit.notes->trimmed());
    if (edit.summary) set("text5", edit.summary->trimmed());
    if (edit.progress) set("progress", *edit.progress);
    set("updatetime", now);
    params << id;
    if (!runStatement(db_, QStringLiteral("update mytask set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where id=?"), params))
        return false;
    // Runs after the main update so that 100 wins: an edit holding both 已完成 and progress 50 ends
    // at 100. The rwtable rows grouped under this task are set to 100 with it.
    if (becomesDone) {
        if (!runStatement(db_, QStringLiteral("update mytask set progress=100, Achievetime=? where id=?"), {now, id})) return false;
        if (!runStatement(db_, QStringLiteral("update rwtable set rwjindw=100 where groupid=?"), {id})) return false;
    }
    ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Updated);
    return t.commit();
}

bool TaskDetailsStore::setHasAttachments(int id, bool has)
{
    if (!runStatement(db_, QStringLiteral("update mytask set existfile=? where id=?"), {has ? 1 : 0, id})) return false;
    ChangeNotices::announce(RecordKind::Task, id, ChangeKind::Updated);
    return true;
}

// Any value other than the two known ones, an empty one included, gets icon 2.
int TaskDetailsStore::delegateIcon(const QString& sex)
{
    if (sex == QStringLiteral("男")) return 0;
    if (sex == QStringLiteral("女")) return 1;
    return 2;
}

// The join leaves out delegates whose contact is no longer in userinfo, so the list can be shorter
// than delegateRowCount. A failed query gives an empty list, just like a task without delegates.
QVector<TaskDelegate> TaskDetailsStore::delegates(int taskId)
{
    QVector<TaskDelegate> list;
    SqlQuery q(&db_);
    if (!RunSql(q,
                QStringLiteral("select uc.useruid, ui.uname, ui.uxb, ui.kzfield2 from useraction uc, userinfo ui "
                               "where uc.flag=1 and uc.linkid=? and uc.useruid=ui.keyid order by uc.id"),
                {taskId}))
        return list;
    for (; !q.eof(); q.next()) {
        TaskDelegate d;
        d.contactId = q.toInt64(QStringLiteral("useruid"));
        // Rows of older data (kzfield2 not "2") keep name and sex enciphered.
        const QString kz = q.str(QStringLiteral("kzfield2"));
        d.name = CryptContactField(q.str(QStringLiteral("uname")), QStringLiteral("uname"), kz, true);
        // The sex has to be readable text before the comparison in delegateIcon, otherwise it
        // would fall through to icon 2.
        d.image = delegateIcon(CryptContactField(q.str(QStringLiteral("uxb")), QStringLiteral("uxb"), kz, true));
        list.append(d);
    }
    return list;
}

// Returns -1 on failure, so that callers can tell an error from a true count of 0 and do not store
// it in wprnum.
int TaskDetailsStore::delegateRowCount(int taskId)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select count(*) from useraction where flag=1 and linkid=?"), {taskId}) || q.eof())
        return -1;
    return q.value(0).toInt();
}

// Makes the stored delegates match keys by writing only the differences. With 1 and 2 stored and
// keys 2, 3, 3, it inserts 3 once, deletes 1 and leaves the row of 2 with its old createdate and
// title. Empty keys remove all delegates.
bool TaskDetailsStore::setDelegates(int taskId, const QString& subject, const QVector<qint64>& keys)
{
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select useruid from useraction where flag=1 and linkid=?"), {taskId})) return false;
    QSet<qint64> stored;
    for (; !q.eof(); q.next()) stored.insert(q.toInt64(QStringLiteral("useruid")));
    const QSet<qint64> wanted(keys.cbegin(), keys.cend());
    const QVariant now = DbTime::toDb(Clock::now());
    QSet<qint64> added;
    for (qint64 key : keys) {
        // stored is not updated during the loop, so added is what stops a key repeated in keys
        // from being inserted twice.
        if (stored.contains(key) || added.contains(key)) continue;
        added.insert(key);
        if (!runStatement(db_,
                  QStringLiteral("insert into useraction (useruid, titlemsg, typestr, createdate, linkid, flag) "
                                 "values (?, ?, ?, ?, ?, 1)"),
                  {key, subject.trimmed(), QStringLiteral("任务"), now, taskId}))
            return false;
    }
    for (qint64 key : std::as_const(stored)) {
        if (wanted.contains(key)) continue;
        if (!runStatement(db_, QStringLiteral("delete from useraction where flag=1 and linkid=? and useruid=?"), {taskId, key}))
            return false;
    }
    // Counted after the inserts and deletes, so wprnum gets the new number of rows.
    const int count = delegateRowCount(taskId);
    if (count < 0 || !runStatement(db_, QStringLiteral("update mytask set wprnum=? where id=?"), {count, taskId})) return false;
    ChangeNotices::announce(RecordKind::Task, taskId, ChangeKind::Updated);
    return t.commit();
}

bool TaskDetailsStore::removeDelegate(int taskId, qint64 key)
{
    Transaction t(db_);
    if (!t.isActive()) return false;
    if (!runStatement(db_, QStringLiteral("delete from useraction where flag=1 and useruid=? and linkid=?"), {key, taskId}))
        return false;
    const int count = delegateRowCount(taskId);
    if (count < 0 || !runStatement(db_, QStringLiteral("update mytask set wprnum=? where id=?"), {count, taskId})) return false;
    ChangeNotices::announce(RecordKind::Task, taskId, ChangeKind::Updated);
    return t.commit();
}

// Quotes a value and doubles the quotes inside it: a"b becomes "a""b", with the separating comma
// included. Lines built from it therefore end in a comma.
QString TaskDetailsStore::csvValue(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QStringLiteral("\",");
}

// The first of each caption pair is a userinfo column, the second its heading; their order sets
// the column order. A contact appears once even if several useraction rows name it, and a task
// without delegates gives the heading line alone.
bool TaskDetailsStore::exportDelegates(Database& db, int taskId, const QString& path,
                                       const QVector<QPair<QString, QString>>& captions)
{
    SqlQuery q(&db);
    if (!RunSql(q,
                QStringLiteral("select * from userinfo where keyid in "
                               "(select useruid from useraction where typestr=? and linkid=?) order by keyid"),
                {QStringLiteral("任务"), taskId}))
        return false;
    // Names are lowered here and in the loop below, so captions match columns whatever their case.
    QSet<QString> columns;
    for (const QString& name : q.fieldNames()) columns.insert(name.toLower());

    QString text;
    for (const auto& entry : captions) text += csvValue(entry.second);
    text += QStringLiteral("\r\n");
    for (; !q.eof(); q.next()) {
        // Without a kzfield2 column the values are treated as plain text, as for rows marked "2".
        const QString kz = columns.contains(QStringLiteral("kzfield2")) ? q.str(QStringLiteral("kzfield2"))
                                                                         : QStringLiteral("2");
        QString line;
        for (const auto& entry : captions) {
            const QString column = entry.first.toLower();
            if (!columns.contains(column)) {
                // An unknown column still takes up its cell, which keeps later values under their
                // headings.
                line += QLatin1Char(',');
                continue;
            }
            const QString value = q.str(column);
            if (column == QLatin1String("glrq")) {
                // The solar birthday: kept for a solar birthday, and for a
                // lunar one that also has its solar date.
                const QString fmt = q.str(QStringLiteral("udtfmt")).trimmed();
                const bool solar = fmt.contains(QStringLiteral("阳历"));
                const bool lunar = fmt.contains(QStringLiteral("阴历")) && DbTime::fromDb(q.value(column)).isValid();
                line += solar || lunar ? csvValue(value) : QStringLiteral(",");
            } else if (column == QLatin1String("ujhjnr")) {
                // Unlike glrq, either calendar name is enough here; the date itself is not
                // checked.
                const QString fmt = q.str(QStringLiteral("jnrfmt")).trimmed();
                const bool known = fmt.contains(QStringLiteral("阳历")) || fmt.contains(QStringLiteral("阴历"));
                line += known ? csvValue(value) : QStringLiteral(",");
            } else {
                line += csvValue(CryptContactField(value, column, kz, true));
            }
        }
        // Must run before the line end is appended: it drops line breaks inside values, which
        // would otherwise split the record.
        line.remove(QStringLiteral("\r\n"));
        text += line + QStringLiteral("\r\n");
    }

    // The whole text is built first, so a failed query returns without touching the file at path.
    return SafeWrite::wholeFile(path, Gbk::encode(text), nullptr, SafeWrite::Access::Shared);
}
