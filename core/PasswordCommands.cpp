/*
 * Carries out the password commands in a fixed order: is an account open, is a digest stored, does
 * the user know the current password, and only then the change. An empty accountPasswordDigest
 * means the account has no password. DropAccountPassword() makes none of these checks itself, so
 * its caller must have made them.
 */
#include "core/PasswordCommands.h"

#include "core/AccountRebuild.h"
#include "core/AccountService.h"
#include "core/LongWork.h"
#include "core/AccountState.h"
#include "platform/MsgBox.h"
#include "core/PasswordPromptDialog.h"
#include "core/NewPasswordDialog.h"
#include "core/SaveFailureCause.h"

#include <QFileInfo>

namespace {
QString currentAccountCaption()
{
    return QStringLiteral("当前打开账户:") + QFileInfo(Account().currentDbFile).fileName();
}
} // namespace

bool VerifyAccountPassword(const QString& input)
{
    return AccountService::checkStoredPassword(input, Account().accountPasswordDigest);
}

// Gives one try per call. A cancelled prompt and a wrong password both return false, but only the
// wrong one shows a message.
bool AskAccountPassword(QWidget* parent)
{
    QString entry;
    if (!PasswordPromptDialog::ask(parent, currentAccountCaption(), entry)) return false;
    if (!VerifyAccountPassword(entry)) {
        MsgBox::warn(parent, QStringLiteral("密码错误,不能取消保护!"));
        return false;
    }
    return true;
}

void ProtectWithPassword(QWidget* parent)
{
    if (!Account().accountOpen) return;
    // With no password set there is none to ask for, so the new one is taken straight away.
    if (Account().accountPasswordDigest.isEmpty()) {
        NewPasswordDialog::run(parent);
        return;
    }
    if (AskAccountPassword(parent)) NewPasswordDialog::run(parent);
}

void RemovePasswordProtection(QWidget* parent)
{
    if (!Account().accountOpen || Account().accountPasswordDigest.isEmpty()) return;
    if (!AskAccountPassword(parent)) return;
    DropAccountPassword(parent);
}

bool DropAccountPassword(QWidget* parent)
{
    const QString title = QStringLiteral("正在取消密码保护...");
    LongWork work(parent, title, 0, true);
    work.showNowIfLongFile(QFileInfo(Account().currentDbFile).size());
    QString why;
    const bool removed = AccountService::removeAccountPassword(AccountRebuild::shownIn(work, title), &why);
    work.finish();
    // A run the user stopped also ends with removed false; cancelled() tells it from a failure and
    // keeps it silent. The caller gets false in both cases.
    if (removed) MsgBox::info(parent, QStringLiteral("已取消密码保护！"));
    else if (!work.cancelled()) MsgBox::warn(parent, PasswordSaveFailedText(WriteFailureCause(why, Account().currentDbFile)));
    return removed;
}
