/*
 * Lets the user manage and tick the safe's labels: loadLabels fills the base picker, runPicker
 * shows it, and labelsChanged passes changes on to one handler shared by all dialogs.
 */
#include "records/SafeLabelDialog.h"

namespace {
std::function<void()> g_safeLabelsChanged;
} // namespace

SafeLabelDialog::SafeLabelDialog(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("frmpsdplace")) {}

SafeLabelDialog::~SafeLabelDialog() = default;

void SafeLabelDialog::loadLabels() { loadFamily(LabelStore::Family::Safe, QString(), QString()); }

bool SafeLabelDialog::pickSafeLabels(QWidget* parent, QString& labels)
{
    auto* dialog = new SafeLabelDialog(parent);
    dialog->loadLabels();
    return runPicker(dialog, parent, labels);
}

// Replaces the earlier handler; an empty one turns the notice off.
void SafeLabelDialog::setLabelsChangedHandler(std::function<void()> handler) { g_safeLabelsChanged = std::move(handler); }

bool SafeLabelDialog::hasLabelsChangedHandler() { return bool(g_safeLabelsChanged); }

void SafeLabelDialog::labelsChanged()
{
    if (g_safeLabelsChanged) g_safeLabelsChanged();
}
