#include "records/Tfrmnotepl.h"

#include "records/Records.h"

Tfrmnotepl::Tfrmnotepl(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("frmnotepl"))
{
    loadFamily(LabelStore::Family::Memos, QStringLiteral("NForm"), QStringLiteral("ISAllPX"));
}

Tfrmnotepl::~Tfrmnotepl() = default;

void Tfrmnotepl::labelsChanged() { Records::LoadLabelList(); }

bool Tfrmnotepl::PickMemoLabels(QWidget* parent, QString& labels)
{
    return runPicker(new Tfrmnotepl(parent), parent, labels);
}
