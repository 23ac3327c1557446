#include "platform/TempDir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kMarkFile = ".owner";

std::unique_ptr<QTemporaryDir>& holder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

QByteArray readSmallFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}

QByteArray bootId() { return readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed(); }

// The fields of /proc/<pid>/stat from field 3 (the state) on; empty when
// there is no such process.
QList<QByteArray> statFieldsOf(qint64 pid)
{
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name (field 2) may hold blanks and parentheses: the
    // fields are counted from its closing one.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return {};
    return stat.mid(close + 2).split(' ');
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks
// since the boot. Empty when there is no such process.
QByteArray startTimeOf(qint64 pid)
{
    const QList<QByteArray> fields = statFieldsOf(pid);
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

struct Mark {
    qint64 pid = 0;
    QByteArray start;
    QByteArray boot;
};

bool parseMark(const QByteArray& text, Mark& m)
{
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith("pid ")) m.pid = l.mid(4).toLongLong();
        else if (l.startsWith("start ")) m.start = l.mid(6);
        else if (l.startsWith("boot ")) m.boot = l.mid(5);
    }
    return m.pid > 0 && !m.start.isEmpty() && !m.boot.isEmpty();
}

} // namespace

QByteArray ProcessMark(qint64 pid)
{
    const QByteArray start = startTimeOf(pid);
    if (start.isEmpty()) return {};
    return "pid " + QByteArray::number(pid) + "\nstart " + start + "\nboot " + bootId() + "\n";
}

QByteArray WorkingFolderMark() { return ProcessMark(::getpid()); }

bool MarkedProcessRuns(const QByteArray& mark)
{
    Mark m;
    if (!parseMark(mark, m)) return false;
    // Another boot, or the id taken by a later process: not the one that made it.
    const QList<QByteArray> fields = statFieldsOf(m.pid);
    if (m.boot != bootId() || fields.size() <= 19 || fields.at(19) != m.start) return false;
    // A process that was killed but not yet reaped by its parent (a zombie,
    // or one being torn down) runs no more and touches its folder no more.
    const QByteArray state = fields.at(0);
    return state != "Z" && state != "X" && state != "x";
}

QString TempDir()
{
    auto& dir = holder();
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillmarch-XXXXXX"));
        if (dir->isValid()) {
            QFile mark(dir->path() + QLatin1Char('/') + QLatin1String(kMarkFile));
            if (!mark.open(QIODevice::WriteOnly) || mark.write(WorkingFolderMark()) <= 0)
                qWarning() << "working folder: cannot mark it as this process's own";
        }
    }
    QString p = dir->path();
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

void ClearTempDir()
{
    auto& dir = holder();
    if (!dir || !dir->isValid()) return;
    QDir d(dir->path());
    const auto entries = d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (fi.fileName() == QLatin1String(kMarkFile)) continue;
        if (fi.isDir() && !fi.isSymLink()) QDir(fi.absoluteFilePath()).removeRecursively();
        else QFile::remove(fi.absoluteFilePath());
    }
}

int SweepWorkingFolders(const QString& parent)
{
    const QString folder = parent.isEmpty() ? QDir::tempPath() : parent;
    static const QRegularExpression ours(QStringLiteral("^quillmarch-[A-Za-z0-9]{6}$"));
    const QString own = holder() && holder()->isValid() ? QDir(holder()->path()).canonicalPath() : QString();
    int removed = 0;
    const auto entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& fi : entries) {
        if (!ours.match(fi.fileName()).hasMatch()) continue;
        const QByteArray path = QFile::encodeName(fi.absoluteFilePath());
        struct stat st {};
        // A real folder of this user's, nothing else.
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (!own.isEmpty() && fi.canonicalFilePath() == own) continue;
        const QString markPath = fi.absoluteFilePath() + QLatin1Char('/') + QLatin1String(kMarkFile);
        struct stat ms {};
        if (::lstat(QFile::encodeName(markPath).constData(), &ms) != 0 || !S_ISREG(ms.st_mode)) continue;
        const QByteArray mark = readSmallFile(markPath);
        Mark m;
        if (!parseMark(mark, m) || MarkedProcessRuns(mark)) continue;
        // removeRecursively does not follow links inside: only the folder's
        // own entries go.
        if (QDir(fi.absoluteFilePath()).removeRecursively()) ++removed;
        else qWarning() << "working folders: a folder left by an ended copy cannot be removed";
    }
    return removed;
}
