#pragma once
// A copy of the open account made while the user works: the engine's
// online backup, stepped on the account's own connection a few
// milliseconds of pages at a time, on the thread of that connection (the
// user-interface thread), so the windows get their turn between the steps.
// A save of the program commits through the same connection, and the
// engine writes every page such a commit changes into the pages already
// copied: the save never waits for the copy (at most for the step under
// way) and never makes it start again. Only a commit of another connection
// (another program writing the file) makes the next step start from the
// first page again. A step never waits for a lock: while a writer holds the
// account (the program's own open write transaction among them) it answers
// Busy and the caller tries again later.
//
// The copy is written under a temporary name (the "part", 0600) with the
// key the account has, without a journal of its own: until it has been
// flushed and proved (Prove, on any thread) it is only a temporary file.
// What the steps wrote goes to the disk beside, every few megabytes, and no
// more is written until it is there: a commit of the account, whose flush
// takes the copy's unwritten pages along, never waits for much of them.
//
// The automatic backup (core/BackgroundBackup.h) and 备份数据库
// (Backup::copyOpenAccount) both copy through it.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class Database;
struct sqlite3;
struct sqlite3_backup;

class SteppedCopy {
public:
    // Copies the account open in live into part (replaced when it exists).
    SteppedCopy(Database& live, const QString& part);
    // Ends the engine's copy and closes the part; the part stays on the
    // disk (the caller removes or renames it).
    ~SteppedCopy();
    SteppedCopy(const SteppedCopy&) = delete;
    SteppedCopy& operator=(const SteppedCopy&) = delete;

    // Makes the empty part and starts the engine's copy. partKey is the key
    // the part is made with, Database::keyForNewFile of the account's key,
    // which takes a while to derive (a caller on the window's thread derives
    // it beside); empty: derived here. False and a reason when it cannot.
    bool begin(QString* why, const QByteArray& partKey = QByteArray());

    enum class Step {
        Going,  // pages copied, more to come
        Done,   // the copy holds every page of the account as it is now
        Busy,    // a writer holds the account: nothing copied, try again
        Waiting, // the disk still takes what was written: try again shortly
        Failed,  // see error()
    };
    // One step: about kStepMs of pages (a fixed number when set).
    Step step();
    // Steps of pages pages each (0: as many as take about kStepMs).
    void setPagesPerStep(int pages) { fixedPages_ = pages; }

    // Once Done: ends the engine's copy and closes the part, reading the
    // account's tables as the copy holds them. False and a reason when the
    // engine reports a fault.
    bool end(QString* why);
    // The account's tables the finished copy must hold (after end()).
    const QStringList& tables() const { return tables_; }

    // Whether live still holds the connection the copy started on (false
    // once the account was closed or another one opened).
    bool sameConnection() const;
    QString error() const { return error_; }
    int pagesDone() const { return done_; }
    int pageCount() const { return total_; }
    // Times a commit of another connection made the copy start again.
    int restarts() const { return restarts_; }
    int steps() const { return steps_; }
    double longestStepMs() const { return longestStepMs_; }

    // Flushes the finished part at path to the disk and proves it: it opens
    // with key, passes the engine's quick check and holds exactly tables.
    // Touches only a connection of its own, so it may run on a worker.
    // keepGoing, when given, is asked now and then; the proof fails when it
    // answers false.
    static bool prove(const QString& path, const QByteArray& key, const QStringList& tables, QString* why,
                      const std::function<bool()>& keepGoing = {});

    // The steps' size of every copy: pages per step (0: as many as take
    // about kStepMs), and a rest after each step where the steps run back
    // to back. Tests slow the copy down with them.
    static int pagesPerStep;
    static int pauseMs;
    static constexpr int kStepMs = 4;
    static constexpr int kMaxPagesPerStep = 512;
    // Commits of another connection that make a copy start again before it
    // is given up (another program writing the account all the time).
    static constexpr int kMaxRestarts = 8;

private:

    Database& live_;
    sqlite3* source_ = nullptr;
    QString part_;
    std::unique_ptr<Database> dest_;
    sqlite3_backup* backup_ = nullptr;
    QStringList tables_;
    QString error_;
    int pages_ = 64;
    int fixedPages_ = pagesPerStep;
    int done_ = 0;
    int total_ = -1;
    int restarts_ = 0;
    int steps_ = 0;
    double longestStepMs_ = 0;
    int sinceFlush_ = 0;
    int flushEvery_ = 4096;
    // Set while a flush of the part runs beside; shared with it.
    std::shared_ptr<std::atomic<bool>> flushing_;
};
