/*
 * Decides whether a reminder's file may be started, and starts it. Paths are reduced to a
 * canonical form before they are stored in or compared with the list in the ini file, so different
 * spellings of one file match. Both run methods check that list and then go through start(); they
 * differ only in the question to the user. The list is read anew on each check.
 */
#include "schedule/ReminderAction.h"

#include "core/FileRoutines.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "platform/SoundPlayer.h"

#include <QFileInfo>
#include <QProcess>

namespace {
const QString Section = QStringLiteral("AlarmProgram");

ReminderAction::Runner& runner()
{
    static ReminderAction::Runner r;
    return r;
}

// The stored form of a path: the file it finally names.
QString canonical(const QString& path)
{
    // Backslashes become slashes before the lookup; canonicalFilePath then resolves links and dot
    // segments. A missing file or a folder gives an empty string, which callers treat as a
    // refusal.
    QFileInfo fi(QString(path).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/')));
    return fi.isFile() ? fi.canonicalFilePath() : QString();
}

// Entries are numbered from 1 to Count, and empty ones are skipped.
QStringList allowed()
{
    IniFile ini(ConfigIniPath());
    QStringList list;
    const int n = ini.readInteger(Section, QStringLiteral("Count"));
    for (int i = 1; i <= n; ++i) {
        const QString p = ini.readString(Section, QStringLiteral("File%1").arg(i));
        if (!p.isEmpty()) list << p;
    }
    return list;
}

bool start(const QString& file)
{
    // An installed runner replaces both ways of starting and supplies the result.
    if (runner()) return runner()(file);
    QFileInfo fi(file);
    if (fi.isExecutable()) return QProcess::startDetached(file, {}, fi.absolutePath());
    return ShellOpen(file);
}
} // namespace

QString ReminderAction::soundFolder() { return AppDir() + QStringLiteral("res/sound/"); }

bool ReminderAction::isSoundFile(const QString& path) { return SoundPlayer::isSoundFile(path); }

QString ReminderAction::resolvePath(const QString& path)
{
    const QString p = QString(path).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty()) return {};
    if (QFileInfo(p).isFile()) return p;
    const QString name = FileNameOf(p);
    if (name.isEmpty()) return {};
    const QString inFolder = soundFolder() + name;
    return QFileInfo(inFolder).isFile() ? inFolder : QString();
}

bool ReminderAction::isAllowedProgram(const QString& path)
{
    const QString c = canonical(path);
    return !c.isEmpty() && allowed().contains(c);
}

void ReminderAction::allowProgram(const QString& path)
{
    const QString c = canonical(path);
    // Sound files are never listed, as they are played, not run.
    if (c.isEmpty() || isSoundFile(c)) return;
    QStringList list = allowed();
    if (list.contains(c)) return;
    list << c;
    IniFile ini(ConfigIniPath());
    ini.writeInteger(Section, QStringLiteral("Count"), int(list.size()));
    // With File1 and File2 stored, a new program sets Count to 3 and becomes File3.
    ini.writeString(Section, QStringLiteral("File%1").arg(list.size()), c);
}

bool ReminderAction::runProgram(QWidget* parent, const QString& path)
{
    const QString c = canonical(path);
    if (c.isEmpty() || !isAllowedProgram(c)) return false;
    if (!MsgBox::ask(parent, QStringLiteral("是否运行提醒程序“%1”？").arg(c)))
        return false;
    // Starts the same canonical path that was checked and shown in the question, not the text
    // passed in.
    return start(c);
}

bool ReminderAction::runAllowedProgram(const QString& path)
{
    const QString c = canonical(path);
    if (c.isEmpty() || !isAllowedProgram(c)) return false;
    return start(c);
}

void ReminderAction::setRunner(Runner r) { runner() = std::move(r); }
