/*
 * Sets the shared label picker up for the in-basket's label family and hands the run of the dialog
 * to runPicker.
 */
#include "gtd/InBasketLabelDialog.h"

InBasketLabelDialog::InBasketLabelDialog(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("Form7"))
{
    loadFamily(LabelStore::Family::InBasket, QStringLiteral("GTDFrame"), QStringLiteral("ISAllPX"));
}

InBasketLabelDialog::~InBasketLabelDialog() = default;

bool InBasketLabelDialog::pickInBasketLabels(QWidget* parent, QString& labels) { return runPicker(new InBasketLabelDialog(parent), parent, labels); }
