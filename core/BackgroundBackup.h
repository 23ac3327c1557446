#pragma once
// The automatic backup as the running program makes it, in the background.
//
// The data module's tick decides whether a copy is due
// (Backup::beginAutoBackup), starts it and returns: no window is held and
// nothing is asked. The copy is the engine's online backup stepped on the
// account's own connection (core/SteppedCopy.h), a few milliseconds of
// pages per turn of the event loop: the windows get every other turn, a
// save made meanwhile is stored at once and carried into the copy, so the
// copy completes however often the user saves. Only a commit of another
// connection (another program writing the file) makes the copy start again
// from its first page; a copy that had to start again too often is given
// up quietly and made at a later tick. No step waits for a lock: a writer
// holding the account goes first.
//
// The copy is written beside its target under a temporary name, keyed with
// the key the account has; a worker flushes it to the disk and proves it
// (it opens with that key, passes the engine's check and holds the
// account's tables). Only then, back on the user-interface thread, is it
// put in place and listed (Backup::endAutoBackup, which prunes and says a
// failure as every automatic backup does); the listing never waits for a
// lock there either: an account another connection holds is tried again
// shortly. A copy whose account was closed, re-keyed or given a new secret
// meanwhile is dropped, and the next tick makes one anew. runningChanged
// tells when a copy starts and ends; overdue, when no copy could be made for
// longer than two intervals.
#include "core/SteppedCopy.h"

#include <QDateTime>
#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

class QThread;
class DataModule;
struct BackgroundCopyJob;

class BackgroundBackup : public QObject {
    Q_OBJECT
public:
    // Lives as long as data (its child); one per data module.
    explicit BackgroundBackup(DataModule& data);
    ~BackgroundBackup() override;

    // The backup of the program's data module (null when none was made).
    static BackgroundBackup* instance();

    // One tick of the data module's backup timer: starts a copy when one
    // is due and none runs. Returns at once.
    void tick();
    // Whether a copy is under way (written, or waiting to be listed).
    bool isRunning() const { return job_ != nullptr; }
    // The steps the copy under way has taken (0 when none runs).
    int stepsSoFar() const;
    // Stops the copy under way (what it wrote goes; a proof running on the
    // worker ends on its own and removes the copy, nothing waits for it);
    // the copy is due again at the next tick.
    void abandon();
    // abandon() on the program's backup, when a copy runs: called once a
    // new secret of the account is stored, before its copies are followed.
    static void abandonRunning();
    // Turns the event loop until no copy runs or timeoutMs passed; whether
    // none runs (tests, benches).
    bool waitUntilDone(int timeoutMs);

    // How the copy under way, else the last one, went (benches).
    struct Report {
        int restarts = 0;        // times another connection's commit made the copy start again
        int steps = 0;
        double longestStepMs = 0;
        double copyMs = 0;       // the steps, from the first to the last
        double checkMs = 0;      // flushing and proving the copy
    };
    const Report& lastReport() const { return report_; }

    // The steps' size (SteppedCopy's): pages per step (0: as many as take
    // about SteppedCopy::kStepMs) and a rest between steps. Tests slow the
    // copy down with them.
    static inline int& pagesPerStep = SteppedCopy::pagesPerStep;
    static inline int& pauseMs = SteppedCopy::pauseMs;
    // Commits of another connection that make the copy start again before
    // it is given up.
    static constexpr int kMaxRestarts = SteppedCopy::kMaxRestarts;
    // How long the account may stay locked by a writer of another
    // connection before the copy ends as busy (Backup::kBusyTicks ticks in a
    // row are then said): as long as a save of the program waits for a lock.
    static constexpr int kBusyLimitMs = 5000;
    // How long the listing of a finished copy may wait for a lock on the
    // user-interface thread (a commit of another connection ending).
    static constexpr int kListingWaitMs = 200;

Q_SIGNALS:
    // A copy started (running) or ended, however it ended.
    void runningChanged(bool running);
    // No automatic backup was made for longer than two intervals (minutes
    // since the last one, or since the account was opened); said once until
    // a copy is made.
    void overdue(int minutes);

private:
    void beginSteps();
    void stepCopy();
    void endSteps(int end, const QString& why);
    void startProof();
    void workerDone(const std::shared_ptr<BackgroundCopyJob>& job);
    void finishCopy();
    void endRun();
    bool stillSameAccount() const;
    void checkOverdue();
    void accountChanged();

    DataModule& data_;
    std::shared_ptr<BackgroundCopyJob> job_;
    // The workers not yet ended: the current one and any abandoned.
    QList<QPointer<QThread>> workers_;
    Report report_;
    // Turns the steps of the copy under way.
    QTimer stepper_;
    // The last copy made, or the account's first tick: what overdue counts
    // from.
    QDateTime sinceMade_;
    QString sinceMadeAccount_;
    bool overdueSaid_ = false;
};
