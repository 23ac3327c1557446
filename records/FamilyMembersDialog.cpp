/*
 * Binds the shared label dialog to the account book's members and turns every reported label
 * change into an account-book notice.
 */
#include "records/FamilyMembersDialog.h"

#include "core/ChangeNotices.h"

#include <QPointer>

FamilyMembersDialog::FamilyMembersDialog(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("frmmoneyjtcy"))
{
    setWindowTitle(QStringLiteral("设置家庭成员"));
    loadFamily(LabelStore::Family::Members, QString(), QString());
}

FamilyMembersDialog::~FamilyMembersDialog() = default;

void FamilyMembersDialog::run(QWidget* parent)
{
    // The parent can destroy the dialog during exec(); the guarded pointer is then null and the
    // delete harmless.
    QPointer<FamilyMembersDialog> dialog = new FamilyMembersDialog(parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->exec();
    delete dialog.data();
}

void FamilyMembersDialog::labelsChanged()
{
    // The records' member names may have changed.
    ChangeNotices::announce(RecordKind::AccountBook, 0, ChangeKind::Updated);
}
