/*
 * Appends Qt messages above debug level to a log file, then passes every message to the handler
 * that was in place before. install() sets up this chain, and a mutex keeps writers on different
 * threads apart.
 */
#include "platform/DebugLog.h"

#include "platform/AppDir.h"
#include "platform/SafeWrite.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>

Q_LOGGING_CATEGORY(lcSql, "quillmarch.sql")

namespace {
QtMessageHandler g_previous = nullptr;
QMutex g_mutex;

void writeLogMessage(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (type != QtDebugMsg) {
        // Held across the size check, removal and append, so threads cannot interleave them;
        // released before the previous handler runs.
        QMutexLocker lock(&g_mutex);
        QFile f(DebugLog::path());
        // Past 2 MiB the old log is dropped whole, and the open below starts a new one.
        if (f.size() > 2 * 1024 * 1024) f.remove();
        // The log is the user's alone, like everything in the data folder.
        if (f.open(QIODevice::Append | QIODevice::Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            const char* kind = type == QtInfoMsg ? "info" : type == QtWarningMsg ? "warning" : "error";
            f.write(QStringLiteral("%1 %2 %3: %4\n")
                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             QLatin1String(kind), QLatin1String(ctx.category ? ctx.category : "default"), msg)
                        .toUtf8());
        }
    }
    if (g_previous) g_previous(type, ctx, msg);
}
} // namespace

void DebugLog::install()
{
    // A log an earlier version left readable to others becomes private.
    if (QFile::exists(path())) SafeWrite::makePrivate(path());
    g_previous = qInstallMessageHandler(writeLogMessage);
}

QString DebugLog::path() { return AppDir() + QStringLiteral("debug.log"); }
