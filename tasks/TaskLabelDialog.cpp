#include "tasks/TForm9.h"

namespace {
std::function<void()> g_taskLabelsChanged;
} // namespace

TForm9::TForm9(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("Form9")) {}

TForm9::~TForm9() = default;

void TForm9::setTaskLabelsChangedHandler(std::function<void()> handler) { g_taskLabelsChanged = std::move(handler); }
bool TForm9::hasTaskLabelsChangedHandler() { return bool(g_taskLabelsChanged); }

void TForm9::labelsChanged()
{
    if (!isSchedule_ && g_taskLabelsChanged) g_taskLabelsChanged();
}

void TForm9::LoadLabels(bool isSchedule)
{
    isSchedule_ = isSchedule;
    loadFamily(isSchedule ? LabelStore::Family::Schedule : LabelStore::Family::Tasks, QStringLiteral("TASK"),
               isSchedule ? QStringLiteral("ISAllPX1") : QStringLiteral("ISAllPX2"));
}
