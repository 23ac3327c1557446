/*
 * Sets up the shared label picker for contact labels. The constructor loads the contact family
 * with its sort setting, and a label change reported by the base rebuilds the contacts page's
 * label tree.
 */
#include "contacts/ContactLabelDialog.h"

#include "contacts/Contacts.h"

#include <QPointer>

ContactLabelDialog::ContactLabelDialog(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("frmseluplaces"))
{
    loadFamily(LabelStore::Family::Contacts, QStringLiteral("UForm"), QStringLiteral("ISAllPX"));
}

ContactLabelDialog::~ContactLabelDialog() = default;

void ContactLabelDialog::labelsChanged() { Contacts::RefreshLabelTree(); }

bool ContactLabelDialog::pickContactLabels(QWidget* parent, QString& labels)
{
    return runPicker(new ContactLabelDialog(parent), parent, labels);
}
