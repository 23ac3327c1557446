/*
 * Replaces files by filling a temporary file beside the target and renaming it over the target
 * once it is complete. Steps does this through QSaveFile in the order open, write, commit, and
 * wholeFile is one such run; wholeFileUnflushed does it with plain system calls and replaceWith,
 * without a flush. Failures return false and put a reason into the optional error string. The
 * folder must exist beforehand, which makeFolder and makeFolderOf see to.
 */
#include "platform/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Returns false in every case, so a caller can report and leave in one return statement.
bool failWith(QString* error, const QString& why)
{
    if (error) *error = why;
    return false;
}

} // namespace

bool SafeWrite::wholeFile(const QString& path, const QByteArray& bytes, QString* error, Access access)
{
    Steps out(path, access);
    if (!out.open(error)) return false;
    // The result needs no check here: a failed write is remembered in out, and commit then refuses
    // and gives the reason.
    out.write(bytes);
    return out.commit(error);
}

bool SafeWrite::wholeFileUnflushed(const QString& path, const QByteArray& bytes, QString* error)
{
    // "data/a.txt" in process 123 becomes "data/.a.txt.part-123". Staying in the target's folder
    // keeps both names on one file system, which the rename needs.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : path.left(slash + 1);
    const QString base = slash < 0 ? path : path.mid(slash + 1);
    // A hidden name of this process beside the target; one left by a crash
    // is taken over by the next write of the same file.
    const QString temp = folder + QLatin1Char('.') + base + QStringLiteral(".part-") + QString::number(::getpid());
    const QByteArray t = QFile::encodeName(temp);
    // O_TRUNC empties a leftover of the same name. The mode 0600 applies only when the file is
    // created here.
    const int fd = ::open(t.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failWith(error, QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
                                           QString::fromLocal8Bit(std::strerror(errno)));
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal may interrupt the call before any byte was written; that is no failure, so the
        // same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    // Saved at once, since close and unlink may set errno themselves.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    // close is checked too because some file systems report a write error only there.
    if (done != bytes.size() || !closed) {
        ::unlink(t.constData());
        return failWith(error, QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
                                   QString::fromLocal8Bit(std::strerror(done != bytes.size() ? writeErrno : errno)));
    }
    if (!replaceWith(path, temp, error)) {
        ::unlink(t.constData());
        return false;
    }
    return true;
}

SafeWrite::Steps::Steps(const QString& path, Access access) : path_(path), access_(access) {}

// After a commit file_ is empty, so this drops only work that was never committed.
SafeWrite::Steps::~Steps() { cancel(); }

bool SafeWrite::Steps::open(QString* error)
{
    // Opening again discards an unfinished run and clears its failure, so one object can write
    // several times.
    cancel();
    failed_ = false;
    if (path_.trimmed().isEmpty()) return failWith(error, QStringLiteral("no file name"));
    // Unbuffered: every write reaches the temporary file at once, so a short
    // write shows in its count instead of vanishing in a late flush.
    file_ = std::make_unique<QSaveFile>(path_);
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString why = file_->errorString();
        file_.reset();
        return failWith(error, why);
    }
    // Set before the first byte is written. The mode goes with the file at commit, so an existing
    // target of another mode ends up 0600 as well.
    if (access_ == Access::Private) file_->setPermissions(OwnerOnly);
    return true;
}

bool SafeWrite::Steps::write(const QByteArray& bytes)
{
    // Once failed_ is set nothing more is appended, so a file with a gap can't be committed.
    if (!file_ || failed_) return false;
    qint64 done = 0;
    // A write may take only part of the bytes, so the rest is offered again. Empty input skips the
    // loop and succeeds.
    while (done < bytes.size()) {
        const qint64 n = file_->write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) break;
        done += n;
    }
    failed_ = done != bytes.size() || file_->error() != QFileDevice::NoError;
    return !failed_;
}

bool SafeWrite::Steps::commit(QString* error, const std::function<bool()>& tick)
{
    // There is no file before open, after a cancel or after an earlier commit, so a second commit
    // reports failure.
    if (!file_) return failWith(error, QStringLiteral("cannot write ") + path_);
    if (failed_ || file_->error() != QFileDevice::NoError) {
        const QString why = file_->errorString();
        cancel();
        return failWith(error, QStringLiteral("cannot write ") + path_ + QStringLiteral(": ") + why);
    }
    // The bytes reach the disk beside the caller, which keeps its windows
    // painting; the commit's own flush then finds nothing left to do.
    bool going = true;
    // Without a tick there is no thread, and the flush happens inside file_->commit() while the
    // caller waits.
    if (tick) {
        std::atomic<bool> flushed{false};
        const int fd = file_->handle();
        std::thread flusher([fd, &flushed] {
            if (fd >= 0) ::fdatasync(fd);
            flushed = true;
        });
        // After a tick returned false it isn't called again, but the loop still waits: the thread
        // uses the file's descriptor and the local flag, so neither may go before it ends.
        while (!flushed.load()) {
            if (going && !tick()) going = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        flusher.join();
        // Asked once more after the flush, the last moment to cancel before the target is
        // replaced. It also gives a flush that ended before the loop began its one tick.
        if (going && !tick()) going = false;
    }
    if (!going) {
        cancel();
        return failWith(error, QStringLiteral("cancelled: ") + path_);
    }
    const bool ok = file_->commit();
    // Taken before the reset, which destroys the object holding the text.
    const QString why = file_->errorString();
    file_.reset();
    if (!ok) return failWith(error, QStringLiteral("cannot replace ") + path_ + QStringLiteral(": ") + why);
    return true;
}

void SafeWrite::Steps::cancel()
{
    if (!file_) return;
    // cancelWriting marks the file as not to be committed; destroying the QSaveFile then removes
    // the temporary file.
    file_->cancelWriting();
    file_.reset();
}

bool SafeWrite::replaceWith(const QString& target, const QString& source, QString* error)
{
    const QByteArray to = QFile::encodeName(target);
    const QByteArray from = QFile::encodeName(source);
    struct stat old {};
    // The mode is copied before the rename, so the target never appears with another one. The mask
    // drops the file type: 0100640 becomes 0640. Without an old target the source keeps its own
    // mode.
    if (::stat(to.constData(), &old) == 0) ::chmod(from.constData(), old.st_mode & 07777);
    if (::rename(from.constData(), to.constData()) != 0)
        return failWith(error, QStringLiteral("cannot replace ") + target + QStringLiteral(": ") +
                                   QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

bool SafeWrite::makeFolder(const QString& folder)
{
    QString f = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (f.isEmpty()) return false;
    if (QFileInfo(f).isDir()) return true;
    // Each missing level is made private; levels that exist keep their mode.
    QStringList missing;
    // Walks up from the folder to the first level that exists, putting each missing one in front.
    // For /a/b/c with only /a present, missing is /a/b, /a/b/c, so parents are made before
    // children.
    QString at = QFileInfo(f).absoluteFilePath();
    while (!at.isEmpty() && !QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        // The root is its own parent; stopping there keeps the walk from going round forever.
        if (up == at) break;
        at = up;
    }
    for (const QString& level : std::as_const(missing)) {
        // EEXIST is accepted because another process may have made the level meanwhile. The final
        // isDir test decides whether it really is a folder.
        if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    return QFileInfo(f).isDir();
}

bool SafeWrite::makeFolderOf(const QString& filePath)
{
    const QString p = QDir::fromNativeSeparators(filePath);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return true; // the working folder
    // The file lies directly in the root, which needs no making.
    if (slash == 0) return true;
    return makeFolder(p.left(slash));
}

bool SafeWrite::copyFile(const QString& source, const QString& target, QString* error, const std::function<void()>& tick)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return failWith(error, in.errorString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failWith(error, out.errorString());
    out.setPermissions(OwnerOnly);
    QByteArray chunk;
    for (;;) {
        chunk = in.read(1 << 20);
        // An empty chunk means either the end of the source or a read error; the test after the
        // loop tells them apart.
        if (chunk.isEmpty()) break;
        qint64 done = 0;
        while (done < chunk.size()) {
            const qint64 n = out.write(chunk.constData() + done, chunk.size() - done);
            if (n <= 0) break;
            done += n;
        }
        // A short write leaves the outer loop as well, before tick is called for that chunk.
        if (done != chunk.size()) break;
        // The last, shorter chunk counts too: 2.5 MiB gives three calls. An empty source gives
        // none.
        if (tick) tick();
    }
    if (in.error() != QFileDevice::NoError || !in.atEnd() || out.error() != QFileDevice::NoError) {
        const QString why = in.error() != QFileDevice::NoError ? in.errorString() : out.errorString();
        // Nothing has touched the target yet, so dropping the temporary file leaves it as it was.
        out.cancelWriting();
        return failWith(error, QStringLiteral("cannot copy to ") + target + QStringLiteral(": ") + why);
    }
    if (!out.commit()) return failWith(error, QStringLiteral("cannot replace ") + target + QStringLiteral(": ") + out.errorString());
    return true;
}

bool SafeWrite::makePrivate(const QString& path)
{
    // Sets the mode outright, so execute bits go too. False when the path does not exist or its
    // mode may not be changed.
    return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}
