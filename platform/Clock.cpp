#include "platform/Clock.h"

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
QDate Clock::today() { return now().date(); }
QTime Clock::time() { return now().time(); }
void Clock::setFixed(const QDateTime& moment) { g_fixed = moment; }
void Clock::advance(qint64 seconds)
{
    if (g_fixed.isValid()) g_fixed = g_fixed.addSecs(seconds);
}
void Clock::useSystem() { g_fixed = QDateTime(); }
bool Clock::isFixed() { return g_fixed.isValid(); }
