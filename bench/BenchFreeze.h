#pragma once
// The wait of long work as the user meets it: a command started from the
// event loop above a window, watched with a timer of 5 ms. A line gives when
// a progress the user can stop first showed (a visible progress dialog with
// an enabled 取消: a dialog or a bar alone does not count), the longest
// stretch in which the window's events were not handled (a freeze: it
// neither paints nor answers), and when the command was done with the
// events it left handled (what it opened painted once). The goal: work
// over half a second shows that progress from its start (within half a
// second) and freezes no longer than half a second; a line says "ok" when
// it holds and "FAIL" when not.
#include "bench/BenchCompare.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

struct Wait {
    double progressShownMs = -1; // a progress with 取消; -1: none showed
    double longestFreezeMs = 0;
    double totalMs = 0;
};

// Longer work than this shows its progress with 取消 from its start; no
// freeze may last longer.
inline constexpr double kLongWorkMs = 500;

// Whether a progress the user can stop is on screen: a visible progress
// dialog (or a dialog showing a progress bar) whose 取消 is shown and
// enabled.
inline bool cancellableProgressShown()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog || !dialog->isVisible()) continue;
        if (!qobject_cast<QProgressDialog*>(dialog)) {
            bool bar = false;
            for (QProgressBar* p : dialog->findChildren<QProgressBar*>()) bar = bar || p->isVisible();
            if (!bar) continue;
        }
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isVisible() && b->isEnabled() && QString(b->text()).remove(QLatin1Char('&')) == QStringLiteral("取消"))
                return true;
    }
    return false;
}

// Whether this is the quick run of CI (bench/run-all --quick).
inline bool quickRun() { return qEnvironmentVariableIntValue("QM_BENCH_QUICK") != 0; }

// The quick run of CI runs each bench at a small size, once per line, on a
// machine of two cores shared with a build: a process may wait for a core
// for a good part of a second. It judges every line all the same, each
// against its goal times this allowance: what it catches there is a fault
// that costs several times the goal at any size (a read per row of a large
// table, a stop that grows with the work), not a figure.
inline constexpr double kQuickAllowance = 4;
inline double allowance() { return quickRun() ? kQuickAllowance : 1.0; }
// The longest stop a judged line may have.
inline double stopLimitMs() { return kLongWorkMs * allowance(); }

// The lines a bench judged and found failing. A bench that prints a
// longest stop judges it (judgeStop, or reportWait's lines), a bench that
// prints a figure against a limit judges that (countFailedLine), and main
// returns stopsVerdict(): a line over its limit fails the bench, not only
// its line. In the quick run the lines say their verdict against the goal
// times the allowance, and the exit status follows them only in the
// benches that judge the quick run's own figures (bench_firstopen,
// bench_startup): the long work these benches time (an export, a first
// window of the web engine) still takes over two seconds on a busy shared
// machine at the quick run's size.
inline int& failedStopLines()
{
    static int failed = 0;
    return failed;
}

// Whether a line's longest stop is within the goal; a failing one is counted.
inline bool judgeStop(double longestMs)
{
    const bool met = longestMs <= stopLimitMs();
    if (!met) ++failedStopLines();
    return met;
}

// Counts a line that failed its goal on the window's stops.
inline void countFailedLine(bool failed)
{
    if (failed) ++failedStopLines();
}

// The bench's exit status: 1 when any judged line failed (0 in the quick run).
inline int stopsVerdict()
{
    if (failedStopLines() == 0) return 0;
    std::printf("-- %d lines failed their goal%s\n", failedStopLines(),
                quickRun() ? " (the quick run's goals times its allowance); the quick run's figures do not decide "
                             "this bench's exit status"
                           : "");
    std::fflush(stdout);
    return quickRun() ? 0 : 1;
}

// Whether a wait meets the goal.
inline bool waitMeetsGoal(const Wait& w)
{
    const double limit = stopLimitMs();
    if (w.longestFreezeMs > limit) return false;
    return w.totalMs <= limit || (w.progressShownMs >= 0 && w.progressShownMs <= limit);
}

// Runs command as a click runs it (from the event loop) and watches the loop.
inline Wait watchWait(const std::function<void()>& command)
{
    Wait w;
    QElapsedTimer clock;
    double last = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        w.longestFreezeMs = std::max(w.longestFreezeMs, now - last);
        last = now;
        if (w.progressShownMs < 0 && cancellableProgressShown()) w.progressShownMs = now;
    });
    bool done = false;
    QTimer::singleShot(0, [&] {
        clock.start();
        tick.start();
        command();
        // What the command opened gets its first paint.
        QCoreApplication::processEvents();
        const double now = double(clock.nsecsElapsed()) / 1e6;
        w.longestFreezeMs = std::max(w.longestFreezeMs, now - last);
        w.totalMs = now;
        tick.stop();
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return w;
}

// Watches command reps times (untimed runs before each: closing what the
// previous run opened) and prints one line of min and median.
inline void reportWait(const QString& label, const std::function<void()>& command, int reps = repetitions(3),
                       const std::function<void()>& untimed = {})
{
    std::vector<double> shown, freeze, total;
    int failed = 0;
    for (int i = 0; i < reps; ++i) {
        if (untimed) untimed();
        const Wait w = watchWait(command);
        shown.push_back(w.progressShownMs);
        freeze.push_back(w.longestFreezeMs);
        total.push_back(w.totalMs);
        failed += waitMeetsGoal(w) ? 0 : 1;
    }
    if (untimed) untimed();
    countFailedLine(failed > 0);
    const Spread s = spreadOf(shown), f = spreadOf(freeze), t = spreadOf(total);
    std::printf("%-44s progress with 取消 at min %7.1f med %7.1f ms | longest freeze min %7.1f med %7.1f ms | "
                "total min %8.1f med %8.1f ms | %s\n",
                qPrintable(label), s.min, s.median, f.min, f.median, t.min, t.median,
                failed ? qPrintable(QStringLiteral("FAIL (%1 of %2 runs)").arg(failed).arg(reps)) : "ok");
    std::fflush(stdout);
}

} // namespace bench
