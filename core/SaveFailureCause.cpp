#include "core/SaveFailureCause.h"

#include "core/DataModule.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace {
bool diskFull(const QString& folder)
{
    const QStorageInfo disk(folder);
    // A file needs a few blocks free beside it (its working copy as well).
    return disk.isValid() && disk.bytesAvailable() < 64 * 1024;
}
} // namespace

QString FileWriteFailureCause(const QString& path)
{
    const QFileInfo file(path);
    if (diskFull(file.absolutePath())) return QStringLiteral("磁盘已满");
    if ((file.exists() && (!file.isFile() || !file.isWritable())) || !QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("文件不可写");
    return QStringLiteral("磁盘已满或文件不可写");
}

QString SaveFailureCause()
{
    const Database& db = Db();
    const QString error = db.lastError();
    const QFileInfo file(db.path());
    if (error.contains(QLatin1String("full"), Qt::CaseInsensitive)) return QStringLiteral("磁盘已满");
    if (!db.path().isEmpty()) {
        if (diskFull(file.absolutePath())) return QStringLiteral("磁盘已满");
        if ((file.exists() && !file.isWritable()) || !QFileInfo(file.absolutePath()).isWritable())
            return QStringLiteral("账户文件不可写");
    }
    if (error.contains(QLatin1String("readonly"), Qt::CaseInsensitive) ||
        error.contains(QLatin1String("read-only"), Qt::CaseInsensitive))
        return QStringLiteral("账户文件不可写");
    return QStringLiteral("磁盘已满或文件不可写");
}
