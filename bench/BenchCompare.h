#pragma once
// Figures that hold on a shared, noisy machine: the program's own code
// ("ours") against a yardstick doing the same reads through the SQLite API
// on the same file in the same run. Both run back to back, the order
// alternating, several times; a line gives min and median of each and
// their ratios. Sizes and repetitions come from the environment:
//   QM_BENCH_ROWS=1000,10000,100000   QM_BENCH_REPS=7
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <sqlite3.h>
#include <vector>

namespace bench {

inline QList<int> rowCounts(const QList<int>& defaults)
{
    const QByteArray env = qgetenv("QM_BENCH_ROWS");
    if (env.isEmpty()) return defaults;
    QList<int> out;
    for (const QByteArray& part : env.split(','))
        if (const int n = part.trimmed().toInt(); n > 0) out << n;
    return out.isEmpty() ? defaults : out;
}

inline int repetitions(int fallback = 7)
{
    const int n = qEnvironmentVariableIntValue("QM_BENCH_REPS");
    return n > 0 ? n : fallback;
}

struct Spread {
    double min = 0;
    double median = 0;
};

inline Spread spreadOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return {};
    const size_t n = ms.size();
    return {ms.front(), n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2};
}

inline double timeMs(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Prints one line: min and median of ours (a) and of the yardstick (b) in
// milliseconds, and their ratios.
inline void report(const QString& label, const std::vector<double>& a, const std::vector<double>& b)
{
    const Spread o = spreadOf(a), r = spreadOf(b);
    std::printf("%-44s ours min %9.3f med %9.3f ms | raw min %9.3f med %9.3f ms | ratio min %5.2f med %5.2f\n",
                qPrintable(label), o.min, o.median, r.min, r.median, r.min > 0 ? o.min / r.min : 0,
                r.median > 0 ? o.median / r.median : 0);
    std::fflush(stdout);
}

// Runs both, alternating which goes first, and prints one line. untimed, when
// given, runs before each run of ours and is not counted (freeing what the
// previous run made).
inline void compare(const QString& label, const std::function<void()>& ours, const std::function<void()>& raw,
                    int reps = repetitions(), const std::function<void()>& untimed = {})
{
    std::vector<double> a, b;
    for (int i = 0; i < reps; ++i) {
        if (untimed) untimed();
        if (i % 2 == 0) {
            a.push_back(timeMs(ours));
            b.push_back(timeMs(raw));
        } else {
            b.push_back(timeMs(raw));
            a.push_back(timeMs(ours));
        }
    }
    report(label, a, b);
}

// Times one piece of work alone (no yardstick) and prints one line.
inline Spread measure(const QString& label, const std::function<void()>& work, int reps = repetitions(),
                      const std::function<void()>& untimed = {})
{
    std::vector<double> a;
    for (int i = 0; i < reps; ++i) {
        if (untimed) untimed();
        a.push_back(timeMs(work));
    }
    const Spread s = spreadOf(a);
    std::printf("%-44s min %9.3f med %9.3f ms\n", qPrintable(label), s.min, s.median);
    std::fflush(stdout);
    return s;
}

// The yardstick's prepared statements, one per connection and statement
// text, kept as the program's connection keeps its own. The texts are the
// benches' literals, so a statement is found by the literal's address: the
// yardstick pays no look-up of its own beyond a pointer hash.
struct StatementKey {
    sqlite3* db;
    const char* sql;
    bool operator==(const StatementKey& o) const { return db == o.db && sql == o.sql; }
};
struct StatementKeyHash {
    size_t operator()(const StatementKey& k) const
    {
        return std::hash<const void*>()(k.db) * 31u + std::hash<const void*>()(k.sql);
    }
};
inline std::unordered_map<StatementKey, sqlite3_stmt*, StatementKeyHash>& preparedStatements()
{
    static std::unordered_map<StatementKey, sqlite3_stmt*, StatementKeyHash> kept;
    return kept;
}

// Finalises the yardstick's statements of a connection; call it before the
// connection closes.
inline void releaseStatements(sqlite3* db)
{
    auto& kept = preparedStatements();
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->first.db == db) {
            sqlite3_finalize(it->second);
            it = kept.erase(it);
        } else {
            ++it;
        }
    }
}

// The yardstick's reading: prepares the statement the first time (later
// passes reuse it), binds the values as text or integers, steps every row
// and touches every column as the type it holds. The number of rows.
inline int stepAll(sqlite3* db, const char* sql, const QVariantList& params = {},
                   const std::function<void(sqlite3_stmt*)>& row = {})
{
    sqlite3_stmt*& st = preparedStatements()[StatementKey{db, sql}];
    // Another text at an address used before (not a literal): prepared anew.
    if (st && std::strcmp(sqlite3_sql(st), sql) != 0) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    if (!st && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw prepare failed: %s\n%s\n", sqlite3_errmsg(db), sql);
        sqlite3_finalize(st);
        st = nullptr;
        return -1;
    }
    sqlite3_clear_bindings(st);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else {
            const QByteArray u = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
    }
    int rows = 0;
    volatile qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        if (row) {
            row(st);
            continue;
        }
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sink = sink + sqlite3_column_int64(st, c); break;
            case SQLITE_NULL: break;
            case SQLITE_FLOAT: sink = sink + qint64(sqlite3_column_double(st, c)); break;
            default: sink = sink + sqlite3_column_bytes(st, c); (void)sqlite3_column_text(st, c); break;
            }
        }
    }
    sqlite3_reset(st);
    return rows;
}

} // namespace bench
