#pragma once
// The automatic backup as the running program makes it, in the background.
//
// The data module's tick decides whether a copy is due
// (Backup::BeginAutoBackup), starts it on a worker thread and returns: no
// window is held and nothing is asked. The worker reads the account
// through a connection of its own with the engine's online backup, a few
// milliseconds' worth of pages per step. Between the steps the account is
// free: a save waits at most for the step under way, and every commit of
// another connection makes the next step start the copy again from its
// first page, so the finished copy holds the rows of one moment. A copy
// that had to start again too often is given up quietly and made at a
// later tick.
//
// The copy is written beside its target under a temporary name, keyed with
// the key the account has, flushed to the disk and proved (it opens with
// that key, passes the engine's check and holds the account's tables).
// Only then, back on the user-interface thread, is it put in place and
// listed (Backup::EndAutoBackup, which prunes and says a failure as every
// automatic backup does). A copy whose account was closed, re-keyed or
// given a new secret meanwhile is dropped, and the next tick makes one
// anew. runningChanged tells when a copy starts and ends.
#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>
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
    // Stops the copy under way (the worker ends at its next step and
    // removes what it wrote, nothing waits for it); the copy is due again
    // at the next tick.
    void abandon();
    // abandon() on the program's backup, when a copy runs: called once a
    // new secret of the account is stored, before its copies are followed.
    static void abandonRunning();
    // Turns the event loop until no copy runs or timeoutMs passed; whether
    // none runs (tests, benches).
    bool waitUntilDone(int timeoutMs);

    // How the last copy went (benches).
    struct Report {
        int restarts = 0;        // times a commit made the copy start again
        int steps = 0;
        double longestStepMs = 0;
        double copyMs = 0;       // the steps, from the first to the last
        double checkMs = 0;      // flushing and proving the copy
    };
    const Report& lastReport() const { return report_; }

    // The steps' size: pages per step (0: as many as take about kStepMs)
    // and a rest between steps. Tests slow the copy down with them.
    static int pagesPerStep;
    static int pauseMs;
    static constexpr int kStepMs = 10;
    // Commits that make the copy start again before it is given up.
    static constexpr int kMaxRestarts = 8;
    // How long the account may stay locked by a writer before the copy
    // ends as busy (Backup::kBusyTicks ticks in a row are then said): as
    // long as a save of the program waits for a lock.
    static constexpr int kBusyLimitMs = 5000;

Q_SIGNALS:
    // A copy started (running) or ended, however it ended.
    void runningChanged(bool running);

private:
    void workerDone(const std::shared_ptr<BackgroundCopyJob>& job);
    void finishCopy();
    void endRun();
    bool stillSameAccount() const;

    DataModule& data_;
    std::shared_ptr<BackgroundCopyJob> job_;
    // The workers not yet ended: the current one and any abandoned.
    QList<QPointer<QThread>> workers_;
    Report report_;
};
