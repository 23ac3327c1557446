#pragma once
// Fixes the program's clock for the lifetime of the object.
#include "platform/Clock.h"

class FixedClock {
public:
    explicit FixedClock(const QDateTime& moment) { Clock::setFixed(moment); }
    ~FixedClock() { Clock::useSystem(); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    void set(const QDateTime& moment) { Clock::setFixed(moment); }
    void advance(qint64 seconds) { Clock::advance(seconds); }
};
