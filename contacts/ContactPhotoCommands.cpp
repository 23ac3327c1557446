/*
 * Takes the user's choices in dialogs and drops and turns them into calls of an add callback or a
 * plain file copy; no photo row is touched here. addPicked and addDropped both pass through
 * chooseKind, so the kind is settled before the callback first runs, and the callback decides
 * whether the photo is stored at once or later. The open and save dialogs are hooks in
 * ContactFileDialogs; one that is not set counts as a cancelled dialog.
 */
#include "contacts/ContactPhotoCommands.h"

#include "contacts/ContactFileDialogs.h"
#include "contacts/ContactPhotoStore.h"
#include "core/AccountState.h"
#include "core/Attachments.h"
#include "core/FileRoutines.h"
#include "core/AttachmentKeepDialog.h"
#include "platform/MsgBox.h"

#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QWidget>

void ContactPhotoCommands::addPicked(QWidget* parent, const AddPhoto& add)
{
    const QString path = ContactFileDialogs::openPicture ? ContactFileDialogs::openPicture(parent->window()) : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    int kind = PhotoLink;
    if (!chooseKind(parent, kind)) return;
    add(path, kind);
}

void ContactPhotoCommands::addDropped(QWidget* parent, const QStringList& files, const AddPhoto& add)
{
    if (files.isEmpty()) return;
    int kind = PhotoLink;
    if (!chooseKind(parent, kind)) return;
    for (const QString& f : files) {
        if (!ContactPhotoStore::isPictureFile(f) || !QFileInfo(f).isFile()) continue;
        // No to a replacement ends the drop.
        if (!add(f, kind)) break;
    }
}

bool ContactPhotoCommands::chooseKind(QWidget* parent, int& kind)
{
    AttachmentKeepDialog dlg(parent->window());
    dlg.setWindowTitle(QStringLiteral("添加照片"));
    dlg.linkRadio->setText(QStringLiteral("添加照片文件链接"));
    dlg.copyRadio->setText(QStringLiteral("添加到墨舟照片文件夹"));
    // Photos are never kept in a sub-folder.
    dlg.subFolderRadio->hide();
    dlg.linkRadio->setChecked(true);
    dlg.setWindowModality(Qt::WindowModal);
    if (dlg.exec() != QDialog::Accepted) return false;
    const int chosen = dlg.kind();
    // Whatever is neither stored nor copy becomes a link. kind is written only here, so Cancel
    // leaves the caller's value as it was.
    kind = chosen == AttachStored ? PhotoStored : chosen == AttachCopy ? PhotoCopy : PhotoLink;
    return true;
}

bool ContactPhotoCommands::mayReplaceInPhotoFolder(QWidget* parent, const QString& name)
{
    const QString question = QStringLiteral("目录：") + Account().photoDir + QStringLiteral("，已经存在文件“") + name +
                             QStringLiteral("”，覆盖该文件吗？");
    return MsgBox::ask(parent, question);
}

void ContactPhotoCommands::saveAs(QWidget* parent, const QString& path)
{
    QString target = ContactFileDialogs::saveFile ? ContactFileDialogs::saveFile(parent->window(), FileNameOf(path)) : QString();
    if (target.isEmpty()) return;
    const QString ext = FileExtOf(path);
    // A photo "x.jpg" saved as "face" becomes "face.jpg", and saved as "face.png" becomes
    // "face.png.jpg".
    if (!ext.isEmpty() && FileExtOf(target) != ext) target += QLatin1Char('.') + ext;
    // Without this return, picking the photo's own file would delete it below before it could be
    // copied.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) return;
    // The final name (with the extension added) is asked about before it is
    // replaced.
    if (QFileInfo::exists(target)) {
        if (!MsgBox::ask(parent, QStringLiteral("文件已经存在，确认覆盖吗？"))) return;
        // QFile::copy refuses to overwrite, so the old file has to go first.
        QFile::remove(target);
    }
    if (!QFile::copy(path, target)) MsgBox::warn(parent, QStringLiteral("文件保存失败！"));
}
