#include "tasks/Tasks.h"

#include "core/TCustomerData.h"
#include "platform/RunSql.h"
#include "tasks/TaskCsvExport.h"
#include "tasks/TaskListExport.h"
#include "tasks/TaskPrint.h"
#include "tasks/TaskStore.h"
#include "tasks/TaskWordExport.h"
#include "tasks/Tfrmtaskfrm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace Tasks {
namespace {

// The one task view; cleared by itself when the view is freed.
QPointer<Tfrmtaskfrm>& view()
{
    static QPointer<Tfrmtaskfrm> v;
    return v;
}

TaskEditorOpener& opener()
{
    static TaskEditorOpener o;
    return o;
}

} // namespace

ModuleView* CreateTaskView(QWidget* parent)
{
    auto* v = new Tfrmtaskfrm(parent);
    view() = v;
    return v;
}

bool TaskViewExists() { return !view().isNull(); }

void LoadTasks()
{
    if (view()) view()->LoadTasks();
}

void RefreshTask(int id)
{
    if (view()) view()->RefreshTask(id);
}

void RemoveTaskFromLists(int id)
{
    if (view()) view()->RemoveTaskFromLists(id);
}

bool DeleteTask(int id)
{
    if (view() && view()->FindTaskNode(id)) return view()->DeleteTaskNode(id);
    return TaskStore(Db()).deleteTaskWithSubtasks(id);
}

void ShowTaskInTree(int id)
{
    if (view()) view()->ShowTaskInTree(id);
}

void ShowTaskPage(int index)
{
    if (view()) view()->showPage(index);
}

void SetAutoCheckSubtasks(bool on)
{
    if (view()) view()->SetAutoCheckSubtasks(on);
}

QString TaskLinkText(int id, const QString& subject) { return TaskStore::internalLinkText({{id, subject}}); }

bool CopyTaskLink(int id)
{
    SqlQuery q(&Db());
    if (!RunSql(q, QStringLiteral("select rctitle from mytask where id=?"), {id}) || q.eof()) return false;
    QGuiApplication::clipboard()->setText(TaskLinkText(id, q.str(QStringLiteral("rctitle"))));
    return true;
}

void SetTaskEditorOpener(TaskEditorOpener o)
{
    opener() = std::move(o);
    if (view()) view()->updateEditorCommands();
}

bool HasTaskEditor() { return bool(opener()); }

bool OpenTaskEditor(int taskId, int parentTaskId)
{
    if (!opener()) return false;
    opener()(taskId, parentTaskId);
    return true;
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

QVector<TTask> CollectTaskPrintRows(const QTreeView* v, const TaskRecordOf& record)
{
    return TaskPrint::collectRows(v, record);
}

void PrintTaskRows(QWidget* parent, const QVector<TTask>& rows) { TaskPrint::preview(parent, rows); }

void SetTaskPagePrintSource(QWidget* page, std::function<QVector<TTask>()> source, bool hiddenView)
{
    if (!view()) return;
    if (hiddenView) view()->setHiddenPrintSource(source);
    if (page) view()->setPrintSource(page, std::move(source));
}

void SaveTaskListAs(QWidget* parent, const QTreeView* v, int focusedTaskId)
{
    TaskListExport::saveAs(parent, v, focusedTaskId);
}

bool ExportTaskListCsv(QWidget* parent, const QVector<int>& rootIds) { return TaskCsvExport::run(parent, rootIds); }

bool ExportTaskToWord(QWidget* parent, int taskId, const QString& fileName)
{
    return TaskWordExport::run(parent, taskId, fileName) == TaskWordExport::Result::Done;
}

} // namespace Tasks
