/*
 * Builds change stamps from stat data, without opening the files. ListFileStamps walks a folder
 * and ReadFileStamp takes one path. Both accept regular files only and fill the result through
 * fileStampFrom, so their stamps compare with each other.
 */
#include "platform/FileStamp.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void fileStampFrom(const struct stat& st, FileStamp& out)
{
    // 100 s and 5 ns, 42 bytes, inode 7 give "100.5:42:7"; the nanoseconds are not padded, so
    // compare stamps for equality, not order.
    out.stamp = QString::number(qint64(st.st_mtim.tv_sec)) + QLatin1Char('.') + QString::number(qint64(st.st_mtim.tv_nsec)) +
                QLatin1Char(':') + QString::number(qint64(st.st_size)) + QLatin1Char(':') +
                QString::number(quint64(st.st_ino));
    out.modified = QDateTime::fromSecsSinceEpoch(qint64(st.st_mtim.tv_sec));
    out.size = qint64(st.st_size);
}

} // namespace

QVector<FileStamp> ListFileStamps(const QString& folder, const QString& suffix, const std::function<bool()>& keepGoing,
                                  bool* stopped)
{
    QVector<FileStamp> out;
    if (stopped) *stopped = false;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return out;
    const int fd = ::dirfd(dir);
    int seen = 0;
    while (const struct dirent* e = ::readdir(dir)) {
        // Entries skipped below count too, so keepGoing is asked at the 32nd, 64th and so on even
        // when few match.
        if (keepGoing && (++seen & 31) == 0 && !keepGoing()) {
            ::closedir(dir);
            if (stopped) *stopped = true;
            return {};
        }
        if (e->d_name[0] == '.') continue;
        const QString name = QFile::decodeName(e->d_name);
        if (!name.endsWith(suffix, Qt::CaseInsensitive)) continue;
        struct stat st {};
        // Flags of 0 follow symbolic links: a link to a regular file is listed under its own name
        // with the target's values.
        if (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        FileStamp f;
        f.name = name;
        fileStampFrom(st, f);
        out.append(f);
    }
    ::closedir(dir);
    return out;
}

bool ReadFileStamp(const QString& path, FileStamp& out)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    out.name = slash < 0 ? path : path.mid(slash + 1);
    fileStampFrom(st, out);
    return true;
}
