/*
 * Builds the form for a new documents password and hands back what was typed. It checks nothing
 * itself: OK accepts even when the fields are empty or differ, so the caller has to compare
 * newPassword() with confirmation() and must ignore both unless the dialog was accepted. The
 * fields belong to the dialog, so they have to be read before it is destroyed.
 */
#include "shell/DocumentsPasswordDialog.h"
#include "core/TypedFields.h"

#include "core/InstallSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DocumentsPasswordDialog::DocumentsPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetbhpsd"));
    setWindowTitle(QStringLiteral("日记资料加密密码修改"));
    // The flags are replaced, not extended, which leaves a title bar with just a close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    newPasswordEdit = new QLineEdit(this);
    newPasswordEdit->setObjectName(QStringLiteral("Edit1"));
    newPasswordEdit->setEchoMode(QLineEdit::Password);
    confirmEdit = new QLineEdit(this);
    confirmEdit->setObjectName(QStringLiteral("Edit2"));
    // A password to set, used at once: never kept.
    TypedFields::markUsedAtOnce(newPasswordEdit);
    TypedFields::markUsedAtOnce(confirmEdit);
    confirmEdit->setEchoMode(QLineEdit::Password);
    auto* grid = new QGridLayout;
    auto* l1 = new QLabel(QStringLiteral("新密码："), this);
    auto* l2 = new QLabel(QStringLiteral("确认新密码："), this);
    l1->setBuddy(newPasswordEdit);
    l2->setBuddy(confirmEdit);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(newPasswordEdit, 0, 1);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(confirmEdit, 1, 1);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    // Enter in either field presses this button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // The default password is read once, while the dialog is being built, and becomes part of the
    // text.
    lockedNote = new QLabel(QStringLiteral("使用默认密码%1时，加密的资料只是锁定，内容不加密保存。").arg(DefaultDocPassword()),
                            this);
    lockedNote->setObjectName(QStringLiteral("lockedNote"));
    lockedNote->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lockedNote);
    layout->addLayout(buttons);
    newPasswordEdit->setFocus();
}

// text() gives the characters as typed, not the masking dots, and they are not trimmed: a leading
// or trailing space counts as part of the password.
QString DocumentsPasswordDialog::newPassword() const { return newPasswordEdit->text(); }
QString DocumentsPasswordDialog::confirmation() const { return confirmEdit->text(); }
