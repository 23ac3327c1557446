#pragma once
// An appointment's RRULE as the schedule's repeat rules hold it: FREQ,
// INTERVAL, BYDAY, BYMONTHDAY (with the BYSETPOS=-1 form the iCalendar
// export writes for days past the 28th), BYMONTH, COUNT or UNTIL, as the
// schedule editor offers them. The rule is taken only when its dates, as
// libical expands the RRULE from DTSTART in DTSTART's zone, are the dates
// the program's rule gives, every one at DTSTART's local time of day; any
// other rule is refused with the reason.
//
// The rule travels between the item store and the sync as the Recurrence
// property: the stored form of a series row (activelevel, daystr,
// activestdate, activedate, cfnum, cffs); an empty map for an item that
// does not repeat.
#include "core/RepeatRule.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

class CalendarZone;

struct RruleReading {
    RepeatRule rule;          // on when the rule was taken
    QList<QDate> dates;       // its dates, in date order
    QString refusal;          // why it cannot be held ('' when it was taken)
};

class RruleReader {
public:
    // rrule: the RRULE value; wallStart: DTSTART as written (the wall
    // clock of its zone); zone: that zone (invalid for a floating time or
    // a date); localStart: DTSTART in the machine's local time. A rule of a
    // zone whose days lie a day before or after the machine's is taken in
    // the machine's days where it gives the same occurrences.
    static RruleReading read(const QString& rrule, const QDateTime& wallStart, const CalendarZone& zone,
                             const QDateTime& localStart, bool allDay);

    // The Recurrence property of a rule (empty when it is off), and back.
    static QVariantMap recurrenceValue(const RepeatRule& rule);
    static RepeatRule ruleOf(const QVariant& recurrence);
    // The dates a Recurrence property gives from the item's start date.
    static QList<QDate> datesOf(const QVariant& recurrence, const QDate& start);
    // The rule with its days moved by days (a zone's days a day before or
    // after the machine's): a weekly rule's weekdays, a monthly or yearly
    // rule's day of the month or weekday; its range as it was. The caller
    // checks that it gives the dates it stands for.
    static RepeatRule movedByDays(RepeatRule rule, int days);
};
