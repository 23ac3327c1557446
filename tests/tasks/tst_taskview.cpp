// The task module window driven through its widgets: rows and sorting,
// completion by check box, the completed-task filter across restarts, the
// moves by buttons, keys, popup items and drag and drop, internal links,
// deletion, the column layout and the editor commands.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "tasks/ListWidgets.h"
#include "support/Widgets.h"
#include "TaskRows.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "core/ModuleRegistry.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskTreeView.h"
#include "tasks/Tasks.h"
#include "tasks/TasksPage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QToolButton>

using namespace TaskRows;

namespace {

// Every test runs at this fixed moment. "Today" is therefore 20 May 2024, day differences in the
// data below count back from it, and a completion stored by the view reads "2024-05-20 10:30:15".
const QDateTime kNow(QDate(2024, 5, 20), QTime(10, 30, 15));

// Opens the file anew on each call, so a check sees what has been written to it by then.
QString ini(const QString& key)
{
    IniFile f(ConfigIniPath());
    return f.readString("TASK", key);
}

// Positions as stored: "id:nodeindex:parentid:nodelevel" for every task.
QString storedPositions()
{
    SqlQuery q(&Db());
    // Sorted by id and not by position, so two snapshots compare equal exactly when no task's
    // place, parent or level has changed and no task was added or removed.
    RunSql(q, "select id, nodeindex, parentid, nodelevel from mytask order by id");
    QStringList out;
    for (; !q.eof(); q.next())
        out << QStringLiteral("%1:%2:%3:%4").arg(q.toInt("id")).arg(q.toInt("nodeindex")).arg(q.toInt("parentid")).arg(q.toInt("nodelevel"));
    return out.join(' ');
}

} // namespace

// Each test usually writes its rows with add() first and opens the view afterwards. Rows written
// behind an open view have to be announced, as refreshFollowsTheAccount does. The tests then
// operate the real widgets and compare three places: what the tree shows, what the model's forest
// holds and what the database stored.
class TestTaskView : public QObject {
    Q_OBJECT

    TasksPage* view() const { return view_; }
    // Valid only while a view is open, since view_ is dereferenced. The same holds for tree() and
    // for every helper built on these two.
    TaskTreeModel* model() const { return view_->model(); }
    TaskTreeView* tree() const { return view_->tree(); }
    // Indexes are looked up by task id each time they are needed and not kept, because a move, a
    // sort or a reload can change a task's row and parent.
    QModelIndex idx(int id, int column = 0) const { return model()->indexOf(id, column); }

    void openView()
    {
        view_ = ListWidgets::openTaskView(1000, 500);
        QVERIFY(view_);
        // Subtasks need a visible row of their own, otherwise clickBox and dropAt would have no
        // rectangle to aim at.
        tree()->expandAll();
    }
    // Replaces the view while the account, the clock and the ini file stay. What the new view
    // shows must therefore be rebuilt from what was stored outside the old widget. Widget pointers
    // taken before the call are dead afterwards and have to be looked up again.
    void restart()
    {
        view_->closeView();
        delete view_;
        // The old view must be gone as far as Tasks is concerned before the next one opens.
        QVERIFY(!Tasks::TaskViewExists());
        openView();
    }
    // Children of a task (0: top level) in display order.
    QString order(int parent = 0) const
    {
        QStringList ids;
        // The tests and the database write 0 for the top level while the forest has its own root
        // id, hence the mapping. The ids come from the model, so rows that the completed filter
        // hides in the tree are still listed; shown() is the check for those.
        for (int id : model()->forest().childrenOf(parent == 0 ? TaskForest::RootId : parent)) ids << QString::number(id);
        return ids.join(',');
    }
    bool shown(int id) const
    {
        // Hiding is a flag on one row under one parent. This looks at the task's own row only, so
        // a subtask under a collapsed or hidden parent can still count as shown.
        const QModelIndex i = idx(id);
        return !tree()->isRowHidden(i.row(), i.parent());
    }
    void focus(int id)
    {
        // Focus comes before the current row: an item view that gains focus without a current item
        // may choose one itself, and the row asked for must have the last word. Keys, buttons and
        // popup items then act on that row.
        tree()->setFocus();
        tree()->setCurrentIndex(idx(id));
    }
    // A mouse click on the task's check box.
    void clickBox(int id)
    {
        const QModelIndex i = idx(id);
        // visualRect is in viewport coordinates, so the row has to be scrolled into sight before
        // its rectangle can be clicked.
        tree()->scrollTo(i);
        QStyleOptionViewItem opt;
        // The option is filled much as the delegate would fill it, so that the style can say where
        // it draws the check box. This keeps the click on target under different styles and font
        // sizes.
        opt.initFrom(tree()->viewport());
        opt.rect = tree()->visualRect(i);
        // Without HasCheckIndicator the style reserves no room for a check box and the rectangle
        // asked for below would be empty.
        opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        opt.text = i.data().toString();
        opt.checkState = Qt::CheckState(i.data(Qt::CheckStateRole).toInt());
        const QRect box = tree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, tree());
        // Item views take mouse input on their viewport, which is also the coordinate system of
        // the rectangle.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, box.center());
    }
    void clickHeader(int column)
    {
        QHeaderView* h = tree()->header();
        // The middle of the section keeps clear of its edges, where a press would start resizing
        // the column instead of sorting. sectionViewportPosition already allows for horizontal
        // scrolling.
        const QPoint p(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    }
    // Plays a whole drag onto the target's row and takes ownership of mime, so each call needs a
    // fresh object. The target must be visible in the tree.
    void dropAt(int targetId, TaskForest::DropPosition where, QMimeData* mime)
    {
        const QRect r = tree()->visualRect(idx(targetId));
        // Above and Below aim one pixel inside the row's edge, On at its middle. For a row with
        // top 40 and height 20, bottom() is 59, so the points are 41, 58 and 49.
        const int y = where == TaskForest::DropPosition::On ? r.center().y()
                    : where == TaskForest::DropPosition::Above ? r.top() + 1 : r.bottom() - 1;
        const QPoint p(r.center().x(), y);
        QWidget* vp = tree()->viewport();
        QDragEnterEvent enter(p, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, {});
        // Enter, move and drop follow each other as in a real drag. sendEvent returns only after
        // the event is handled, so mime is still alive for all three and can be deleted at the
        // end.
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(p, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &move);
        QDropEvent drop(QPointF(p), Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(vp, &drop);
        delete mime;
    }

private Q_SLOTS:
    // Runs before every test and every data row. The home is reset before the account is created,
    // and the clock and the message box answers are in place before a view can open.
    void init()
    {
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("view");
        clock_ = std::make_unique<FixedClock>(kNow);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    // Runs after a failed test too, when a view may still be open. The view goes first, while the
    // account and the clock it works with still exist; the rest is released in the reverse order
    // of init().
    void cleanup()
    {
        delete view_;
        // The opener set by editorCommandsOnlyWithAnEditor refers to a local list of that test, so
        // it must not outlive it even when the test stops halfway.
        Tasks::SetTaskEditorOpener({});
        boxes_.reset();
        clock_.reset();
        account_.reset();
    }

    void registryCreatesTheTaskView()
    {
        InstallModules();
        QVERIFY(ModuleRegistry::has(ViewKind::Task));
        // This view does not go into view_, so the test deletes it itself. TaskViewExists must
        // follow the object's lifetime even though closeView is not called.
        ModuleView* v = ModuleRegistry::create(ViewKind::Task, nullptr);
        QVERIFY(qobject_cast<TasksPage*>(v));
        QVERIFY(Tasks::TaskViewExists());
        delete v;
        QVERIFY(!Tasks::TaskViewExists());
    }

    void rowsShowDueWordsProgressAndIcons()
    {
        // The due time is midnight, over ten hours before the fixed clock, and yet the task is due
        // today and not overdue: the day decides, not the time.
        const int today = add("今天到期", 0, 0, 0, {{"enddtime", "2024-05-20 00:00:00"}});
        // Progress outside the range 0 to 100 is stored on purpose here and in the next row. The
        // column must show 150 as 100% and -5 as 0%.
        const int overdue = add("过期", 0, 1, 150, {{"enddtime", "2024-05-17 00:00:00"}, {"remarck", "注意"}});
        const int negative = add("负数", 0, 2, -5);
        const int done = add("完成", 0, 3, 100, {{"enddtime", "2024-05-17 00:00:00"}, {"txxxmsg", "已完成"}});
        const int waiting = add("等待", 0, 4, 10, {{"txxxmsg", "正等待"}});
        IniFile f(ConfigIniPath());
        f.writeString("TASK", "EndFontColor", "$00FF0000"); // blue-green-red: blue
        // Saved before the view opens, so that the colour is there when the view reads its
        // settings.
        f.save();
        openView();
        const int due = TaskRowRules::Due, prog = TaskRowRules::Progress, notes = TaskRowRules::Notes;
        QCOMPARE(idx(today, due).data().toString(), QStringLiteral("今天"));
        QCOMPARE(idx(today, due).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        QCOMPARE(idx(overdue, due).data().toString(), QStringLiteral("2024-05-17"));
        // 17 May is three days past, so the date itself is shown, in red, instead of a word.
        QCOMPARE(idx(overdue, due).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QCOMPARE(idx(overdue, prog).data().toString(), QStringLiteral("100%"));
        QCOMPARE(idx(negative, prog).data().toString(), QStringLiteral("0%"));
        // The notes icon and its hint only where there are notes.
        QVERIFY(!idx(overdue, notes).data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(idx(overdue, notes).data(Qt::ToolTipRole).toString(), QStringLiteral("[备注]"));
        // The column shows its icon alone; the notes text must not appear in the cell.
        QVERIFY(idx(overdue, notes).data().toString().isEmpty());
        QVERIFY(idx(today, notes).data(Qt::DecorationRole).isNull());
        // A completed row: struck out in the completed colour, the due
        // column keeping its own colour.
        QVERIFY(idx(done, 0).data(Qt::FontRole).value<QFont>().strikeOut());
        QCOMPARE(idx(done, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
        // Same due date as the overdue row above. Completion strikes the date out but does not
        // replace red with the completed colour.
        QCOMPARE(idx(done, due).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(idx(done, due).data(Qt::FontRole).value<QFont>().strikeOut());
        // The state 正等待 shows as italics in the progress column.
        QVERIFY(idx(waiting, prog).data(Qt::FontRole).value<QFont>().italic());
        QVERIFY(idx(done, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked);
        // The rows paint.
        QVERIFY(!view()->grab().isNull());
    }

    void sortingByDueKeepsTasksWithoutDueLast()
    {
        // a and c share a due date so that the handling of ties shows in both directions, and the
        // task without a date is stored second so that sorting has to move it.
        const int a = add("a", 0, 0, 0, {{"enddtime", "2024-06-01 00:00:00"}});
        const int none = add("none", 0, 1);
        const int b = add("b", 0, 2, 0, {{"enddtime", "2024-05-01 00:00:00"}});
        const int c = add("c", 0, 3, 0, {{"enddtime", "2024-06-01 00:00:00"}});
        openView();
        // Before any click the rows follow their nodeindex.
        QCOMPARE(order(), QStringLiteral("%1,%2,%3,%4").arg(a).arg(none).arg(b).arg(c));
        auto* up = TestWidgets::findByText<QToolButton>(view(), "sbTaskUp");
        QVERIFY(up->isEnabled());
        clickHeader(TaskRowRules::Due);
        QCOMPARE(view()->sortColumn(), int(TaskRowRules::Due));
        QCOMPARE(order(), QStringLiteral("%1,%2,%3,%4").arg(b).arg(a).arg(c).arg(none));
        // Under a date sort the neighbours on screen are not the neighbours in the stored order,
        // so moving up is switched off.
        QVERIFY(!up->isEnabled());
        clickHeader(TaskRowRules::Due);
        QCOMPARE(view()->sortOrder(), Qt::DescendingOrder);
        // Not simply the ascending list reversed: a stays before c although their dates tie, and
        // the task without a date stays at the end in this direction too.
        QCOMPARE(order(), QStringLiteral("%1,%2,%3,%4").arg(a).arg(c).arg(b).arg(none));
        // 手动排序 brings back the stored order (in the header's direction)
        // and the move buttons.
        clickHeader(TaskRowRules::Due);
        // The click just before turned the header from descending back to ascending, so the stored
        // order returns as a, none, b, c and not backwards.
        QVERIFY(TestWidgets::clickButton(view(), "手动排序"));
        QVERIFY(up->isEnabled());
        QCOMPARE(order(), QStringLiteral("%1,%2,%3,%4").arg(a).arg(none).arg(b).arg(c));
    }

    // The arrow stands on the column the rows are sorted by: none visible in
    // the stored order, 开始日期 once the rows follow it, also after the rows
    // are read again.
    void sortArrowFollowsTheRowsOrder()
    {
        const int late = add("late", 0, 0, 0, {{"startdtime", "2024-06-01 00:00:00"}});
        const int early = add("early", 0, 1, 0, {{"startdtime", "2024-04-01 00:00:00"}});
        const int middle = add("middle", 0, 2, 0, {{"startdtime", "2024-05-01 00:00:00"}});
        openView();
        QHeaderView* h = tree()->header();
        QCOMPARE(order(), QStringLiteral("%1,%2,%3").arg(late).arg(early).arg(middle));
        // The indicator counts as shown even in the stored order, so the section it stands on is
        // what decides whether an arrow is visible.
        QVERIFY(h->isSortIndicatorShown());
        // The stored order: the arrow, if any, on the hidden order column.
        QVERIFY2(h->sortIndicatorSection() < 0 || tree()->isColumnHidden(h->sortIndicatorSection()),
                 qPrintable(QString::number(h->sortIndicatorSection())));
        clickHeader(TaskRowRules::Start);
        QCOMPARE(h->sortIndicatorSection(), int(TaskRowRules::Start));
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(order(), QStringLiteral("%1,%2,%3").arg(early).arg(middle).arg(late));
        // Reading the rows again delivers them in stored order, so the view has to apply its sort
        // once more and leave the arrow in place.
        Tasks::LoadTasks();
        QCOMPARE(h->sortIndicatorSection(), int(TaskRowRules::Start));
        QCOMPARE(order(), QStringLiteral("%1,%2,%3").arg(early).arg(middle).arg(late));
        QVERIFY(TestWidgets::clickButton(view(), "手动排序"));
        QVERIFY(tree()->isColumnHidden(h->sortIndicatorSection()));
        QCOMPARE(order(), QStringLiteral("%1,%2,%3").arg(late).arg(early).arg(middle));
    }

    void checkingAsksAndCompletes()
    {
        const int id = add("任务", 0, 0, 20, {{"txxxmsg", "进行中"}});
        // A reminder row belongs to a task through groupid. It starts at rwjindw 0 so that the
        // change to 100 on completion can be counted.
        exec("insert into rwtable (groupid, rwjindw) values (?, 0)", {id});
        openView();
        // The answer is queued before the click, because the question opens and must be answered
        // while the click is still being handled.
        boxes_->queue(QMessageBox::No);
        clickBox(id);
        QCOMPARE(boxes_->texts(), QStringList{"是否确认该任务已完成？"});
        QCOMPARE(field(id, "progress").toInt(), 20);
        // Answering No must leave the box as it was: the check state comes from the task's
        // progress and is not toggled by the click alone.
        QCOMPARE(idx(id).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        boxes_->queue(QMessageBox::Yes);
        clickBox(id);
        QCOMPARE(boxes_->count(), 2);
        QCOMPARE(field(id, "progress").toInt(), 100);
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("已完成"));
        QCOMPARE(field(id, "Achievetime").toString(), QStringLiteral("2024-05-20 10:30:15"));
        QCOMPARE(count("select count(*) from rwtable where groupid=? and rwjindw=100", {id}), 1);
        QCOMPARE(idx(id).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The model's own copy must be up to date as well, without a reload.
        QCOMPARE(model()->forest().task(id)->progress, 100);

        // Unchecking asks nothing and reopens; the reminders stay done.
        clickBox(id);
        QCOMPARE(boxes_->count(), 2);
        // Reopening sets 50 and does not bring back the 20 the task had before it was completed.
        QCOMPARE(field(id, "progress").toInt(), 50);
        QCOMPARE(field(id, "txxxmsg").toString(), QStringLiteral("进行中"));
        QVERIFY(field(id, "Achievetime").isNull());
        QCOMPARE(count("select count(*) from rwtable where groupid=? and rwjindw=100", {id}), 1);

        // 已完成 in the popup asks as well.
        focus(id);
        boxes_->queue(QMessageBox::Yes);
        QVERIFY(TestWidgets::triggerAction(view(), "已完成"));
        QCOMPARE(boxes_->count(), 3);
        QCOMPARE(field(id, "progress").toInt(), 100);
        // Once more on a completed task: no question, nothing written.
        clock_->advance(60);
        QVERIFY(TestWidgets::triggerAction(view(), "已完成"));
        QCOMPARE(boxes_->count(), 3);
        // The clock has moved on since the first completion, so a second write would have left a
        // later time here.
        QCOMPARE(field(id, "Achievetime").toString(), QStringLiteral("2024-05-20 10:30:15"));
    }

    void checkingTracksSubtasks()
    {
        const int p = add("父", 0, 0, 0);
        const int c1 = add("子1", p, 0, 0);
        const int c2 = add("子2", p, 1, 0);
        const int q = add("另一个父", 0, 1, 0);
        const int d1 = add("子3", q, 0, 0);
        const int d2 = add("子4", q, 1, 0);
        openView();
        // The steps below rely on tracking being on by default in a fresh home.
        QVERIFY(view()->autoCheckSubtasks());

        // Checking a parent completes its subtasks.
        clickBox(p);
        for (int id : {p, c1, c2}) QCOMPARE(field(id, "progress").toInt(), 100);
        // Unchecking one of them reopens the parent.
        clickBox(c1);
        QCOMPARE(field(c1, "progress").toInt(), 50);
        // One open subtask is enough to reopen a completed parent, which falls from 100 to 50 like
        // the subtask itself. The other subtask is left alone.
        QCOMPARE(field(p, "progress").toInt(), 50);
        QCOMPARE(field(p, "txxxmsg").toString(), QStringLiteral("进行中"));
        QCOMPARE(field(c2, "progress").toInt(), 100);
        // The mixed state comes from the subtasks: c2 is completed and c1 is not.
        QCOMPARE(idx(p).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));

        // A parent that was not completed keeps its progress when it turns
        // mixed, and is completed with its last subtask.
        clickBox(d1);
        QCOMPARE(field(d1, "progress").toInt(), 100);
        // Contrast with the first parent: this one was at 0 and not completed, so there is nothing
        // to reopen and its progress is not set to 50.
        QCOMPARE(field(q, "progress").toInt(), 0);
        QCOMPARE(idx(q).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
        clickBox(d2);
        QCOMPARE(field(q, "progress").toInt(), 100);
        QCOMPARE(field(q, "txxxmsg").toString(), QStringLiteral("已完成"));

        // Without tracking a parent goes alone.
        Tasks::SetAutoCheckSubtasks(false);
        clickBox(c1);
        // This order shows that tracking is off. With tracking, completing c1 would already have
        // completed p, and this click would then reopen it to 50 instead of leaving it at 100.
        clickBox(p);
        QCOMPARE(field(p, "progress").toInt(), 100);
        QCOMPARE(field(c1, "progress").toInt(), 100);
        clickBox(p);
        QCOMPARE(field(p, "progress").toInt(), 50);
        QCOMPARE(field(c1, "progress").toInt(), 100);
    }

    void completedFilterSurvivesRestart()
    {
        // The time is chosen to tell days from hours. From 13 May 23:00 to the fixed clock is less
        // than seven times 24 hours, but the dates are seven days apart, and the filter hides the
        // task. 14 May is six days back and stays visible.
        const int sevenAgo = add("七天前", 0, 0, 100, {{"Achievetime", "2024-05-13 23:00:00"}});
        const int sixAgo = add("六天前", 0, 1, 100, {{"Achievetime", "2024-05-14 08:00:00"}});
        const int noTime = add("无完成时间", 0, 2, 100);
        const int open = add("未完成", 0, 3, 30);
        openView();
        // The check box is a neighbour of the tree and is found by object name, since its text
        // changes with the chosen mode.
        auto* box = tree()->parentWidget()->findChild<QCheckBox*>("chHideCompletedTasks");
        QVERIFY(box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("显示已完成的任务"));
        for (int id : {sevenAgo, sixAgo, noTime, open}) QVERIFY(shown(id));

        QVERIFY(TestWidgets::triggerAction(view()->findChild<QMenu*>("PopupMenu3"), "隐藏7天前完成的任务"));
        QCOMPARE(box->text(), QStringLiteral("隐藏7天前完成的任务"));
        QVERIFY(!shown(sevenAgo));
        QVERIFY(shown(sixAgo));
        // A completed task without a completion time counts as old and is hidden too; an open task
        // is not touched by this mode.
        QVERIFY(!shown(noTime));
        QVERIFY(shown(open));

        restart();
        // The earlier pointer went away with the old view.
        box = tree()->parentWidget()->findChild<QCheckBox*>("chHideCompletedTasks");
        // The mode is kept as a number, here the number of days.
        QCOMPARE(view()->completedMode(), 7);
        QVERIFY(box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("隐藏7天前完成的任务"));
        QVERIFY(!shown(sevenAgo));
        QVERIFY(shown(sixAgo));

        // Mode 100: only completed tasks while checked, every task unchecked.
        QVERIFY(TestWidgets::triggerAction(view()->findChild<QMenu*>("PopupMenu3"), "只显示已完成的任务"));
        QVERIFY(!shown(open));
        QVERIFY(shown(noTime));
        box->click();
        QVERIFY(!box->isChecked());
        for (int id : {sevenAgo, sixAgo, noTime, open}) QVERIFY(shown(id));
        // The unchecked state is in the ini file straight after the click, before the view closes.
        QCOMPARE(ini("CheckBox1"), QStringLiteral("0"));
        restart();
        box = tree()->parentWidget()->findChild<QCheckBox*>("chHideCompletedTasks");
        // Mode and check box are stored separately: switching the filter off must not forget which
        // filter it was.
        QCOMPARE(view()->completedMode(), 100);
        QVERIFY(!box->isChecked());
        for (int id : {sevenAgo, sixAgo, noTime, open}) QVERIFY(shown(id));
        box->click();
        // Checking the box again brings the remembered mode back into force without choosing it in
        // the menu.
        QVERIFY(!shown(open));
        QVERIFY(shown(sevenAgo));
    }

    void moveUpStoresTheSwappedTasksAndSurvivesReload()
    {
        QList<int> ids;
        for (int i = 0; i < 4; ++i) ids << add(QStringLiteral("t%1").arg(i), 0, i);
        openView();
        focus(ids[3]);
        // The last task changes places with the one above it: ids[3] goes from 3 to 2 and ids[2]
        // from 2 to 3, while the first two keep 0 and 1.
        QVERIFY(TestWidgets::clickButton(view(), "上移"));
        QCOMPARE(view()->moveKind(), QStringLiteral("up"));
        QCOMPARE(order(), QStringLiteral("%1,%2,%3,%4").arg(ids[0]).arg(ids[1]).arg(ids[3]).arg(ids[2]));
        QCOMPARE(field(ids[3], "nodeindex").toInt(), 2);
        QCOMPARE(field(ids[2], "nodeindex").toInt(), 3);
        // The moved task stays the current one, so pressing the button again would carry on with
        // the same task.
        QCOMPARE(tree()->currentIndex(), idx(ids[3]));
        // The order survives 手动排序 and a restart.
        QVERIFY(TestWidgets::clickButton(view(), "手动排序"));
        QCOMPARE(order(), QStringLiteral("%1,%2,%3,%4").arg(ids[0]).arg(ids[1]).arg(ids[3]).arg(ids[2]));
        restart();
        QCOMPARE(order(), QStringLiteral("%1,%2,%3,%4").arg(ids[0]).arg(ids[1]).arg(ids[3]).arg(ids[2]));
    }

    void orderWithTiedPositionsSurvivesReload()
    {
        // New tasks often share position 0; a move must still leave an
        // order that the next load gives back.
        const int a = add("a"), b = add("b"), c = add("c");
        openView();
        focus(a);
        // All three tasks share one position, so exchanging the two stored values would change
        // nothing. The move has to store positions that really differ for the new order to outlast
        // the restart.
        QVERIFY(TestWidgets::clickButton(view(), "下移"));
        const QString shownOrder = order();
        QCOMPARE(shownOrder, QStringLiteral("%1,%2,%3").arg(b).arg(a).arg(c));
        restart();
        QCOMPARE(order(), shownOrder);
    }

    void movesWithoutAPlaceDoNothing_data()
    {
        // Each row pairs a button with a task that has nowhere to go in that direction: no
        // neighbour above or below, no parent to leave, or no preceding sibling to become a child
        // of.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("which"); // p: top-level parent, x: first child, y: last child
        QTest::newRow("上移 first child") << "上移" << "x";
        QTest::newRow("下移 last child") << "下移" << "y";
        QTest::newRow("移出 top level") << "移出" << "p";
        QTest::newRow("移入 first child") << "移入" << "x";
    }
    void movesWithoutAPlaceDoNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, which);
        const int p = add("p", 0, 0);
        const int x = add("x", p, 0);
        const int y = add("y", p, 1);
        add("t", 0, 1);
        openView();
        // Taken after the view has opened, so that only the button can be the cause of a
        // difference.
        const QString before = storedPositions();
        const QString top = order(), kids = order(p);
        focus(which == "p" ? p : which == "x" ? x : y);
        QVERIFY(TestWidgets::clickButton(view(), button));
        QCOMPARE(storedPositions(), before);
        QCOMPARE(order(), top);
        QCOMPARE(order(p), kids);
        // A successful move leaves its kind here, such as "up" or "Drag"; a refused one must leave
        // it empty.
        QVERIFY(view()->moveKind().isEmpty());
    }

    void keysPopupItemsAndCommandsMove()
    {
        const int x = add("x", 0, 0);
        const int y = add("y", 0, 1);
        const int z = add("z", 0, 2);
        openView();
        focus(y);
        // Moving in makes y a child of the sibling just above it, so x becomes its parent and its
        // level rises from 0 to 1.
        QTest::keyClick(tree(), Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(order(x), QString::number(y));
        QCOMPARE(field(y, "parentid").toInt(), x);
        QCOMPARE(field(y, "nodelevel").toInt(), 1);
        QCOMPARE(field(z, "nodeindex").toInt(), 1); // renumbered after y left
        QVERIFY(tree()->isExpanded(idx(x)));

        // The popup item is found by its full text, including the spaces and the shortcut.
        QVERIFY(TestWidgets::triggerAction(view(), "移出   Ctrl+Alt+←"));
        // A task that moves out lands directly after its former parent, before z, and not at the
        // end of the list.
        QCOMPARE(order(), QStringLiteral("%1,%2,%3").arg(x).arg(y).arg(z));
        QCOMPARE(field(y, "parentid").toInt(), 0);
        QCOMPARE(field(y, "nodelevel").toInt(), 0);

        QVERIFY(view()->supports(ViewCommand::MoveDown));
        view()->runCommand(ViewCommand::MoveDown);
        QCOMPARE(order(), QStringLiteral("%1,%2,%3").arg(x).arg(z).arg(y));
        QTest::keyClick(tree(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(order(), QStringLiteral("%1,%2,%3").arg(x).arg(y).arg(z));
        // After all the moves the top level is numbered 0, 1, 2 again without gaps.
        QCOMPARE(field(y, "nodeindex").toInt(), 1);
        QCOMPARE(field(z, "nodeindex").toInt(), 2);
    }

    void moveOutLowersSubtaskLevels()
    {
        const int p = add("p", 0, 0);
        const int q = add("q", p, 0);
        const int r = add("r", q, 0);
        const int s = add("s", r, 0);
        // The levels are written to match the real depth of 1, 2 and 3, so that the change after
        // the move can be read off exactly.
        exec("update mytask set nodelevel=1 where id=?", {q});
        exec("update mytask set nodelevel=2 where id=?", {r});
        exec("update mytask set nodelevel=3 where id=?", {s});
        openView();
        focus(q);
        QVERIFY(TestWidgets::clickButton(view(), "移出"));
        QCOMPARE(order(), QStringLiteral("%1,%2").arg(p).arg(q));
        QCOMPARE(field(q, "parentid").toInt(), 0);
        QCOMPARE(field(q, "nodelevel").toInt(), 0);
        // Only q gets a new parent, but its whole branch comes one level up: q from 1 to 0, r from
        // 2 to 1, s from 3 to 2.
        QCOMPARE(field(r, "nodelevel").toInt(), 1);
        QCOMPARE(field(s, "nodelevel").toInt(), 2);
    }

    void dragAndDrop()
    {
        const int a = add("a", 0, 0);
        const int child = add("child", a, 0);
        const int b = add("b", 0, 1);
        openView();
        const QString before = storedPositions();
        // Onto its own subtask: nothing moves.
        focus(a);
        // The data comes from the model itself, as it would in a drag started in the tree.
        dropAt(child, TaskForest::DropPosition::On, model()->mimeData({idx(a)}));
        QCOMPARE(storedPositions(), before);
        QCOMPARE(order(), QStringLiteral("%1,%2").arg(a).arg(b));
        // Files from elsewhere move nothing.
        auto* files = new QMimeData;
        // File addresses instead of task rows; the tree must not take them for tasks.
        files->setUrls({QUrl::fromLocalFile("/tmp/x.txt")});
        dropAt(a, TaskForest::DropPosition::On, files);
        QCOMPARE(storedPositions(), before);
        // Onto another task: the first child of it, stored and expanded.
        focus(b);
        dropAt(a, TaskForest::DropPosition::On, model()->mimeData({idx(b)}));
        QCOMPARE(view()->moveKind(), QStringLiteral("Drag"));
        // A dropped task goes before the existing children, so b takes index 0 and child is pushed
        // from 0 to 1.
        QCOMPARE(order(a), QStringLiteral("%1,%2").arg(b).arg(child));
        QCOMPARE(field(b, "parentid").toInt(), a);
        QCOMPARE(field(b, "nodelevel").toInt(), 1);
        QCOMPARE(field(b, "nodeindex").toInt(), 0);
        QCOMPARE(field(child, "nodeindex").toInt(), 1);
        QVERIFY(tree()->isExpanded(idx(a)));
        // Below a task: after it.
        focus(b);
        // Row a is expanded and its first child is the next row on screen, yet a drop at its lower
        // edge means after a on the same level, not into it.
        dropAt(a, TaskForest::DropPosition::Below, model()->mimeData({idx(b)}));
        QCOMPARE(order(), QStringLiteral("%1,%2").arg(a).arg(b));
        QCOMPARE(field(b, "parentid").toInt(), 0);
    }

    void copyInternalLink()
    {
        // Inserted with fixed ids, so that the expected link text can be written out in full.
        exec("insert into mytask (id, rctitle, parentid, nodeindex, progress) values (12, 'A', 0, 0, 0)");
        exec("insert into mytask (id, rctitle, parentid, nodeindex, progress) values (13, 'B', 0, 1, 0)");
        openView();
        // Emptied first, so that text left by an earlier copy cannot pass for a new one.
        QGuiApplication::clipboard()->clear();
        focus(12);
        QVERIFY(TestWidgets::triggerAction(view(), "复制内部链接地址"));
        // The text starts with a line break, has one line for each task and ends with a line break
        // and a space. In the literal each pair of backslashes stands for one.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\r\n{任务}A \\\\Quillmarch:Task_12\r\n "));
        // Several tasks in tree order, whatever the order of selecting.
        tree()->selectionModel()->select(idx(13), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Adds to the selection instead of replacing it, so 13 was selected before 12 while the
        // links must list 12 first.
        tree()->selectionModel()->select(idx(12), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(TestWidgets::triggerAction(view(), "复制内部链接地址"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("\r\n{任务}A \\\\Quillmarch:Task_12\r\n{任务}B \\\\Quillmarch:Task_13\r\n "));
        QGuiApplication::clipboard()->clear();
        QVERIFY(Tasks::CopyTaskLink(12));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\r\n{任务}A \\\\Quillmarch:Task_12\r\n "));
        // An id without a task is reported by the return value.
        QVERIFY(!Tasks::CopyTaskLink(99));
    }

    void deleteAsksAndRemovesSubtasks()
    {
        const int p = add("p", 0, 0);
        const int c = add("c", p, 0);
        const int other = add("other", 0, 1);
        // The link and the reminder hang on the subtask and not on p, so deleting p has to reach
        // the records of its subtasks too.
        exec("insert into tasklinkplace (taskid, placename) values (?, 'x')", {c});
        exec("insert into rwtable (groupid) values (?)", {c});
        openView();
        focus(p);
        boxes_->queue(QMessageBox::No);
        QTest::keyClick(tree(), Qt::Key_Delete);
        QCOMPARE(boxes_->last(), QStringLiteral("确定删除选择的任务数据以及与之有关的所有数据吗？"));
        // No leaves the stored tasks and the tree unchanged.
        QCOMPARE(count("select count(*) from mytask"), 3);
        QVERIFY(model()->forest().contains(p));

        boxes_->queue(QMessageBox::Yes);
        QTest::keyClick(tree(), Qt::Key_Delete);
        QCOMPARE(count("select count(*) from mytask"), 1);
        QCOMPARE(count("select count(*) from tasklinkplace"), 0);
        QCOMPARE(count("select count(*) from rwtable"), 0);
        QVERIFY(!model()->forest().contains(p));
        QVERIFY(!model()->forest().contains(c));
        QCOMPARE(order(), QString::number(other));

        // The editor's delete: no question, with or without the view.
        const int e = add("e", other, 0);
        // The subtask was added after the load, so it has to be announced before the deletion can
        // be seen to take it out of the open tree.
        Tasks::RefreshTask(e);
        const int before = boxes_->count();
        QVERIFY(Tasks::DeleteTask(other));
        QCOMPARE(boxes_->count(), before);
        QCOMPARE(count("select count(*) from mytask"), 0);
        // The open view follows the deletion at once, without a reload.
        QCOMPARE(model()->forest().count(), 0);
    }

    void refreshFollowsTheAccount()
    {
        const int kept = add("kept", 0, 0, 0);
        openView();
        // A task and a subtask created since the load.
        const int parent = add("new parent", 0, 1);
        const int sub = add("new sub", parent, 0);
        // The parent is announced before its subtask, so that the subtask finds it in the tree and
        // can be placed under it.
        Tasks::RefreshTask(parent);
        Tasks::RefreshTask(sub);
        QCOMPARE(order(parent), QString::number(sub));
        // A changed task is re-read; completed, it follows the filter.
        QVERIFY(TestWidgets::triggerAction(view()->findChild<QMenu*>("PopupMenu3"), "隐藏已完成的任务"));
        // Written directly to the database, past the view, which learns of the change only through
        // RefreshTask.
        exec("update mytask set rctitle='renamed', progress=100 where id=?", {kept});
        Tasks::RefreshTask(kept);
        QCOMPARE(idx(kept).data().toString(), QStringLiteral("renamed"));
        QCOMPARE(idx(kept).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The row is hidden in the tree but still in the model, which is why its title and check
        // state could be read just above.
        QVERIFY(!shown(kept));
        // A task deleted elsewhere leaves the tree; its subtask stays.
        exec("delete from mytask where id=?", {parent});
        // The row is already gone from the database; this call takes the task out of the lists as
        // well.
        Tasks::RemoveTaskFromLists(parent);
        QVERIFY(!model()->forest().contains(parent));
        QVERIFY(model()->forest().contains(sub));
    }

    void columnLayoutSurvivesRestart()
    {
        add("a");
        openView();
        QHeaderView* h = tree()->header();
        // Three separate changes are made, to visibility, position and width, each on a different
        // column so that none can cover for another.
        tree()->setColumnHidden(TaskRowRules::Modified, true);
        // moveSection works with visual positions, so the column's present one is looked up first.
        h->moveSection(h->visualIndex(TaskRowRules::Due), 3);
        h->resizeSection(TaskRowRules::Subject, 222);
        restart();
        h = tree()->header();
        QVERIFY(tree()->isColumnHidden(TaskRowRules::Modified));
        // The order column is internal and stays hidden, whatever layout is restored.
        QVERIFY(tree()->isColumnHidden(TaskRowRules::Order));
        QCOMPARE(h->visualIndex(TaskRowRules::Due), 3);
        QCOMPARE(h->sectionSize(TaskRowRules::Subject), 222);
        QVERIFY(ini("taskcolpos").endsWith(','));
        // One flag for each column, each followed by a comma. The two zeros belong to the two
        // hidden columns, the one hidden above and the order column.
        QCOMPARE(ini("taskcolvisible"), QStringLiteral("1,1,1,1,1,1,1,1,1,1,0,1,0,"));
        // A hidden column keeps its width for when it is shown again.
        QCOMPARE(ini("taskcolwidth").split(',').value(TaskRowRules::Modified), QStringLiteral("110"));
    }

    void editorCommandsOnlyWithAnEditor()
    {
        const int a = add("a");
        openView();
        QVERIFY(!view()->supports(ViewCommand::NewItem));
        // The action exists from the start and is only invisible while no editor is set.
        QVERIFY(!TestWidgets::findByText<QAction>(view(), "新任务")->isVisible());
        QList<QPair<int, int>> calls;
        // Records each request as a pair of task id and parent id instead of opening a window.
        Tasks::SetTaskEditorOpener([&](int id, int parent) { calls.append({id, parent}); });
        // The view that is already open picks up the editor without being opened again.
        QVERIFY(view()->supports(ViewCommand::NewItem));
        QVERIFY(TestWidgets::findByText<QAction>(view(), "新任务")->isVisible());
        focus(a);
        QVERIFY(TestWidgets::triggerAction(view(), "新子任务"));
        QVERIFY(TestWidgets::triggerAction(view(), "新任务"));
        QVERIFY(TestWidgets::triggerAction(view(), "编辑"));
        view()->runCommand(ViewCommand::NewItem);
        // A task id of 0 asks for a new task. The new subtask carries the focused task as its
        // parent, a new task has parent 0 even though a is focused, and editing passes a's own id.
        QCOMPARE(calls, (QList<QPair<int, int>>{{0, a}, {0, 0}, {a, 0}, {0, 0}}));
        Tasks::SetTaskEditorOpener({});
        QVERIFY(!TestWidgets::findByText<QAction>(view(), "编辑")->isVisible());
    }

private:
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    // Becomes null when the view is deleted, so cleanup() can delete it whether or not a test
    // opened one.
    QPointer<TasksPage> view_;
};

// The test class is declared in a .cpp file with Q_OBJECT, so its moc file has to be included
// here, after the class.
QM_TEST_MAIN(TestTaskView)
#include "tst_taskview.moc"
