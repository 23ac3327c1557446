/*
 * Finds out why a write failed and words it for the user. Saves into the account combine the
 * connection's last error text with a look at the disk and the file's permissions; plain file
 * writes have the look alone. The look describes the moment of asking, not that of the failed
 * write. SaveFailedText then sets the cause into the words kept for each place that saves.
 */
#include "core/SaveFailureCause.h"

#include "core/DataModule.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <array>

namespace {
bool diskFull(const QString& folder)
{
    // A folder whose volume cannot be determined counts as not full, so the callers go on to their
    // other checks.
    const QStorageInfo disk(folder);
    // A file needs a few blocks free beside it (its working copy as well).
    return disk.isValid() && disk.bytesAvailable() < 64 * 1024;
}

// The engine's texts of a lock it could not get (SQLITE_BUSY, SQLITE_LOCKED).
bool lockedText(const QString& error)
{
    // Whole phrases are compared, so a text that merely mentions "locked" is not taken for a busy
    // account.
    return error.contains(QLatin1String("database is locked"), Qt::CaseInsensitive) ||
           error.contains(QLatin1String("database table is locked"), Qt::CaseInsensitive) ||
           error.contains(QLatin1String("database schema is locked"), Qt::CaseInsensitive);
}

// The texts are UTF-8 literals, which lets the table be constexpr; they become QString through
// fromUtf8 when used.
struct SaveSiteWords {
    const char* name;
    const char* what; // %1: the subject
    const char* kept;
};

// In the order of SaveSite.
constexpr std::array<SaveSiteWords, size_t(SaveSite::Count)> kSaveSites{{
    {"收集器", "信息", "内容仍保留在收集器中"},
    {"工作篮", "信息内容", "修改仍保留在面板中"},
    {"目标", "量化分析和总结", "修改仍保留在窗口中"},
    {"思维清理", "记录", "内容仍保留在窗口中"},
    {"任务详情", "任务详情", "修改仍保留在面板中"},
    {"密码箱", "密码信息", "内容仍保留在窗口中"},
    {"记帐本项目", "记帐项目", "内容仍保留在窗口中"},
    {"记帐本记录", "记帐记录", "内容仍保留在窗口中"},
    {"备忘录", "备忘录", "修改仍保留在窗口中"},
    {"联系记录", "联系记录", "内容仍保留在窗口中"},
    {"资料", "资料", "内容仍保留在窗口中"},
    {"编辑窗口", "“%1”的内容", "也未能保留"},
}};
} // namespace

QString FileWriteFailureCause(const QString& path)
{
    const QFileInfo file(path);
    if (diskFull(file.absolutePath())) return QStringLiteral("磁盘已满");
    // A file that exists must be a regular, writable one; one not yet there depends on its folder
    // alone. The folder must be writable in both cases.
    if ((file.exists() && (!file.isFile() || !file.isWritable())) || !QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("文件不可写");
    return QStringLiteral("磁盘已满或文件不可写");
}

// The text is asked before the disk, because room may have been freed again by the time the disk
// is looked at.
QString WriteFailureCause(const QString& why, const QString& path)
{
    // SQLITE_FULL, ENOSPC, and EFBIG (a file the system lets grow no more).
    if (why.contains(QLatin1String("full"), Qt::CaseInsensitive) ||
        why.contains(QLatin1String("no space"), Qt::CaseInsensitive) ||
        why.contains(QLatin1String("too large"), Qt::CaseInsensitive))
        return QStringLiteral("磁盘已满");
    if (lockedText(why)) return QStringLiteral("账户正忙");
    return FileWriteFailureCause(path);
}

QString PasswordSaveFailedText(const QString& cause)
{
    return QStringLiteral("密码保存失败！\n账户未能写入（%1），原来的密码仍然有效。").arg(cause);
}

QString BackupFailedText(const QString& cause)
{
    return QStringLiteral("备份失败!\n备份文件未能写入（%1），账户保持原样。").arg(cause);
}

QString SaveFailureCauseText()
{
    const Database& db = Db();
    const QString error = db.lastError();
    const QFileInfo file(db.path());
    // A lock is no fault of the disk or the file: the account is busy.
    if (lockedText(error)) return QStringLiteral("账户正忙");
    if (error.contains(QLatin1String("full"), Qt::CaseInsensitive)) return QStringLiteral("磁盘已满");
    // Without a path there is no file to look at, and the error text alone decides.
    if (!db.path().isEmpty()) {
        if (diskFull(file.absolutePath())) return QStringLiteral("磁盘已满");
        if ((file.exists() && !file.isWritable()) || !QFileInfo(file.absolutePath()).isWritable())
            return QStringLiteral("账户文件不可写");
    }
    // Reached when the file and folder look writable, or no path is known, yet the engine may
    // still have reported a read-only account.
    if (error.contains(QLatin1String("readonly"), Qt::CaseInsensitive) ||
        error.contains(QLatin1String("read-only"), Qt::CaseInsensitive))
        return QStringLiteral("账户文件不可写");
    return QStringLiteral("磁盘已满或文件不可写");
}

QString SaveSiteName(SaveSite site)
{
    return site < SaveSite::Count ? QString::fromUtf8(kSaveSites[size_t(site)].name) : QString();
}

QString SaveFailedText(SaveSite site, const QString& subject)
{
    // Count is the table's size, not a place, so it must not be used as an index.
    if (site >= SaveSite::Count) return QString();
    const SaveSiteWords& w = kSaveSites[size_t(site)];
    QString what = QString::fromUtf8(w.what);
    // Only the SettledEditor row has a %1; calling arg on a text without one makes Qt print a
    // warning.
    if (what.contains(QLatin1String("%1"))) what = what.arg(subject);
    // Joined with + instead of arg, so a "%1" inside the subject stays as typed. Memo on a full
    // disk gives "保存失败！备忘录未能写入账户（磁盘已满），修改仍保留在窗口中。"
    return QStringLiteral("保存失败！") + what + QStringLiteral("未能写入账户（") + SaveFailureCauseText() +
           QStringLiteral("），") + QString::fromUtf8(w.kept) + QStringLiteral("。");
}
