#pragma once
// The wait of long work as the user meets it: a command started from the
// event loop above a window, watched with a timer of 5 ms. A line gives when
// a progress dialog first showed, the longest stretch in which the window's
// events were not handled (a freeze: it neither paints nor answers), and
// when the command was done with the events it left handled (what it opened
// painted once). The goal: a progress from the start of long work and no
// freeze over half a second.
#include "bench/BenchCompare.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace bench {

struct Wait {
    double progressShownMs = -1; // -1: none showed
    double longestFreezeMs = 0;
    double totalMs = 0;
};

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
        if (w.progressShownMs >= 0) return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QProgressDialog*>(top) && top->isVisible()) {
                w.progressShownMs = now;
                break;
            }
        }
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
    for (int i = 0; i < reps; ++i) {
        if (untimed) untimed();
        const Wait w = watchWait(command);
        shown.push_back(w.progressShownMs);
        freeze.push_back(w.longestFreezeMs);
        total.push_back(w.totalMs);
    }
    if (untimed) untimed();
    const Spread s = spreadOf(shown), f = spreadOf(freeze), t = spreadOf(total);
    std::printf("%-44s progress shown at min %7.1f med %7.1f ms | longest freeze min %7.1f med %7.1f ms | "
                "total min %8.1f med %8.1f ms\n",
                qPrintable(label), s.min, s.median, f.min, f.median, t.min, t.median);
    std::fflush(stdout);
}

} // namespace bench
