/*
 * Times the start from within the event loop. A zero-length timer repaints the main window,
 * reports the paint, and then either quits or hands over to a heartbeat object. That object
 * measures the gaps between its own timer's beats, so work that blocks the loop shows as a late
 * beat; its report ends the program.
 */
#include "shell/StartupProbe.h"

#include "shell/MainWindow.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// A stretch without a turn of the event loop this long is listed.
constexpr double kListedStopMs = 100;

class LoopWatch : public QObject {
public:
    LoopWatch(MainWindow& main, int seconds) : QObject(&main), main_(main)
    {
        clock_.start();
        beat_.setTimerType(Qt::PreciseTimer);
        beat_.setInterval(5);
        connect(&beat_, &QTimer::timeout, this, &LoopWatch::beat);
        beat_.start();
        QTimer::singleShot(seconds * 1000, this, &LoopWatch::report);
    }

private:
    void beat()
    {
        const double now = double(clock_.nsecsElapsed()) / 1e6;
        const double stop = now - last_;
        if (stop > longest_) {
            longest_ = stop;
            longestAt_ = last_;
        }
        // If the last beat came at 1000 ms and this one at 1250 ms, "1000:250" is added: where the
        // stretch began, then its length.
        if (stop > kListedStopMs) {
            if (!stops_.isEmpty()) stops_ += QLatin1Char(',');
            stops_ += QStringLiteral("%1:%2").arg(last_, 0, 'f', 0).arg(stop, 0, 'f', 0);
        }
        last_ = now;
    }

    void report()
    {
        // One more beat counts the stretch still open, which the report would otherwise leave out.
        beat();
        beat_.stop();
        std::printf("qm-watch longest=%.1f at=%.0f stops=%s\n", longest_, longestAt_, qPrintable(stops_));
        std::fflush(stdout);
        main_.quitProgram();
    }

    MainWindow& main_;
    QElapsedTimer clock_;
    QTimer beat_;
    double last_ = 0, longest_ = 0, longestAt_ = 0;
    QString stops_;
};

} // namespace

namespace StartupProbe {

void armIfAsked(MainWindow& main)
{
    if (!qEnvironmentVariableIsSet("QUILLMARCH_STARTUP_PROBE")) return;
    const QString value = qEnvironmentVariable("QUILLMARCH_STARTUP_PROBE");
    // "watch:30" gives 30; a missing, zero or unreadable number becomes 1, because 0 stands for no
    // watch.
    const int watchSeconds = value.startsWith(QLatin1String("watch:")) ? std::max(1, value.mid(6).toInt()) : 0;
    QTimer::singleShot(0, &main, [&main, watchSeconds] {
        main.repaint();
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        if (watchSeconds) new LoopWatch(main, watchSeconds);
        else main.quitProgram();
    });
}

} // namespace StartupProbe
