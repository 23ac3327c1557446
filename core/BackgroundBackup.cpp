#include "core/BackgroundBackup.h"

#include "core/AccountRebuild.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/DataModule.h"
#include "platform/BackgroundPriority.h"
#include "platform/Database.h"
#include "platform/FileFlush.h"
#include "platform/SafeWrite.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sqlite3.h>

// One copy: what the user-interface thread hands the worker, and what the
// worker hands back. The worker touches nothing else.
struct BackgroundCopyJob {
    enum class End { Copied, Failed, GaveUp, Stopped };

    Backup::AutoBackupPlan plan;
    QByteArray key;
    QString part;
    int pagesPerStep = 0;
    int pauseMs = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> stepsSoFar{0};

    End end = End::Failed;
    QString why;
    BackgroundBackup::Report report;
    bool workerEnded = false; // its end seen on the user-interface thread
};

namespace {

BackgroundBackup* g_backgroundBackup = nullptr;

QString engineError(sqlite3* db, int rc)
{
    const char* text = db ? sqlite3_errmsg(db) : nullptr;
    const QString own = QString::fromUtf8(sqlite3_errstr(rc));
    // The engine files the error of a step under one of the two connections.
    return text && qstrcmp(text, "not an error") != 0 ? QString::fromUtf8(text) : own;
}

// Copies the account in steps into job.part and proves the copy. Runs on
// the worker: its connections are its own.
void copyInSteps(BackgroundCopyJob& job)
{
    using End = BackgroundCopyJob::End;
    const auto finish = [&job](End end, const QString& why = QString()) {
        job.end = end;
        job.why = why;
    };
    const auto stopped = [&job] { return job.stop.load(); };
    LowerThisThreadsDiskPriority();

    Database src;
    if (!src.open(job.plan.live, job.key, Database::Mode::ReadOnly)) return finish(End::Failed, src.lastError());
    // A locked account is waited for here, a step at a time, not inside the
    // engine; each page is read once, so a large cache holds nothing worth
    // keeping.
    sqlite3_busy_timeout(src.handle(), 0);
    src.exec(QStringLiteral("pragma cache_size=-2048"));
    const QVariant pageSize = src.scalar(QStringLiteral("pragma page_size"));
    if (stopped()) return finish(End::Stopped);

    {
        QFile empty(job.part);
        if (!empty.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return finish(End::Failed, QStringLiteral("the copy cannot be written: ") + empty.errorString());
    }
    SafeWrite::makePrivate(job.part);
    Database dst;
    if (!dst.open(job.part, Database::keyForNewFile(job.key))) return finish(End::Failed, dst.lastError());
    // The copy is proved and flushed as a whole before it counts; until then
    // it is only a temporary file, so it needs no journal of its own, and its
    // pages go to the file as they come rather than at its end.
    dst.exec(QStringLiteral("pragma journal_mode=off"));
    dst.exec(QStringLiteral("pragma synchronous=off"));
    dst.exec(QStringLiteral("pragma cache_size=-2048"));

    sqlite3_backup* backup = sqlite3_backup_init(dst.handle(), "main", src.handle(), "main");
    if (!backup) return finish(End::Failed, QString::fromUtf8(sqlite3_errmsg(dst.handle())));
    QElapsedTimer whole, busyFor;
    whole.start();
    int pages = job.pagesPerStep > 0 ? job.pagesPerStep : 64;
    int done = 0, total = -1;
    int sinceFlush = 0;
    const int flushEvery = 4 * 1024 * 1024 / std::max(512LL, pageSize.toLongLong());
    int rc = SQLITE_OK;
    for (;;) {
        if (stopped()) break;
        QElapsedTimer step;
        step.start();
        rc = sqlite3_backup_step(backup, pages);
        const double ms = double(step.nsecsElapsed()) / 1e6;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // A writer holds the account: it goes first.
            if (!busyFor.isValid()) busyFor.start();
            if (busyFor.elapsed() > BackgroundBackup::kBusyLimitMs) break;
            QThread::msleep(5);
            continue;
        }
        busyFor.invalidate();
        if (rc != SQLITE_OK && rc != SQLITE_DONE) break;
        ++job.report.steps;
        job.stepsSoFar.fetch_add(1);
        job.report.longestStepMs = std::max(job.report.longestStepMs, ms);
        // A commit of another connection since the last step made this one
        // start from the first page again.
        const int nowTotal = sqlite3_backup_pagecount(backup);
        const int nowDone = nowTotal - sqlite3_backup_remaining(backup);
        const bool restarted = total >= 0 && (nowTotal != total || nowDone != std::min(done + pages, nowTotal));
        done = nowDone;
        total = nowTotal;
        if (restarted && ++job.report.restarts > BackgroundBackup::kMaxRestarts) break;
        // What the steps wrote reaches the disk a little at a time, so no
        // commit of the account has to wait for much of it to be flushed.
        sinceFlush += pages;
        if (sinceFlush >= flushEvery) {
            FlushFileToDisk(job.part, true);
            sinceFlush = 0;
        }
        if (rc == SQLITE_DONE) break;
        if (job.pagesPerStep <= 0)
            pages = std::clamp(int(pages * (BackgroundBackup::kStepMs / std::max(ms, 0.5))), 16, 8192);
        if (job.pauseMs > 0) QThread::msleep(job.pauseMs);
    }
    const bool gaveUp = job.report.restarts > BackgroundBackup::kMaxRestarts;
    const QString stepError = engineError(dst.handle(), rc);
    const int finished = sqlite3_backup_finish(backup);
    job.report.copyMs = double(whole.nsecsElapsed()) / 1e6;
    if (stopped()) return finish(End::Stopped);
    if (gaveUp) return finish(End::GaveUp);
    if (rc != SQLITE_DONE) return finish(End::Failed, stepError);
    if (finished != SQLITE_OK) return finish(End::Failed, engineError(dst.handle(), finished));
    // The copy holds the account's tables as they were at its end. A save
    // committing at this moment holds the file a short while: the list is
    // read once it is done, and an account that stays locked is a busy one,
    // tried again at the next tick, never a copy that lacks tables.
    sqlite3_busy_timeout(src.handle(), BackgroundBackup::kBusyLimitMs);
    const QStringList tables = src.tables();
    if (tables.isEmpty()) return finish(End::Failed, engineError(src.handle(), sqlite3_errcode(src.handle())));
    src.close();
    dst.close();

    QElapsedTimer check;
    check.start();
    if (!FlushFileToDisk(job.part)) return finish(End::Failed, QStringLiteral("the copy cannot be flushed to the disk"));
    QString why;
    if (!Backup::VerifyCopy(job.part, job.key, tables, &why, [&job] { return !job.stop.load(); }))
        return finish(stopped() ? End::Stopped : End::Failed, why);
    job.report.checkMs = double(check.nsecsElapsed()) / 1e6;
    finish(End::Copied);
}

void removeCopyFile(const QString& part)
{
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
}

} // namespace

int BackgroundBackup::pagesPerStep = 0;
int BackgroundBackup::pauseMs = 0;

BackgroundBackup::BackgroundBackup(DataModule& data) : QObject(&data), data_(data)
{
    if (!g_backgroundBackup) g_backgroundBackup = this;
    // Another account, or the same one closed and opened again (a restore,
    // a compaction): the copy under way is of what was.
    connect(&data, &DataModule::connectionChanged, this, &BackgroundBackup::abandon);
}

BackgroundBackup::~BackgroundBackup()
{
    // The program's end (or the data module's): the copy stops where it is
    // and leaves nothing; the data module is going, so nothing is said.
    if (job_) {
        job_->stop = true;
        Backup::GiveBackAutoBackup(job_->plan);
    }
    for (const QPointer<QThread>& t : std::as_const(workers_))
        if (t) t->wait();
    if (job_) removeCopyFile(job_->part);
    if (g_backgroundBackup == this) g_backgroundBackup = nullptr;
}

BackgroundBackup* BackgroundBackup::instance() { return g_backgroundBackup; }

void BackgroundBackup::abandonRunning()
{
    if (g_backgroundBackup) g_backgroundBackup->abandon();
}

void BackgroundBackup::tick()
{
    if (isRunning() || !data_.isConnected()) return;
    // A copy abandoned a moment ago may still be ending its step.
    workers_.removeIf([](const QPointer<QThread>& t) { return !t || t->isFinished(); });
    if (!workers_.isEmpty()) return;
    std::optional<Backup::AutoBackupPlan> plan = Backup::BeginAutoBackup();
    if (!plan) return;
    auto job = std::make_shared<BackgroundCopyJob>();
    job->plan = std::move(*plan);
    job->key = data_.dbConnection.key();
    job->part = job->plan.target + QStringLiteral(".part");
    job->pagesPerStep = pagesPerStep;
    job->pauseMs = pauseMs;
    job_ = job;
    report_ = Report();
    Q_EMIT runningChanged(true);
    removeCopyFile(job->part);
    if (!SafeWrite::makeFolderOf(job->part)) {
        job->why = QStringLiteral("the target folder cannot be made");
        workerDone(job);
        return;
    }
    QThread* worker = QThread::create([job] {
        copyInSteps(*job);
        if (job->end != BackgroundCopyJob::End::Copied || job->stop) removeCopyFile(job->part);
    });
    worker->setObjectName(QStringLiteral("automatic backup"));
    workers_.append(worker);
    // Queued to this thread once the worker has ended.
    connect(worker, &QThread::finished, this, [this, job] {
        if (job_ == job) {
            workerDone(job);
            return;
        }
        // Abandoned: what it wrote goes, unless a newer copy writes there.
        if (!job_ || job_->part != job->part) removeCopyFile(job->part);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

bool BackgroundBackup::stillSameAccount() const
{
    const BackgroundCopyJob& job = *job_;
    return data_.isConnected() && data_.dbConnection.path() == job.plan.live &&
           Account().CurrentDbFile == job.plan.account && data_.dbConnection.key() == job.key;
}

void BackgroundBackup::workerDone(const std::shared_ptr<BackgroundCopyJob>& job)
{
    using End = BackgroundCopyJob::End;
    report_ = job->report;
    job->workerEnded = true;
    if (job->end == End::Copied) {
        finishCopy();
        return;
    }
    // What was copied is gone with the worker. A failure of an account
    // that is still the one copied is said; a copy given up, or one whose
    // account changed under it, is made again at the next tick. The
    // account locked by this program's own open transaction (an import)
    // is waited for as every tick waits for it.
    const bool busy = job->why.contains(QLatin1String("database is locked"));
    if (job->end == End::Failed && stillSameAccount() && !(busy && data_.dbConnection.transactionDepth() != 0)) {
        endRun();
        Backup::EndAutoBackup(job->plan, false, job->why);
        return;
    }
    if (job->end == End::GaveUp) qInfo() << "automatic backup: the account changed too often during the copy; tried again later";
    Backup::GiveBackAutoBackup(job->plan);
    endRun();
}

void BackgroundBackup::finishCopy()
{
    const std::shared_ptr<BackgroundCopyJob> job = job_;
    // A copy of a file being written anew (a new password, a compaction)
    // is of what is about to go: it is dropped, never listed under the old key.
    if (!stillSameAccount() || AccountRebuild::running()) {
        removeCopyFile(job->part);
        Backup::GiveBackAutoBackup(job->plan);
        endRun();
        return;
    }
    // The listing row must not join a transaction the user's work has open
    // (an import turning the event loop): the copy waits, proved, until it
    // is over.
    if (data_.dbConnection.transactionDepth() != 0) {
        QTimer::singleShot(200, this, [this, job] {
            if (job_ == job) finishCopy();
        });
        return;
    }
    const QString& target = job->plan.target;
    const bool placed = std::rename(QFile::encodeName(job->part).constData(), QFile::encodeName(target).constData()) == 0;
    if (!placed) removeCopyFile(job->part);
    endRun();
    Backup::EndAutoBackup(job->plan, placed, placed ? QString() : QStringLiteral("the copy cannot be put in place"));
}

void BackgroundBackup::endRun()
{
    job_.reset();
    Q_EMIT runningChanged(false);
}

void BackgroundBackup::abandon()
{
    if (!job_) return;
    // The worker stops at its next step and removes what it wrote; nothing
    // waits for it here.
    job_->stop = true;
    // A copy that waits to be listed has no worker left to remove it.
    if (job_->workerEnded) removeCopyFile(job_->part);
    Backup::GiveBackAutoBackup(job_->plan);
    endRun();
}

int BackgroundBackup::stepsSoFar() const { return job_ ? job_->stepsSoFar.load() : 0; }

bool BackgroundBackup::waitUntilDone(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (isRunning() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !isRunning();
}
