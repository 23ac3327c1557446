#include "update/StagedInstall.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace updater {

StagedInstall::StagedInstall(const QString& programFolder)
    : program_(QDir::fromNativeSeparators(programFolder)), folder_(InstallJournal::stagingFolder(programFolder))
{
    if (!program_.endsWith(QLatin1Char('/'))) program_ += QLatin1Char('/');
}

StagedInstall::~StagedInstall() { hold_.release(); }

QString StagedInstall::stagedFile(int index) const { return folder_ + QStringLiteral("new/%1").arg(index); }

bool StagedInstall::prepare(QString* note)
{
    if (note) note->clear();
    hold_.release();
    QString message;
    const InstallJournal::Outcome outcome = InstallJournal::FinishInterrupted(program_, &message);
    if (outcome == InstallJournal::Outcome::Busy) {
        qWarning() << "update: another update holds the staging folder";
        return false;
    }
    const QFileInfo left(QDir::cleanPath(folder_));
    if (outcome == InstallJournal::Outcome::Failed && left.isDir() && !left.isSymLink()) {
        // What could not be finished is kept aside for the user; this run
        // puts every file in place anew.
        const QString aside = QDir::cleanPath(program_ + QStringLiteral(".update-") +
                                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
        if (std::rename(QFile::encodeName(QDir::cleanPath(folder_)).constData(), QFile::encodeName(aside).constData()) != 0)
            return false;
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

bool StagedInstall::install(const QList<Item>& items)
{
    QList<InstallJournal::Item> journal;
    for (const Item& item : items) {
        InstallJournal::Item j;
        const QString target = QDir::fromNativeSeparators(item.target);
        const QString staged = QDir::fromNativeSeparators(item.staged);
        if (!target.startsWith(program_) || !staged.startsWith(folder_)) return false;
        j.target = target.mid(program_.size());
        j.staged = staged.mid(folder_.size());
        j.size = item.size;
        j.sha256 = item.sha256;
        journal << j;
    }
    QString why;
    if (InstallJournal::Install(program_, journal, &why)) return true;
    qWarning().noquote() << "update: the install failed:" << why;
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
