#include "platform/Clock.h"

#include <algorithm>

namespace {
QDateTime g_fixed;
}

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
void Clock::setFixed(const QDateTime& moment) { g_fixed = moment; }
void Clock::advance(qint64 seconds)
{
    if (g_fixed.isValid()) g_fixed = g_fixed.addSecs(seconds);
}
void Clock::useSystem() { g_fixed = QDateTime(); }
bool Clock::isFixed() { return g_fixed.isValid(); }
