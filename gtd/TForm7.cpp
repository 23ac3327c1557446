/*
 * Lets the user tick inbox labels in a modal dialog; the caller's string changes only on
 * acceptance.
 */
#include "gtd/TForm7.h"

#include <QPointer>

TForm7::TForm7(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("Form7"))
{
    loadFamily(LabelStore::Family::Inbox, QStringLiteral("GTDFrame"), QStringLiteral("ISAllPX"));
}

TForm7::~TForm7() = default;

bool TForm7::PickInboxLabels(QWidget* parent, QString& labels)
{
    QPointer<TForm7> dlg = new TForm7(parent);
    dlg->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dlg->CheckLabels(labels);
    const bool ok = dlg->exec() == QDialog::Accepted;
    // exec() runs an event loop in which the parent may delete the dialog, leaving this pointer
    // null.
    if (!dlg) return false;
    if (ok) labels = dlg->GetCheckedLabels();
    delete dlg.data();
    return ok;
}
