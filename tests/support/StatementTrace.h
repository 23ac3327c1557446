#pragma once
// What the account's connection runs: the statements run while some work
// runs, with their values in place (SQLite's own trace), and the plan SQLite
// makes for a statement, one line per step.
#include "core/DataModule.h"
#include "platform/Database.h"
#include "platform/StatementWatch.h"

#include <QStringList>
#include <functional>
#include <sqlite3.h>

// Hears each statement a connection of the program starts while it lives
// (every connection is watched in the tests: QM_TEST_MAIN turns the watch on).
class StatementListener : public StatementWatch::Watcher {
public:
    explicit StatementListener(std::function<void(sqlite3*, sqlite3_stmt*)> heard) : heard_(std::move(heard))
    {
        if (!StatementWatch::enabled()) {
            StatementWatch::enable();
            StatementWatch::watch(Db().handle());
        }
        StatementWatch::add(this);
    }
    ~StatementListener() override { StatementWatch::remove(this); }
    void started(sqlite3* connection, sqlite3_stmt* statement) override { heard_(connection, statement); }
    void ended(sqlite3*, sqlite3_stmt*, qint64) override {}

private:
    std::function<void(sqlite3*, sqlite3_stmt*)> heard_;
};

inline QStringList StatementsRunBy(const std::function<void()>& work)
{
    QStringList seen;
    sqlite3* h = Db().handle();
    StatementListener listener([&seen, h](sqlite3* connection, sqlite3_stmt* statement) {
        if (connection != h) return;
        if (char* sql = sqlite3_expanded_sql(statement)) {
            seen.append(QString::fromUtf8(sql));
            sqlite3_free(sql);
        }
    });
    work();
    return seen;
}

// How many rows the account's statements handed over while some work ran
// (SQLite's own trace of each row).
inline int RowsReadBy(const std::function<void()>& work)
{
    int rows = 0;
    sqlite3* h = Db().handle();
    auto trace = [](unsigned, void* ctx, void*, void*) -> int {
        ++*static_cast<int*>(ctx);
        return 0;
    };
    sqlite3_trace_v2(h, SQLITE_TRACE_ROW, trace, &rows);
    work();
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    return rows;
}

inline QStringList QueryPlanOf(const QString& sql, const QVariantList& params = {})
{
    QStringList plan;
    Database& db = Db();
    if (sqlite3_stmt* st = db.prepare(QStringLiteral("explain query plan ") + sql, params)) {
        while (sqlite3_step(st) == SQLITE_ROW) plan << Database::columnValue(st, 3).toString();
        db.release(st);
    }
    return plan;
}
