#include "documents/TForm10.h"

TForm10::TForm10(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("Form10"))
{
    loadFamily(LabelStore::Family::Documents, QStringLiteral("DForm"), QStringLiteral("ISAllPX"));
}

TForm10::~TForm10() = default;

bool TForm10::PickDocumentLabels(QWidget* parent, QString& labels)
{
    return runPicker(new TForm10(parent), parent, labels);
}
