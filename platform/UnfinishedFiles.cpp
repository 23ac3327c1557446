#include "platform/UnfinishedFiles.h"

#include "platform/AppDir.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QAtomicInteger<quint64> g_claims;

// When the process pid started (its start time in the system's ticks, from
// /proc), so a later process under a reused id is told apart; empty when it
// does not run.
QByteArray startOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold spaces: the fields count from its end.
    const int end = text.lastIndexOf(')');
    if (end < 0) return {};
    const QList<QByteArray> fields = text.mid(end + 2).split(' ');
    // Field 22 of the whole line, the 20th after the name.
    return fields.value(19);
}

bool writeWhole(const QByteArray& path, const QByteArray& text)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

void flushFolder(const QByteArray& dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Removes the working file at path and its journal; whether the file was there and went.
bool removeWorkingFile(const QString& path)
{
    bool removed = false;
    // Only a file: a folder or a link put there since is not ours.
    for (const QString& f : {path, path + QStringLiteral("-journal")}) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(f);
        if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(name.constData()) == 0 && f == path)
            removed = true;
    }
    return removed;
}

} // namespace

QString UnfinishedFiles::folder() { return AppDir() + QStringLiteral("unfinished/"); }

UnfinishedFiles::Claim::Claim(const QString& path) : folder_(folder())
{
    const QByteArray self = startOf(::getpid());
    const QString record = folder_ + QStringLiteral("%1-%2-%3").arg(::getpid()).arg(QString::fromLatin1(self)).arg(++g_claims);
    // Made under a name of its own first, then named: a record is whole or absent.
    const QByteArray fresh = QFile::encodeName(record + QStringLiteral(".new"));
    const QByteArray text = QFile::encodeName(QFileInfo(path).absoluteFilePath()) + '\n';
    // The folder may go with another claim's last record meanwhile: made once more.
    bool written = false;
    for (int attempt = 0; attempt < 2 && !written; ++attempt)
        written = QDir().mkpath(folder_) && writeWhole(fresh, text);
    if (!written || ::rename(fresh.constData(), QFile::encodeName(record).constData()) != 0) {
        ::unlink(fresh.constData());
        return;
    }
    flushFolder(QFile::encodeName(folder_));
    record_ = record;
}

UnfinishedFiles::Claim::~Claim()
{
    if (record_.isEmpty()) return;
    ::unlink(QFile::encodeName(record_).constData());
    // The folder goes with its last record.
    ::rmdir(QFile::encodeName(folder_).constData());
}

int UnfinishedFiles::removeLeft()
{
    const QString dir = folder();
    QDir records(dir);
    if (!records.exists()) return 0;
    int removed = 0;
    for (const QString& name : records.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QStringList parts = name.split(QLatin1Char('-'));
        const qint64 pid = parts.value(0).toLongLong();
        // The writer still runs (this program, or another one on this data
        // folder): the file is its own.
        if (pid > 0 && !parts.value(1).isEmpty() && startOf(pid) == parts.value(1).toLatin1()) continue;
        QFile record(dir + name);
        if (!name.endsWith(QLatin1String(".new")) && record.open(QIODevice::ReadOnly)) {
            const QString working = QFile::decodeName(record.readAll().trimmed());
            record.close();
            if (!working.isEmpty() && removeWorkingFile(working)) ++removed;
        }
        QFile::remove(dir + name);
    }
    ::rmdir(QFile::encodeName(dir).constData());
    return removed;
}
