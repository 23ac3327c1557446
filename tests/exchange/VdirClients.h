#pragma once
// The vdir folder of the OutLook同步 tests and the programs that share it:
// its files, and khal and Python run on it as a user runs them.
#include "platform/AppDir.h"
#include "platform/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>

namespace VdirClients {

inline QString root()
{
    return AppDir() + QStringLiteral("pim/");
}

// The line of a sync's result that names the folder.
inline QString folderLine() { return QStringLiteral("\n同步文件夹：") + QDir::toNativeSeparators(root()); }

inline QStringList files(const QString& collection)
{
    const QString ext = collection == QLatin1String("contacts") ? QStringLiteral("*.vcf") : QStringLiteral("*.ics");
    QStringList out;
    for (const QString& f : QDir(root() + collection).entryList({ext}, QDir::Files, QDir::Name))
        out << root() + collection + QLatin1Char('/') + f;
    return out;
}

inline QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// The one file of a collection whose text holds needle.
inline QString holding(const QString& collection, const QByteArray& needle)
{
    for (const QString& path : files(collection))
        if (read(path).contains(needle)) return path;
    return {};
}

// Runs a program of the system; its standard output, or a null text when
// it could not run or failed (err holds why).
inline QString run(const QString& program, const QStringList& args, QString* err = nullptr, const QByteArray& input = {})
{
    const QString exe = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/bin")});
    if (exe.isEmpty()) {
        if (err) *err = program + QStringLiteral(" is not installed");
        return {};
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), TempDir() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!p.waitForStarted(20000)) {
        if (err) *err = program + QStringLiteral(" did not start");
        return {};
    }
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (err)
            *err = program + QStringLiteral(" exit ") + QString::number(p.exitCode()) + QLatin1Char(' ') +
                   QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
        return {};
    }
    return QStringLiteral("") + QString::fromUtf8(p.readAllStandardOutput());
}

// khal on the calendar collection, in the machine's zone.
inline QString khalConfig()
{
    QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (zone.isEmpty()) zone = QStringLiteral("UTC");
    const QString path = TempDir() + QStringLiteral("/khal.conf");
    write(path, QStringLiteral("[calendars]\n[[qm]]\npath = %1calendar/\ntype = calendar\n\n[locale]\n"
                               "timeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                               "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                               "local_timezone = %2\ndefault_timezone = %2\n\n[default]\ndefault_calendar = qm\n")
                    .arg(root(), zone)
                    .toUtf8());
    return path;
}

} // namespace VdirClients
