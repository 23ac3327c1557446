/*
 * Puts the account book behind a connected data module and, when one is set, the book's password,
 * then shows the one window AccountBookMainWindow keeps. Adding an item passes the same gate
 * before it reaches that window, and closing works on the open window if there is one. The record
 * editor stands apart: it runs above the parent given and checks neither connection nor password.
 */
#include "records/AccountBook.h"

#include "core/AccountState.h"
#include "core/FileRoutines.h"
#include "core/DataModule.h"
#include "core/PasswordPromptDialog.h"
#include "platform/MsgBox.h"
#include "records/MoneyPassword.h"
#include "records/AccountBookMainWindow.h"
#include "records/BookRecordDialog.h"

#include <QPointer>

namespace Records {

bool OpenAccountBook(QWidget* parent)
{
    DataModule* data = DataModule::instance();
    if (!data || !data->isConnected()) return false;
    if (BookPasswordIsSet(Db())) {
        QString entry;
        if (!PasswordPromptDialog::ask(parent, QStringLiteral("当前打开账户:") + FileNameOf(Account().currentDbFile), entry, QString(),
                               QStringLiteral("请输入墨舟记帐本密码:")))
            return false;
        if (!VerifyBookPassword(Db(), entry)) {
            MsgBox::warn(parent, QStringLiteral("密码错误!"));
            return false;
        }
    }
    AccountBookMainWindow* w = AccountBookMainWindow::create();
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

void NewMoneyItem(QWidget* parent)
{
    if (!OpenAccountBook(parent)) return;
    if (AccountBookMainWindow* w = AccountBookMainWindow::instance()) w->newItem();
}

QWidget* AccountBookWindow() { return AccountBookMainWindow::instance(); }

void CloseAccountBook()
{
    if (AccountBookMainWindow* w = AccountBookMainWindow::instance()) w->close();
}

bool EditMoneyRecord(QWidget* parent, qint64 id, qint64 goalId, const QString& goalText)
{
    // On the heap: it goes with its parent if the account closes under both.
    QPointer<BookRecordDialog> editor = new BookRecordDialog(parent);
    // An id of 0 or below means a new record; goalId and goalText count only then.
    if (id > 0) editor->loadRecord(id);
    else editor->setGoal(goalId, goalText);
    editor->exec();
    // editor is null when the parent went during exec: that reads as not saved, and deleting null
    // does nothing.
    const bool saved = editor && editor->recordId() > 0;
    delete editor.data();
    return saved;
}

} // namespace Records
