#include "gtd/InBasketLabelDialog.h"

InBasketLabelDialog::InBasketLabelDialog(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("Form7"))
{
    loadFamily(LabelStore::Family::Inbox, QStringLiteral("GTDFrame"), QStringLiteral("ISAllPX"));
}

InBasketLabelDialog::~InBasketLabelDialog() = default;

bool InBasketLabelDialog::PickInboxLabels(QWidget* parent, QString& labels) { return runPicker(new InBasketLabelDialog(parent), parent, labels); }
