/*
 * Turns the database engine's English error text into a Chinese message that says what went wrong
 * and what to do. The text is matched against fixed phrases to find a cause, and the cause selects
 * the advice. The raw text goes to the log and is not added to the message.
 */
#include "core/SaveFailure.h"

#include "platform/DebugLog.h"

SaveFailureCause SaveFailureCauseOf(const QString& engineError)
{
    // The phrases below are written in lower case, so "disk I/O error" can match "disk i/o".
    const QString e = engineError.toLower();
    // The engine's fixed texts of its result codes.
    if (e.contains(QLatin1String("disk is full")) || e.contains(QLatin1String("no space"))) return SaveFailureCause::DiskFull;
    // The tests run in order and the first match wins: "attempt to write a readonly database" ends
    // here.
    if (e.contains(QLatin1String("readonly")) || e.contains(QLatin1String("read-only")) ||
        e.contains(QLatin1String("permission denied")) || e.contains(QLatin1String("access permission")))
        return SaveFailureCause::ReadOnly;
    if (e.contains(QLatin1String("locked")) || e.contains(QLatin1String("busy"))) return SaveFailureCause::Locked;
    if (e.contains(QLatin1String("disk i/o")) || e.contains(QLatin1String("unable to open"))) return SaveFailureCause::DiskError;
    // "database disk image is malformed" gets this far because it holds neither "disk is full" nor
    // "disk i/o".
    if (e.contains(QLatin1String("malformed")) || e.contains(QLatin1String("not a database")) ||
        e.contains(QLatin1String("corrupt")))
        return SaveFailureCause::Damaged;
    // An empty text matches none of the phrases and ends here too.
    return SaveFailureCause::Other;
}

QString SaveFailureMessage(const QString& engineError, const QString& failed)
{
    const QString head = (failed.isEmpty() ? QStringLiteral("保存失败") : failed) + QStringLiteral("：");
    qCWarning(lcSql).noquote() << "write failed:" << (engineError.isEmpty() ? QStringLiteral("(no engine text)") : engineError);
    switch (SaveFailureCauseOf(engineError)) {
    case SaveFailureCause::DiskFull:
        return head + QStringLiteral("磁盘空间已满，账户无法写入。\n请删除不用的文件、腾出磁盘空间后再保存。");
    case SaveFailureCause::ReadOnly:
        return head + QStringLiteral("账户文件是只读的，无法写入。\n请检查账户文件和所在文件夹的写入权限（或是否在只读的磁盘上）后再保存。");
    case SaveFailureCause::Locked:
        return head + QStringLiteral("账户正忙，暂时无法写入。\n请稍等片刻再保存；如果一直如此，请关闭其他正在使用该账户的程序。");
    case SaveFailureCause::DiskError:
        return head + QStringLiteral("读写磁盘时出错。\n请检查磁盘或存储设备是否正常连接后再保存。");
    case SaveFailureCause::Damaged:
        return head + QStringLiteral("账户文件已损坏。\n请用“文件”菜单中的“恢复数据库”从备份恢复账户。");
    // Leaves the switch for the general advice at the end.
    case SaveFailureCause::Other:
        break;
    }
    return head + QStringLiteral("数据未能写入账户。\n请稍后再保存；如果仍然失败，请检查磁盘空间和账户文件。");
}
