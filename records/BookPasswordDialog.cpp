/*
 * Asks for a new account book password twice and stores it, or stores an empty one when protection
 * is unticked. updateOk runs on every change of the two fields and the box and decides whether OK
 * can be pressed; store relies on that check and does not compare the fields again. The dialog
 * closes as accepted only after the password was stored.
 */
#include "records/BookPasswordDialog.h"
#include "core/TypedFields.h"

#include "core/AccountState.h"
#include "core/FileRoutines.h"
#include "core/DataModule.h"
#include "platform/MsgBox.h"
#include "records/MoneyPassword.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

BookPasswordDialog::BookPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetmoneypwd"));
    setWindowTitle(QStringLiteral("输入密码"));
    setWindowModality(Qt::WindowModal);
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("当前打开账户:") + FileNameOf(Account().currentDbFile), this);
    auto* g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("密码:"), group), 0, 0);
    passwordEdit = new QLineEdit(group);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    g->addWidget(passwordEdit, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("确认密码:"), group), 1, 0);
    confirmEdit = new QLineEdit(group);
    confirmEdit->setObjectName(QStringLiteral("confirmEdit"));
    // A password to set, used at once: never kept.
    TypedFields::markUsedAtOnce(passwordEdit);
    TypedFields::markUsedAtOnce(confirmEdit);
    confirmEdit->setEchoMode(QLineEdit::Password);
    g->addWidget(confirmEdit, 1, 1);
    protectBox = new QCheckBox(QStringLiteral("启用密码保护"), group);
    protectBox->setChecked(true);
    g->addWidget(protectBox, 2, 1);
    v->addWidget(group);
    // The book password locks the window; only the account password
    // encrypts the file.
    accountNote = new QLabel(QStringLiteral("账本密码只在打开账本时询问，并不加密账本数据。当前账户没有账户密码，"
                                            "账户文件本身没有加密：要加密整个账户文件，请使用 文件 › 密码保护。"),
                             this);
    accountNote->setObjectName(QStringLiteral("accountNote"));
    accountNote->setWordWrap(true);
    // The wrapped text's height depends on its width, so the width is fixed to that of the group
    // before the dialog measures itself.
    accountNote->setFixedWidth(group->sizeHint().width());
    accountNote->setVisible(Account().accountPasswordDigest.isEmpty());
    v->addWidget(accountNote);
    auto* buttons = new QHBoxLayout;
    okButton = new QPushButton(QStringLiteral("确定"), this);
    // The box was ticked before its signal was connected, so updateOk has not run yet; empty
    // fields with protection on mean OK starts disabled.
    okButton->setEnabled(false);
    // Buttons in a dialog are auto-default, and Return in a field would press one. With that off,
    // Return moves from the password to the confirmation and then to OK.
    okButton->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setAutoDefault(false);
    auto* clear = new QPushButton(QStringLiteral("清除"), this);
    clear->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    buttons->addWidget(clear);
    v->addLayout(buttons);
    // Measured after the note is shown or hidden, so a hidden note leaves no empty space.
    setFixedSize(sizeHint());

    connect(passwordEdit, &QLineEdit::textChanged, this, &BookPasswordDialog::updateOk);
    connect(confirmEdit, &QLineEdit::textChanged, this, &BookPasswordDialog::updateOk);
    connect(protectBox, &QCheckBox::toggled, this, &BookPasswordDialog::updateOk);
    connect(passwordEdit, &QLineEdit::returnPressed, confirmEdit, qOverload<>(&QWidget::setFocus));
    connect(confirmEdit, &QLineEdit::returnPressed, this, [this] {
        if (okButton->isEnabled()) okButton->setFocus();
    });
    // Empties the fields without touching the stored password. The text changes run updateOk,
    // which disables OK while protection is ticked.
    connect(clear, &QPushButton::clicked, this, [this] {
        passwordEdit->clear();
        confirmEdit->clear();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(okButton, &QPushButton::clicked, this, &BookPasswordDialog::store);
}

// With protection ticked, "ab" and "ab" enable OK, while "ab" and "a", or two empty fields, do
// not. The comparison is exact, spaces included. With it unticked, OK is enabled whatever the
// fields hold.
void BookPasswordDialog::updateOk()
{
    okButton->setEnabled(!protectBox->isChecked() ||
                         (!passwordEdit->text().isEmpty() && passwordEdit->text() == confirmEdit->text()));
}

void BookPasswordDialog::store()
{
    // An unticked box passes an empty text even if something was typed. A ticked box cannot,
    // because updateOk keeps OK disabled for an empty password.
    if (!StoreBookPassword(Db(), protectBox->isChecked() ? passwordEdit->text() : QString())) {
        MsgBox::warn(this, QStringLiteral("账本密码未能保存，原来的密码仍然有效！"));
        // The dialog stays open with the typed text, so the user can try again or cancel.
        return;
    }
    accept();
}
