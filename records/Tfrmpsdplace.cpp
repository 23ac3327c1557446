/*
 * Lets the user pick labels of the Safe family; a label change runs one handler shared by every
 * instance of the dialog.
 */
#include "records/Tfrmpsdplace.h"

namespace {
// Empty until setLabelsChangedHandler() is called, hence the test in labelsChanged().
std::function<void()> g_safeLabelsChanged;
} // namespace

Tfrmpsdplace::Tfrmpsdplace(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("frmpsdplace")) {}

Tfrmpsdplace::~Tfrmpsdplace() = default;

void Tfrmpsdplace::LoadLabels() { loadFamily(LabelStore::Family::Safe, QString(), QString()); }

void Tfrmpsdplace::setLabelsChangedHandler(std::function<void()> handler) { g_safeLabelsChanged = std::move(handler); }

void Tfrmpsdplace::labelsChanged()
{
    if (g_safeLabelsChanged) g_safeLabelsChanged();
}
