#pragma once
// Entry points of the task module for the rest of the program. Other
// folders include this header, never the task windows.
//
// The task view exists at most once (one per open account); every function
// that works on it does nothing while it does not exist.
#include <QString>
#include <QVector>
#include <functional>

class ModuleView;
class QAbstractItemView;
class QPoint;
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
// Shows a page of the task view (the main window's ShowModeIndex: 0 the
// tree; an index without page leaves the page as it is).
void ShowTaskPage(int index);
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

} // namespace Tasks
