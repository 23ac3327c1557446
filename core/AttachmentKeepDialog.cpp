/*
 * Asks how a new attachment is to be kept: as a link, in the database, or as a copy in the
 * attachments folder or a sub-folder of it. The radio buttons hold the answer; kind and
 * wantsSubFolder read them, and choose wraps the modal run and returns both values. The dialog
 * itself attaches nothing and picks no folder.
 */
#include "core/AttachmentKeepDialog.h"

#include "core/Attachments.h"
#include "core/Help.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The help page about attachments ([SYS] AttachHelpUrl; none by default).
QString helpAddress()
{
    IniFile ini(ConfigIniPath());
    return ini.readString(QStringLiteral("SYS"), QStringLiteral("AttachHelpUrl")).trimmed();
}
} // namespace

AttachmentKeepDialog::AttachmentKeepDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetfile"));
    setWindowTitle(QStringLiteral("添加附件"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    linkRadio = new QRadioButton(QStringLiteral("添加文件（夹）链接"), this);
    storeRadio = new QRadioButton(QStringLiteral("添加到墨舟数据库"), this);
    copyRadio = new QRadioButton(QStringLiteral("添加到墨舟附件文件夹"), this);
    subFolderRadio = new QRadioButton(QStringLiteral("添加到墨舟附件文件夹子目录"), this);
    // The object names do not follow the order on screen: RadioButton2 is the copy choice, while
    // RadioButton3, the database choice, is shown above it. Anything that finds the buttons by
    // name relies on this mapping.
    linkRadio->setObjectName(QStringLiteral("RadioButton1"));
    copyRadio->setObjectName(QStringLiteral("RadioButton2"));
    storeRadio->setObjectName(QStringLiteral("RadioButton3"));
    subFolderRadio->setObjectName(QStringLiteral("RadioButton4"));
    // Radio buttons with the same parent exclude one another, so checking one at the start means
    // there is a choice at any time.
    linkRadio->setChecked(true);

    auto* note = new QPlainTextEdit(this);
    note->setObjectName(QStringLiteral("Memo1"));
    note->setReadOnly(true);
    note->setPlainText(QStringLiteral("提示：\n\n1.支持“复制、粘贴”和“拖动到附近窗口”的方式\n添加整个文件夹作为附件；\n\n"
                                      "2.整个文件夹作为附近时不支持添加到数据库。"));
    note->setMinimumHeight(140);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    btnHelp = new QPushButton(QStringLiteral("帮助"), this);
    ok->setDefault(true);
    // Our page on attachments, unless an address of its own is set.
    const QString help = helpAddress();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this, help] {
        if (!help.isEmpty()) OpenUrl(help);
        else Help::ShowTopic(QStringLiteral("添加附件"), this);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(linkRadio);
    layout->addWidget(storeRadio);
    layout->addWidget(copyRadio);
    layout->addWidget(subFolderRadio);
    layout->addWidget(note);
    layout->addLayout(buttons);
    resize(360, sizeHint().height());
}

int AttachmentKeepDialog::kind() const
{
    if (storeRadio->isChecked()) return AttachStored;
    // Both copy choices give the same kind; wantsSubFolder tells them apart.
    if (copyRadio->isChecked() || subFolderRadio->isChecked()) return AttachCopy;
    return AttachLink;
}

bool AttachmentKeepDialog::wantsSubFolder() const { return subFolderRadio->isChecked(); }

bool AttachmentKeepDialog::choose(QWidget* parent, int& kind, bool& subFolder)
{
    AttachmentKeepDialog dlg(parent);
    dlg.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // On Cancel kind and subFolder keep the caller's values, so they are an answer only when this
    // returns true.
    if (dlg.exec() != QDialog::Accepted) return false;
    kind = dlg.kind();
    subFolder = dlg.wantsSubFolder();
    return true;
}
