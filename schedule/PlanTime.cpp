/*
 * Converts between Qt's dates and clock times and a millisecond count, taking the fields of a
 * QDateTime as they stand.
 */
#include "schedule/PlanTime.h"

PlanTime PlanTime::fromDate(const QDate& date)
{
    return PlanTime(date.toJulianDay() * MsPerDay);
}

PlanTime PlanTime::fromDateTime(const QDateTime& moment)
{
    return of(moment.date(), moment.time());
}

PlanTime PlanTime::of(const QDate& date, const QTime& time)
{
    // An invalid time counts as midnight, so a valid date alone still gives a moment.
    return PlanTime(date.toJulianDay() * MsPerDay + (time.isValid() ? time.msecsSinceStartOfDay() : 0));
}

PlanTime PlanTime::at(int year, int month, int day, int hour, int minute)
{
    return of(QDate(year, month, day), QTime(hour, minute));
}

QDate PlanTime::date() const { return QDate::fromJulianDay(dayNumber()); }

QTime PlanTime::time() const { return QTime::fromMSecsSinceStartOfDay(int(msOfDay())); }

QDateTime PlanTime::toDateTime() const { return QDateTime(date(), time()); }

// Qt numbers Sunday 7; the remainder turns it into 0.
int PlanTime::dayOfWeek() const { return date().dayOfWeek() % 7; }
