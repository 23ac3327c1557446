#include "platform/FileFlush.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

bool FlushFileToDisk(const QString& path, bool dataOnly)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0;
    return ::close(fd) == 0 && ok;
}
