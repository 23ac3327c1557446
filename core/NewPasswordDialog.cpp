/*
 * Takes a password typed twice and stores it through AccountService, for the account or for the
 * safe depending on the mode. Each change of either field runs updateOk(), and the enabled state
 * it gives 确定 is the one gate that both the key filter and store() consult. store() closes the
 * dialog only after a successful save, so a failure or a cancelled rewrite leaves it open with the
 * typed text. run() is the usual way in: it sets the mode before the dialog is shown.
 */
#include "core/NewPasswordDialog.h"
#include "core/TypedFields.h"

#include "core/AccountFollowResume.h"
#include "core/AccountKey.h"
#include "core/AccountRebuild.h"
#include "core/AccountService.h"
#include "core/LongWork.h"
#include "core/AccountState.h"
#include "core/DataModule.h"
#include "core/SaveFailureCause.h"
#include "platform/MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

NewPasswordDialog::NewPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsetnewpwd"));
    setWindowTitle(QStringLiteral("输入密码"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    accountGroup = new QGroupBox(QStringLiteral("当前打开账户:") + QFileInfo(Account().currentDbFile).fileName(), this);
    passwordEdit = new QLineEdit(accountGroup);
    passwordEdit->setObjectName(QStringLiteral("Edit1"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    confirmEdit = new QLineEdit(accountGroup);
    confirmEdit->setObjectName(QStringLiteral("Edit2"));
    // A password to set, used at once: never kept.
    TypedFields::markUsedAtOnce(passwordEdit);
    TypedFields::markUsedAtOnce(confirmEdit);
    confirmEdit->setEchoMode(QLineEdit::Password);
    auto* grid = new QGridLayout(accountGroup);
    grid->addWidget(new QLabel(QStringLiteral("密码:"), accountGroup), 0, 0);
    grid->addWidget(passwordEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("确认密码:"), accountGroup), 1, 0);
    grid->addWidget(confirmEdit, 1, 1);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    clearButton = new QPushButton(QStringLiteral("清除"), this);
    // Both fields start empty and no textChanged has fired yet, so the closed gate has to be set
    // by hand.
    okButton->setEnabled(false);
    // Once Enter in 确认密码 has moved the focus to 确定, it shows as the
    // button the next Enter presses.
    okButton->setAutoDefault(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // 取消 or 清除.
    cancelButton->setAutoDefault(false);
    clearButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(clearButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(accountGroup);
    layout->addLayout(buttons);
    connect(passwordEdit, &QLineEdit::textChanged, this, &NewPasswordDialog::updateOk);
    connect(confirmEdit, &QLineEdit::textChanged, this, &NewPasswordDialog::updateOk);
    connect(okButton, &QPushButton::clicked, this, &NewPasswordDialog::store);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Clearing the fields fires textChanged, so 确定 is disabled again through updateOk() without a
    // line for it here.
    connect(clearButton, &QPushButton::clicked, this, [this] {
        passwordEdit->clear();
        confirmEdit->clear();
    });
    // The filter sees the keys before the widgets do, which keeps Enter from reaching QDialog's
    // own default-button handling.
    passwordEdit->installEventFilter(this);
    confirmEdit->installEventFilter(this);
    okButton->installEventFilter(this);
}

// The comparison is exact: "abc" with "Abc", or with a trailing blank, leaves 确定 disabled.
void NewPasswordDialog::updateOk() { okButton->setEnabled(!passwordEdit->text().isEmpty() && passwordEdit->text() == confirmEdit->text()); }

// Enter walks through the dialog: from the first field to the second, from there to 确定, and there
// it clicks. Returning true swallows the key; other keys go on to QDialog.
bool NewPasswordDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == passwordEdit) {
                confirmEdit->setFocus();
                return true;
            }
            if (watched == confirmEdit) {
                // While the texts differ the focus stays here and the key is still swallowed, so
                // Enter has no effect.
                if (okButton->isEnabled()) okButton->setFocus();
                return true;
            }
            if (watched == okButton) {
                if (okButton->isEnabled()) okButton->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NewPasswordDialog::store()
{
    // Repeats the gate, so an empty or unequal pair isn't stored however this method is reached.
    if (!okButton->isEnabled()) return;
    bool ok = false;
    QString why;
    if (mode_ == PasswordDialogMode::Account) {
        // The account is written anew under the new key beside the windows,
        // then its earlier copies: a large account shows its progress, with
        // 取消 until the new file takes the account's place.
        LongWork work(this, QStringLiteral("正在加密账户数据..."), 0, true);
        work.showNowIfLongFile(QFileInfo(Account().currentDbFile).size());
        ok = AccountService::setAccountPassword(passwordEdit->text(),
                                                AccountRebuild::shownIn(work, QStringLiteral("正在加密账户数据...")), &why);
        // The progress ends before a message box comes up; whether the user cancelled is still
        // asked of work afterwards.
        work.finish();
        // Stopped by the user: nothing changed, nothing to say.
        if (!ok && work.cancelled()) return;
    } else {
        ok = AccountService::setSafePassword(passwordEdit->text());
        // The reason is read right after the failed call, before another statement can replace it.
        if (!ok) why = Db().lastError();
    }
    if (!ok) {
        // Nothing was stored: say so, and why, and let the user try again or cancel.
        MsgBox::warn(this, PasswordSaveFailedText(WriteFailureCause(why, Account().currentDbFile)));
        return;
    }
    if (mode_ == PasswordDialogMode::Account) {
        // The copies a full disk kept from following are named; the next
        // open of the account keys them.
        const QStringList open = AccountKey::lastUnprotectedCopies();
        // The password is already stored here, so copies left behind bring a warning but the
        // dialog is still accepted.
        if (open.isEmpty()) MsgBox::info(this, QStringLiteral("密码保护设置完成！"));
        else MsgBox::warn(this, UnprotectedCopiesText(open));
    }
    accept();
}

bool NewPasswordDialog::run(QWidget* parent, PasswordDialogMode mode)
{
    // exec() runs its own event loop, in which the parent may be destroyed and take the dialog
    // along. The QPointer is then null, deleteLater() is skipped, and exec() reports a rejection.
    QPointer<NewPasswordDialog> dlg = new NewPasswordDialog(parent);
    dlg->setMode(mode);
    // Blocks only the parent's window; without a parent, exec() makes the dialog modal to the
    // whole program.
    if (parent) dlg->setWindowModality(Qt::WindowModal);
    const int r = dlg->exec();
    if (dlg) dlg->deleteLater();
    return r == QDialog::Accepted;
}
