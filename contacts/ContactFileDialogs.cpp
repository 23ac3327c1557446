/*
 * Supplies the default file pickers behind three replaceable static function objects. Callers go
 * through openPicture, saveFile and saveExport, so a replacement takes effect for all of them
 * until reset puts the defaults back.
 */
#include "contacts/ContactFileDialogs.h"

#include <QFileDialog>

namespace {

QString pickPictureWithDialog(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("打开"), QString(),
                                        QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.ico *.gif *.emf *.wmf);;"
                                                       "所有文件 (*)"));
}

// An existing path comes back without any question, so a caller that writes to it unasked would
// overwrite the file.
QString pickSaveWithDialog(QWidget* parent, const QString& proposed)
{
    // The caller asks before replacing a file itself.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("另存为"), proposed, QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString pickExportWithDialog(QWidget* parent, const QString& title, const QString& filter)
{
    // The export asks before replacing the final name itself.
    return QFileDialog::getSaveFileName(parent, title, QString(), filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

} // namespace

ContactFileDialogs::PickPicture ContactFileDialogs::openPicture = pickPictureWithDialog;
ContactFileDialogs::PickSave ContactFileDialogs::saveFile = pickSaveWithDialog;
ContactFileDialogs::PickExport ContactFileDialogs::saveExport = pickExportWithDialog;

// The pickers are shared by the whole program; a test that replaced one must call this, or later
// code keeps getting the replacement.
void ContactFileDialogs::reset()
{
    openPicture = pickPictureWithDialog;
    saveFile = pickSaveWithDialog;
    saveExport = pickExportWithDialog;
}
