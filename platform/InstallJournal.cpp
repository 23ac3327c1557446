#include "platform/InstallJournal.h"

#include "platform/SystemErrorText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::function<void(int step)> InstallJournal::onStep;

namespace {

constexpr const char* kJournalKind = "quillmarch-install";
constexpr int kJournalVersion = 1;

int g_steps = 0;

void step()
{
    ++g_steps;
    if (InstallJournal::onStep) InstallJournal::onStep(g_steps);
}

QString withSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The last system error, in words for the user.
QString lastError() { return SystemErrorText(errno); }

// A path as the user reads it.
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

bool fail(QString* error, const QString& why)
{
    qWarning().noquote() << "install:" << why;
    if (error) *error = why;
    return false;
}

// A file or a link (a broken link too) stands at path.
bool present(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

bool renameStep(const QString& from, const QString& to, QString* error)
{
    if (std::rename(native(from).constData(), native(to).constData()) != 0)
        return fail(error, QStringLiteral("无法将“%1”改名为“%2”：%3。").arg(shown(from), shown(to), lastError()));
    step();
    return true;
}

bool removeStep(const QString& path, QString* error)
{
    if (::unlink(native(path).constData()) != 0)
        return fail(error, QStringLiteral("无法删除“%1”：%2。").arg(shown(path), lastError()));
    step();
    return true;
}

// Flushes a file's bytes to the disk.
bool flushFile(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Flushes the entries of folders (links, renames, removals) to the disk.
bool flushFolders(const QStringList& folders)
{
    bool ok = true;
    for (const QString& f : folders) {
        const int fd = ::open(native(f).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            // A folder that is gone (or never was) has nothing to flush.
            if (errno == ENOENT || errno == ENOTDIR) continue;
            ok = false;
            continue;
        }
        ok = ::fsync(fd) == 0 && ok;
        ::close(fd);
    }
    return ok;
}

// Whether path is a regular file (not a link to one) of that size and digest.
bool matchesDigest(const QString& path, qint64 size, const QByteArray& sha256)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    QFile f;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size ||
        !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QCryptographicHash h(QCryptographicHash::Sha256);
    return h.addData(&f) && h.result().toHex() == sha256;
}

// The text of the link at path; empty when it is none.
QString linkText(const QString& path)
{
    QByteArray where(4096, '\0');
    const ssize_t n = ::readlink(native(path).constData(), where.data(), size_t(where.size()));
    return n > 0 && n < where.size() ? QFile::decodeName(where.left(n)) : QString();
}

// Writes bytes to path whole and flushed (file and folder), under a
// temporary name renamed over it; false, the reason in words, when not.
bool writeFlushed(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString part = path + QStringLiteral(".part");
    const QByteArray p = native(part);
    ::unlink(p.constData());
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(error, QStringLiteral("无法写入升级记录“%1”：%2。").arg(shown(path), lastError()));
    qint64 done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += n;
    }
    ok = ok && ::fsync(fd) == 0;
    const int why = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(p.constData());
        errno = why;
        return fail(error, QStringLiteral("无法写入升级记录“%1”：%2。").arg(shown(path), lastError()));
    }
    if (std::rename(p.constData(), native(path).constData()) != 0) {
        const QString reason = lastError();
        ::unlink(p.constData());
        return fail(error, QStringLiteral("无法写入升级记录“%1”：%2。").arg(shown(path), reason));
    }
    return true;
}

// A whole copy of source (a file, or a link as a link) at target, flushed;
// for file systems that give no second name.
bool copyWhole(const QString& source, const QString& target, QString* error)
{
    const QByteArray from = native(source), to = native(target);
    struct stat st {};
    if (::lstat(from.constData(), &st) != 0)
        return fail(error, QStringLiteral("无法读取“%1”：%2。").arg(shown(source), lastError()));
    if (S_ISLNK(st.st_mode)) {
        QByteArray where(4096, '\0');
        const ssize_t n = ::readlink(from.constData(), where.data(), size_t(where.size()));
        if (n < 0 || n >= where.size() || ::symlink(where.left(n).constData(), to.constData()) != 0)
            return fail(error, QStringLiteral("无法复制链接“%1”：%2。").arg(shown(source), lastError()));
        return true;
    }
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(error, QStringLiteral("无法读取“%1”：%2。").arg(shown(source), lastError()));
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return fail(error, QStringLiteral("无法写入“%1”：%2。").arg(shown(target), lastError()));
    }
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ssize_t done = 0;
        while (ok && done < n) {
            const ssize_t w = ::write(out, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
        if (!ok) break;
    }
    ok = ok && ::fsync(out) == 0;
    const QString why = lastError();
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(to.constData());
        return fail(error, QStringLiteral("无法将“%1”复制到“%2”：%3。").arg(shown(source), shown(target), why));
    }
    return true;
}

// One entry of the journal: where the new file is, where the old one goes.
struct Entry {
    QString target;  // relative to the program folder
    QString staged;  // relative to the staging folder
    QString backup;  // relative to the staging folder
    QString link;    // the text of the link the target was (its backup is that link); empty for a file
    bool existed = false;
    qint64 size = 0;
    QByteArray sha256;
};

struct Journal {
    QList<Entry> entries;
    QStringList folders; // made for new files, outermost first
};

class Run {
public:
    explicit Run(const QString& programFolder)
        : program_(withSlash(programFolder)), staging_(InstallJournal::stagingFolder(programFolder))
    {
    }

    QString target(const Entry& e) const { return program_ + e.target; }
    QString staged(const Entry& e) const { return staging_ + e.staged; }
    QString backup(const Entry& e) const { return staging_ + e.backup; }

    // Whether every new file is there, whole: still waiting, or in place.
    bool allNewFilesVerified(const Journal& j) const
    {
        for (const Entry& e : j.entries) {
            const QString where = present(staged(e)) ? staged(e) : target(e);
            if (!matchesDigest(where, e.size, e.sha256)) return false;
        }
        return true;
    }

    // Why the journal is not one the writer makes, or leads out of the
    // program folder; empty when it can be carried out.
    QString refusal(const Journal& j) const
    {
        for (const QString& sub : {QStringLiteral("old"), QStringLiteral("new")}) {
            const QFileInfo f(staging_ + sub);
            if (f.isSymLink() || (f.exists() && !f.isDir())) return QStringLiteral("the staging folder's ") + sub + QStringLiteral(" is no folder");
        }
        QSet<QString> backups, staged;
        for (const Entry& e : j.entries) {
            const QString link = InstallJournal::linkOnTheWay(program_, e.target);
            if (!link.isEmpty()) return QStringLiteral("the target %1 leads through the link %2").arg(e.target, link);
            if (backups.contains(e.backup) || staged.contains(e.staged))
                return QStringLiteral("two entries share %1").arg(backups.contains(e.backup) ? e.backup : e.staged);
            backups.insert(e.backup);
            staged.insert(e.staged);
            if (!e.existed && present(backup(e))) return QStringLiteral("a backup of %1, which did not exist").arg(e.target);
            // A new file is always a file; a backup is a link only where the
            // target was that very link. Either, a link elsewhere, would put
            // the link in the target's place.
            if (QFileInfo(this->staged(e)).isSymLink())
                return QStringLiteral("the new file of %1 is a link").arg(e.target);
            if (QFileInfo(backup(e)).isSymLink() && linkText(backup(e)) != e.link)
                return QStringLiteral("the backup of %1 is a link it never was").arg(e.target);
        }
        for (const QString& f : j.folders) {
            const QString link = InstallJournal::linkOnTheWay(program_, f + QStringLiteral("/x"));
            if (!link.isEmpty()) return QStringLiteral("the folder %1 leads through the link %2").arg(f, link);
        }
        return {};
    }

    // The folders the journal lists that lead to target, outermost first.
    bool makeFoldersOf(const Journal& j, const QString& target, QString* error)
    {
        for (const QString& f : j.folders) {
            if (!target.startsWith(f + QLatin1Char('/'))) continue;
            const QString path = program_ + f;
            if (QFileInfo(path).isDir()) continue;
            if (!QDir().mkdir(path)) return fail(error, QStringLiteral("无法建立文件夹“%1”。").arg(shown(path)));
            step();
        }
        return true;
    }

    // A second name for the installed file in old/ (a flushed copy where
    // the file system gives none).
    bool keepOld(const Entry& e, QString* error)
    {
        if (::link(native(target(e)).constData(), native(backup(e)).constData()) == 0) {
            step();
            return true;
        }
        const int why = errno;
        if (why == EEXIST) return fail(error, QStringLiteral("备份“%1”已经存在。").arg(shown(backup(e))));
        qInfo().noquote() << "install: no link for" << target(e) << "(" << QString::fromLocal8Bit(std::strerror(why))
                          << "), copied instead";
        const QString part = backup(e) + QStringLiteral(".part");
        ::unlink(native(part).constData());
        if (!copyWhole(target(e), part, error)) return false;
        return renameStep(part, backup(e), error);
    }

    bool forward(const Journal& j, QString* error)
    {
        // The old files first, every one kept before any is replaced.
        for (const Entry& e : j.entries) {
            if (!present(staged(e))) continue; // in place already
            if (e.existed && !present(backup(e)) && present(target(e)) && !keepOld(e, error)) return false;
        }
        if (!flushFolders({staging_ + QStringLiteral("old")}))
            return fail(error, QStringLiteral("无法将备份写入磁盘“%1”：%2。").arg(shown(staging_ + QStringLiteral("old")), lastError()));
        // Then each new file over its target, in one step.
        for (const Entry& e : j.entries) {
            if (!present(staged(e))) continue;
            if (!makeFoldersOf(j, e.target, error)) return false;
            if (!renameStep(staged(e), target(e), error)) return false;
        }
        return true;
    }

    bool rollback(const Journal& j, QString* error)
    {
        bool ok = true;
        for (qsizetype i = j.entries.size() - 1; i >= 0; --i) {
            const Entry& e = j.entries.at(i);
            if (present(staged(e))) {
                // Not replaced: the target is the old file (its backup a
                // second name that goes with the staging folder).
                if (present(backup(e)) && !present(target(e))) ok = renameStep(backup(e), target(e), error) && ok;
            } else if (present(backup(e))) {
                ok = renameStep(backup(e), target(e), error) && ok;
            } else if (!e.existed && present(target(e))) {
                // A file the install added goes; only that file, never one
                // that stands there otherwise.
                if (matchesDigest(target(e), e.size, e.sha256)) ok = removeStep(target(e), error) && ok;
                else qWarning().noquote() << "install: left in place, not the file the install added:" << target(e);
            }
        }
        for (qsizetype i = j.folders.size() - 1; i >= 0; --i) {
            if (QDir().rmdir(program_ + j.folders.at(i))) step();
        }
        return ok;
    }

    // Ends a journal that was carried out either way: every file put in
    // place and every folder touched is on the disk before the journal goes
    // (from then on nothing is left to finish); the rest goes after it.
    bool dropJournal(const Journal& j, bool forward, QString* error)
    {
        QStringList folders{QDir::cleanPath(staging_), staging_ + QStringLiteral("old"), staging_ + QStringLiteral("new"),
                            QDir::cleanPath(program_)};
        bool ok = true;
        for (const Entry& e : j.entries) {
            if (forward && QFileInfo(target(e)).isFile() && !QFileInfo(target(e)).isSymLink()) ok = flushFile(target(e)) && ok;
            const QString f = QFileInfo(target(e)).absolutePath();
            if (!folders.contains(f)) folders << f;
        }
        for (const QString& f : j.folders) {
            const QString parent = QFileInfo(program_ + f).absolutePath();
            if (!folders.contains(parent)) folders << parent;
        }
        if (!ok || !flushFolders(folders))
            return fail(error, QStringLiteral("无法将放入的文件写入磁盘“%1”：%2。").arg(shown(QDir::cleanPath(program_)), lastError()));
        if (!removeStep(staging_ + QStringLiteral("journal"), error)) return false;
        flushFolders({staging_});
        return true;
    }

private:
    QString program_;
    QString staging_;
};

QByteArray journalBytes(const Journal& j)
{
    QJsonArray entries;
    for (const Entry& e : j.entries) {
        QJsonObject o{{QStringLiteral("target"), e.target},
                      {QStringLiteral("new"), e.staged},
                      {QStringLiteral("backup"), e.backup},
                      {QStringLiteral("existed"), e.existed},
                      {QStringLiteral("size"), QString::number(e.size)},
                      {QStringLiteral("sha256"), QString::fromLatin1(e.sha256)}};
        if (!e.link.isEmpty()) o.insert(QStringLiteral("link"), e.link);
        entries.append(o);
    }
    const QJsonObject root{{QStringLiteral("journal"), QLatin1String(kJournalKind)},
                           {QStringLiteral("version"), kJournalVersion},
                           {QStringLiteral("items"), entries},
                           {QStringLiteral("folders"), QJsonArray::fromStringList(j.folders)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The journal read back; false when it is not one this program can carry out
// safely (not whole, another format, a path that leads elsewhere).
bool readJournal(const QString& path, Journal& j)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("journal")).toString() != QLatin1String(kJournalKind) ||
        root.value(QStringLiteral("version")).toInt() != kJournalVersion)
        return false;
    static const QRegularExpression stagedName(QStringLiteral("^new/\\d+$"));
    static const QRegularExpression backupName(QStringLiteral("^old/\\d+$"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    QSet<QString> targets;
    for (const QJsonValue& v : root.value(QStringLiteral("items")).toArray()) {
        const QJsonObject o = v.toObject();
        Entry e;
        e.target = o.value(QStringLiteral("target")).toString();
        e.staged = o.value(QStringLiteral("new")).toString();
        e.backup = o.value(QStringLiteral("backup")).toString();
        e.existed = o.value(QStringLiteral("existed")).toBool();
        e.link = o.value(QStringLiteral("link")).toString();
        bool number = false;
        e.size = o.value(QStringLiteral("size")).toString().toLongLong(&number);
        e.sha256 = o.value(QStringLiteral("sha256")).toString().toLatin1();
        if (!InstallJournal::isPlainRelative(e.target) || !stagedName.match(e.staged).hasMatch() ||
            !backupName.match(e.backup).hasMatch() || !number || e.size < 0 || !hex.match(QString::fromLatin1(e.sha256)).hasMatch())
            return false;
        if (e.target.startsWith(QLatin1String(".update"), Qt::CaseInsensitive)) return false;
        const QString key = e.target.toLower();
        if (targets.contains(key)) return false;
        targets.insert(key);
        j.entries << e;
    }
    for (const QJsonValue& v : root.value(QStringLiteral("folders")).toArray()) {
        const QString folder = v.toString();
        if (!InstallJournal::isPlainRelative(folder) || folder.startsWith(QLatin1String(".update"), Qt::CaseInsensitive))
            return false;
        j.folders << folder;
    }
    return !j.entries.isEmpty();
}

// Removes a folder and everything in it, links as links.
void removeTree(const QString& folder, const QString& keep = QString())
{
    QDir dir(folder);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (fi.fileName() == keep) continue;
        if (fi.isDir() && !fi.isSymLink()) {
            removeTree(fi.absoluteFilePath());
            QDir().rmdir(fi.absoluteFilePath());
        } else {
            removeStep(fi.absoluteFilePath(), nullptr);
        }
    }
}

} // namespace

QString InstallJournal::stagingFolder(const QString& programFolder) { return withSlash(programFolder) + QStringLiteral(".update/"); }

bool InstallJournal::isPlainRelative(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))) return false;
    for (const QString& s : path.split(QLatin1Char('/'))) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) return false;
        for (const QChar c : s)
            if (c.unicode() < 0x20) return false;
    }
    return true;
}

QString InstallJournal::linkOnTheWay(const QString& programFolder, const QString& relative)
{
    const QStringList segments = relative.split(QLatin1Char('/'));
    QString at = withSlash(programFolder);
    at.chop(1);
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        at += QLatin1Char('/') + segments.at(i);
        struct stat st {};
        if (::lstat(native(at).constData(), &st) != 0) return {}; // the rest is yet to be made
        if (S_ISLNK(st.st_mode)) return at;
    }
    return {};
}

bool InstallJournal::moveStagingAside(const QString& programFolder, QString* aside)
{
    const QString base = withSlash(programFolder) + QStringLiteral(".update-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString where = base;
    for (int n = 2; present(where); ++n) where = base + QLatin1Char('-') + QString::number(n);
    if (aside) *aside = where;
    return std::rename(native(QDir::cleanPath(stagingFolder(programFolder))).constData(), native(where).constData()) == 0;
}

// ---- Hold ------------------------------------------------------------------

InstallJournal::Hold::~Hold() { release(); }

bool InstallJournal::Hold::take(const QString& programFolder)
{
    release();
    folder_ = stagingFolder(programFolder);
    const QFileInfo info(QDir::cleanPath(folder_));
    // Never a link: removing what it holds would remove elsewhere.
    if (info.isSymLink() || (info.exists() && !info.isDir())) return false;
    if (!info.exists() && !QDir().mkpath(folder_)) return false;
    const QByteArray lock = native(folder_ + QStringLiteral("lock"));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void InstallJournal::Hold::release()
{
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

void InstallJournal::Hold::removeAndRelease()
{
    if (fd_ < 0) return;
    removeTree(folder_, QStringLiteral("lock"));
    removeStep(folder_ + QStringLiteral("lock"), nullptr);
    release();
    QDir().rmdir(folder_);
}

// ---- Install and recovery ------------------------------------------------------

bool InstallJournal::install(const QString& programFolder, const QList<Item>& items, QString* error)
{
    const QString program = withSlash(programFolder);
    const QString staging = stagingFolder(programFolder);
    Journal j;
    QSet<QString> folders, targets, stagedFiles;
    for (int i = 0; i < items.size(); ++i) {
        const Item& item = items.at(i);
        Entry e;
        e.target = item.target;
        e.staged = item.staged;
        e.backup = QStringLiteral("old/%1").arg(i);
        e.size = item.size;
        e.sha256 = item.sha256;
        if (!isPlainRelative(e.target) || !QFileInfo(staging + e.staged).isFile() || stagedFiles.contains(e.staged))
            return fail(error, QStringLiteral("找不到“%1”的新文件。").arg(shown(program + e.target)));
        if (targets.contains(e.target.toLower()))
            return fail(error, QStringLiteral("“%1”在升级中出现了两次。").arg(shown(program + e.target)));
        targets.insert(e.target.toLower());
        stagedFiles.insert(e.staged);
        const QString link = linkOnTheWay(program, e.target);
        if (!link.isEmpty())
            return fail(error, QStringLiteral("“%1”要经过链接“%2”，升级不经过链接放入文件。").arg(shown(program + e.target), shown(link)));
        const QFileInfo installed(program + e.target);
        e.existed = installed.exists() || installed.isSymLink();
        if (installed.isSymLink()) e.link = linkText(program + e.target);
        if (installed.isDir() && !installed.isSymLink())
            return fail(error, QStringLiteral("“%1”是一个文件夹，不能用文件替换它。").arg(shown(program + e.target)));
        // The new file keeps what the old one allowed (a program stays runnable).
        if (e.existed && !installed.isSymLink())
            QFile::setPermissions(staging + e.staged, QFile::permissions(program + e.target));
        // Folders a new file needs, outermost first.
        QStringList missing;
        QString parent = QFileInfo(e.target).path();
        while (parent != QLatin1String(".") && !parent.isEmpty() && !QFileInfo(program + parent).isDir()) {
            missing.prepend(parent);
            parent = QFileInfo(parent).path();
        }
        for (const QString& f : std::as_const(missing)) {
            if (folders.contains(f)) continue;
            folders.insert(f);
            j.folders << f;
        }
        j.entries << e;
    }
    // Every new file is on the disk before the journal names it.
    for (const Entry& e : std::as_const(j.entries))
        if (!flushFile(staging + e.staged))
            return fail(error, QStringLiteral("无法将下载的文件“%1”写入磁盘：%2。").arg(shown(staging + e.staged), lastError()));
    if (!flushFolders({staging + QStringLiteral("new")}))
        return fail(error, QStringLiteral("无法将下载的文件写入磁盘“%1”：%2。").arg(shown(staging + QStringLiteral("new")), lastError()));
    Run run(programFolder);
    // The journal is on the disk (the file and its name) before the first change.
    if (!QDir().mkpath(staging + QStringLiteral("old")))
        return fail(error, QStringLiteral("无法建立文件夹“%1”。").arg(shown(staging + QStringLiteral("old"))));
    if (!writeFlushed(staging + QStringLiteral("journal"), journalBytes(j), error)) return false;
    if (!flushFolders({staging}))
        return fail(error, QStringLiteral("无法写入升级记录“%1”：%2。").arg(shown(staging + QStringLiteral("journal")), lastError()));
    step();
    if (run.forward(j, error)) return run.dropJournal(j, true, error);
    QString undo;
    if (run.rollback(j, &undo)) run.dropJournal(j, false, &undo);
    else qWarning().noquote() << "install: the old files could not all be put back; the journal stays:" << undo;
    return false;
}

InstallJournal::Outcome InstallJournal::finishInterrupted(const QString& programFolder, QString* message)
{
    const QString staging = stagingFolder(programFolder);
    const QFileInfo info(QDir::cleanPath(staging));
    if (!info.exists() && !info.isSymLink()) return Outcome::Nothing;
    Hold hold;
    if (!hold.take(programFolder)) {
        // Held by a running update, or no folder of ours.
        return info.isDir() && !info.isSymLink() ? Outcome::Busy : Outcome::Nothing;
    }
    const QString journalPath = staging + QStringLiteral("journal");
    if (!present(journalPath)) {
        // Downloads of a run that never began to install, or backups of
        // one that had ended.
        hold.removeAndRelease();
        return Outcome::Nothing;
    }
    Journal j;
    Run run(programFolder);
    QString refused;
    if (!readJournal(journalPath, j)) refused = QStringLiteral("the journal cannot be read");
    else refused = run.refusal(j);
    if (!refused.isEmpty()) {
        // Nothing is done on a guess: the files stay as they are, and the
        // staging folder with the replaced files is kept aside, said once.
        hold.release();
        QString aside;
        const bool moved = moveStagingAside(programFolder, &aside);
        qWarning().noquote() << "install: a journal not carried out (" << refused << "); the files were left as they are"
                             << (moved ? QStringLiteral("and the staging folder kept as ") + aside : QString());
        if (message)
            *message = QStringLiteral("上次升级没有完成，其记录无法读取，程序文件保持原样。") +
                       (moved ? QStringLiteral("被替换的文件保存在“%1”。").arg(QDir::toNativeSeparators(aside)) : QString());
        return Outcome::Unreadable;
    }
    QString why;
    bool forward = run.allNewFilesVerified(j);
    bool done = false;
    if (forward) {
        done = run.forward(j, &why);
        if (!done) forward = false;
    }
    if (!done) done = run.rollback(j, &why);
    if (!done || !run.dropJournal(j, forward, &why)) {
        hold.release();
        qWarning().noquote() << "install: an interrupted install could not be finished:" << why;
        if (message) *message = QStringLiteral("上次升级被中断，未能完成也未能还原，程序文件保持现状；下次启动时将再试。");
        return Outcome::Failed;
    }
    hold.removeAndRelease();
    qInfo().noquote() << "install: an interrupted install was" << (forward ? "finished" : "taken back");
    if (message)
        *message = forward ? QStringLiteral("上次升级被中断，现已完成。") : QStringLiteral("上次升级被中断，已还原为升级前的文件。");
    return forward ? Outcome::Completed : Outcome::RolledBack;
}
