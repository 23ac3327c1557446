#include "platform/Clock.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {
QDateTime g_fixed;

// A wait on the fixed clock.
struct ClockWait {
    QDateTime due;
    quint64 order = 0;
    QPointer<QObject> context;
    std::function<void()> fn;
};
std::vector<ClockWait> g_waits;
quint64 g_waitOrder = 0;

// Runs the waits that are due, earliest first (in the order they were
// made for one moment); a wait made by one of them runs too when due.
void runDueWaits()
{
    while (g_fixed.isValid()) {
        auto due = g_waits.end();
        for (auto it = g_waits.begin(); it != g_waits.end(); ++it)
            if (it->due <= g_fixed &&
                (due == g_waits.end() || it->due < due->due || (it->due == due->due && it->order < due->order)))
                due = it;
        if (due == g_waits.end()) return;
        ClockWait w = std::move(*due);
        g_waits.erase(due);
        if (w.context) w.fn();
    }
}
} // namespace

QDateTime Clock::now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
QDate Clock::today()
{
    if (g_fixed.isValid()) return g_fixed.date();
    // Lists ask for today's date for every cell they paint, and each local
    // time asks the C library for the zone: the date found is kept for up
    // to a second of the system clock, never past the local midnight, and
    // asked anew when the clock is set back.
    static qint64 askedAt = 0;
    static qint64 keepFor = 0;
    static QDate day;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms >= askedAt && ms - askedAt < keepFor) return day;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    askedAt = ms;
    day = local.date();
    keepFor = std::min<qint64>(1000, qint64(86400000) - local.time().msecsSinceStartOfDay());
    return day;
}
QTime Clock::time() { return now().time(); }
void Clock::setFixed(const QDateTime& moment)
{
    g_fixed = moment;
    runDueWaits();
}
void Clock::advance(qint64 seconds)
{
    if (!g_fixed.isValid()) return;
    g_fixed = g_fixed.addSecs(seconds);
    runDueWaits();
}
void Clock::useSystem()
{
    g_fixed = QDateTime();
    g_waits.clear();
}
bool Clock::isFixed() { return g_fixed.isValid(); }

void Clock::after(qint64 ms, QObject* context, std::function<void()> fn)
{
    if (!context || !fn) return;
    if (g_fixed.isValid()) {
        g_waits.push_back({g_fixed.addMSecs(std::max<qint64>(0, ms)), ++g_waitOrder, context, std::move(fn)});
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, ms)), context, std::move(fn));
}
