#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex g_locksMutex;

// The locks this process holds, by the real path of the locked file.
QHash<QString, std::weak_ptr<FileLock>>& heldLocks()
{
    static QHash<QString, std::weak_ptr<FileLock>> locks;
    return locks;
}

QString realFileOf(const QString& path)
{
    const QFileInfo fi(path);
    const QString real = fi.canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : real;
}

FileLock::Holder readHolder(int fd)
{
    QByteArray text(4096, '\0');
    const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.resize(n > 0 ? int(n) : 0);
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    FileLock::Holder h;
    h.pid = lines.value(0).toLongLong();
    h.host = lines.value(1);
    h.note = lines.value(2);
    return h;
}

bool writeHolder(int fd, const QString& note)
{
    const QByteArray text =
        QByteArray::number(qint64(::getpid())) + '\n' + FileLock::hostName().toUtf8() + '\n' + note.toUtf8() + '\n';
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) == ssize_t(text.size());
}

// Whether fd is still the file at lockFile (not one removed by the holder
// that let it go meanwhile).
bool stillTheFile(int fd, const QString& lockFile)
{
    struct stat open {}, named {};
    if (::fstat(fd, &open) != 0 || ::stat(QFile::encodeName(lockFile).constData(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

QString FileLock::lockFileOf(const QString& path) { return realFileOf(path) + QStringLiteral(".lock"); }

QString FileLock::hostName()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return {};
    return QString::fromLocal8Bit(host);
}

std::shared_ptr<FileLock> FileLock::take(const QString& path, const QString& note, Result* result, Holder* holder)
{
    const QString file = realFileOf(path);
    const QString lockFile = file + QStringLiteral(".lock");
    QMutexLocker guard(&g_locksMutex);
    if (std::shared_ptr<FileLock> mine = heldLocks().value(file).lock()) {
        if (result) *result = Result::Taken;
        return mine;
    }
    const QByteArray name = QFile::encodeName(lockFile);
    // A holder that lets its lock go removes the file; a file found so is
    // opened anew.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (result) *result = Result::Failed;
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            if (held && holder) *holder = readHolder(fd);
            ::close(fd);
            if (result) *result = held ? Result::Held : Result::Failed;
            return nullptr;
        }
        if (!stillTheFile(fd, lockFile)) {
            ::close(fd);
            continue;
        }
        // Locked all the same when it cannot be written: only the holder's
        // name is then missing for whoever finds it held.
        (void)writeHolder(fd, note);
        std::shared_ptr<FileLock> lock(new FileLock(file, lockFile, fd));
        heldLocks().insert(file, lock);
        if (result) *result = Result::Taken;
        return lock;
    }
    if (result) *result = Result::Failed;
    return nullptr;
}

FileLock::FileLock(QString file, QString lockFile, int fd)
    : file_(std::move(file)), lockFile_(std::move(lockFile)), fd_(fd)
{
}

FileLock::~FileLock()
{
    QMutexLocker guard(&g_locksMutex);
    const auto it = heldLocks().constFind(file_);
    if (it != heldLocks().constEnd() && it->expired()) heldLocks().erase(it);
    // Removed while still locked, so no one takes a file that is going.
    ::unlink(QFile::encodeName(lockFile_).constData());
    ::close(fd_);
}
