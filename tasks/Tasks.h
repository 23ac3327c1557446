#pragma once
// Entry points of the task module for the rest of the program. Other
// folders include this header, never the task windows.
//
// The task view exists at most once (one per open account); every function
// that works on it does nothing while it does not exist.
#include <QString>
#include <functional>

class ModuleView;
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

} // namespace Tasks
