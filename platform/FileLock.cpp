#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex g_locksMutex;

// The byte of a locked file that its lock takes: far beyond the bytes the
// database engine locks (around 1 GiB), so the two never meet, and beyond
// any size a file of ours reaches.
constexpr off_t kLockedByte = off_t(1) << 62;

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

QString idOfStat(const struct stat& st)
{
    return QString::number(quint64(st.st_dev), 16) + QLatin1Char('-') + QString::number(quint64(st.st_ino), 16);
}

// The identity of the file at path (its device and inode), empty when none.
QString idOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return idOfStat(st);
}

QByteArray holderText(const QString& note)
{
    return QByteArray::number(qint64(::getpid())) + '\n' + FileLock::hostName().toUtf8() + '\n' + note.toUtf8() + '\n';
}

FileLock::Holder holderOf(QByteArray text)
{
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    FileLock::Holder h;
    h.pid = lines.value(0).toLongLong();
    h.host = lines.value(1);
    h.note = lines.value(2);
    return h;
}

FileLock::Holder readHolder(int fd)
{
    QByteArray text(4096, '\0');
    const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.resize(n > 0 ? int(n) : 0);
    return holderOf(text);
}

bool writeHolder(int fd, const QString& note)
{
    const QByteArray text = holderText(note);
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

// The folder of the holders' notes, the user's alone: in the runtime folder
// of the session, else in /tmp under a folder of this user's that no one
// else may write. Empty when there is none.
QString notesFolder()
{
    const auto ownAndPrivate = [](const QByteArray& dir) {
        struct stat st {};
        return ::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
               (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    };
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !ownAndPrivate(base)) {
        base = "/tmp/quillmarch-" + QByteArray::number(quint64(::geteuid()));
        ::mkdir(base.constData(), 0700);
        if (!ownAndPrivate(base)) return {};
    }
    const QByteArray dir = base + "/quillmarch-locks";
    ::mkdir(dir.constData(), 0700);
    return ownAndPrivate(dir) ? QFile::decodeName(dir) + QLatin1Char('/') : QString();
}

QString notePath(const QString& id)
{
    const QString dir = notesFolder();
    return dir.isEmpty() || id.isEmpty() ? QString() : dir + id;
}

void writeNote(const QString& id, const QString& note)
{
    const QString path = notePath(id);
    if (path.isEmpty()) return;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const QByteArray text = holderText(note);
    // Only the holder's name is missing for whoever finds it held when this fails.
    (void)(::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size()));
    ::close(fd);
}

void removeNote(const QString& id)
{
    const QString path = notePath(id);
    if (!path.isEmpty()) ::unlink(QFile::encodeName(path).constData());
}

// The process that left a note on the file id, while it runs.
FileLock::Holder readNote(const QString& id)
{
    const QString path = notePath(id);
    FileLock::Holder none;
    if (path.isEmpty()) return none;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return none;
    const FileLock::Holder h = readHolder(fd);
    ::close(fd);
    if (h.pid <= 0 || (::kill(pid_t(h.pid), 0) != 0 && errno != EPERM)) return none;
    return h;
}

// Locks the file at path itself (every name of it shares the lock): its
// descriptor, or -1 when it is not locked (held tells whether another
// process holds it; a missing file or a file system without such locks is
// not held). id receives the file's identity.
int lockItself(const QString& path, QString* id, bool* held)
{
    *held = false;
    const QByteArray name = QFile::encodeName(path);
    short type = F_WRLCK;
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // A file this process may only read: readers share it, a writer is
        // kept out.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        type = F_RDLCK;
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    *id = idOfStat(st);
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockedByte;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        *held = errno == EAGAIN || errno == EACCES;
        ::close(fd);
        return -1;
    }
    return fd;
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
        // A file renamed into the place since is this lock's now.
        bool held = false;
        if (!mine->covers(idOf(file)) && !mine->cover(file, nullptr, &held) && held)
            qWarning("a file put in the place of a locked one is locked by another program");
        mine->dropReplaced();
        if (result) *result = Result::Taken;
        return mine;
    }
    // The same file by another of its names, held by this process.
    if (const QString id = idOf(file); !id.isEmpty()) {
        for (const std::weak_ptr<FileLock>& weak : std::as_const(heldLocks())) {
            std::shared_ptr<FileLock> other = weak.lock();
            if (other && other->covers(id)) {
                if (result) *result = Result::Taken;
                return other;
            }
        }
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
        // The file itself, which a program reaching it by another name
        // (a hard link, a bind mount) holds, whatever lock file it made.
        QString id;
        bool held = false;
        const int itself = lockItself(file, &id, &held);
        if (held) {
            if (holder) *holder = readNote(id);
            ::unlink(name.constData());
            ::close(fd);
            if (result) *result = Result::Held;
            return nullptr;
        }
        // Locked all the same when it cannot be written: only the holder's
        // name is then missing for whoever finds it held.
        (void)writeHolder(fd, note);
        std::shared_ptr<FileLock> lock(new FileLock(file, lockFile, fd, note));
        if (itself >= 0) {
            lock->covers_.push_back({id, itself});
            writeNote(id, note);
        }
        heldLocks().insert(file, lock);
        if (result) *result = Result::Taken;
        return lock;
    }
    if (result) *result = Result::Failed;
    return nullptr;
}

bool FileLock::extendTo(const QString& lockedPath, const QString& other)
{
    QMutexLocker guard(&g_locksMutex);
    const std::shared_ptr<FileLock> mine = heldLocks().value(realFileOf(lockedPath)).lock();
    bool held = false;
    return !mine || mine->cover(realFileOf(other), nullptr, &held);
}

bool FileLock::covers(const QString& id) const
{
    if (id.isEmpty()) return false;
    for (const Cover& c : covers_)
        if (c.id == id) return true;
    return false;
}

bool FileLock::cover(const QString& path, Holder* holder, bool* held)
{
    *held = false;
    // Already this lock's: no second descriptor is opened (closing one would
    // let go the engine's own locks of the file in this process).
    if (covers(idOf(path))) return true;
    QString id;
    const int fd = lockItself(path, &id, held);
    if (fd < 0) {
        if (*held && holder) *holder = readNote(id);
        return false;
    }
    covers_.push_back({id, fd});
    writeNote(id, note_);
    return true;
}

void FileLock::dropReplaced()
{
    const QString current = idOf(file_);
    if (current.isEmpty()) return;
    for (int i = int(covers_.size()) - 1; i >= 0; --i) {
        if (covers_[i].id == current) continue;
        removeNote(covers_[i].id);
        ::close(covers_[i].fd);
        covers_.remove(i);
    }
}

FileLock::FileLock(QString file, QString lockFile, int fd, QString note)
    : file_(std::move(file)), lockFile_(std::move(lockFile)), fd_(fd), note_(std::move(note))
{
}

FileLock::~FileLock()
{
    QMutexLocker guard(&g_locksMutex);
    const auto it = heldLocks().constFind(file_);
    if (it != heldLocks().constEnd() && it->expired()) heldLocks().erase(it);
    for (const Cover& c : std::as_const(covers_)) {
        removeNote(c.id);
        ::close(c.fd);
    }
    // Removed while still locked, so no one takes a file that is going.
    ::unlink(QFile::encodeName(lockFile_).constData());
    ::close(fd_);
}
