#include "core/SaveFailureCause.h"

#include "core/TCustomerData.h"

#include <QFileInfo>
#include <QStorageInfo>

QString SaveFailureCause()
{
    const Database& db = Db();
    const QString error = db.lastError();
    const QFileInfo file(db.path());
    if (error.contains(QLatin1String("full"), Qt::CaseInsensitive)) return QStringLiteral("磁盘已满");
    if (!db.path().isEmpty()) {
        const QStorageInfo disk(file.absolutePath());
        // A database needs a few pages free for its journal as well.
        if (disk.isValid() && disk.bytesAvailable() < 64 * 1024) return QStringLiteral("磁盘已满");
        if ((file.exists() && !file.isWritable()) || !QFileInfo(file.absolutePath()).isWritable())
            return QStringLiteral("账户文件不可写");
    }
    if (error.contains(QLatin1String("readonly"), Qt::CaseInsensitive) ||
        error.contains(QLatin1String("read-only"), Qt::CaseInsensitive))
        return QStringLiteral("账户文件不可写");
    return QStringLiteral("磁盘已满或文件不可写");
}
