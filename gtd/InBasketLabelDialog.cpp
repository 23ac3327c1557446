#include "gtd/TForm7.h"

TForm7::TForm7(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("Form7"))
{
    loadFamily(LabelStore::Family::Inbox, QStringLiteral("GTDFrame"), QStringLiteral("ISAllPX"));
}

TForm7::~TForm7() = default;

bool TForm7::PickInboxLabels(QWidget* parent, QString& labels) { return runPicker(new TForm7(parent), parent, labels); }
