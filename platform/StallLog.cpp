/*
 * Measures how long the user-interface thread goes between turns of its event loop and logs each
 * gap over a threshold. A timer on that thread stores the time of its latest beat; a watch thread
 * polls that time and, once it is old enough, signals the user-interface thread to record its own
 * stack. The next beat to arrive finds the gap, and joins to it the statements the recorder kept
 * and the stack, matched by the beat it was taken after. The two threads share the g_ variables;
 * the recorder's list stays with the user-interface thread.
 */
#include "platform/StallLog.h"

#include "platform/StatementWatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <execinfo.h>
#include <pthread.h>
#include <sqlite3.h>
#include <thread>

Q_LOGGING_CATEGORY(lcStall, "quillmarch.stall")

namespace {

// A steady clock, so setting the system time neither makes nor hides a stop.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What the user-interface thread ran lately: a statement's text, when it
// started and ended (-1 while it runs).
struct Ran {
    sqlite3_stmt* statement = nullptr;
    QByteArray sql;
    qint64 startNs = 0;
    qint64 endNs = -1;
};

class Recorder : public StatementWatch::Watcher {
public:
    explicit Recorder(pthread_t gui) : gui_(gui) {}
    void started(sqlite3*, sqlite3_stmt* statement) override
    {
        if (!pthread_equal(pthread_self(), gui_)) return;
        // The text is copied because the statement may be finalised long before a stop is
        // reported.
        ran_.push_back({statement, QByteArray(sqlite3_sql(statement)), nowNs(), -1});
        while (ran_.size() > kKept) ran_.pop_front();
    }
    void ended(sqlite3*, sqlite3_stmt* statement, qint64) override
    {
        if (!pthread_equal(pthread_self(), gui_)) return;
        // Searched from the newest: a prepared statement run again has several entries under one
        // pointer, and only the open one may be closed.
        for (auto it = ran_.rbegin(); it != ran_.rend(); ++it)
            if (it->statement == statement && it->endNs < 0) {
                it->endNs = nowNs();
                break;
            }
    }
    // The statements that ran between from and to, the longest first.
    QStringList ranBetween(qint64 from, qint64 to) const
    {
        std::vector<std::pair<qint64, QString>> found;
        for (const Ran& r : ran_) {
            const qint64 end = r.endNs < 0 ? to : r.endNs;
            if (end < from || r.startNs > to) continue;
            // Only the part within the stop counts: a statement from 10 to 50 ms in a stop from 30
            // to 100 ms is given 20 ms.
            const qint64 inside = std::min(end, to) - std::max(r.startNs, from);
            found.push_back({inside, QStringLiteral("%1 ms%2 %3")
                                         .arg(double(inside) / 1e6, 0, 'f', 1)
                                         .arg(r.endNs < 0 ? QStringLiteral(" (still open)") : QString())
                                         .arg(QString::fromUtf8(r.sql).simplified())});
        }
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList lines;
        for (size_t i = 0; i < found.size() && i < 8; ++i) lines << found[i].second;
        if (found.size() > 8) lines << QStringLiteral("%1 more").arg(found.size() - 8);
        return lines;
    }

private:
    static constexpr size_t kKept = 4096;
    pthread_t gui_;
    std::deque<Ran> ran_;
};

// The stack of a stop, taken by a signal the watch thread sends.
constexpr int kFrames = 48;
void* g_frames[kFrames];
std::atomic<int> g_frameCount{0};
std::atomic<qint64> g_stackOfBeat{-1}; // the beat the stack was taken after
std::atomic<qint64> g_lastBeat{0};
std::atomic<qint64> g_thresholdNs{0};
pthread_t g_gui;

// Runs on the user-interface thread in the midst of whatever holds it, so it stores bare
// addresses; naming them allocates memory and waits for stackOf().
void takeStack(int)
{
    g_frameCount = backtrace(g_frames, kFrames);
}

int stackSignal() { return SIGRTMIN + 5; }

void watchStops()
{
    qint64 sampled = -1;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // With a threshold of 100 ms the signal goes out once a beat is over 50 ms old, and once
        // per beat; a stop that ends before 100 ms leaves a stack that beat() never asks for.
        const qint64 beat = g_lastBeat;
        // Halfway into a stop the stack shows what holds the thread.
        if (beat != sampled && nowNs() - beat > g_thresholdNs / 2) {
            sampled = beat;
            // The count is cleared before the beat changes, so older frames cannot pass for this
            // stop's.
            g_frameCount = 0;
            g_stackOfBeat = beat;
            pthread_kill(g_gui, stackSignal());
        }
    }
}

QStringList stackOf(qint64 beat)
{
    if (g_stackOfBeat != beat || g_frameCount <= 0) return {};
    const int n = g_frameCount;
    QStringList frames;
    if (char** names = backtrace_symbols(g_frames, n)) {
        // The first frames are the signal's own.
        for (int i = 2; i < n; ++i) frames << QString::fromLocal8Bit(names[i]);
        // backtrace_symbols returns a single block, strings included.
        free(names);
    }
    return frames;
}

class Beat : public QObject {
public:
    Beat(qint64 thresholdMs, Recorder* recorder) : recorder_(recorder), thresholdNs_(thresholdMs * 1000000)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        // A fifth of the threshold within 2 to 20 ms: 50 gives 10, 500 gives 20.
        timer_.setInterval(int(std::clamp<qint64>(thresholdMs / 5, 2, 20)));
        connect(&timer_, &QTimer::timeout, this, &Beat::beat);
        // Set before the watch thread starts, which would otherwise take the initial 0 for a long
        // stop.
        g_lastBeat = nowNs();
        timer_.start();
    }

private:
    void beat()
    {
        const qint64 now = nowNs(), last = g_lastBeat;
        g_lastBeat = now;
        if (now - last <= thresholdNs_) return;
        const QDateTime began = QDateTime::currentDateTime().addMSecs(-(now - last) / 1000000);
        QString text = QStringLiteral("the window stopped for %1 ms from %2")
                           .arg(double(now - last) / 1e6, 0, 'f', 1)
                           .arg(began.toString(QStringLiteral("HH:mm:ss.zzz")));
        const QStringList statements = recorder_->ranBetween(last, now);
        text += statements.isEmpty() ? QStringLiteral("; no statement ran")
                                     : QStringLiteral("; statements it ran:\n  ") + statements.join(QStringLiteral("\n  "));
        const QStringList stack = stackOf(last);
        if (!stack.isEmpty()) text += QStringLiteral("\n where it stood:\n  ") + stack.join(QStringLiteral("\n  "));
        qCInfo(lcStall).noquote() << text;
    }

    QTimer timer_;
    Recorder* recorder_;
    qint64 thresholdNs_;
};

} // namespace

bool StallLog::startFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUILLMARCH_STALL_LOG", &ok);
    if (!ok || ms <= 0 || !QCoreApplication::instance()) return false;
    static bool started = false;
    if (started) return true;
    started = true;
    g_gui = pthread_self();
    g_thresholdNs = qint64(ms) * 1000000;
    // The first backtrace loads its unwinder: not inside a signal.
    void* warm[4];
    backtrace(warm, 4);
    struct sigaction sa {};
    sa.sa_handler = takeStack;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    // In place before the watch thread can send the signal, whose default action ends the process.
    sigaction(stackSignal(), &sa, nullptr);
    StatementWatch::enable();
    auto* recorder = new Recorder(g_gui);
    StatementWatch::add(recorder);
    new Beat(ms, recorder); // lives as long as the program
    std::thread(watchStops).detach();
    qCInfo(lcStall).noquote() << QStringLiteral("stops of the window over %1 ms are noted here").arg(ms);
    return true;
}
