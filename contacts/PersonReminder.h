#pragma once
// The person reminder of a contact ("人脉提醒"): a repeating reminder to get
// in touch, kept in the contact's row (txstarttime, txendtime, alarmtime,
// txxhcs, txlevel, txdaystr) and fired from its occurrences in usertable.
#include <QDateTime>
#include <QString>

struct PersonReminder {
    QDateTime start;   // first date of the range, with the time of day
    QDateTime end;     // last date of the range; invalid when the range is a number of repeats
    QDateTime alarm;   // the dialog's time of day (its date part may be empty)
    int count = 0;     // number of repeats
    int kind = 0;      // 0 off, 1 daily, 2 weekly, 3 monthly, 4 yearly
    QString rule;      // the repeat rule text
    // What the rule "0" (last day of the month) leaves out, as the reminder
    // dialog held it: the month of a yearly rule (0 一月 ... 11) and the
    // interval of a monthly one; -1 and 0 when unknown (not stored).
    int heldMonth = -1;
    int heldInterval = 0;

    // True when the range ends at a date (重复截止日期), false for a number
    // of repeats (重复).
    bool endsAtDate() const { return end.isValid(); }
    bool operator==(const PersonReminder& other) const = default;

    // Whether a save must write the occurrences again: the start, the alarm
    // time, the kind and the rule always count; the end only while the range
    // ends at a date, the count only while it is a number of repeats. Values
    // are compared exactly, so a new time of day alone counts.
    static bool needsRegeneration(const PersonReminder& now, const PersonReminder& saved);
};
