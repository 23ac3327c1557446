#pragma once
// What the account's connection runs: the statements run while some work
// runs, with their values in place (SQLite's own trace), and the plan SQLite
// makes for a statement, one line per step.
#include "core/DataModule.h"
#include "platform/Database.h"

#include <QStringList>
#include <functional>
#include <sqlite3.h>

inline QStringList StatementsRunBy(const std::function<void()>& work)
{
    QStringList seen;
    sqlite3* h = Db().handle();
    auto trace = [](unsigned, void* ctx, void* p, void*) -> int {
        if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
            static_cast<QStringList*>(ctx)->append(QString::fromUtf8(sql));
            sqlite3_free(sql);
        }
        return 0;
    };
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, trace, &seen);
    work();
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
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
