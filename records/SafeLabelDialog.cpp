#include "records/Tfrmpsdplace.h"

namespace {
std::function<void()> g_safeLabelsChanged;
} // namespace

Tfrmpsdplace::Tfrmpsdplace(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("frmpsdplace")) {}

Tfrmpsdplace::~Tfrmpsdplace() = default;

void Tfrmpsdplace::LoadLabels() { loadFamily(LabelStore::Family::Safe, QString(), QString()); }

bool Tfrmpsdplace::PickSafeLabels(QWidget* parent, QString& labels)
{
    auto* dialog = new Tfrmpsdplace(parent);
    dialog->LoadLabels();
    return runPicker(dialog, parent, labels);
}

void Tfrmpsdplace::setLabelsChangedHandler(std::function<void()> handler) { g_safeLabelsChanged = std::move(handler); }

bool Tfrmpsdplace::hasLabelsChangedHandler() { return bool(g_safeLabelsChanged); }

void Tfrmpsdplace::labelsChanged()
{
    if (g_safeLabelsChanged) g_safeLabelsChanged();
}
