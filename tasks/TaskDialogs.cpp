/*
 * Runs the task folder's small modal dialogs and hands their results back through reference
 * arguments. A Pick function creates its dialog, fills it from the caller's values, runs it, reads
 * the result and releases it; on cancel the caller's values stay as they were. The shared pointers
 * hold at most one dialog of a kind.
 */
#include "tasks/Tasks.h"

#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "core/LabelStore.h"
#include "tasks/TaskLabelDialog.h"
#include "tasks/DatePickerDialog.h"
#include "tasks/CompletionTimeDialog.h"
#include "tasks/ItemTimeDialog.h"

#include <QCheckBox>
#include <QPointer>

namespace {

// The one instance of each dialog while it is shown.
QPointer<TaskLabelDialog> g_labelPicker;
QPointer<DatePickerDialog> g_dateDialog;
QPointer<ItemTimeDialog> g_timeDialog;
QPointer<CompletionTimeDialog> g_completionDialog;

template <typename Dialog>
Dialog* create(QPointer<Dialog>& shared, QWidget* parent)
{
    // A dialog of this kind still open is deleted first; its QPointer turns null, so the run
    // waiting on it returns false and reads nothing from it.
    if (shared) delete shared.data();
    shared = new Dialog(parent);
    shared->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return shared;
}

// Runs the dialog; true for 确定. The dialog may go with its parent meanwhile.
template <typename Dialog>
bool run(QPointer<Dialog>& dlg)
{
    const int r = dlg->exec();
    return dlg && r == QDialog::Accepted;
}

template <typename Dialog>
void release(QPointer<Dialog>& dlg)
{
    if (dlg) dlg->deleteLater();
    // Cleared at once, because deleteLater leaves the object alive until the event loop runs and
    // the next create would otherwise delete it directly.
    dlg.clear();
}

} // namespace

bool PickLabels(QWidget* parent, bool isSchedule, QString& labels)
{
    QPointer<TaskLabelDialog> dlg = create(g_labelPicker, parent);
    dlg->loadLabels(isSchedule);
    dlg->checkLabels(labels);
    const bool ok = run(dlg);
    if (ok) labels = dlg->getCheckedLabels();
    release(g_labelPicker);
    return ok;
}

bool SaveTaskLabels(QWidget* parent, const QString& labels, qint64 taskId)
{
    QStringList refused;
    LabelStore store(Db(), LabelStore::Family::Tasks);
    const bool ok = store.saveLinks(taskId, labels, &refused);
    // Refused names are reported whatever saveLinks returned, one message for each.
    for (const QString& name : refused)
        MsgBox::warn(parent, QStringLiteral("不能添加标签 ") + name + QStringLiteral("！"));
    return ok;
}

void SetTaskLabelsChangedHandler(std::function<void()> handler)
{
    TaskLabelDialog::setTaskLabelsChangedHandler(std::move(handler));
}

bool PickDate(QWidget* parent, QDate& date)
{
    QPointer<DatePickerDialog> dlg = create(g_dateDialog, parent);
    const bool ok = run(dlg);
    if (ok) date = dlg->selectedDate();
    release(g_dateDialog);
    return ok;
}

bool PickTimeSpan(QWidget* parent, QDateTime& start, QDateTime& end, bool& allDay)
{
    QPointer<ItemTimeDialog> dlg = create(g_timeDialog, parent);
    // One clock reading serves both ends: with neither moment valid, start and end are the same
    // instant.
    const QDateTime now = Clock::now();
    dlg->setSpan(start.isValid() ? start : now, end.isValid() ? end : now);
    dlg->allDayCheck->setChecked(allDay);
    const bool ok = run(dlg);
    if (ok) {
        start = dlg->start();
        end = dlg->end();
        allDay = dlg->allDay();
    }
    release(g_timeDialog);
    return ok;
}

bool PickCompletionTime(QWidget* parent, QDateTime& moment)
{
    QPointer<CompletionTimeDialog> dlg = create(g_completionDialog, parent);
    dlg->setCompletionTime(moment.isValid() ? moment : Clock::now());
    const bool ok = run(dlg);
    if (ok) moment = dlg->completionTime();
    release(g_completionDialog);
    return ok;
}
