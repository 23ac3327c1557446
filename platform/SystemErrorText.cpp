/*
 * Turns a failed operation's errno, or the system's wording of it, into Chinese text for the user,
 * the wording being traced back to its number through strerror.
 */
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <cstring>

QString SystemErrorText(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘已满");
    case EFBIG: return QStringLiteral("文件超出允许的大小");
    case EIO: return QStringLiteral("磁盘读写出错");
    case EACCES:
    case EPERM: return QStringLiteral("没有写入的权限");
    case EROFS: return QStringLiteral("磁盘是只读的");
    case ENOENT: return QStringLiteral("文件或文件夹不存在");
    case EISDIR: return QStringLiteral("该处是一个文件夹");
    case ENOTDIR: return QStringLiteral("路径中有一项不是文件夹");
    case EEXIST: return QStringLiteral("该处已有文件");
    case ELOOP: return QStringLiteral("该处是一个链接");
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

QString SystemReasonText(const QString& systemWords)
{
    const QString words = systemWords.trimmed();
    if (words.isEmpty()) return {};
    // Matches words that hold strerror's text anywhere, such as a path followed by the reason; a
    // number that SystemErrorText() words itself must be listed here too, or its cause comes out
    // as the system's own text.
    for (const int err : {ENOSPC, EDQUOT, EFBIG, EIO, EACCES, EPERM, EROFS, ENOENT, EISDIR, ENOTDIR, EEXIST, ELOOP})
        if (words.contains(QString::fromLocal8Bit(std::strerror(err)))) return SystemErrorText(err);
    return QStringLiteral("系统提示：") + words;
}
