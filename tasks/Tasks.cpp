/*
 * Gives the rest of the program free functions for tasks and passes each call to whatever can
 * serve it. Calls about the shown tasks go to the one TasksPage that view() remembers and fall
 * through when there is none. Editor calls go to the shared TaskEditor, or to a private one run
 * modally. Deleting, links and exports also work through the stores and exporters without a page.
 * Other modules register their dialogs here as std::function objects, which are empty until they
 * are set.
 */
#include "tasks/Tasks.h"

#include "core/DataModule.h"
#include "core/MainWindowCommands.h"
#include "core/AccountState.h"
#include "core/SharedServices.h"
#include "core/AttachmentModel.h"
#include "platform/RunSql.h"
#include "core/LabelStore.h"
#include "tasks/TaskEditor.h"
#include "tasks/TaskStore.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskCsvExport.h"
#include "tasks/TaskListExport.h"
#include "tasks/TaskPrint.h"
#include "tasks/TaskStore.h"
#include "tasks/TaskWordExport.h"
#include "tasks/TasksPage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace Tasks {
namespace {

// The one task view; cleared by itself when the view is freed.
QPointer<TasksPage>& view()
{
    // A function-local static is built at the first call, so a caller can use it however early it
    // runs, whatever the order in which source files set up their globals.
    static QPointer<TasksPage> v;
    return v;
}

TaskEditorOpener& opener()
{
    static TaskEditorOpener o;
    return o;
}

ReminderActionPicker& reminderPicker()
{
    static ReminderActionPicker p;
    return p;
}

CalendarTypesEditor& calendarTypesEditor()
{
    static CalendarTypesEditor e;
    return e;
}

// Only presets that differ from their defaults are passed on, so an unset one does not overwrite
// what openTask has put into the editor. The goal counts as set when just goalFixed is true: the
// editor then gets goal 0 with an empty path, held fixed.
void applyPresets(TaskEditor* e, const TaskEditorPresets& p)
{
    if (p.parentTaskId > 0) e->setParentTask(p.parentTaskId);
    if (p.goalId != 0 || !p.goalPath.isEmpty() || p.goalFixed) e->setGoal(p.goalId, p.goalPath, p.goalFixed);
    if (p.inBasketItemKey != 0) e->setInBasketItem(p.inBasketItemKey);
    if (p.afterSave) e->setAfterSave(p.afterSave);
    if (!p.subject.isEmpty()) e->setSubject(p.subject);
    if (!p.notes.isEmpty()) e->setNotes(p.notes);
    if (!p.labels.isEmpty()) e->setLabels(p.labels);
    if (!p.attachments.isEmpty()) e->addAttachments(p.attachments);
}

// The shared editor with task id (0: new) and the presets, shown.
void showShared(qint64 id, const TaskEditorPresets& presets)
{
    TaskEditor* e = TaskEditor::sharedEditor(true);
    // When confirmSwitch refuses, the editor keeps the task it holds and the presets are dropped,
    // but the window still comes to the front.
    if (e->confirmSwitch()) {
        e->openTask(id > 0 ? QString::number(id) : QString());
        // The order matters: openTask first, then the presets on top of it, and clearModified
        // last, so that the presets by themselves do not count as unsaved edits.
        applyPresets(e, presets);
        e->clearModified();
    }
    e->show();
    e->raise();
    e->activateWindow();
}

} // namespace

ModuleView* CreateTaskView(QWidget* parent)
{
    auto* v = new TasksPage(parent);
    // A later call points view() at the newer page; the older one then gets no more calls from
    // here.
    view() = v;
    return v;
}

bool TaskViewExists() { return !view().isNull(); }

void ToggleShowCompletedTasks()
{
    if (view()) view()->toggleShowCompletedBox();
}

void PressNewSubtask()
{
    if (view()) view()->pressNewSubtask();
}

void LoadTasks()
{
    if (view()) view()->loadTasks();
}

void RefreshTask(int id)
{
    if (view()) view()->refreshTask(id);
}

void RemoveTaskFromLists(int id)
{
    if (view()) view()->removeTaskFromLists(id);
}

bool DeleteTask(int id)
{
    // With a node in the tree the page deletes, because it must also drop the nodes and tell its
    // lists. Its false is final and the store is not tried afterwards.
    if (view() && view()->findTaskNode(id)) return view()->deleteTaskNode(id);
    return TaskStore(Db()).deleteTaskWithSubtasks(id);
}

void ShowTaskInTree(int id)
{
    if (view()) view()->showTaskInTree(id);
}

std::optional<TaskPage> TaskPageOfShowMode(int showModeIndex)
{
    // The settings dialog names the pages; the names decide, not the order
    // of the view's tabs.
    static const struct {
        const char* name;
        TaskPage page;
    } pages[] = {{"任务树", TaskPage::Tree}, {"待办事项", TaskPage::Todo}, {"任务搜索", TaskPage::Review}};
    // Index 2 gives Review, while -1 and 3 give nothing. Delegated has no entry, so no setting
    // leads to it.
    if (showModeIndex < 0 || showModeIndex >= int(std::size(pages))) return std::nullopt;
    return pages[showModeIndex].page;
}

void ShowTaskPage(TaskPage page)
{
    if (view()) view()->showPage(page);
}

bool HasGlobalSearchRunner() { return MainWindowCommands::hasSearchWindow(); }

void RunGlobalSearch()
{
    if (Account().accountOpen) MainWindowCommands::showSearchWindow();
}

void SetAutoCheckSubtasks(bool on)
{
    if (view()) view()->setAutoCheckSubtasks(on);
}

QString TaskLinkText(int id, const QString& subject) { return TaskStore::internalLinkText({{id, subject}}); }

bool CopyTaskLink(int id)
{
    SqlQuery q(&Db());
    // The order of the tests matters: the cursor is asked for eof only after the statement has
    // run.
    if (!RunSql(q, QStringLiteral("select rctitle from mytask where id=?"), {id}) || q.eof()) return false;
    QGuiApplication::clipboard()->setText(TaskLinkText(id, q.str(QStringLiteral("rctitle"))));
    return true;
}

void SetTaskEditorOpener(TaskEditorOpener o)
{
    opener() = std::move(o);
    // The page shows or hides its editor commands by HasTaskEditor, so it has to look again after
    // each change, also when an empty opener is set.
    if (view()) view()->updateEditorCommands();
}

bool HasTaskEditor() { return bool(opener()); }

bool OpenTaskEditor(int taskId, int parentTaskId)
{
    // Calling an empty std::function throws std::bad_function_call, hence the test first.
    if (!opener()) return false;
    opener()(taskId, parentTaskId);
    return true;
}

int TaskTreeLevel(int id)
{
    if (!view() || !view()->model()->forest().contains(id)) return -1;
    return view()->model()->forest().levelOf(id);
}

int TaskTreeChildCount(int id)
{
    if (!view()) return -1;
    const TaskForest& f = view()->model()->forest();
    // Id 0 stands for the top level here and is answered before contains is asked.
    if (id == 0) return int(f.childrenOf(TaskForest::RootId).size());
    return f.contains(id) ? int(f.childrenOf(id).size()) : -1;
}

// ---- the task editor

void OpenTaskEditor(qint64 id) { showShared(id, {}); }

void NewTask(int parentTaskId)
{
    TaskEditorPresets p;
    p.parentTaskId = parentTaskId;
    showShared(0, p);
}

bool TaskEditorExists() { return TaskEditor::sharedEditor(false) != nullptr; }

void NewTaskWith(const TaskEditorPresets& presets) { showShared(0, presets); }

bool RunTaskEditor(QWidget* caller, qint64 id, const TaskEditorPresets& presets, TaskEditorResult* result)
{
    // The editor lives on the stack and ends with this function, so the values are copied into
    // result before the return. After anything but OK result stays untouched.
    TaskEditor editor;
    editor.setModalMode(true);
    editor.openTask(id > 0 ? QString::number(id) : QString());
    applyPresets(&editor, presets);
    if (editor.exec(caller) != TaskEditor::OK) return false;
    if (result) {
        result->id = editor.curid().toLongLong();
        result->subject = editor.subject();
        result->labels = editor.labels();
        // Position 3 becomes a progress of 75.
        result->progress = editor.progressPosition() * 25;
        result->hasDue = editor.hasDueDate();
        result->due = editor.dueDate();
        result->completionTime = editor.completionTime();
    }
    return true;
}

void SetReminderActionPicker(ReminderActionPicker picker) { reminderPicker() = std::move(picker); }
ReminderActionPicker GetReminderActionPicker() { return reminderPicker(); }

void SetCalendarTypesEditor(CalendarTypesEditor editor) { calendarTypesEditor() = std::move(editor); }
CalendarTypesEditor GetCalendarTypesEditor() { return calendarTypesEditor(); }

bool SaveScheduleLabelLinks(Database& db, qint64 itemId, const QString& labels)
{
    return LabelStore(db, LabelStore::Family::Schedule).saveLinks(itemId, labels);
}
void ShowTaskSearch()
{
    if (view()) view()->showReviewPage();
}

void PrintTaskView()
{
    if (view()) view()->printPreview();
}

void SaveTaskTreeAs()
{
    if (view()) view()->saveTreeAs();
}

QVector<TaskRow> CollectTaskPrintRows(const QTreeView* v, const TaskRecordOf& record)
{
    return TaskPrint::collectRows(v, record);
}

void PrintTaskRows(QWidget* parent, const QVector<TaskRow>& rows) { TaskPrint::preview(parent, rows); }

void SaveTaskListAs(QWidget* parent, const QTreeView* v, int focusedTaskId)
{
    TaskListExport::saveAs(parent, v, focusedTaskId);
}

bool ExportTaskListCsv(QWidget* parent, const QVector<int>& rootIds) { return TaskCsvExport::run(parent, rootIds); }

bool ExportTaskToWord(QWidget* parent, int taskId, const QString& fileName)
{
    // Cancelled, NoTask and TaskGone come back as false just like Failed; a caller that must tell
    // them apart needs TaskWordExport::run itself.
    return TaskWordExport::run(parent, taskId, fileName) == TaskWordExport::Result::Done;
}

} // namespace Tasks
