/*
 * Thin wrappers over POSIX calls that share no state and report failure by returning false,
 * LinkFile alone also passing on the system's reason.
 */
#include "platform/FileLinks.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool LinkFile(const QString& existing, const QString& newName, QString* error)
{
    if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0) return true;
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool IsSameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    // stat follows symbolic links, so a link and its target count as one file.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FlushFolderToDisk(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    // close stands first so the descriptor is released even when fsync failed.
    return ::close(fd) == 0 && ok;
}
