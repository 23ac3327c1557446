/*
 * Runs the shared label picker over either label family; loadLabels chooses the family, and that
 * choice later decides whether a label change reaches the one process-wide handler.
 */
#include "tasks/TaskLabelDialog.h"

namespace {
std::function<void()> g_taskLabelsChanged;
} // namespace

TaskLabelDialog::TaskLabelDialog(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("Form9")) {}

TaskLabelDialog::~TaskLabelDialog() = default;

void TaskLabelDialog::setTaskLabelsChangedHandler(std::function<void()> handler) { g_taskLabelsChanged = std::move(handler); }
bool TaskLabelDialog::hasTaskLabelsChangedHandler() { return bool(g_taskLabelsChanged); }

void TaskLabelDialog::labelsChanged()
{
    // Changes to schedule labels are not passed on, as the handler serves the task labels alone.
    if (!isSchedule_ && g_taskLabelsChanged) g_taskLabelsChanged();
}

void TaskLabelDialog::loadLabels(bool isSchedule)
{
    isSchedule_ = isSchedule;
    loadFamily(isSchedule ? LabelStore::Family::Schedule : LabelStore::Family::Tasks, QStringLiteral("TASK"),
               isSchedule ? QStringLiteral("ISAllPX1") : QStringLiteral("ISAllPX2"));
}
