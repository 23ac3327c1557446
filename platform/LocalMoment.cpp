/*
 * Keeps valid fields as two integers until value() builds the QDateTime once; invalid fields are
 * built at once.
 */
#include "platform/LocalMoment.h"

LocalMoment LocalMoment::fromFields(QDate date, QTime time)
{
    LocalMoment m;
    if (!date.isValid() || !time.isValid()) {
        m.value_ = QDateTime(date, time);
        return m;
    }
    m.pendingDay_ = date.toJulianDay();
    m.pendingMsecs_ = time.msecsSinceStartOfDay();
    return m;
}

const QDateTime& LocalMoment::value() const
{
    // Midnight is pending as 0, so only a negative number means none.
    if (pendingMsecs_ >= 0) {
        value_ = QDateTime(QDate::fromJulianDay(pendingDay_), QTime::fromMSecsSinceStartOfDay(pendingMsecs_));
        pendingMsecs_ = -1;
    }
    return value_;
}
