#pragma once
// The statements this process's connections run, for the runs that ask:
// the tests' check of what the user-interface thread reads, and the stall
// log (platform/StallLog.h). Off unless enable() is called before the
// connections open; from then on every connection Database opens is
// watched, and each watcher hears of every statement as it starts (its
// first step) and as it ends (done, reset or finalised), on the thread that
// runs it. A watcher that runs statements itself is not told of them.
//
// ReadBound marks work whose statements are bounded by the work's own
// shape rather than by each statement (a turn of a read over turns of the
// event loop reads for a tenth of a second whatever its statement): a
// watcher asks ReadBound::current() for the reason in force on its thread.
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

namespace StatementWatch {

class Watcher {
public:
    virtual ~Watcher() = default;
    virtual void started(sqlite3* connection, sqlite3_stmt* statement) = 0;
    virtual void ended(sqlite3* connection, sqlite3_stmt* statement, qint64 ranNs) = 0;
};

// From now on, connections that open are watched. Call before they open.
void enable();
bool enabled();
// Called by Database for each connection it opens: watched when enabled.
void watch(sqlite3* connection);
// Not watched for a while (SQLCipher's export, which calls the trace it
// cleared when one is set); watch() again after.
void unwatch(sqlite3* connection);
// Watchers hear of statements from add() until remove(). Both from the
// user-interface thread, while no statement runs.
void add(Watcher* watcher);
void remove(Watcher* watcher);
// Whether the calling thread runs a watcher's own statement now.
bool insideWatcher();

} // namespace StatementWatch

class ReadBound {
public:
    // why: a literal that lives as long as the program.
    explicit ReadBound(const char* why);
    ~ReadBound();
    ReadBound(const ReadBound&) = delete;
    ReadBound& operator=(const ReadBound&) = delete;
    // The innermost bound in force on the calling thread; null when none.
    static const char* current();
    // The same for work whose bound lives as long as an object of its own
    // (a long work's steps): enter when it starts, leave when it ends.
    static void enter(const char* why);
    static void leave();

private:
    const char* previous_;
};
