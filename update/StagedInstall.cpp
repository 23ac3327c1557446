#include "update/StagedInstall.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace updater {

StagedInstall::StagedInstall(const QString& programFolder)
    : program_(QDir::fromNativeSeparators(programFolder)), folder_(InstallJournal::stagingFolder(programFolder))
{
    if (!program_.endsWith(QLatin1Char('/'))) program_ += QLatin1Char('/');
}

StagedInstall::~StagedInstall() { hold_.release(); }

QString StagedInstall::stagedFile(int index) const { return folder_ + QStringLiteral("new/%1").arg(index); }

bool StagedInstall::prepare(QString* note, bool* busy)
{
    if (note) note->clear();
    if (busy) *busy = false;
    hold_.release();
    QString message;
    // Something in the staging folder's place that is no plain folder (a
    // link, a file) is never used, nor followed: it is moved out of the way.
    const QFileInfo there(QDir::cleanPath(folder_));
    if (there.isSymLink() || (there.exists() && !there.isDir())) {
        QString aside;
        if (!InstallJournal::moveStagingAside(program_, &aside)) {
            qWarning().noquote() << "update: cannot move" << there.filePath() << "aside";
            return false;
        }
        qWarning().noquote() << "update: the staging place was no plain folder; moved to" << aside;
        message = QStringLiteral("“%1”不是普通文件夹，已移到“%2”。")
                      .arg(QDir::toNativeSeparators(there.filePath()), QDir::toNativeSeparators(aside));
    }
    QString finished;
    const InstallJournal::Outcome outcome = InstallJournal::finishInterrupted(program_, &finished);
    message += finished;
    if (outcome == InstallJournal::Outcome::Busy) {
        qWarning() << "update: another update holds the staging folder";
        if (busy) *busy = true;
        if (note) *note = message;
        return false;
    }
    const QFileInfo left(QDir::cleanPath(folder_));
    if (outcome == InstallJournal::Outcome::Failed && left.isDir() && !left.isSymLink()) {
        // What could not be finished is kept aside for the user; this run
        // puts every file in place anew.
        QString aside;
        if (!InstallJournal::moveStagingAside(program_, &aside)) return false;
        message += QStringLiteral("其文件保存在“%1”。").arg(QDir::toNativeSeparators(aside));
    }
    if (note) *note = message;
    if (!hold_.take(program_)) return false;
    // Only this run's downloads live here.
    QDir dir(folder_);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (fi.fileName() == QLatin1String("lock")) continue;
        if (fi.isDir() && !fi.isSymLink()) QDir(fi.absoluteFilePath()).removeRecursively();
        else QFile::remove(fi.absoluteFilePath());
    }
    return QDir().mkpath(folder_ + QStringLiteral("new"));
}

bool StagedInstall::install(const QList<Item>& items, QString* error)
{
    QList<InstallJournal::Item> journal;
    for (const Item& item : items) {
        InstallJournal::Item j;
        const QString target = QDir::fromNativeSeparators(item.target);
        const QString staged = QDir::fromNativeSeparators(item.staged);
        if (!target.startsWith(program_) || !staged.startsWith(folder_)) {
            if (error) *error = QStringLiteral("a file outside the program folder: ") + target;
            return false;
        }
        j.target = target.mid(program_.size());
        j.staged = staged.mid(folder_.size());
        j.size = item.size;
        j.sha256 = item.sha256;
        journal << j;
    }
    QString why;
    if (InstallJournal::install(program_, journal, &why)) return true;
    qWarning().noquote() << "update: the install failed:" << why;
    if (error) *error = why;
    return false;
}

void StagedInstall::clear()
{
    if (!hold_.held()) return;
    // A journal that a failed install could not carry back stays for the
    // next start, with the files it names.
    if (QFileInfo::exists(folder_ + QStringLiteral("journal"))) hold_.release();
    else hold_.removeAndRelease();
}

} // namespace updater
