#include "core/SteppedCopy.h"

#include "core/Backup.h"
#include "platform/Database.h"
#include "platform/FileFlush.h"
#include "platform/SafeWrite.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <sqlite3.h>

int SteppedCopy::pagesPerStep = 0;
int SteppedCopy::pauseMs = 0;

namespace {

// The engine files the error of a step under one of the two connections.
QString steppedCopyError(sqlite3* db, int rc)
{
    const char* text = db ? sqlite3_errmsg(db) : nullptr;
    return text && qstrcmp(text, "not an error") != 0 ? QString::fromUtf8(text) : QString::fromUtf8(sqlite3_errstr(rc));
}

// How long reading the table list at the copy's end may wait for a writer
// of another connection finishing its commit.
constexpr int kTablesWaitMs = 100;

} // namespace

SteppedCopy::SteppedCopy(Database& live, const QString& part)
    : live_(live), source_(live.handle()), part_(part), flushing_(std::make_shared<std::atomic<bool>>(false))
{
}

SteppedCopy::~SteppedCopy()
{
    // A source connection closed meanwhile is ended by this finish.
    if (backup_) sqlite3_backup_finish(backup_);
    backup_ = nullptr;
    if (dest_) dest_->close();
}

bool SteppedCopy::sameConnection() const { return source_ && live_.handle() == source_; }

bool SteppedCopy::begin(QString* why, const QByteArray& partKey)
{
    auto fail = [&](const QString& reason) {
        error_ = reason;
        if (why) *why = reason;
        return false;
    };
    if (!source_) return fail(QStringLiteral("no account is open"));
    QFile::remove(part_);
    QFile::remove(part_ + QStringLiteral("-journal"));
    {
        // The connection does not create files, so the copy starts as an
        // empty one, the user's alone.
        QFile empty(part_);
        if (!empty.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return fail(QStringLiteral("the copy cannot be written: ") + empty.errorString());
    }
    SafeWrite::makePrivate(part_);
    dest_ = std::make_unique<Database>();
    if (!dest_->open(part_, partKey.isEmpty() ? Database::keyForNewFile(live_.key()) : partKey))
        return fail(dest_->lastError());
    // The copy is proved and flushed as a whole before it counts; until then
    // it is only a temporary file, so it needs no journal of its own, and its
    // pages go to the file as they come rather than at its end.
    dest_->exec(QStringLiteral("pragma journal_mode=off"));
    dest_->exec(QStringLiteral("pragma synchronous=off"));
    dest_->exec(QStringLiteral("pragma cache_size=-2048"));
    backup_ = sqlite3_backup_init(dest_->handle(), "main", source_, "main");
    if (!backup_) return fail(QString::fromUtf8(sqlite3_errmsg(dest_->handle())));
    const qint64 pageSize = std::max<qint64>(512, live_.scalar(QStringLiteral("pragma page_size")).toLongLong());
    flushEvery_ = int(4 * 1024 * 1024 / pageSize);
    return true;
}

SteppedCopy::Step SteppedCopy::step()
{
    if (!backup_) {
        error_ = QStringLiteral("the copy is not under way");
        return Step::Failed;
    }
    if (!sameConnection()) {
        error_ = QStringLiteral("the account was closed during the copy");
        return Step::Failed;
    }
    // What the steps wrote reaches the disk a little at a time, beside the
    // window, and no more is written until it is there: the flush of a save
    // takes every unwritten page of the file system along.
    if (sinceFlush_ >= flushEvery_) {
        if (flushing_->load()) return Step::Waiting;
        sinceFlush_ = 0;
        FlushFileBeside(part_, flushing_);
    }
    const int pages = fixedPages_ > 0 ? fixedPages_ : pages_;
    int rc = SQLITE_OK;
    QElapsedTimer t;
    {
        // A step takes the account's read lock for its length; a writer
        // holding the account goes first, never waited for here.
        const LockWait noWait(live_, 0);
        t.start();
        rc = sqlite3_backup_step(backup_, pages);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return Step::Busy;
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        error_ = steppedCopyError(dest_->handle(), rc);
        return Step::Failed;
    }
    ++steps_;
    longestStepMs_ = std::max(longestStepMs_, ms);
    const int nowTotal = sqlite3_backup_pagecount(backup_);
    const int nowDone = nowTotal - sqlite3_backup_remaining(backup_);
    // A commit of another connection since the last step made this one
    // start from the first page again. The account's own commits only add
    // pages (those already copied the engine wrote into the copy anew).
    if (total_ >= 0 && nowDone < std::min(done_ + pages, nowTotal)) ++restarts_;
    done_ = nowDone;
    total_ = nowTotal;
    sinceFlush_ += pages;
    // The next step takes about kStepMs: it grows slowly and shrinks at
    // once, and stays small enough that a slow disk or a busy processor
    // never makes one long.
    if (fixedPages_ <= 0)
        pages_ = std::clamp(int(pages * std::min(2.0, kStepMs / std::max(ms, 0.25))), 16, kMaxPagesPerStep);
    if (rc != SQLITE_DONE) return Step::Going;
    // The copy holds the account as it is at this moment: its table list is
    // read now, before anything else runs on the connection. A commit of
    // another connection under way holds the file a short while.
    const LockWait shortWait(live_, kTablesWaitMs);
    tables_ = live_.tables();
    if (tables_.isEmpty()) {
        // An account always has tables: a list that cannot be read is said
        // as the engine says it, never taken as the list a copy must hold.
        error_ = steppedCopyError(source_, sqlite3_errcode(source_));
        return Step::Failed;
    }
    return Step::Done;
}

bool SteppedCopy::end(QString* why)
{
    if (!backup_) {
        if (why) *why = error_.isEmpty() ? QStringLiteral("the copy is not under way") : error_;
        return false;
    }
    const int finished = sqlite3_backup_finish(backup_);
    backup_ = nullptr;
    const QString engine = steppedCopyError(dest_->handle(), finished);
    dest_->close();
    if (finished == SQLITE_OK) return true;
    error_ = engine;
    if (why) *why = engine;
    return false;
}

bool SteppedCopy::prove(const QString& path, const QByteArray& key, const QStringList& tables, QString* why,
                        const std::function<bool()>& keepGoing)
{
    if (!FlushFileToDisk(path)) {
        if (why) *why = QStringLiteral("the copy cannot be flushed to the disk");
        return false;
    }
    QString reason;
    const bool ok = Backup::verifyCopy(path, key, tables, &reason, keepGoing);
    if (!ok && why) *why = reason;
    return ok;
}
