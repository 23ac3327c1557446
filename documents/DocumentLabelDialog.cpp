/*
 * Binds the shared label picker to the documents family of labels and its own settings key;
 * pickDocumentLabels() leaves running the new dialog to runPicker().
 */
#include "documents/DocumentLabelDialog.h"

DocumentLabelDialog::DocumentLabelDialog(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("Form10"))
{
    loadFamily(LabelStore::Family::Documents, QStringLiteral("DForm"), QStringLiteral("ISAllPX"));
}

DocumentLabelDialog::~DocumentLabelDialog() = default;

bool DocumentLabelDialog::pickDocumentLabels(QWidget* parent, QString& labels)
{
    return runPicker(new DocumentLabelDialog(parent), parent, labels);
}
