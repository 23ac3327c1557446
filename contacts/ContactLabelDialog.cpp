#include "contacts/Tfrmseluplaces.h"

#include "contacts/Contacts.h"

#include <QPointer>

Tfrmseluplaces::Tfrmseluplaces(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("frmseluplaces"))
{
    loadFamily(LabelStore::Family::Contacts, QStringLiteral("UForm"), QStringLiteral("ISAllPX"));
}

Tfrmseluplaces::~Tfrmseluplaces() = default;

void Tfrmseluplaces::labelsChanged() { Contacts::RefreshLabelTree(); }

bool Tfrmseluplaces::PickContactLabels(QWidget* parent, QString& labels)
{
    return runPicker(new Tfrmseluplaces(parent), parent, labels);
}
