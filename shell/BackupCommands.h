#pragma once
// The File menu's 备份数据库, 恢复数据库 and 压缩数据.
#include <QString>
#include <QStringList>
#include <functional>

class AccountUi;
class QWidget;

// 备份数据库: asks for a file name (save dialog "墨舟数据备份") and copies the
// open account there. Does nothing while no account is open.
void BackupAccountCommand(QWidget* parent);
// The rest of 备份数据库 once a name was chosen: the question for the
// automatic backup folder, ".lmz" added when the name has another or no
// extension, the question "文件已经存在覆盖吗？", the copy, and a message
// naming the copy made (its file name and folder). True when a copy was
// written.
// keptExtensions: the extensions (lower case) a chosen name may keep; any
// other name gets ".lmz" appended.
bool BackupAccountTo(QWidget* parent, const QString& chosen,
                     const QStringList& keptExtensions = {QStringLiteral("lmz")});
// The name the save dialog proposes: AppDir() + "yyyyMMdd" + the account's
// file name.
QString ProposedManualBackupName();

// 恢复数据库: the restore dialog RestoreDialog (one per run), shown modally.
// Opening the restored account goes through AccountService::openAccount with ui.
void RestoreAccountCommand(QWidget* parent, AccountUi& ui);

// 压缩数据: compacts the open account file beside the windows, with a
// progress and 取消. Success and a cancel go unsaid; a failure (the file is
// then as it was) is said in a message, a busy account as busy. True when
// compacted.
bool CompactAccountCommand(QWidget* parent);

// The file dialogs of these commands; tests put their own in place.
// Each returns the chosen path, or an empty text on Cancel.
struct BackupFileDialogs {
    using Pick = std::function<QString(QWidget* parent, const QString& title, const QString& filter,
                                       const QString& proposed)>;
    static Pick save;
    static Pick open;
    static void reset();
};
