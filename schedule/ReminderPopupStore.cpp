/*
 * Writes the done state that the reminder window sets, for a task or for one schedule occurrence,
 * and announces the change through ChangeNotices so that listeners can follow it.
 */
#include "schedule/ReminderPopupStore.h"

#include "core/ChangeNotices.h"

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"

bool ReminderPopupStore::markTaskDone(Database& db, qint64 taskId)
{
    // Taken once, so completion time and update time are identical.
    const QVariant now = DbTime::toDb(Clock::now());
    Transaction t(db);
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("update mytask set progress=100,txxxmsg=?,Achievetime=?,updatetime=? where id=?"),
                {QStringLiteral("已完成"), now, now, taskId}))
        return false;
    // Shares the transaction with the task update: a failure here returns before the commit.
    if (!RunSql(q, QStringLiteral("update rwtable set rwjindw=100 where groupid=?"), {taskId})) return false;
    ChangeNotices::announce(RecordKind::Task, taskId, ChangeKind::Updated);
    return t.commit();
}

bool ReminderPopupStore::markOccurrenceDone(Database& db, qint64 occurrenceId)
{
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("update rctable set rwjindw=100,updatetime=? where id=?"),
                {DbTime::toDb(Clock::now()), occurrenceId}))
        return false;
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, occurrenceId, ChangeKind::Updated);
    return true;
}
