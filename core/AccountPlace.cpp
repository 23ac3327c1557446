/*
 * Decides whether an account file may be opened, and takes its lock. mayOpen passes a path that
 * lies in the data folder or matches the stored answer, and otherwise asks; a yes goes to
 * confirmOutside, which writes the two values outsideConfirmed compares later. Both sides derive
 * them through HomePath::realPath and realHome, so a change to either form makes earlier answers
 * stop matching. lock is a separate step that does not call mayOpen.
 */
#include "core/AccountPlace.h"

#include "core/HomePath.h"
#include "platform/AppDir.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kSys = QStringLiteral("SYS");
const QString kOutsideAccount = QStringLiteral("OutsideAccount");
const QString kOutsideAccountHome = QStringLiteral("OutsideAccountHome");

// The data folder's real place (links followed), without the trailing "/".
QString realHome()
{
    const QString home = QFileInfo(AppDir()).canonicalFilePath();
    // canonicalFilePath is empty when the folder does not exist; the cleaned path then stands in,
    // with its links unresolved.
    return home.isEmpty() ? QDir::cleanPath(AppDir()) : home;
}

} // namespace

bool AccountPlace::isInDataFolder(const QString& path) { return HomePath::isInside(path); }

bool AccountPlace::outsideConfirmed(const QString& path)
{
    IniFile ini(ConfigIniPath());
    const QString account = ini.readString(kSys, kOutsideAccount);
    const QString home = ini.readString(kSys, kOutsideAccountHome);
    // An empty stored account never counts as an answer, even if the real path came out empty too.
    return !account.isEmpty() && account == HomePath::realPath(path) && home == realHome();
}

void AccountPlace::confirmOutside(const QString& path)
{
    IniFile ini(ConfigIniPath());
    // There is one slot: confirming a second outside account replaces the first, which is then
    // asked about again.
    ini.writeString(kSys, kOutsideAccount, HomePath::realPath(path));
    ini.writeString(kSys, kOutsideAccountHome, realHome());
}

bool AccountPlace::mayOpen(QWidget* parent, const QString& path, bool silent)
{
    if (isInDataFolder(path) || outsideConfirmed(path)) return true;
    if (silent) {
        qInfo() << "an account outside the data folder is not opened unasked";
        return false;
    }
    const QString real = HomePath::realPath(path);
    QString where = QDir::toNativeSeparators(real);
    const QString given = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // given is made absolute and cleaned first, so a relative path or a ".." alone adds no second
    // line, while a link does.
    if (given != real) where += QStringLiteral("\n（由 %1 指向）").arg(QDir::toNativeSeparators(path));
    const bool yes = MsgBox::ask(parent,
                                 QStringLiteral("要打开的账户文件不在墨舟的数据文件夹中：\n%1\n\n数据文件夹：%2\n\n"
                                                "它可能是另一个数据文件夹（另一份墨舟）的账户，打开后会在那里写入。"
                                                "是否打开这个账户？")
                                     .arg(where, QDir::toNativeSeparators(realHome())),
                                 QMessageBox::No);
    if (yes) confirmOutside(path);
    return yes;
}

QString AccountPlace::heldText(const QString& path, qint64 pid, const QString& host, const QString& dataFolder)
{
    // A program that left no word of itself (another user's) is named by what it holds.
    QString who = pid > 0 ? QStringLiteral("进程号 %1").arg(pid) : QStringLiteral("另一个程序");
    if (!host.isEmpty() && host != FileLock::hostName()) who += QStringLiteral("，计算机 %1").arg(host);
    if (!dataFolder.isEmpty()) who += QStringLiteral("，数据文件夹 %1").arg(QDir::toNativeSeparators(dataFolder));
    // Both texts go in through one arg call, so a "%2" inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("账户“%1”已在另一个墨舟中打开（%2）。\n"
                          "同一个账户同时只能在一个墨舟中打开，请先在那个墨舟中关闭它。")
        .arg(QDir::toNativeSeparators(HomePath::realPath(path)), who);
}

std::shared_ptr<FileLock> AccountPlace::lock(QWidget* parent, const QString& path, bool silent, bool* ok)
{
    // Starting from Failed, a result left unset would count as "no lock file" and let the account
    // open. ok is written unconditionally and must not be null.
    FileLock::Result result = FileLock::Result::Failed;
    FileLock::Holder holder;
    std::shared_ptr<FileLock> taken = FileLock::take(path, AppDir(), &result, &holder);
    *ok = result != FileLock::Result::Held;
    if (result == FileLock::Result::Failed)
        qWarning() << "the account's lock file cannot be made; the account opens without it";
    if (result == FileLock::Result::Held) {
        qWarning() << "the account is open in another program, process" << holder.pid;
        if (!silent) MsgBox::warn(parent, heldText(path, holder.pid, holder.host, holder.note));
    }
    return taken;
}
