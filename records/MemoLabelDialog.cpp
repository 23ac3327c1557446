/*
 * Supplies the memo-specific parts of the shared label picker: the label family it loads, the
 * names its sort setting is kept under, and the reload after a change.
 */
#include "records/MemoLabelDialog.h"

#include "records/Records.h"

MemoLabelDialog::MemoLabelDialog(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("frmnotepl"))
{
    loadFamily(LabelStore::Family::Memos, QStringLiteral("NForm"), QStringLiteral("ISAllPX"));
}

MemoLabelDialog::~MemoLabelDialog() = default;

void MemoLabelDialog::labelsChanged() { Records::LoadLabelList(); }

bool MemoLabelDialog::pickMemoLabels(QWidget* parent, QString& labels)
{
    return runPicker(new MemoLabelDialog(parent), parent, labels);
}
