/*
 * Shows a hint about document encryption and remembers whether the user wants to see it again.
 * showUnlessDismissed() is the entry point: it reads the stored flag, runs the dialog if the flag
 * is not set, and writes the box's state back.
 */
#include "shell/EncryptionHintDialog.h"

#include "core/DocPassword.h"
#include "core/InstallSettings.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EncryptionHintDialog::EncryptionHintDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmpsdhintdlg"));
    setWindowTitle(QStringLiteral("提示"));
    // The flag is added to the existing ones so that the dialog keeps its normal frame.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("1、墨舟日记资料加密功能，系统默认密码为：") + DefaultDocPassword(), this));
    layout->addWidget(new QLabel(QStringLiteral("2、在4.8版以前的加密资料，其密码也更改为：") + DefaultDocPassword(), this));
    layout->addWidget(new QLabel(QStringLiteral("3、在工具---选项---日记资料设置窗口，可修改密码"), this));
    // Decided once, at construction. When the documents are sealed lockedNote stays null, so test
    // it before use.
    if (!DocumentsSealed()) {
        lockedNote = new QLabel(QStringLiteral("4、使用默认密码时，加密的资料只是锁定，内容并未加密保存；"
                                               "改为自己的密码后，资料才加密保存。"),
                                this);
        lockedNote->setObjectName(QStringLiteral("lockedNote"));
        layout->addWidget(lockedNote);
    }
    noMoreHintsCheck = new QCheckBox(QStringLiteral("今后不再提示"), this);
    layout->addWidget(noMoreHintsCheck);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void EncryptionHintDialog::showUnlessDismissed(QWidget* parent)
{
    {
        // A stored true means "do not show", whatever the key's name suggests; a missing key reads
        // as false and the hint appears. The block ends this IniFile before the dialog runs, so
        // none is held while the user reads.
        IniFile ini(ConfigIniPath());
        if (ini.readBool(QStringLiteral("DForm"), QStringLiteral("ShowHintDlg"), false)) return;
    }
    EncryptionHintDialog dlg(parent);
    // Blocks just the parent's windows; without a parent, exec() makes the dialog modal for the
    // whole application.
    if (parent) dlg.setWindowModality(Qt::WindowModal);
    dlg.exec();
    IniFile ini(ConfigIniPath());
    // The result of exec() is not looked at, so 取消 or closing the window stores the box just as 确定
    // does.
    ini.writeBool(QStringLiteral("DForm"), QStringLiteral("ShowHintDlg"), dlg.noMoreHintsCheck->isChecked());
}
