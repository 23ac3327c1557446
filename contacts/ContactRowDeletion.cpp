/*
 * Clears one contact's rows table by table and stops with false at the first failing step, leaving
 * the undoing of earlier deletes to the caller's transaction. The affected tasks are collected
 * first, recounted once the rows are gone, and notices go out only after every step has succeeded.
 */
#include "contacts/ContactRowDeletion.h"

#include "contacts/ContactActionStore.h"
#include "contacts/ContactPhotoStore.h"
#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

bool ContactRowDeletion::deleteRowsOf(Database& db_, qint64 keyid, QStringList* copiedNames)
{
    // Read before the delete from useraction below: afterwards no row would tell which tasks named
    // this contact.
    QList<qint64> tasks;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select distinct linkid from useraction where flag=1 and useruid=?"), {keyid}))
        return false;
    for (; !q.eof(); q.next()) tasks << q.value(0).toLongLong();
    q.close();
    const QVariantList k{keyid};
    if (!db_.exec(QStringLiteral("delete from userlinkplace where keyid=?"), k)) return false;
    if (!db_.exec(QStringLiteral("delete from useraction where useruid=?"), k)) return false;
    if (!ContactPhotoStore(db_).removeRowsOf(keyid, copiedNames)) return false;
    if (!db_.exec(QStringLiteral("delete from userinfo where keyid=?"), k)) return false;
    if (!db_.exec(QStringLiteral("delete from usertable where groupid=?"), k)) return false;
    if (!db_.exec(QStringLiteral("delete from taruser where uid=?"), k)) return false;
    // Recounting has to follow the delete, or the removed contact would still be among the rows
    // counted.
    ContactActionStore actions(db_);
    for (qint64 task : std::as_const(tasks))
        if (!actions.recountDelegates(task)) return false;
    if (!DeleteRecordAttachments(int(keyid), OwnerContact)) return false;
    ChangeNotices::announce(RecordKind::Contact, keyid, ChangeKind::Deleted);
    ChangeNotices::announce(RecordKind::ContactReminder, keyid, ChangeKind::Deleted);
    ChangeNotices::announceLabels(RecordKind::Contact);
    for (qint64 task : std::as_const(tasks)) ChangeNotices::announce(RecordKind::Task, task, ChangeKind::Updated);
    return true;
}
