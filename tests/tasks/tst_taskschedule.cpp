// 另存为日程 and 转换为日程 of the task view in the running program: a task
// with its times becomes one schedule item at once, one without asks the
// times, a vanished task fails, converting takes the task and its subtasks
// away in the same step, and the item shows in the schedule view.
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "schedule/ScheduleViewKit.h"
#include "TaskRows.h"

#include "tasks/ReviewPage.h"
#include "tasks/TaskEditorStore.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/TasksPage.h"
#include "tasks/ItemTimeDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

using namespace ScheduleViewKit;

namespace {

// The fixed clock given to each Program. The tests lean on its place among their dates: the 10
// December reminder is already past, the tasks due from 17 December on are still ahead, and an end
// time missing from a task is preset to exactly this moment. Moving it changes what the checks
// must expect.
const QDateTime kNow(QDate(2024, 12, 16), QTime(10, 30));

// Opens the view through the menu, as a user would, then loads again so that rows the test wrote
// beforehand are in the tree. Returns null when the view is not a TasksPage, so callers check the
// result before they use it.
TasksPage* showTasks(Program& p)
{
    menuItem(*p.main, "视图", "任务")->trigger();
    QCoreApplication::processEvents();
    auto* v = qobject_cast<TasksPage*>(p.main->view(ViewKind::Task));
    if (v) v->loadTasks();
    return v;
}

// Makes the task current, which is how the commands learn what to work on. The id must already be
// in the loaded model, so this comes after showTasks.
void focusTask(TasksPage* v, int id)
{
    v->tree()->expandAll();
    v->tree()->setCurrentIndex(v->model()->indexOf(id));
}

// A task as the task editor stores it: its start and due days, and what
// more sets on the record; a subtask when parent is given.
int saveTask(const QString& subject, const QDate& start, const QDate& due,
             const std::function<void(TaskEditorRecord&)>& more = {}, int parent = 0)
{
    // Goes through the store rather than plain SQL, so a subtask gets its place from its parent's
    // rows. The callback runs after the subject and days are set and may therefore override them.
    // A failed save gives -1, which no later query on an id would match.
    TaskEditorStore store(Db());
    TaskSaveInput in;
    in.record.subject = subject;
    in.record.start = start;
    in.record.due = due;
    if (more) more(in.record);
    in.place = store.placeFromRows(parent);
    const TaskSaveResult saved = store.save(in);
    return saved.ok ? int(saved.id) : -1;
}

// Looks the action up afresh on each call and gives null when the menu does not exist.
QAction* treeMenuAction(TasksPage* v, const QString& text)
{
    auto* menu = v->findChild<QMenu*>("taskPopupMenu");
    return menu ? action(menu, text) : nullptr;
}

} // namespace

class TestTaskSchedule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveATaskWithItsTimes()
    {
        Program p(kNow);
        // The contact is inserted first because the delegate entry below needs its id.
        const int contact = int(ScheduleTestKit::insert("insert into userinfo (uname,kzfield2) values ('老周','2')"));
        const int task = saveTask("交季度报表", QDate(2024, 12, 18), QDate(2024, 12, 20), [contact](TaskEditorRecord& r) {
            r.notes = "找财务";
            r.importance = 1;
            r.progress = 25;
            r.alarmOn = true;
            r.alarmAt = QDateTime(QDate(2024, 12, 10), QTime(8, 0));
            r.delegates = {TaskDelegate{contact, "老周", 2}};
        });
        QVERIFY(task > 0);
        // Backdates the delegate row to a day well before kNow. The item's contact row is later
        // looked up with this same createdate, so a row stamped with the current time would not
        // match.
        QVERIFY(ScheduleTestKit::run("update useraction set createdate='2024-12-01 10:00:00' where linkid=?", {task}));
        // Attaches a document under dbtype 1, the task's side. After the save a row with dbtype 2
        // must exist under the item's id.
        QVERIFY(ScheduleTestKit::run("insert into doc (dbid,dbtype,filename,filesize) values (?,1,'/tmp/r.xls','-1')", {task}));
        // The task has its days: no time dialog comes up (one that did is
        // cancelled and noted).
        bool asked = false;
        // A modal dialog would hold up trigger() below until someone closed it. The timer keeps
        // firing in the dialog's own event loop, so an unexpected one is rejected within about 20
        // ms and the test fails on asked instead of hanging.
        QTimer noDialog;
        noDialog.setInterval(20);
        connect(&noDialog, &QTimer::timeout, this, [&asked] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || !w->inherits("ItemTimeDialog")) continue;
                asked = true;
                static_cast<ItemTimeDialog*>(w)->reject();
            }
        });
        noDialog.start();
        TasksPage* v = showTasks(p);
        QVERIFY(v);
        focusTask(v, task);
        // The toolbar's 另存为日程: no dialog, one item and one occurrence.
        QAction* toolbarItem = nullptr;
        for (QAction* a : v->findChild<QToolBar*>("ToolBar1")->actions())
            if (a->text() == "另存为日程") toolbarItem = a;
        QVERIFY(toolbarItem && toolbarItem->isVisible());
        toolbarItem->trigger();
        QVERIFY(!asked);
        // Comparing the whole list also proves that no other message box came up.
        QCOMPARE(p.boxes.texts(), QStringList({"另存为日程成功!"}));
        const qint64 item = ScheduleTestKit::scalar("select id from rcmytask where rctitle='交季度报表'").toLongLong();
        QVERIFY(item > 0);
        QCOMPARE(ScheduleTestKit::count("select count(*) from rcmytask"), 1);
        QCOMPARE(ScheduleTestKit::count("select count(*) from rctable where groupid=?", {item}), 1);
        // The task holds days without a time, so both ends are stored at midnight: 18 December
        // becomes 2024-12-18 00:00:00.
        QCOMPARE(ScheduleTestKit::scalar("select startdtime from rcmytask where id=?", {item}).toString(), QString("2024-12-18 00:00:00"));
        QCOMPARE(ScheduleTestKit::scalar("select enddtime from rcmytask where id=?", {item}).toString(), QString("2024-12-20 00:00:00"));
        QCOMPARE(ScheduleTestKit::scalar("select remarck from rcmytask where id=?", {item}).toString(), QString("找财务"));
        // Midnight at both ends does not make the item all day: the flag stays 0 here, and is 1 in
        // the next test where the box is ticked.
        QCOMPARE(ScheduleTestKit::scalar("select isqtsj from rcmytask where id=?", {item}).toInt(), 0);
        QCOMPARE(ScheduleTestKit::scalar("select startdate from rctable where groupid=?", {item}).toString(), QString("2024-12-18 00:00:00"));
        QCOMPARE(ScheduleTestKit::scalar("select enddate from rctable where groupid=?", {item}).toString(), QString("2024-12-20 00:00:00"));
        QCOMPARE(ScheduleTestKit::scalar("select rwjindw from rctable where groupid=?", {item}).toInt(), 25);
        QCOMPARE(ScheduleTestKit::scalar("select tasklevel from rctable where groupid=?", {item}).toInt(), 1);
        QCOMPARE(ScheduleTestKit::scalar("select isgroup from rctable where groupid=?", {item}).toInt(), 0);
        // Its reminder day has passed: it does not pop up at once.
        QCOMPARE(ScheduleTestKit::scalar("select gqwtx from rctable where groupid=?", {item}).toInt(), 1);
        // The delegate became the item's contact; the task keeps its own.
        QCOMPARE(ScheduleTestKit::count("select count(*) from useraction where flag=5 and typestr='日程' and linkid=? and useruid=? "
                                        "and createdate='2024-12-01 10:00:00'", {item, contact}), 1);
        QCOMPARE(ScheduleTestKit::count("select count(*) from useraction where flag=1 and linkid=?", {task}), 1);
        QCOMPARE(ScheduleTestKit::count("select count(*) from doc where dbtype=2 and dbid=?", {item}), 1);
        // Saving leaves the task in place; only converting removes it.
        QCOMPARE(ScheduleTestKit::count("select count(*) from mytask where id=?", {task}), 1);
        // Saved twice: two items of their own.
        p.boxes.clear();
        QVERIFY(treeMenuAction(v, "另存为日程"));
        treeMenuAction(v, "另存为日程")->trigger();
        QCOMPARE(ScheduleTestKit::count("select count(*) from rcmytask where rctitle='交季度报表'"), 2);
        // The schedule view shows them on their day.
        SchedulePage* s = p.showSchedule();
        QVERIFY(s);
        QCOMPARE(itemsNamed(s, "交季度报表").size(), 2);
        // Both copies carry the same times, so it does not matter which one comes first.
        QCOMPARE(itemsNamed(s, "交季度报表").first()->startTime().toDateTime(), QDateTime(QDate(2024, 12, 18), QTime(0, 0)));
        QCOMPARE(itemsNamed(s, "交季度报表").first()->endTime().toDateTime(), QDateTime(QDate(2024, 12, 20), QTime(0, 0)));
    }

    void timesAskedWhenMissing()
    {
        Program p(kNow);
        // The empty due day is what brings up the time dialog.
        const int task = saveTask("去银行", QDate(2024, 12, 15), QDate());
        TasksPage* v = showTasks(p);
        QVERIFY(v);
        focusTask(v, task);
        // Cancel writes nothing and says nothing.
        QDateTime presetStart, presetEnd;
        // Must be set up before the trigger, which does not return until the dialog is closed. The
        // presets are read before reject() and checked afterwards.
        ScheduleTestKit::whenShown("ItemTimeDialog", [&](QWidget* w) {
            auto* dlg = static_cast<ItemTimeDialog*>(w);
            presetStart = dlg->start();
            presetEnd = dlg->end();
            dlg->reject();
        });
        treeMenuAction(v, "另存为日程")->trigger();
        // The known start day is kept at midnight, and the missing end falls back to the current
        // time, 16 December 10:30.
        QCOMPARE(presetStart, QDateTime(QDate(2024, 12, 15), QTime(0, 0)));
        QCOMPARE(presetEnd, kNow);
        QCOMPARE(ScheduleTestKit::count("select count(*) from rcmytask"), 0);
        QCOMPARE(p.boxes.count(), 0);
        // OK, all day: the dialog's values.
        ScheduleTestKit::whenShown("ItemTimeDialog", [&](QWidget* w) {
            auto* dlg = static_cast<ItemTimeDialog*>(w);
            QCOMPARE(dlg->windowTitle(), QString("请设置时间"));
            // Ticking all day does not round the span: 09:00 and 09:30 are stored as set, and only
            // isqtsj records the choice.
            dlg->setSpan(QDateTime(QDate(2024, 12, 17), QTime(9, 0)), QDateTime(QDate(2024, 12, 17), QTime(9, 30)));
            dlg->allDayCheck->setChecked(true);
            dlg->okButton->click();
        });
        treeMenuAction(v, "另存为日程")->trigger();
        QCOMPARE(p.boxes.last(), QString("另存为日程成功!"));
        // No where clause is needed, since the cancelled attempt left no row and this is the only
        // one.
        QCOMPARE(ScheduleTestKit::scalar("select startdate from rctable").toString(), QString("2024-12-17 09:00:00"));
        QCOMPARE(ScheduleTestKit::scalar("select enddate from rctable").toString(), QString("2024-12-17 09:30:00"));
        QCOMPARE(ScheduleTestKit::scalar("select isqtsj from rctable").toInt(), 1);
        QCOMPARE(ScheduleTestKit::scalar("select gqwtx from rctable").toInt(), 0);
    }

    void aVanishedTaskFails()
    {
        Program p(kNow);
        // Both days are given, so no time dialog stands between the command and the failure.
        const int task = saveTask("已删", QDate(2024, 12, 17), QDate(2024, 12, 18));
        TasksPage* v = showTasks(p);
        QVERIFY(v);
        focusTask(v, task);
        // Deleted behind the view's back, after the task was made current: the tree still shows
        // the row while the database no longer has it.
        QVERIFY(ScheduleTestKit::run("delete from mytask where id=?", {task}));
        treeMenuAction(v, "另存为日程")->trigger();
        QCOMPARE(p.boxes.texts(), QStringList({"另存为日程失败!"}));
        QCOMPARE(ScheduleTestKit::count("select count(*) from rcmytask"), 0);
        treeMenuAction(v, "转换为日程")->trigger();
        QCOMPARE(p.boxes.last(), QString("转换为日程失败!"));
        // A group header of the review list finds no task either.
        TaskRows::add("有的", 0, 1, 0, {{"tasklevel", 0}});
        // The list needs at least one task, or grouping would yield no header to select.
        v->loadTasks();
        v->showReviewPage();
        v->reviewPage()->search();
        QAction* byImportance = action(v->reviewPage()->groupMenu(), "重要性");
        QVERIFY(byImportance);
        byImportance->trigger();
        QTreeView* list = nullptr;
        // The page holds tree views that may be hidden, so the visible one is taken.
        for (QTreeView* t : v->reviewPage()->findChildren<QTreeView*>())
            if (t->isVisible()) list = t;
        QVERIFY(list);
        const QModelIndex header = list->model()->index(0, 0);
        // A negative id marks a header, which proves that row 0 is not a task.
        QVERIFY(header.data(TaskItemRoles::TaskIdRole).toInt() < 0);
        list->setFocus();
        list->setCurrentIndex(header);
        p.boxes.clear();
        for (QAction* a : v->findChild<QToolBar*>("ToolBar1")->actions())
            if (a->text() == "另存为日程") a->trigger();
        // Also fails if the toolbar had no such action, because the list would then be empty.
        QCOMPARE(p.boxes.texts(), QStringList({"另存为日程失败!"}));
        QCOMPARE(ScheduleTestKit::count("select count(*) from rcmytask"), 0);
    }

    void convertATaskWithSubtasks()
    {
        Program p(kNow);
        const QDate day(2024, 12, 19);
        // Saved from the top down, as each level needs the id of the one above.
        const int parent = saveTask("搬家", day, day);
        const int child = saveTask("打包", day, day, {}, parent);
        const int grandChild = saveTask("买纸箱", day, day, {}, child);
        // Levels count from 0 at the top: 搬家 is 0, 打包 is 1 and 买纸箱 is 2.
        QCOMPARE(ScheduleTestKit::scalar("select nodelevel from mytask where id=?", {grandChild}).toInt(), 2);
        // Stands outside the converted branch, to show that the removal stops at its edge.
        const int other = saveTask("别的", day, day);
        TasksPage* v = showTasks(p);
        QVERIFY(v);
        focusTask(v, parent);
        // Answered 否: nothing happens.
        p.boxes.queue(QMessageBox::No);
        treeMenuAction(v, "转换为日程")->trigger();
        QCOMPARE(p.boxes.texts(), QStringList({"确定删除该任务、子任务以及与之有关的所有数据吗？"}));
        QCOMPARE(ScheduleTestKit::count("select count(*) from mytask"), 4);
        QCOMPARE(ScheduleTestKit::count("select count(*) from rcmytask"), 0);
        // 是: one item, the three tasks gone from the account and the tree.
        p.boxes.queue(QMessageBox::Yes);
        // The answer is queued before the trigger because the question is asked during it.
        treeMenuAction(v, "转换为日程")->trigger();
        QCOMPARE(p.boxes.last(), QString("转换为日程成功!"));
        QCOMPARE(ScheduleTestKit::count("select count(*) from rcmytask where rctitle='搬家'"), 1);
        // The subtasks are removed without becoming items of their own.
        QCOMPARE(ScheduleTestKit::count("select count(*) from rcmytask"), 1);
        QCOMPARE(ScheduleTestKit::count("select count(*) from mytask where id in (?,?,?)", {parent, child, grandChild}), 0);
        QCOMPARE(ScheduleTestKit::count("select count(*) from mytask where id=?", {other}), 1);
        // Checks the tree apart from the database: -1 means the task is no longer in it, 0 that it
        // is at the top level.
        QCOMPARE(Tasks::TaskTreeLevel(parent), -1);
        QCOMPARE(Tasks::TaskTreeLevel(grandChild), -1);
        QCOMPARE(Tasks::TaskTreeLevel(other), 0);
        // A task without subtasks converts without a question.
        p.boxes.clear();
        // The earlier current task is gone, so the remaining one has to be selected.
        focusTask(v, other);
        treeMenuAction(v, "转换为日程")->trigger();
        // The confirmation would be listed first if it had been asked, as it was for the parent.
        QCOMPARE(p.boxes.texts(), QStringList({"转换为日程成功!"}));
        QCOMPARE(ScheduleTestKit::count("select count(*) from mytask"), 0);
    }
};

QM_TEST_MAIN(TestTaskSchedule)
#include "tst_taskschedule.moc"
