#include "core/BackgroundBackup.h"

#include "core/AccountRebuild.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/BackgroundPriority.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/SafeWrite.h"
#include "platform/UnfinishedFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>

// One copy: its steps on the user-interface thread, then its proof, which
// the worker gets and hands back; the worker touches nothing else.
struct BackgroundCopyJob {
    enum class End { Copied, Failed, GaveUp, Stopped };

    Backup::AutoBackupPlan plan;
    QByteArray key;
    QByteArray partKey; // the copy's own key, derived beside
    QString part;
    // The part recorded as this program's, wherever the backup folder lies.
    std::unique_ptr<UnfinishedFiles::Claim> claim;
    // The steps under way (null once they ended).
    std::unique_ptr<SteppedCopy> copy;
    QStringList tables;
    QElapsedTimer whole;      // from the first step
    QElapsedTimer busyFor;    // since another connection holds the account
    QElapsedTimer listingFor; // since the listing waits for the account
    std::atomic<bool> stop{false};
    std::atomic<int> stepsSoFar{0};

    End end = End::Failed;
    QString why;
    BackgroundBackup::Report report;
    bool workerEnded = false; // its end seen on the user-interface thread
};

namespace {

BackgroundBackup* g_backgroundBackup = nullptr;

void removeCopyFile(const QString& part)
{
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
}

} // namespace

BackgroundBackup::BackgroundBackup(DataModule& data) : QObject(&data), data_(data)
{
    if (!g_backgroundBackup) g_backgroundBackup = this;
    stepper_.setSingleShot(true);
    connect(&stepper_, &QTimer::timeout, this, &BackgroundBackup::stepCopy);
    // Another account, or the same one closed and opened again (a restore,
    // a compaction): the copy under way is of what was.
    connect(&data, &DataModule::connectionChanged, this, &BackgroundBackup::accountChanged);
}

BackgroundBackup::~BackgroundBackup()
{
    // The program's end (or the data module's): the copy stops where it is
    // and leaves nothing; the data module is going, so nothing is said.
    stepper_.stop();
    if (job_) {
        job_->stop = true;
        job_->copy.reset();
        Backup::giveBackAutoBackup(job_->plan);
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

void BackgroundBackup::accountChanged() { abandon(); }

void BackgroundBackup::checkOverdue()
{
    const QString current = Account().currentDbFile;
    if (current.isEmpty()) return;
    // An account counts its time without a backup from its first tick (a
    // minute after it opened at the latest).
    if (current != sinceMadeAccount_ || !sinceMade_.isValid()) {
        sinceMade_ = Clock::now();
        sinceMadeAccount_ = current;
        overdueSaid_ = false;
        return;
    }
    if (overdueSaid_) return;
    IniFile ini(ConfigIniPath());
    if (!ini.readBool(QStringLiteral("SYS"), QStringLiteral("AUTOBak"), true)) return;
    const int minutes = Backup::effectiveMinutes(ini.readInteger(QStringLiteral("SYS"), QStringLiteral("BakTime"), 30));
    const qint64 since = sinceMade_.secsTo(Clock::now()) / 60;
    if (since <= 2 * qint64(minutes)) return;
    overdueSaid_ = true;
    qInfo() << "automatic backup: none made for" << since << "minutes";
    Q_EMIT overdue(int(since));
}

void BackgroundBackup::tick()
{
    if (!data_.isConnected()) return;
    checkOverdue();
    if (isRunning()) return;
    // A copy abandoned a moment ago may still be proving on its worker.
    workers_.removeIf([](const QPointer<QThread>& t) { return !t || t->isFinished(); });
    if (!workers_.isEmpty()) return;
    std::optional<Backup::AutoBackupPlan> plan = Backup::beginAutoBackup();
    if (!plan) return;
    auto job = std::make_shared<BackgroundCopyJob>();
    job->plan = std::move(*plan);
    job->key = data_.dbConnection.key();
    job->part = job->plan.target + QStringLiteral(".part");
    job->claim = std::make_unique<UnfinishedFiles::Claim>(job->part);
    job_ = job;
    report_ = Report();
    Q_EMIT runningChanged(true);
    removeCopyFile(job->part);
    // Deriving the copy's key takes a while: beside the windows.
    QThread* keying = QThread::create([job] { job->partKey = Database::keyForNewFile(job->key); });
    keying->setObjectName(QStringLiteral("automatic backup key"));
    workers_.append(keying);
    connect(keying, &QThread::finished, this, [this, job] {
        if (job_ == job) beginSteps();
    });
    connect(keying, &QThread::finished, keying, &QObject::deleteLater);
    keying->start();
}

void BackgroundBackup::beginSteps()
{
    const std::shared_ptr<BackgroundCopyJob> job = job_;
    QString why;
    if (!SafeWrite::makeFolderOf(job->part)) {
        why = QStringLiteral("the target folder cannot be made");
    } else {
        job->copy = std::make_unique<SteppedCopy>(data_.dbConnection, job->part);
        if (!job->copy->begin(&why, job->partKey)) job->copy.reset();
    }
    if (!job->copy) {
        removeCopyFile(job->part);
        job->why = why;
        workerDone(job);
        return;
    }
    job->whole.start();
    stepper_.start(0);
}

void BackgroundBackup::stepCopy()
{
    using End = BackgroundCopyJob::End;
    const std::shared_ptr<BackgroundCopyJob> job = job_;
    if (!job || !job->copy) return;
    SteppedCopy& copy = *job->copy;
    // The account closed under the copy without a word: what was is gone.
    if (!copy.sameConnection()) return abandon();
    const SteppedCopy::Step step = copy.step();
    job->stepsSoFar = copy.steps();
    job->report.steps = copy.steps();
    job->report.restarts = copy.restarts();
    job->report.longestStepMs = copy.longestStepMs();
    job->report.copyMs = double(job->whole.nsecsElapsed()) / 1e6;
    report_ = job->report;
    switch (step) {
    case SteppedCopy::Step::Going:
        job->busyFor.invalidate();
        if (copy.restarts() > kMaxRestarts) return endSteps(int(End::GaveUp), QString());
        stepper_.start(pauseMs);
        return;
    case SteppedCopy::Step::Busy:
        // The user's own work holding the account (an import in its
        // transaction) is waited for as every tick waits for it; another
        // connection only for as long as a save would wait.
        if (data_.dbConnection.transactionDepth() != 0) {
            job->busyFor.invalidate();
            stepper_.start(50);
            return;
        }
        if (!job->busyFor.isValid()) job->busyFor.start();
        if (job->busyFor.elapsed() > kBusyLimitMs) return endSteps(int(End::Failed), QStringLiteral("database is locked"));
        stepper_.start(5);
        return;
    case SteppedCopy::Step::Waiting:
        stepper_.start(5);
        return;
    case SteppedCopy::Step::Failed:
        return endSteps(int(End::Failed), copy.error());
    case SteppedCopy::Step::Done: {
        QString why;
        if (!copy.end(&why)) return endSteps(int(End::Failed), why);
        job->tables = copy.tables();
        job->copy.reset();
        startProof();
        return;
    }
    }
}

void BackgroundBackup::endSteps(int end, const QString& why)
{
    const std::shared_ptr<BackgroundCopyJob> job = job_;
    job->copy.reset();
    removeCopyFile(job->part);
    job->end = BackgroundCopyJob::End(end);
    job->why = why;
    workerDone(job);
}

void BackgroundBackup::startProof()
{
    const std::shared_ptr<BackgroundCopyJob> job = job_;
    QThread* worker = QThread::create([job] {
        using End = BackgroundCopyJob::End;
        LowerThisThreadsDiskPriority();
        QElapsedTimer check;
        check.start();
        QString why;
        const bool proved =
            SteppedCopy::prove(job->part, job->key, job->tables, &why, [&job] { return !job->stop.load(); });
        job->report.checkMs = double(check.nsecsElapsed()) / 1e6;
        job->end = proved ? End::Copied : job->stop ? End::Stopped : End::Failed;
        job->why = why;
        if (job->end != End::Copied || job->stop) removeCopyFile(job->part);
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
           Account().currentDbFile == job.plan.account && data_.dbConnection.key() == job.key;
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
    // What was copied is gone. A failure of an account that is still the
    // one copied is said; a copy given up, or one whose account changed
    // under it, is made again at the next tick.
    if (job->end == End::Failed && stillSameAccount()) {
        endRun();
        Backup::endAutoBackup(job->plan, false, job->why);
        return;
    }
    if (job->end == End::GaveUp)
        qInfo() << "automatic backup: another program changed the account too often during the copy; tried again later";
    Backup::giveBackAutoBackup(job->plan);
    endRun();
}

void BackgroundBackup::finishCopy()
{
    const std::shared_ptr<BackgroundCopyJob> job = job_;
    // A copy of a file being written anew (a new password, a compaction)
    // is of what is about to go: it is dropped, never listed under the old key.
    if (!stillSameAccount() || AccountRebuild::running()) {
        removeCopyFile(job->part);
        Backup::giveBackAutoBackup(job->plan);
        endRun();
        return;
    }
    auto again = [this, job](int ms) {
        QTimer::singleShot(ms, this, [this, job] {
            if (job_ == job) finishCopy();
        });
    };
    // The listing row must not join a transaction the user's work has open
    // (an import turning the event loop): the copy waits, proved, until it
    // is over.
    if (data_.dbConnection.transactionDepth() != 0) return again(200);
    // Nor does the listing wait for a lock on this thread: while another
    // connection holds the account it is tried again shortly, the copy
    // still under its temporary name, and said as busy only when the
    // account stays held. It is listed first and then put in place.
    QString why;
    Backup::Listing listing = Backup::Listing::Failed;
    {
        const LockWait noWait(data_.dbConnection, 0);
        listing = Backup::listAutoBackup(job->plan, &why);
    }
    if (listing == Backup::Listing::Busy) {
        if (!job->listingFor.isValid()) job->listingFor.start();
        if (job->listingFor.elapsed() < kBusyLimitMs) return again(100);
    }
    if (listing != Backup::Listing::Listed) {
        removeCopyFile(job->part);
        endRun();
        Backup::endAutoBackup(job->plan, false, why);
        return;
    }
    const QString& target = job->plan.target;
    const bool placed = std::rename(QFile::encodeName(job->part).constData(), QFile::encodeName(target).constData()) == 0;
    if (!placed) removeCopyFile(job->part);
    endRun();
    // Pruning the old copies waits for a lock a short while at most.
    const LockWait shortWait(data_.dbConnection, kListingWaitMs);
    if (!placed && !Backup::unlistAutoBackup(job->plan))
        qWarning() << "automatic backup: the row of a copy not put in place cannot be removed";
    if (Backup::endAutoBackup(job->plan, placed, placed ? QString() : QStringLiteral("the copy cannot be put in place"),
                              true)) {
        sinceMade_ = Clock::now();
        sinceMadeAccount_ = job->plan.account;
        overdueSaid_ = false;
    }
}

void BackgroundBackup::endRun()
{
    stepper_.stop();
    job_.reset();
    Q_EMIT runningChanged(false);
}

void BackgroundBackup::abandon()
{
    if (!job_) return;
    job_->stop = true;
    if (job_->copy) {
        // The steps had not ended: what they wrote goes now.
        job_->copy.reset();
        removeCopyFile(job_->part);
    } else if (job_->workerEnded) {
        // A copy that waits to be listed has no worker left to remove it.
        removeCopyFile(job_->part);
    }
    Backup::giveBackAutoBackup(job_->plan);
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
