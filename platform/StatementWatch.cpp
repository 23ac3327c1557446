/*
 * Passes SQLite's trace events on to the registered watchers and keeps, per thread, the reason its
 * reads are bounded. onTrace() notes the start time of a statement at its first step and, when the
 * profile event comes, takes that time out again to give the watchers its duration. enable() must
 * come before watch(), which does nothing until then. The watcher list is shared under a mutex,
 * while start times, watcher depth and bounds belong to their thread.
 */
#include "platform/StatementWatch.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sqlite3.h>
#include <vector>

namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_watchersMutex;
std::vector<StatementWatch::Watcher*> g_watchers;
thread_local int t_insideWatcher = 0;
thread_local const char* t_bound = nullptr;
thread_local int t_bounds = 0;
// When each statement running on this thread started (its first step).
thread_local QHash<sqlite3_stmt*, qint64>* t_started = nullptr;

qint64 statementClockNs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.nsecsElapsed();
}

// A copy, so the mutex is not held while the watchers run.
std::vector<StatementWatch::Watcher*> watchers()
{
    std::lock_guard<std::mutex> lock(g_watchersMutex);
    return g_watchers;
}

int onTrace(unsigned event, void* context, void* p, void*)
{
    // A statement that a watcher runs would otherwise call the watchers again without end.
    if (t_insideWatcher > 0) return 0;
    auto* connection = static_cast<sqlite3*>(context);
    if (event == SQLITE_TRACE_STMT) {
        auto* statement = static_cast<sqlite3_stmt*>(p);
        // A trigger's statements come as comments inside their statement.
        const char* sql = sqlite3_sql(statement);
        if (!sql || (sql[0] == '-' && sql[1] == '-')) return 0;
        if (!t_started) t_started = new QHash<sqlite3_stmt*, qint64>;
        t_started->insert(statement, statementClockNs());
        ++t_insideWatcher;
        for (StatementWatch::Watcher* w : watchers()) w->started(connection, statement);
        --t_insideWatcher;
    } else if (event == SQLITE_TRACE_PROFILE) {
        auto* statement = static_cast<sqlite3_stmt*>(p);
        if (!t_started) return 0;
        const auto it = t_started->find(statement);
        // An end whose start was not noted on this thread, such as one begun before watch(), is
        // dropped.
        if (it == t_started->end()) return 0;
        const qint64 ran = statementClockNs() - it.value();
        t_started->erase(it);
        ++t_insideWatcher;
        for (StatementWatch::Watcher* w : watchers()) w->ended(connection, statement, ran);
        --t_insideWatcher;
    }
    return 0;
}

} // namespace

void StatementWatch::enable() { g_enabled = true; }

bool StatementWatch::enabled() { return g_enabled; }

void StatementWatch::watch(sqlite3* connection)
{
    if (!g_enabled || !connection) return;
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, onTrace, connection);
}

void StatementWatch::unwatch(sqlite3* connection)
{
    if (g_enabled && connection) sqlite3_trace_v2(connection, 0, nullptr, nullptr);
}

void StatementWatch::add(Watcher* watcher)
{
    std::lock_guard<std::mutex> lock(g_watchersMutex);
    g_watchers.push_back(watcher);
}

void StatementWatch::remove(Watcher* watcher)
{
    std::lock_guard<std::mutex> lock(g_watchersMutex);
    g_watchers.erase(std::remove(g_watchers.begin(), g_watchers.end(), watcher), g_watchers.end());
}

bool StatementWatch::insideWatcher() { return t_insideWatcher > 0; }

ReadBound::ReadBound(const char* why) : previous_(t_bound)
{
    t_bound = why;
    ++t_bounds;
}

// Restores the outer reason when bounds nest; with others open and no previous one, the current
// reason stays: if A begins, enter() sets B and A ends, B remains in force.
ReadBound::~ReadBound()
{
    // Bounds may end out of order (a long work's ends with its owner).
    if (--t_bounds <= 0) {
        t_bounds = 0;
        t_bound = nullptr;
    } else if (previous_) {
        t_bound = previous_;
    }
}

const char* ReadBound::current() { return t_bound; }

void ReadBound::enter(const char* why)
{
    t_bound = why;
    ++t_bounds;
}

void ReadBound::leave()
{
    // Nothing was saved by enter(), so while other bounds are open the reason in force stays.
    if (--t_bounds <= 0) {
        t_bounds = 0;
        t_bound = nullptr;
    }
}
