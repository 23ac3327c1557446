#pragma once
// Entry points of the task module for the rest of the program. Other
// folders include this header, never the task windows.
//
// The task view exists at most once (one per open account); every function
// that works on it does nothing while it does not exist.
#include "core/Attachments.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include "tasks/TaskStore.h"

#include <QModelIndex>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

struct UnsavedDraft;

class Database;
class ModuleView;
class QAbstractItemView;
class QPoint;
class QTreeView;
class QWidget;

namespace Tasks {

// Creates the task view (the main window shows it for ViewKind::Task and
// calls its firstLoad(), which loads the tasks).
ModuleView* CreateTaskView(QWidget* parent);
// True while the task view exists.
bool TaskViewExists();

// Full reload of the task view (after imports and synchronisation).
void LoadTasks();
// Re-reads one task into the task view: its node is created (under its
// parent when that is in the tree) or updated, shown or hidden by the
// completed-task filter, and removed when the task no longer exists.
void RefreshTask(int id);
// The task was deleted or converted elsewhere: its rows leave the task
// view's lists, and its tree node goes when the task is gone from the
// account.
void RemoveTaskFromLists(int id);
// Deletes a task with its subtasks and all their rows, without asking
// (the editor's 删除). Works with or without the task view.
bool DeleteTask(int id);
// Shows the task in the tree: its top-level task expanded, it selected,
// the tree page shown. Nothing when it is not in the tree.
void ShowTaskInTree(int id);
// The pages of the task view.
enum class TaskPage { Tree, Todo, Delegated, Review };
// The page that a value of [SYS] ShowModeIndex names (选项's 任务默认视图:
// 0 任务树, 1 待办事项, 2 任务搜索, which is the review and search page);
// nothing for any other value.
std::optional<TaskPage> TaskPageOfShowMode(int showModeIndex);
// Shows a page of the task view.
void ShowTaskPage(TaskPage page);
// 超级搜索 of the task view's toolbar: the main window's global search.
// The button is offered only where the program has that window.
bool HasGlobalSearchRunner();
void RunGlobalSearch();
// The main window's 全局 keys on the task view: flips the box "显示已完成的任务"
// (Ctrl+H) and presses 新子任务 (Ctrl+I).
void ToggleShowCompletedTasks();
void PressNewSubtask();
// 工具 › 计时器: the stopwatch window, created when there is none.
void ShowStopwatch();
// A kept timing (EditorKinds::stopwatch()) back in the stopwatch, its clock
// going on from the kept start; one that holds a timing of its own does not
// take it. True when it took it (taken() follows at once).
bool OpenStopwatchDraft(QWidget* parent, const UnsavedDraft& draft, const std::function<void()>& taken);
// Switches the tracking of subtasks by the check boxes ([TASK] autocheck).
void SetAutoCheckSubtasks(bool on);

// Puts the internal link of one task on the clipboard:
// CR LF "{任务}" subject " \\Quillmarch:Task_" id CR LF " ".
// False when the task does not exist.
bool CopyTaskLink(int id);
// The clipboard text of the internal links of tasks (ids and subjects).
QString TaskLinkText(int id, const QString& subject);

// Opening the task editor: taskId 0 for a new task, parentTaskId the task
// a new subtask goes under (0 none). Empty until the editor exists; the
// commands that need it (新任务, 新子任务, 编辑) are offered only while it
// is set.
using TaskEditorOpener = std::function<void(int taskId, int parentTaskId)>;
void SetTaskEditorOpener(TaskEditorOpener opener);
bool HasTaskEditor();
// Runs the opener; false when there is none.
bool OpenTaskEditor(int taskId, int parentTaskId);

// Where a task sits in the task view's tree: its level (0 top level) and
// its number of subtasks (id 0: the number of top-level tasks). -1 while
// the view does not exist or does not hold the task.
int TaskTreeLevel(int id);
int TaskTreeChildCount(int id);

// ---- The task editor "任务" ------------------------------------------------
// One shared editor window, created on demand and freed when it closes.

// Shows the shared editor with task id (0: a new task). When the editor
// already holds unsaved changes of another task it asks about them first.
void OpenTaskEditor(qint64 id);
// Shows the shared editor with a new task; parentTaskId the task it goes
// under (0: top level).
void NewTask(int parentTaskId = 0);
// True while the shared editor exists.
bool TaskEditorExists();

// What a caller hands to the editor for a new task or a hand-over.
struct TaskEditorPresets {
    int parentTaskId = 0;        // the new task goes under this task
    QString subject;             // senders cut long texts (TruncateGbk)
    QString notes;
    QString labels;              // "工作 家庭 "
    qint64 goalId = 0;           // the goal the task belongs to
    QString goalPath;
    bool goalFixed = false;        // the goal editor decides the goal
    qint64 inBasketItemKey = 0;    // in-basket item turned into this task
    QList<Attachment> attachments; // not stored yet; the save stores them
    // Called after each save with the task's id (the goal editor's list,
    // the collector's clearing, the memo editor's deletion).
    std::function<void(qint64 id)> afterSave;
};

// The values a modal run leaves for its caller.
struct TaskEditorResult {
    qint64 id = 0;               // 0 when nothing was saved
    QString subject;
    QString labels;
    int progress = 0;            // the up-down's position x 25
    bool hasDue = false;
    QDate due;
    QDateTime completionTime;
};

// The shared editor with a new task and the presets, shown without waiting.
void NewTaskWith(const TaskEditorPresets& presets);
// A private editor run modally above caller with task id (0: new) and the
// presets; true when it ended with OK (then *result holds its values).
bool RunTaskEditor(QWidget* caller, qint64 id, const TaskEditorPresets& presets, TaskEditorResult* result);

// The reminder action dialog of the 设置 links (sound or program of the
// reminder): gets the current path, true on OK with path set to the chosen
// file. The links are offered only while a picker is set.
using ReminderActionPicker = std::function<bool(QWidget* parent, QString& path)>;
void SetReminderActionPicker(ReminderActionPicker picker);
ReminderActionPicker GetReminderActionPicker();

// The calendar types dialog of the 类型 link (run modally above parent; the
// calendar types are reloaded afterwards). The link is offered only while
// it is set.
using CalendarTypesEditor = std::function<void(QWidget* parent)>;
void SetCalendarTypesEditor(CalendarTypesEditor editor);
CalendarTypesEditor GetCalendarTypesEditor();

// The labels of schedule items share the label picker and the label store
// of the tasks. Rewrites the label links of schedule item itemId
// (rctasklinkplace) from its labels text, inside the caller's transaction:
// names not yet labels become labels, "全部" is passed over, a name given
// twice is linked once; a blank text only removes the links. False when a
// statement failed.
bool SaveScheduleLabelLinks(Database& db, qint64 itemId, const QString& labels);

// ---- To-do and delegated lists, details panel (defined in TaskListPages.cpp)

// The to-do list panel (with its filter bar) and the delegated list panel
// (with its box), taken off their pages of the task view for the today
// page, which re-parents them; nullptr without a task view. The panels stay
// owned by the task view. ReturnListPanels puts both back onto their pages
// (the main window, whenever it shows the task view).
QWidget* TakeTodoPanel();
QWidget* TakeDelegatedPanel();
void ReturnListPanels();

// Rebuilds the to-do list with the filters in force.
void RebuildTodoList();
// Refill the to-do list's filter menus (label picker after it changed the
// task labels; settings dialog after it blanked an environment, time or
// energy value); the filters in force stay.
void LoadFilterMenus();
void LoadLabelFilter();
void LoadEnvironmentFilter();
void LoadTimeFilter();
void LoadEnergyFilter();

// The details panel: show a task (another list's selection, e.g. the
// review list), store its pending edits.
void ShowTaskDetails(int id);
void SaveTaskDetails();

// The list menu (查看所在任务树, 编辑, 新任务, 新子任务, 已完成, 复制链接地址,
// 删除) for a list whose rows give their task id (Qt::UserRole + 1), at a
// global position; 六点优先工作 is offered only on the to-do list.
void PopupTaskListMenu(QAbstractItemView* list, const QPoint& globalPos);

// 导出委派人 of a task (the task editor's command writes the same file).
bool ExportTaskDelegates(QWidget* parent, int taskId);

// The contact picker for the delegates' 添加: seeded with the delegates
// listed, it leaves the chosen contacts in chosen and returns true on OK.
// Empty until the contacts module sets it; 添加 is offered only then.
struct PickedContact {
    qint64 key = 0;      // userinfo.keyid
    QString name;
    int icon = 2;        // 0 male, 1 female, 2 not given
};
using ContactPicker = std::function<bool(QWidget* parent, QVector<PickedContact>& chosen)>;
void SetContactPicker(ContactPicker picker);
bool HasContactPicker();
bool PickContacts(QWidget* parent, QVector<PickedContact>& chosen);
// The goal picker of the task editor's 归属目标: false on Cancel, else the
// chosen goal's id and text (0 and "" when none was chosen). Empty until the
// goals module sets it; the goal box opens nothing then.
using GoalPicker = std::function<bool(QWidget* parent, qint64& goalId, QString& goalPath)>;
void SetGoalPicker(GoalPicker picker);
bool HasGoalPicker();
bool PickGoal(QWidget* parent, qint64& goalId, QString& goalPath);
// ---- Review, printing and exports ------------------------------------------

// 全局 › 任务搜索 (Ctrl+E): shows the review and search page with the
// keyword box focused. Nothing without the task view.
void ShowTaskSearch();
// 文件 › 打印预览 while the task view is shown (also the view's own
// 打印预览 button and ViewCommand::PrintPreview): previews the shown list.
void PrintTaskView();
// 另存为... of the tree (the lists' menus have their own).
void SaveTaskTreeAs();

// For the pages that hand over their own rows: the rows of a list's view as
// printing takes them (hidden rows left out with their subtrees, collapsed
// rows' children taken, each with TreeLevel), and the preview of rows.
using TaskRecordOf = std::function<std::optional<TaskRow>(const QModelIndex&)>;
QVector<TaskRow> CollectTaskPrintRows(const QTreeView* view, const TaskRecordOf& record);
void PrintTaskRows(QWidget* parent, const QVector<TaskRow>& rows);

// 另存为... of any task list (HTML, UTF-16, RTF, CSV, text, Word of the
// focused task) and 导出当前窗口数据 of a list's top-level rows (ids;
// group headers negative).
void SaveTaskListAs(QWidget* parent, const QTreeView* view, int focusedTaskId);
bool ExportTaskListCsv(QWidget* parent, const QVector<int>& rootIds);
// The Word export of one task to a chosen file name.
bool ExportTaskToWord(QWidget* parent, int taskId, const QString& fileName);

} // namespace Tasks

// ---- Small dialogs of the task folder ----------------------------------------
// Each runs its dialog modally above parent (window-modal; application-modal
// without a parent) and frees it afterwards. They return true for 确定 and
// change their in/out arguments only then.

// The label picker "管理/选择标签" for task labels (isSchedule false) or
// schedule labels (true): labels is the record's labels text; on 确定 it
// becomes the ticked labels, each followed by one blank ("工作 家庭 ").
// Label edits made in the dialog are stored even when it is cancelled.
bool PickLabels(QWidget* parent, bool isSchedule, QString& labels);

// Rewrites the label links of task taskId from its labels text, adding
// labels that do not exist yet; "全部" is refused with a warning. (The caller
// stores the text itself in placenames.)
bool SaveTaskLabels(QWidget* parent, const QString& labels, qint64 taskId);

// Called whenever the picker changed the task labels, so the task module can
// reload its label filter menu.
void SetTaskLabelsChangedHandler(std::function<void()> handler);

// "选择日期": opens on today; on 确定 date := the chosen day.
bool PickDate(QWidget* parent, QDate& date);

// "请设置时间": start and end of a schedule item (presets: the caller's values;
// an end before the start is moved onto it); on 确定 start, end (never before
// start) and allDay (保存为全天事件) are set.
bool PickTimeSpan(QWidget* parent, QDateTime& start, QDateTime& end, bool& allDay);

// "设置任务完成时间": preset with moment (now when invalid); on 确定 moment :=
// the chosen date and time (to the minute).
bool PickCompletionTime(QWidget* parent, QDateTime& moment);
