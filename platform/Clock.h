#pragma once
// The one source of "now". Polls, backups and countdowns ask it, so tests can
// fix the time and move it on without waiting.
#include <QDateTime>

class Clock {
public:
    static QDateTime now();
    static QDate today();
    static QTime time();

    static void setFixed(const QDateTime& moment);
    static void advance(qint64 seconds);
    static void useSystem();
    static bool isFixed();
};
