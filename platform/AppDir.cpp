/*
 * Resolves the data folder once, keeps it in g_appDir and hands out that copy. The candidates are
 * tried in order and the first that fits ends the search. Later changes to the environment or the
 * disk go unnoticed until ResetAppDir empties the string.
 */
#include "platform/AppDir.h"

#include "platform/SafeWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
QString g_appDir;

bool writableFolder(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return false;
    // Creating a real file also catches a read-only mount; the probe is deleted when it goes out
    // of scope.
    QTemporaryFile probe(dir + QStringLiteral("/.quillmarch-probe-XXXXXX"));
    return probe.open();
}

QString withSlash(QString p)
{
    p = QDir::fromNativeSeparators(QDir::cleanPath(p));
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}
} // namespace

QString AppDir()
{
    if (!g_appDir.isEmpty()) return g_appDir;
    QString home = qEnvironmentVariable("QUILLMARCH_HOME");
    if (!home.trimmed().isEmpty()) {
        // The result is ignored: a folder named explicitly is used even if it cannot be made.
        SafeWrite::makeFolder(home);
        g_appDir = withSlash(QFileInfo(home).absoluteFilePath());
        return g_appDir;
    }
    QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!exeDir.isEmpty() && QFileInfo(exeDir + QStringLiteral("/portable")).isFile() && writableFolder(exeDir)) {
        g_appDir = withSlash(exeDir);
        return g_appDir;
    }
    QString data = QDir::homePath() + QStringLiteral("/.local/share/quillmarch");
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty()) data = xdg + QStringLiteral("/quillmarch");
    if (SafeWrite::makeFolder(data) && writableFolder(data)) {
        g_appDir = withSlash(data);
        return g_appDir;
    }
    // Last resort, taken without a write check.
    g_appDir = withSlash(exeDir.isEmpty() ? QDir::currentPath() : exeDir);
    return g_appDir;
}

QString ConfigIniPath() { return AppDir() + QStringLiteral("config.ini"); }

void ResetAppDir() { g_appDir.clear(); }
