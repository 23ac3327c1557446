#pragma once
// The one source of "now". Polls, backups and countdowns ask it, so tests can
// fix the time and move it on without waiting.
#include <QDateTime>
#include <functional>

class QObject;

class Clock {
public:
    static QDateTime now();
    static QDate today();
    static QTime time();

    static void setFixed(const QDateTime& moment);
    static void advance(qint64 seconds);
    static void useSystem();
    static bool isFixed();

    // Runs fn once, ms milliseconds from now, on the event loop; never after
    // context is gone. While the clock is fixed the wait is on the fixed
    // clock: fn runs when advance() or setFixed() moves it to or past that
    // moment, so tests never wait; useSystem() drops such waits.
    static void after(qint64 ms, QObject* context, std::function<void()> fn);
};
