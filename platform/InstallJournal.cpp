#include "platform/InstallJournal.h"

#include "platform/SafeWrite.h"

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
#include <unistd.h>

std::function<void(int step)> InstallJournal::onStep;

namespace {

constexpr const char* kJournalKind = "quillmarch-install";
constexpr int kJournalVersion = 1;

QString withSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// A file or a link (a broken link too) stands at path.
bool present(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

bool renameStep(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    const QString why = QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    qWarning().noquote() << "install:" << why;
    if (error) *error = why;
    return false;
}

// Flushes the entries of folders (renames, removals) to the disk.
bool syncFolders(const QStringList& folders)
{
    bool ok = true;
    for (const QString& f : folders) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue; // a folder that is gone has nothing to flush
        ok = ::fsync(fd) == 0 && ok;
        ::close(fd);
    }
    return ok;
}

bool matchesDigest(const QString& path, qint64 size, const QByteArray& sha256)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || f.size() != size || !f.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash h(QCryptographicHash::Sha256);
    return h.addData(&f) && h.result().toHex() == sha256;
}

// One entry of the journal: where the new file is, where the old one goes.
struct Entry {
    QString target;  // relative to the program folder
    QString staged;  // relative to the staging folder
    QString backup;  // relative to the staging folder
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
    Run(const QString& programFolder) : program_(withSlash(programFolder)), staging_(InstallJournal::stagingFolder(programFolder)) {}

    QString target(const Entry& e) const { return program_ + e.target; }
    QString staged(const Entry& e) const { return staging_ + e.staged; }
    QString backup(const Entry& e) const { return staging_ + e.backup; }

    void step()
    {
        ++steps_;
        if (InstallJournal::onStep) InstallJournal::onStep(steps_);
    }

    // Whether every new file is there, whole: still waiting, or in place.
    bool allNewFilesVerified(const Journal& j) const
    {
        for (const Entry& e : j.entries) {
            const QString where = present(staged(e)) ? staged(e) : target(e);
            if (!matchesDigest(where, e.size, e.sha256)) return false;
        }
        return true;
    }

    // The folders the journal lists that lead to target, outermost first.
    bool makeFoldersOf(const Journal& j, const QString& target, QString* error)
    {
        for (const QString& f : j.folders) {
            if (!target.startsWith(f + QLatin1Char('/'))) continue;
            const QString path = program_ + f;
            if (QFileInfo(path).isDir()) continue;
            if (!QDir().mkdir(path)) {
                if (error) *error = QStringLiteral("cannot make the folder ") + path;
                qWarning().noquote() << "install: cannot make the folder" << path;
                return false;
            }
            step();
        }
        return true;
    }

    bool forward(const Journal& j, QString* error)
    {
        for (const Entry& e : j.entries) {
            if (!present(staged(e))) continue; // in place already
            if (!makeFoldersOf(j, e.target, error)) return false;
            if (e.existed && !present(backup(e)) && present(target(e))) {
                if (!renameStep(target(e), backup(e), error)) return false;
                step();
            }
            if (!renameStep(staged(e), target(e), error)) return false;
            step();
        }
        return true;
    }

    bool rollback(const Journal& j, QString* error)
    {
        bool ok = true;
        for (qsizetype i = j.entries.size() - 1; i >= 0; --i) {
            const Entry& e = j.entries.at(i);
            if (present(backup(e))) {
                if (renameStep(backup(e), target(e), error)) step();
                else ok = false;
            } else if (!e.existed && present(target(e)) && !present(staged(e))) {
                // A file the install added.
                if (QFile::remove(target(e))) {
                    step();
                } else {
                    qWarning().noquote() << "install: cannot remove" << target(e);
                    if (error) *error = QStringLiteral("cannot remove ") + target(e);
                    ok = false;
                }
            }
        }
        for (qsizetype i = j.folders.size() - 1; i >= 0; --i) QDir().rmdir(program_ + j.folders.at(i));
        return ok;
    }

    // Ends a journal that was carried out either way: the journal goes
    // first (from then on nothing is left to finish), the rest after it.
    // Every rename is on the disk before the journal goes.
    bool dropJournal(const Journal& j)
    {
        QStringList folders{staging_, staging_ + QStringLiteral("old"), staging_ + QStringLiteral("new"), program_};
        for (const Entry& e : j.entries) {
            const QString f = QFileInfo(target(e)).absolutePath();
            if (!folders.contains(f)) folders << f;
        }
        syncFolders(folders);
        if (!QFile::remove(staging_ + QStringLiteral("journal"))) {
            qWarning() << "install: the journal cannot be removed";
            return false;
        }
        step();
        return true;
    }

private:
    QString program_;
    QString staging_;
    int steps_ = 0;
};

QByteArray journalBytes(const Journal& j)
{
    QJsonArray entries;
    for (const Entry& e : j.entries) {
        entries.append(QJsonObject{{QStringLiteral("target"), e.target},
                                   {QStringLiteral("new"), e.staged},
                                   {QStringLiteral("backup"), e.backup},
                                   {QStringLiteral("existed"), e.existed},
                                   {QStringLiteral("size"), QString::number(e.size)},
                                   {QStringLiteral("sha256"), QString::fromLatin1(e.sha256)}});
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
        bool number = false;
        e.size = o.value(QStringLiteral("size")).toString().toLongLong(&number);
        e.sha256 = o.value(QStringLiteral("sha256")).toString().toLatin1();
        if (!InstallJournal::IsPlainRelative(e.target) || !stagedName.match(e.staged).hasMatch() ||
            !backupName.match(e.backup).hasMatch() || !number || e.size < 0 || !hex.match(QString::fromLatin1(e.sha256)).hasMatch())
            return false;
        if (e.target.startsWith(QLatin1String(".update"))) return false;
        const QString key = e.target.toLower();
        if (targets.contains(key)) return false;
        targets.insert(key);
        j.entries << e;
    }
    for (const QJsonValue& v : root.value(QStringLiteral("folders")).toArray()) {
        const QString folder = v.toString();
        if (!InstallJournal::IsPlainRelative(folder)) return false;
        j.folders << folder;
    }
    return !j.entries.isEmpty();
}

} // namespace

QString InstallJournal::stagingFolder(const QString& programFolder) { return withSlash(programFolder) + QStringLiteral(".update/"); }

bool InstallJournal::IsPlainRelative(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))) return false;
    for (const QString& s : path.split(QLatin1Char('/'))) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) return false;
        for (const QChar c : s)
            if (c.unicode() < 0x20) return false;
    }
    return true;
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
    const QByteArray lock = QFile::encodeName(folder_ + QStringLiteral("lock"));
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
    QDir dir(folder_);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (fi.fileName() == QLatin1String("lock")) continue;
        if (fi.isDir() && !fi.isSymLink()) QDir(fi.absoluteFilePath()).removeRecursively();
        else QFile::remove(fi.absoluteFilePath());
    }
    QFile::remove(folder_ + QStringLiteral("lock"));
    release();
    QDir().rmdir(folder_);
}

// ---- Install and recovery ------------------------------------------------------

bool InstallJournal::Install(const QString& programFolder, const QList<Item>& items, QString* error)
{
    const QString program = withSlash(programFolder);
    const QString staging = stagingFolder(programFolder);
    Journal j;
    QSet<QString> folders;
    for (int i = 0; i < items.size(); ++i) {
        const Item& item = items.at(i);
        Entry e;
        e.target = item.target;
        e.staged = item.staged;
        e.backup = QStringLiteral("old/%1").arg(i);
        e.size = item.size;
        e.sha256 = item.sha256;
        if (!IsPlainRelative(e.target) || !QFileInfo(staging + e.staged).isFile()) {
            if (error) *error = QStringLiteral("no new file for the target ") + e.target;
            return false;
        }
        const QFileInfo installed(program + e.target);
        e.existed = installed.exists() || installed.isSymLink();
        if (installed.isDir() && !installed.isSymLink()) {
            if (error) *error = QStringLiteral("a folder stands where a file goes: ") + e.target;
            return false;
        }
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
    Run run(programFolder);
    QString why;
    // The journal is on the disk (the file and its name) before the first
    // rename. The new files need not be: one that a power cut damaged fails
    // its digest, and the install is then taken back.
    if (!QDir().mkpath(staging + QStringLiteral("old")) ||
        !SafeWrite::wholeFile(staging + QStringLiteral("journal"), journalBytes(j), &why) ||
        !syncFolders({staging})) {
        if (error) *error = QStringLiteral("the journal cannot be written: ") + why;
        return false;
    }
    run.step();
    if (run.forward(j, error)) return run.dropJournal(j);
    QString undo;
    if (run.rollback(j, &undo)) run.dropJournal(j);
    else qWarning().noquote() << "install: the old files could not all be put back; the journal stays:" << undo;
    return false;
}

InstallJournal::Outcome InstallJournal::FinishInterrupted(const QString& programFolder, QString* message)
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
        // Downloads of a run that never began to install.
        hold.removeAndRelease();
        return Outcome::Nothing;
    }
    Journal j;
    if (!readJournal(journalPath, j)) {
        // Nothing is done on a guess: the files stay as they are, and the
        // staging folder with the replaced files is kept aside, said once.
        const QString aside = QDir::cleanPath(withSlash(programFolder) + QStringLiteral(".update-") +
                                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
        const bool moved = renameStep(QDir::cleanPath(staging), aside, nullptr);
        hold.release();
        qWarning().noquote() << "install: an unreadable journal; the files were left as they are"
                             << (moved ? QStringLiteral("and the staging folder kept as ") + aside : QString());
        if (message)
            *message = QStringLiteral("上次升级没有完成，其记录无法读取，程序文件保持原样。") +
                       (moved ? QStringLiteral("被替换的文件保存在“%1”。").arg(QDir::toNativeSeparators(aside)) : QString());
        return Outcome::Unreadable;
    }
    Run run(programFolder);
    QString why;
    bool forward = run.allNewFilesVerified(j);
    bool done = false;
    if (forward) {
        done = run.forward(j, &why);
        if (!done) forward = false;
    }
    if (!done) done = run.rollback(j, &why);
    if (!done || !run.dropJournal(j)) {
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
