/*
 * Makes a schedule item from a task and, when converting, deletes the task with its subtasks. The
 * dates are read first, then the user is asked for a missing time span and for consent to delete
 * subtasks, and only then does one transaction do the writing. The lists and schedule views are
 * updated after a successful commit.
 */
#include "tasks/TaskScheduleCommand.h"

#include "core/DataModule.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "schedule/Schedule.h"
#include "tasks/TaskStore.h"
#include "tasks/Tasks.h"

bool SaveTaskAsScheduleItem(QWidget* parent, int taskId, bool convert)
{
    const QString succeeded = convert ? QStringLiteral("转换为日程成功!") : QStringLiteral("另存为日程成功!");
    const QString failed = convert ? QStringLiteral("转换为日程失败!") : QStringLiteral("另存为日程失败!");
    Database& db = Db();
    SqlQuery q(&db);
    // A task keeps its start and due day in startdtime and enddtime.
    if (taskId <= 0 || !RunSql(q, QStringLiteral("select startdtime,enddtime from mytask where id=?"), {taskId}) || q.eof()) {
        MsgBox::info(parent, failed);
        return false;
    }
    QDateTime start = DbTime::fromDb(q.value(QStringLiteral("startdtime")));
    QDateTime end = DbTime::fromDb(q.value(QStringLiteral("enddtime")));
    q.close();
    bool allDay = false;
    // One missing date is enough to ask for the span; cancelling ends without a message.
    if (!start.isValid() || !end.isValid()) {
        if (!PickTimeSpan(parent, start, end, allDay)) return false;
    }
    QVector<int> gone;
    if (convert) {
        TaskStore tasks(db);
        // Collected before the deletion, while the subtasks can still be looked up.
        gone = QVector<int>{taskId} + tasks.storedSubtaskIds(taskId);
        // Subtasks are deleted with their task, not converted.
        if (gone.size() > 1 && !MsgBox::ask(parent, QStringLiteral("确定删除该任务、子任务以及与之有关的所有数据吗？")))
            return false;
    }
    bool ok = false;
    {
        Transaction t(db);
        // The item is made while its task still exists; if this fails, the deletion and the commit
        // are skipped.
        ok = t.isActive() && ScheduleItemFromTask(taskId, start, end, allDay) > 0;
        if (ok && convert) ok = TaskStore(db).deleteTaskWithSubtasks(taskId);
        if (ok) ok = t.commit();
    }
    if (!ok) {
        MsgBox::info(parent, failed);
        return false;
    }
    // gone is empty unless converting, so a saved copy leaves the lists alone.
    for (int id : gone) Tasks::RemoveTaskFromLists(id);
    RefreshScheduleViews();
    MsgBox::info(parent, succeeded);
    return true;
}
