/*
 * Keeps no state but the entry file itself: setEnabled writes or removes it, isEnabled looks
 * whether it exists, and both take its path from entryPath.
 */
#include "platform/Autostart.h"

#include "platform/SafeWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>

QString Autostart::entryPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart/quillmarch.desktop");
}

bool Autostart::setEnabled(bool enabled, const QString& argument)
{
    const QString path = entryPath();
    // Removing an entry that is already absent counts as success.
    if (!enabled) return !QFile::exists(path) || QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString exe = QCoreApplication::applicationFilePath();
    QString quoted = exe;
    // Backslashes are doubled first; the other way round, the backslash put before a quote would
    // be doubled too.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillmarch\nName[zh_CN]=墨舟\n"
                                  "Exec=\"%1\" %2\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                       .arg(quoted, argument);
    return SafeWrite::wholeFile(path, text.toUtf8(), nullptr, SafeWrite::Access::Shared);
}

bool Autostart::isEnabled() { return QFile::exists(entryPath()); }
