/*
 * Reads and writes a contact's rows in useraction, where flag separates plain records from links
 * to tasks and schedules. Reading joins the links to mytask or rcmytask for their title, progress
 * and end. Inserting or removing a task link also refreshes the link count kept in that task's
 * wprnum. The remaining methods move a contact's last-contact time forward and manage the type
 * labels.
 */
#include "contacts/ContactActionStore.h"

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"

namespace {

// A stored moment counts once it lies after 30 December 1899.
QDateTime setMoment(const QVariant& value)
{
    // Only the dates are compared, so 30 December 1899 at 18:00 still yields an invalid moment,
    // while 31 December counts.
    const QDateTime m = DbTime::fromDb(value);
    return m.isValid() && m.date() > QDate(1899, 12, 30) ? m : QDateTime();
}

} // namespace

QString ContactActionStore::timeText(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Rows come in id order. A failed query gives the same empty list as a contact with no records.
QVector<ContactRecordRow> ContactActionStore::records(qint64 contactKey) const
{
    QVector<ContactRecordRow> out;
    SqlQuery q(&db_);
    if (!RunSql(q,
                QStringLiteral("select id,linkid,flag,titlemsg,typestr,createdate from useraction "
                               "where flag=2 and useruid=? order by id"),
                {contactKey}))
        return out;
    for (; !q.eof(); q.next()) {
        ContactRecordRow r;
        r.id = q.toInt64(QStringLiteral("id"));
        r.linkid = q.toInt64(QStringLiteral("linkid"));
        r.flag = q.toInt(QStringLiteral("flag"));
        r.progress = 100;
        r.title = q.str(QStringLiteral("titlemsg"));
        r.label = q.str(QStringLiteral("typestr"));
        r.dateTime = DbTime::fromDb(q.value(QStringLiteral("createdate")));
        r.dateText = timeText(r.dateTime);
        out << r;
    }
    return out;
}

// Tasks come first, then schedules, each group in id order. The inner join drops a link whose task
// or schedule row no longer exists, and a failure in one query does not stop the other.
QVector<ContactRecordRow> ContactActionStore::links(qint64 contactKey) const
{
    QVector<ContactRecordRow> out;
    SqlQuery q(&db_);
    // The linked rows of one table; a task's end is its completion time
    // when it has one.
    auto readLinks = [&](const QString& sql, int flag) {
        if (!RunSql(q, sql, {contactKey})) return;
        const bool completion = flag == UserActionTask;
        for (; !q.eof(); q.next()) {
            ContactRecordRow r;
            r.id = q.toInt64(QStringLiteral("id"));
            r.linkid = q.toInt64(QStringLiteral("linkid"));
            r.flag = flag;
            r.title = q.str(QStringLiteral("rctitle"));
            r.label = q.str(QStringLiteral("placenames"));
            r.progress = q.toInt(QStringLiteral("progress"));
            // Only the task query selects Achievetime, so it is read for tasks alone. A task with
            // no completion time but an enddtime of 10 May falls through to the next line and ends
            // on 10 May.
            if (completion) r.endDate = setMoment(q.value(QStringLiteral("Achievetime")));
            if (!r.endDate.isValid()) r.endDate = setMoment(q.value(QStringLiteral("enddtime")));
            out << r;
        }
    };
    readLinks(QStringLiteral("select a.id,a.linkid,a.flag,b.rctitle,b.placenames,b.progress,b.enddtime,b.Achievetime "
                             "from useraction a,mytask b where a.flag=1 and a.useruid=? and b.id=a.linkid "
                             "order by a.id"),
              UserActionTask);
    readLinks(QStringLiteral("select a.id,a.linkid,a.flag,b.rctitle,b.placenames,b.progress,b.enddtime "
                             "from useraction a,rcmytask b where a.flag=5 and a.useruid=? and b.id=a.linkid "
                             "order by a.id"),
              UserActionSchedule);
    return out;
}

// A plain record keeps its own time and gets linkid 0; a link is stamped with the current time.
// rcd.id is set only once every step has succeeded.
bool ContactActionStore::insert(qint64 contactKey, ContactRecordRow& rcd)
{
    const QDateTime when = rcd.flag == UserActionRecord ? rcd.dateTime : Clock::now();
    const qint64 linkid = rcd.flag == UserActionRecord ? 0 : rcd.linkid;
    if (!db_.exec(QStringLiteral("insert into useraction (useruid,titlemsg,createdate,linkid,flag,typestr) "
                                 "values (?,?,?,?,?,?)"),
                  {contactKey, rcd.title, DbTime::toDb(when), linkid, rcd.flag, rcd.label}))
        return false;
    // Read before the recount runs another statement on the same database.
    const qint64 id = db_.lastInsertId();
    if (rcd.flag == UserActionTask && !recountDelegates(rcd.linkid)) return false;
    rcd.id = id;
    return true;
}

// A row not yet stored counts as success without touching the database. Contact, flag and linkid
// stay as they were inserted.
bool ContactActionStore::updateRecord(const ContactRecordRow& rcd)
{
    if (!rcd.isStored()) return true;
    return db_.exec(QStringLiteral("update useraction set titlemsg=?,typestr=?,createdate=? where id=?"),
                    {rcd.title, rcd.label, DbTime::toDb(rcd.dateTime), rcd.id});
}

bool ContactActionStore::remove(const ContactRecordRow& rcd)
{
    if (!rcd.isStored()) return true;
    // The delete must precede the recount, which counts the rows still present. The commit is
    // reached only when both succeed.
    Transaction t(db_);
    if (!db_.exec(QStringLiteral("delete from useraction where id=?"), {rcd.id})) return false;
    if (rcd.flag == UserActionTask && !recountDelegates(rcd.linkid)) return false;
    return t.commit();
}

// Counts afresh across all contacts instead of adding or subtracting one, so repeating it is
// harmless: with three links to a task and one deleted, wprnum becomes 2.
bool ContactActionStore::recountDelegates(qint64 taskId)
{
    return db_.exec(QStringLiteral("update mytask set wprnum=(select count(*) from useraction where flag=1 and linkid=?) "
                                   "where id=?"),
                    {taskId, taskId});
}

// Returns true only when the stored time was moved forward. On false, the optional failed flag
// separates an error from having nothing to update.
bool ContactActionStore::raiseLastContact(qint64 contactKey, const QDateTime& moment, bool* failed)
{
    if (failed) *failed = false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select activenewtime from userinfo where keyid=?"), {contactKey}) || q.eof()) {
        // A failed query and an unknown contact both arrive here; only an inactive query is
        // reported as a failure.
        if (failed) *failed = !q.isActive();
        return false;
    }
    const QDateTime stored = DbTime::fromDb(q.value(0));
    // An equal or later stored time is kept: with 10:00 stored, 09:00 changes nothing and 11:00 is
    // written. An invalid stored time always gives way.
    if (stored.isValid() && stored >= moment) return false;
    if (!db_.exec(QStringLiteral("update userinfo set activenewtime=? where keyid=?"), {DbTime::toDb(moment), contactKey})) {
        if (failed) *failed = true;
        return false;
    }
    return true;
}

QStringList ContactActionStore::labelChoices() const
{
    // The types are few and the records many: each distinct type is one
    // step along the types' index from the one before, in the index's order.
    QStringList out;
    QVariant type = db_.scalar(QStringLiteral("select typestr from useraction where typestr is not null order by typestr limit 1"));
    // The strict comparison moves past duplicates and ends the loop: for A, A, B the lookups give
    // A, B, then null.
    while (!type.isNull()) {
        const QString t = type.toString();
        // Blank types, such as the single space retireLabel writes, are left out but still serve
        // as the next step's starting point.
        if (!t.trimmed().isEmpty()) out << t;
        type = db_.scalar(QStringLiteral("select typestr from useraction where typestr>? order by typestr limit 1"), {type});
    }
    return out;
}

// The records themselves stay; only their label is blanked, which takes it out of labelChoices.
bool ContactActionStore::retireLabel(const QString& label)
{
    return db_.exec(QStringLiteral("update useraction set typestr=' ' where typestr=?"), {label});
}
