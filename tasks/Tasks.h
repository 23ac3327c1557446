#pragma once
// Entry points of the task module for the rest of the program. Other
// folders include this header, never the task windows.
//
// The task view exists at most once (one per open account); every function
// that works on it does nothing while it does not exist.
#include "tasks/TaskStore.h"

#include <QModelIndex>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class ModuleView;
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
using TaskRecordOf = std::function<std::optional<TTask>(const QModelIndex&)>;
QVector<TTask> CollectTaskPrintRows(const QTreeView* view, const TaskRecordOf& record);
void PrintTaskRows(QWidget* parent, const QVector<TTask>& rows);
// Registers the rows a page of the task view prints (the to-do and
// delegated pages); hiddenView: the source used while the task view is
// hidden (its to-do list shown in the today page).
void SetTaskPagePrintSource(QWidget* page, std::function<QVector<TTask>()> source, bool hiddenView = false);

// 另存为... of any task list (HTML, UTF-16, RTF, CSV, text, Word of the
// focused task) and 导出当前窗口数据 of a list's top-level rows (ids;
// group headers negative).
void SaveTaskListAs(QWidget* parent, const QTreeView* view, int focusedTaskId);
bool ExportTaskListCsv(QWidget* parent, const QVector<int>& rootIds);
// The Word export of one task to a chosen file name.
bool ExportTaskToWord(QWidget* parent, int taskId, const QString& fileName);

} // namespace Tasks
