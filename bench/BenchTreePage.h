#pragma once
// The set-up the benches of the tree pages share (memos, contacts): the run
// of one page's bench: its fixed cost on the empty account, then for each
// row count the account grown to it, the bench's own lines and the page's
// reopen against its raw read (warm: see bench/BenchMainWindow.h).
#include "bench/BenchMainWindow.h"
#include "bench/PageReads.h"

#include <QApplication>
#include <functional>

namespace bench {

struct TreePageBench {
    QString account;                           // the bench account's name, also the lines' first word
    ViewKind kind;                             // the page
    std::function<void(int count)> grow;       // fills the account up to count rows
    std::function<size_t(sqlite3*)> rawRead;   // the yardstick of the first open
    // The bench's own lines at one count ("10000"), each timed reps times.
    std::function<void(sqlite3* h, const QString& count, int reps)> lines;
};

inline int runTreePageBench(int argc, char** argv, const TreePageBench& b)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MainWindowProgram program(b.account);
    sqlite3* h = Db().handle();
    // The page on an empty account: what it costs whatever the rows.
    program.measureFixedCost(QStringLiteral("%1 first open, empty account (fixed)").arg(b.account), b.kind, repetitions(9));
    for (const int count : rowCounts({10000, 100000})) {
        b.grow(count);
        const int reps = repetitions(count >= 100000 ? 5 : 9);
        const QString n = QString::number(count);
        if (b.lines) b.lines(h, n, reps);
        const auto& raw = b.rawRead;
        program.compareFirstOpen(QStringLiteral("%1 first open, %2").arg(b.account, n), b.kind,
                                 [h, &raw] { volatile size_t k = raw(h); (void)k; }, reps);
    }
    releaseStatements(h);
    return 0;
}

} // namespace bench
