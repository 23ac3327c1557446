#include "update/StagedInstall.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace updater {

namespace {

// One rename in the same file system: atomic, never a copy.
bool renameFile(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    qWarning().noquote() << "update: cannot rename" << from << "to" << to << ":" << std::strerror(errno);
    return false;
}

bool hasEntries(const QString& folder)
{
    return !QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

} // namespace

StagedInstall::StagedInstall(const QString& stagingFolder) : folder_(stagingFolder)
{
    if (!folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
}

QString StagedInstall::stagedFile(int index) const { return folder_ + QStringLiteral("new/%1").arg(index); }

bool StagedInstall::holdsBackups() const { return hasEntries(folder_ + QStringLiteral("old")); }

bool StagedInstall::prepare()
{
    if (holdsBackups()) {
        qWarning().noquote() << "update: replaced files wait in" << folder_ + QStringLiteral("old");
        return false;
    }
    keepBackups_ = false;
    const QFileInfo info(QDir::cleanPath(folder_));
    // Never a link: emptying it would empty the folder it leads to.
    if (info.isSymLink() || (info.exists() && !info.isDir())) return false;
    if (info.isDir() && !QDir(folder_).removeRecursively()) return false;
    return QDir().mkpath(folder_ + QStringLiteral("new")) && QDir().mkpath(folder_ + QStringLiteral("old"));
}

bool StagedInstall::install(const QList<Item>& items)
{
    struct Done {
        QString target;
        QString backup; // empty when the file was new
        bool placed = false;
    };
    QList<Done> done;
    QStringList madeFolders;
    bool ok = true;
    for (int i = 0; i < items.size() && ok; ++i) {
        const Item& item = items.at(i);
        Done step;
        step.target = item.target;
        // Folders of a new file, outermost first.
        QString parent = QFileInfo(item.target).absolutePath();
        QStringList missing;
        while (!QFileInfo::exists(parent)) {
            missing.prepend(parent);
            parent = QFileInfo(parent).absolutePath();
        }
        for (const QString& f : std::as_const(missing)) {
            if (!QDir().mkdir(f)) {
                qWarning().noquote() << "update: cannot make the folder" << f;
                ok = false;
                break;
            }
            madeFolders << f;
        }
        if (!ok) break;
        const QFileInfo installed(item.target);
        if (installed.exists() || installed.isSymLink()) {
            // Only a file (or a link) is replaced, never a folder.
            if (installed.isDir() && !installed.isSymLink()) {
                qWarning().noquote() << "update: a folder stands where a file goes:" << item.target;
                ok = false;
                break;
            }
            if (!installed.isSymLink()) QFile::setPermissions(item.staged, QFile::permissions(item.target));
            step.backup = folder_ + QStringLiteral("old/%1").arg(i);
            if (!renameFile(item.target, step.backup)) {
                ok = false;
                break;
            }
        }
        done.append(step);
        if (!renameFile(item.staged, item.target)) {
            ok = false;
            break;
        }
        done.last().placed = true;
    }
    if (ok) return true;

    // Everything back as it was, the last step first.
    for (int i = int(done.size()) - 1; i >= 0; --i) {
        const Done& step = done.at(i);
        if (step.placed && !QFile::remove(step.target)) {
            qWarning().noquote() << "update: cannot take back" << step.target;
            keepBackups_ = true;
            continue;
        }
        if (!step.backup.isEmpty() && !renameFile(step.backup, step.target)) keepBackups_ = true;
    }
    for (int i = int(madeFolders.size()) - 1; i >= 0; --i) QDir().rmdir(madeFolders.at(i));
    return false;
}

void StagedInstall::clear()
{
    if (keepBackups_) {
        // What could not be put back stays in old/ for the user.
        QDir(folder_ + QStringLiteral("new")).removeRecursively();
        return;
    }
    const QFileInfo info(QDir::cleanPath(folder_));
    if (info.isDir() && !info.isSymLink()) QDir(folder_).removeRecursively();
}

} // namespace updater
