/*
 * Runs the backup, restore and compact commands on the open account file. Each command starts with
 * connectedAccountHasFile() and does nothing when that fails. Manual backup has two halves:
 * BackupAccountCommand gets a name through the replaceable BackupFileDialogs::save, and
 * BackupAccountTo settles the final name, asks its questions and copies. Copying and compacting
 * both run under a LongWork that can be cancelled, and must call finish() before any message is
 * shown. Restore only hands over to the shared RestoreDialog.
 */
#include "shell/BackupCommands.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "core/SaveFailureCause.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "shell/RestoreDialog.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Qt's own overwrite question is turned off because BackupAccountTo asks it later, when ".lmz" may
// have been added and the name to test is final. The filter and the proposed name also swap places
// here: Pick takes the filter first, Qt the path first.
QString askSaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& proposed)
{
    return QFileDialog::getSaveFileName(parent, title, proposed, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString pickOpen(QWidget* parent, const QString& title, const QString& filter, const QString& proposed)
{
    return QFileDialog::getOpenFileName(parent, title, proposed, filter);
}

// The tests run in this order so that a missing DataModule is never dereferenced and the account
// state is read only while connected.
bool connectedAccountHasFile()
{
    DataModule* d = DataModule::instance();
    return d && d->isConnected() && !Account().currentDbFile.isEmpty();
}

} // namespace

BackupFileDialogs::Pick BackupFileDialogs::save = askSaveFileName;
BackupFileDialogs::Pick BackupFileDialogs::open = pickOpen;

void BackupFileDialogs::reset()
{
    save = askSaveFileName;
    open = pickOpen;
}

// The date has no separators and stands directly before the file name, so backups of one account
// sort by day. Nothing is put between AppDir() and the date, so AppDir() must end with a
// separator.
QString ProposedManualBackupName()
{
    return AppDir() + Clock::today().toString(QStringLiteral("yyyyMMdd")) + FileNameOf(Account().currentDbFile);
}

void BackupAccountCommand(QWidget* parent)
{
    if (!connectedAccountHasFile()) return;
    const QString chosen = BackupFileDialogs::save(parent, QStringLiteral("墨舟数据备份"),
                                                   QStringLiteral("墨舟数据文件(*.lmz)"), ProposedManualBackupName());
    if (chosen.isEmpty()) return;
    BackupAccountTo(parent, chosen);
}

bool BackupAccountTo(QWidget* parent, const QString& chosen, const QStringList& keptExtensions)
{
    if (!connectedAccountHasFile() || chosen.trimmed().isEmpty()) return false;
    QString target = QDir::fromNativeSeparators(chosen);
    const QString autoDir = Backup::resolveBackupDir();
    // Only the folder of the chosen name is compared, so the missing extension does not matter
    // yet. Answering no ends the command before anything is written.
    if (AccountService::samePath(QFileInfo(target).absolutePath(), autoDir)) {
        const QString question = QDir::toNativeSeparators(autoDir) +
                                 QStringLiteral(" 路径为系统自动备份路径\n\n该路径下的文件，系统将会自动清理，确定备份到该目录下吗？");
        if (!MsgBox::ask(parent, question)) return false;
    }
    // suffix() is the part after the last dot: "work.LMZ" stays as it is, while "work.old" becomes
    // "work.old.lmz". This has to come before the two checks below, which must see the name really
    // written; "work" typed beside an open "work.lmz" is caught only this way.
    if (!keptExtensions.contains(QFileInfo(target).suffix().toLower())) target += QStringLiteral(".lmz");
    // The open account is never the target of its own copy.
    if (AccountService::samePath(target, Account().currentDbFile)) {
        MsgBox::warn(parent, QStringLiteral("该帐户数据已经打开!"));
        return false;
    }
    if (QFileInfo::exists(target) && !MsgBox::ask(parent, QStringLiteral("文件已经存在覆盖吗？"))) return false;
    QString why;
    // A long copy shows its progress and can be stopped: the target is then
    // left as it was and nothing more is said. The windows stay usable
    // between its steps, and a save made there goes into the copy.
    LongWork work(parent, QStringLiteral("正在备份数据..."), 0, true);
    work.showNowIfLongFile(QFileInfo(Account().currentDbFile).size());
    // The copy calls the lambda as it goes, and a false from step() tells it to stop.
    const bool copied = Backup::copyOpenAccount(target, &why, [&work] { return work.step(0); });
    work.finish();
    if (!copied) {
        // A cancelled copy also comes back as not copied, so this test must precede the warning,
        // or a cancel would be reported as a failure.
        if (work.cancelled()) return false;
        qWarning().noquote() << "manual backup failed:" << why;
        MsgBox::warn(parent, BackupFailedText(WriteFailureCause(why, target)));
        return false;
    }
    const QFileInfo made(target);
    MsgBox::info(parent, QStringLiteral("数据备份完成！\n备份文件：%1\n所在文件夹：%2")
                             .arg(made.fileName(), QDir::toNativeSeparators(made.absolutePath())));
    return true;
}

void RestoreAccountCommand(QWidget* parent, AccountUi& ui)
{
    if (!connectedAccountHasFile()) return;
    RestoreDialog::shared()->run(parent, ui);
}

bool CompactAccountCommand(QWidget* parent)
{
    if (!connectedAccountHasFile()) return false;
    // The file is written anew beside the windows; 取消 until it takes the
    // account's place leaves the account as it was, and says nothing.
    const QString title = QStringLiteral("正在压缩数据...");
    LongWork work(parent, title, 0, true);
    work.showNowIfLongFile(QFileInfo(Account().currentDbFile).size());
    // Starting from Failed means that a result left unset leads to the general failure message,
    // not to silence.
    AccountRebuild::Result result = AccountRebuild::Result::Failed;
    const bool compacted = Backup::compact(AccountRebuild::shownIn(work, title), &result);
    work.finish();
    // Success returns true and a cancel returns false, both without a message; only Busy and the
    // other failures go on to the warnings.
    if (compacted || result == AccountRebuild::Result::Cancelled) return compacted;
    if (result == AccountRebuild::Result::Busy)
        MsgBox::warn(parent, QStringLiteral("压缩数据失败，账户文件保持原样：账户文件正被占用。请稍后再试。"));
    else
        MsgBox::warn(parent, QStringLiteral("压缩数据失败，账户文件保持原样（%1）。请检查磁盘空间后再试。")
                                 .arg(FileWriteFailureCause(Account().currentDbFile)));
    return false;
}
