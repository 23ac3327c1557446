#include "core/AccountRebuild.h"

#include "core/BackgroundBackup.h"
#include "core/DataModule.h"
#include "core/LongWork.h"
#include "platform/Database.h"
#include "platform/FileLock.h"
#include "platform/FileFlush.h"
#include "platform/FileLinks.h"
#include "platform/SafeWrite.h"
#include "platform/SqlProgress.h"
#include "platform/WorkBeside.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace {

bool g_rebuilding = false;

using Step = AccountRebuild::Step;
using Result = AccountRebuild::Result;

// Whether an engine text names a lock another connection holds.
bool namesLockedAccount(const QString& why)
{
    return why.contains(QLatin1String("locked")) || why.contains(QLatin1String("busy"));
}

// Pages the connection has read from its files so far.
qint64 pagesReadBy(sqlite3* db)
{
    int now = 0, highest = 0;
    return sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &now, &highest, 0) == SQLITE_OK ? now : 0;
}

// The account's "another connection committed" mark, as the data module's
// connection sees it.
qint64 otherCommitsMark(Database& db) { return db.scalar(QStringLiteral("pragma data_version")).toLongLong(); }

// One rebuild: what the calling thread hands the worker and what the worker
// hands back. At each step the worker asks the calling thread and waits for
// its answer; in between, the calling thread asks the progress every few
// milliseconds and sets stop when it answers false.
struct RebuildJob {
    QString live, part, keepAs;
    QByteArray oldKey, newKey;
    std::function<bool(Database&)> change, proves;
    QStringList adds; // tables the change may make

    std::mutex lock;
    std::condition_variable wake;
    bool asking = false;
    int asked = 0; // the questions asked so far (an answer is to the last)
    bool answered = false;
    bool answer = true;
    bool finished = false;
    std::atomic<bool> stop{false};
    std::atomic<int> step{int(Step::Write)};
    std::atomic<qint64> usedPages{0};
    std::atomic<qint64> written{0};
    std::atomic<qint64> checked{0};
    std::atomic<qint64> keepPages{0};
    std::atomic<qint64> keptSoFar{0};

    Result result = Result::Failed;
    QString why;
    bool keptMade = false; // keepAs was made by this rebuild
    qint64 userVersion = 0; // the account's pragma user_version

    // The worker's question at the start of a step: whether to go on. The
    // windows answer at once while they run; one held by something (a
    // message the user leaves open) does not hold the steps up to the
    // rename: the worker goes on unless stopped. Only the rename waits for
    // the answer, which lets the account go.
    bool ask(Step s)
    {
        std::unique_lock<std::mutex> hold(lock);
        if (stop) return false;
        step = int(s);
        asking = true;
        ++asked;
        answered = false;
        wake.notify_all();
        if (s == Step::PutInPlace) {
            wake.wait(hold, [this] { return answered; });
        } else if (!wake.wait_for(hold, std::chrono::milliseconds(kAnswerWaitMs), [this] { return answered; })) {
            asking = false;
            return !stop;
        }
        return answer;
    }
    static constexpr int kAnswerWaitMs = 250;

    qint64 total() const { return 2 * usedPages.load() + keepPages.load(); }
    qint64 done(Step s) const
    {
        const qint64 used = usedPages.load();
        switch (s) {
        case Step::Write: return std::min(written.load(), used);
        case Step::Check: return used + std::min(checked.load(), used);
        case Step::Keep: return 2 * used + std::min(keptSoFar.load(), keepPages.load());
        default: return total();
        }
    }
};

// Keeps the account as it is (the worker holds its rows still) under
// job.keepAs: a second name of the file, else a page by page copy with the
// account's key, read through hold. Proved to open with that key.
bool keepAccount(RebuildJob& job, Database& hold, QString* why)
{
    QString linkWhy;
    if (LinkFile(job.live, job.keepAs, &linkWhy)) {
        job.keptMade = true;
    } else {
        // Another file system, or one without second names: a copy.
        qInfo().noquote() << "account rebuild: the account is copied to be kept (" + linkWhy + ")";
        const QString copyPart = job.keepAs + QStringLiteral(".part");
        QFile::remove(copyPart);
        {
            QFile empty(copyPart);
            if (!empty.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                *why = QStringLiteral("the account cannot be kept: ") + empty.errorString();
                return false;
            }
        }
        SafeWrite::makePrivate(copyPart);
        bool ok = false;
        {
            Database copy;
            if (!copy.open(copyPart, Database::keyForNewFile(job.oldKey))) {
                *why = copy.lastError();
            } else {
                sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", hold.handle(), "main");
                int rc = backup ? SQLITE_OK : SQLITE_ERROR;
                while (backup && !job.stop) {
                    rc = sqlite3_backup_step(backup, 256);
                    job.keepPages = sqlite3_backup_pagecount(backup);
                    job.keptSoFar = job.keepPages - sqlite3_backup_remaining(backup);
                    if (rc != SQLITE_OK) break;
                }
                if (backup) sqlite3_backup_finish(backup);
                ok = rc == SQLITE_DONE && !job.stop;
                if (!ok)
                    *why = job.stop ? QStringLiteral("stopped by the user")
                                    : QString::fromUtf8(sqlite3_errmsg(copy.handle()));
            }
        }
        if (ok
            && (!FlushFileToDisk(copyPart)
                || std::rename(QFile::encodeName(copyPart).constData(), QFile::encodeName(job.keepAs).constData())
                    != 0)) {
            ok = false;
            *why = QStringLiteral("the kept copy cannot be put in place");
        }
        if (!ok) {
            QFile::remove(copyPart);
            return false;
        }
        job.keptMade = true;
    }
    // Proved: the kept account opens with its key and holds its tables.
    Database check;
    if (!check.open(job.keepAs, job.oldKey, Database::Mode::ReadOnly) || check.tables() != hold.tables()) {
        *why = QStringLiteral("the kept account does not open: ") + check.lastError();
        return false;
    }
    check.close();
    FlushFolderToDisk(QFileInfo(job.keepAs).absolutePath());
    return true;
}

// The export of every table into job.part, keyed with job.newKey, from a
// connection of its own while hold keeps the account's rows still.
bool exportAccount(RebuildJob& job, QString* why)
{
    // A journal an earlier new file left would be played into this one.
    QFile::remove(job.part + QStringLiteral("-journal"));
    {
        QFile empty(job.part);
        if (!empty.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            *why = QStringLiteral("the new file cannot be written: ") + empty.errorString();
            return false;
        }
    }
    SafeWrite::makePrivate(job.part);
    Database src;
    if (!src.open(job.live, job.oldKey)) {
        *why = src.lastError();
        return false;
    }
    src.setBusyTimeout(AccountRebuild::kLockWaitMs);
    // The account's pages are read once; the new file's index pages are
    // visited again and again while its rows go in.
    src.exec(QStringLiteral("pragma main.cache_size=-2048"));
    if (!src.exec(QStringLiteral("attach database ? as fresh key ?"),
                  {job.part, Database::keyForNewFile(job.newKey)})) {
        *why = src.lastError();
        return false;
    }
    // The new file counts only once it is checked and flushed as a whole:
    // until then it needs no journal of its own.
    src.exec(QStringLiteral("pragma fresh.journal_mode=off"));
    src.exec(QStringLiteral("pragma fresh.synchronous=off"));
    src.exec(QStringLiteral("pragma fresh.cache_size=-65536"));
    bool ok = src.begin(Database::Lock::Read)
        && src.scalar(QStringLiteral("select count(*) from main.sqlite_master")).isValid();
    {
        SqlProgress watch(src.handle(), [&job, &src] {
            job.written = pagesReadBy(src.handle());
            return !job.stop;
        });
        ok = ok && src.exec(QStringLiteral("select sqlcipher_export('fresh')"));
    }
    // The export leaves the file's own version mark behind (what the
    // account's upgrade has done to it): it goes with the rows.
    const QVariant version = src.scalar(QStringLiteral("pragma main.user_version"));
    ok = ok && version.isValid();
    if (ok) job.userVersion = version.toLongLong();
    ok = ok && src.exec(QStringLiteral("pragma fresh.user_version=%1").arg(job.userVersion));
    ok = ok && src.commit();
    if (!ok) *why = job.stop ? QStringLiteral("stopped by the user") : src.lastError();
    if (src.transactionDepth() != 0) src.rollback();
    src.exec(QStringLiteral("detach database fresh"));
    return ok;
}

// The new file opens with its key, takes the caller's change, passes the
// engine's check and holds what the account holds.
bool checkNewFile(RebuildJob& job, const QStringList& tables, QString* why)
{
    Database fresh;
    if (!fresh.open(job.part, job.newKey)) {
        *why = QStringLiteral("the new file does not open: ") + fresh.lastError();
        return false;
    }
    if (job.change) {
        Transaction t(fresh);
        if (!t.isActive() || !job.change(fresh) || !t.commit()) {
            *why = QStringLiteral("the new file cannot be changed: ") + fresh.lastError();
            return false;
        }
    }
    bool passed = false;
    {
        SqlProgress watch(fresh.handle(), [&job, &fresh] {
            job.checked = pagesReadBy(fresh.handle());
            return !job.stop;
        });
        passed = fresh.scalar(QStringLiteral("pragma quick_check")).toString() == QLatin1String("ok");
    }
    if (job.stop) {
        *why = QStringLiteral("stopped by the user");
        return false;
    }
    if (!passed) {
        *why = QStringLiteral("the new file fails its check");
        return false;
    }
    QStringList expected = tables;
    for (const QString& t : std::as_const(job.adds))
        if (!expected.contains(t, Qt::CaseInsensitive) && fresh.hasTable(t)) expected << t;
    const QStringList held = fresh.tables();
    if (held.size() != expected.size() || !std::all_of(held.cbegin(), held.cend(), [&expected](const QString& t) {
            return expected.contains(t, Qt::CaseInsensitive);
        })
        || fresh.scalar(QStringLiteral("pragma user_version")).toLongLong() != job.userVersion) {
        *why = QStringLiteral("the new file lacks tables or the version mark of the account");
        return false;
    }
    if (job.proves && !job.proves(fresh)) {
        *why = QStringLiteral("the new file does not hold what it was to hold");
        return false;
    }
    fresh.close();
    if (!FlushFileToDisk(job.part)) {
        *why = QStringLiteral("the new file cannot be flushed to the disk");
        return false;
    }
    return true;
}

// The worker: every step up to the rename. The account's rows are held
// still from the first read to the end; what the worker made goes again
// unless all went well.
void rebuildOnWorker(RebuildJob& job)
{
    const auto end = [&job](Result r, const QString& why = QString()) {
        job.result = r;
        job.why = why;
    };
    const auto failed = [&](const QString& why) {
        end(job.stop ? Result::Cancelled : namesLockedAccount(why) ? Result::Busy : Result::Failed, why);
    };
    if (!job.ask(Step::Write)) return end(Result::Cancelled);
    // A read transaction of its own keeps the account's rows still until the
    // new file is in place: no commit can come between the copy and the
    // rename.
    Database hold;
    if (!hold.open(job.live, job.oldKey, Database::Mode::ReadOnly)) return failed(hold.lastError());
    hold.setBusyTimeout(AccountRebuild::kLockWaitMs);
    if (!hold.begin(Database::Lock::Read)
        || !hold.scalar(QStringLiteral("select count(*) from sqlite_master")).isValid())
        return failed(hold.lastError());
    const QStringList tables = hold.tables();
    if (tables.isEmpty()) return failed(QString::fromUtf8(sqlite3_errmsg(hold.handle())));
    job.usedPages = hold.scalar(QStringLiteral("pragma page_count")).toLongLong()
        - hold.scalar(QStringLiteral("pragma freelist_count")).toLongLong();

    QString why;
    const auto dropMade = [&job] {
        QFile::remove(job.part);
        QFile::remove(job.part + QStringLiteral("-journal"));
        if (job.keptMade) QFile::remove(job.keepAs);
        job.keptMade = false;
    };
    bool ok = exportAccount(job, &why) && job.ask(Step::Check) && checkNewFile(job, tables, &why);
    if (ok && !job.keepAs.isEmpty()) ok = job.ask(Step::Keep) && keepAccount(job, hold, &why);
    ok = ok && job.ask(Step::PutInPlace);
    hold.rollback();
    hold.close();
    if (!ok) {
        dropMade();
        return why.isEmpty() ? end(Result::Cancelled) : failed(why);
    }
    end(Result::Done);
}

// Takes the account's exclusive lock to put the new file in its place, and
// proves that nothing was written since the new file's rows were read: by
// another connection since commitsBefore, by this one since now. Another
// reader (a check of the account beside the windows) is waited for a
// while, the windows running (tick); a save that goes through meanwhile
// makes the new file stale.
Result lockToPlace(Database& db, qint64 commitsBefore, const std::function<void()>& tick, QString* why)
{
    const Database::ChangeMark released = db.changeMark();
    if (released.otherCommits != commitsBefore) {
        *why = QStringLiteral("another connection wrote the account meanwhile");
        return Result::Busy;
    }
    constexpr int kTryMs = 50;
    constexpr int kWaitMs = 10000;
    db.setBusyTimeout(kTryMs);
    QElapsedTimer waited;
    waited.start();
    while (db.transactionDepth() != 0 || !db.begin(Database::Lock::Exclusive)) {
        const bool busy = db.transactionDepth() != 0 || namesLockedAccount(db.lastError());
        if (!busy || waited.elapsed() > kWaitMs) {
            *why = QStringLiteral("the account cannot be locked: ") + db.lastError();
            return busy ? Result::Busy : Result::Failed;
        }
        tick();
        if (db.transactionDepth() != 0) QThread::msleep(kTryMs);
    }
    if (db.changeMark() != released) {
        db.rollback();
        *why = QStringLiteral("the account was written meanwhile");
        return Result::Busy;
    }
    return Result::Done;
}

} // namespace

bool AccountRebuild::running() { return g_rebuilding; }

QString AccountRebuild::stepText(Step step)
{
    switch (step) {
    case Step::Write: return QStringLiteral("正在写入新的账户文件...");
    case Step::Check: return QStringLiteral("正在检查新的账户文件...");
    case Step::Keep: return QStringLiteral("正在保留原来的账户文件...");
    case Step::PutInPlace: return QStringLiteral("正在换上新的账户文件...");
    case Step::Follow: return QStringLiteral("正在加密以前的备份...");
    }
    return QString();
}

AccountRebuild::Progress AccountRebuild::shownIn(LongWork& work, const QString& title)
{
    return [&work, title, shownStep = -1, shownTotal = qint64(-1)](Step step, qint64 done, qint64 total) mutable {
        if (int(step) != shownStep) {
            shownStep = int(step);
            work.setLabel(title + QLatin1Char('\n') + stepText(step));
        }
        if (total != shownTotal) {
            shownTotal = total;
            work.setTotal(int(total));
        }
        const bool go = work.step(int(done));
        // Past this answer the new file goes in place: nothing to stop.
        if (go && step == Step::PutInPlace) work.setCancellable(false);
        return go;
    };
}

AccountRebuild::Result AccountRebuild::run(const Request& request, const Progress& progress, QString* why)
{
    const auto say = [why](Result r, const QString& text) {
        if (why) *why = text;
        if (r != Result::Done && r != Result::Cancelled) qWarning().noquote() << "account rebuild:" << text;
        return r;
    };
    DataModule* data = DataModule::instance();
    if (!data || !data->isConnected()) return say(Result::Failed, QStringLiteral("no account is open"));
    if (g_rebuilding) return say(Result::Busy, QStringLiteral("another rebuild runs"));
    Database& db = data->dbConnection;
    if (db.transactionDepth() != 0) return say(Result::Busy, QStringLiteral("a transaction is in progress"));

    g_rebuilding = true;
    // A copy of the account as it is now would be of a file about to go.
    BackgroundBackup::abandonRunning();
    RebuildJob job;
    job.live = db.path();
    job.part = job.live + QStringLiteral(".part");
    job.keepAs = request.keepAs;
    job.oldKey = db.key();
    job.newKey = request.newKey;
    job.change = request.change;
    job.proves = request.proves;
    job.adds = request.adds;
    const qint64 commitsBefore = otherCommitsMark(db);
    const int writeWait = db.busyTimeout();
    db.setBusyTimeout(kWriteWaitMs);
    const auto finish = [&](Result r, const QString& text) {
        data->dbConnection.setBusyTimeout(writeWait);
        g_rebuilding = false;
        return say(r, text);
    };

    std::thread worker([&job] {
        rebuildOnWorker(job);
        const std::lock_guard<std::mutex> hold(job.lock);
        job.finished = true;
        job.wake.notify_all();
    });
    bool placing = false;
    for (;;) {
        std::unique_lock<std::mutex> hold(job.lock);
        job.wake.wait_for(hold, std::chrono::milliseconds(5), [&job] { return job.asking || job.finished; });
        if (job.finished) break;
        // Once the worker was told to let the account go, the windows do
        // not run until the account's state is marked (lockToPlace): no
        // save may come between unseen.
        if (placing) continue;
        const Step step = Step(job.step.load());
        if (job.asking) {
            const int question = job.asked;
            hold.unlock();
            if (step == Step::PutInPlace && request.kept && !job.keepAs.isEmpty()) request.kept();
            const bool go = !job.stop && (!progress || progress(step, job.done(step), job.total()));
            if (!go) job.stop = true;
            hold.lock();
            // The worker went on meanwhile: the answer was to a question no
            // longer asked (a stop still holds through job.stop).
            if (question != job.asked || !job.asking) continue;
            placing = go && step == Step::PutInPlace;
            job.answer = go;
            job.asking = false;
            job.answered = true;
            job.wake.notify_all();
            continue;
        }
        hold.unlock();
        if (!job.stop && progress && !progress(step, job.done(step), job.total())) job.stop = true;
    }
    worker.join();
    if (job.result != Result::Done) return finish(job.result, job.why);

    // The account's place: under an exclusive lock no other connection
    // reads or writes it, and nothing was written since the copy began.
    const auto dropMade = [&job] {
        QFile::remove(job.part);
        if (job.keptMade) QFile::remove(job.keepAs);
    };
    // The windows ran meanwhile: the account may have been closed.
    if (!db.isOpen() || db.path() != job.live || db.key() != job.oldKey) {
        dropMade();
        return finish(Result::Failed, QStringLiteral("the account was closed meanwhile"));
    }
    QString lockWhy;
    const Result locked = lockToPlace(
        db, commitsBefore,
        [&progress, &job] {
            if (progress) progress(Step::PutInPlace, job.total(), job.total());
        },
        &lockWhy);
    if (locked != Result::Done) {
        dropMade();
        return finish(locked, lockWhy);
    }
    // Under the exclusive lock no journal of the account may wait to be
    // played back: it would be played into the new file.
    if (QFileInfo::exists(job.live + QStringLiteral("-journal"))) {
        db.rollback();
        dropMade();
        return finish(Result::Failed, QStringLiteral("the account has a journal to play back"));
    }
    // The new file is this program's before it takes the account's name,
    // whatever other name the account is reached by.
    if (!FileLock::extendTo(job.live, job.part)) qWarning() << "account rebuild: the new file cannot be locked";
    if (std::rename(QFile::encodeName(job.part).constData(), QFile::encodeName(job.live).constData()) != 0) {
        db.rollback();
        dropMade();
        return finish(Result::Failed, QStringLiteral("the new file cannot be put in place"));
    }
    if (request.placed) request.placed();
    Database fresh;
    if (fresh.open(job.live, job.newKey)) {
        db.rollback();
        db.swap(fresh);
        // The old connection holds the old file, which goes with it (a
        // compaction's whole account): its end waits for no window.
        auto old = std::make_shared<Database>();
        old->swap(fresh);
        DropBeside([old] { old->close(); });
        Q_EMIT data->connectionChanged();
        // The rename reaches the disk before the caller goes on (and removes
        // what it kept); a busy disk takes its time beside the windows.
        const QString folder = QFileInfo(job.live).absolutePath();
        RunBeside([&folder] { FlushFolderToDisk(folder); },
                  [&progress, &job] {
                      if (progress) progress(Step::PutInPlace, job.total(), job.total());
                  });
        return finish(Result::Done, QString());
    }
    // Proved a moment ago, yet it does not open: the kept account goes back,
    // or the connection is opened anew on what there is.
    const QString openWhy = QStringLiteral("the new file does not open in place: ") + fresh.lastError();
    if (job.keptMade
        && std::rename(QFile::encodeName(job.keepAs).constData(), QFile::encodeName(job.live).constData()) == 0) {
        FlushFolderToDisk(QFileInfo(job.live).absolutePath());
        db.rollback();
        return finish(Result::Failed, openWhy);
    }
    db.rollback();
    db.close();
    if (!db.open(job.live, job.newKey)) qWarning() << "account rebuild: the account does not open again";
    Q_EMIT data->connectionChanged();
    return finish(Result::Failed, openWhy);
}
