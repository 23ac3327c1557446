#include "platform/FileFlush.h"

#include "platform/BackgroundPriority.h"
#include "platform/WorkBeside.h"

#include <QFile>
#include <cerrno>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

bool FlushFileToDisk(const QString& path, bool dataOnly)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0;
    return ::close(fd) == 0 && ok;
}

void FlushFileBeside(const QString& path, const std::shared_ptr<std::atomic<bool>>& running)
{
    if (running->exchange(true)) return;
    // Only system calls on the thread: it may still run at the program's end.
    const QByteArray file = QFile::encodeName(path);
    std::thread([file, running] {
        LowerThisThreadsDiskPriority();
        const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
        running->store(false);
    }).detach();
}

bool FlushFilesToDisk(const QStringList& files, const QString& folder, const std::function<void()>& tick,
                      const std::function<bool()>& stopped)
{
    QList<QByteArray> paths;
    paths.reserve(files.size());
    for (const QString& f : files) paths.append(QFile::encodeName(f));
    const QByteArray dir = QFile::encodeName(folder);
    auto failed = std::make_shared<std::atomic<bool>>(false);
    // Only system calls on the thread: what is left after a stop may still
    // be flushed at the program's end.
    const bool waited = RunBesideUnlessStopped(
        [paths, dir, failed](const std::atomic<bool>&) {
            for (const QByteArray& p : paths) {
                // A file another program removed meanwhile has nothing left
                // to flush.
                const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) {
                    if (errno != ENOENT) failed->store(true);
                    continue;
                }
                if (::fdatasync(fd) != 0) failed->store(true);
                ::close(fd);
            }
            const int d = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (d < 0 || ::fsync(d) != 0) failed->store(true);
            if (d >= 0) ::close(d);
        },
        [&tick, &stopped] {
            if (tick) tick();
            return !(stopped && stopped());
        });
    return !waited || !failed->load();
}
