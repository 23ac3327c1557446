#pragma once
// The iCalendar file of schedule items (RFC 5545, UTF-8, CR LF, folded,
// escaped): one VEVENT per item without recurrence, one per series with
// its RRULE (built from the series row in rcmytask), EXDATE for the dates
// whose occurrence was deleted and a VEVENT with RECURRENCE-ID for each
// occurrence moved off its date or time. All-day items are written by
// their days (VALUE=DATE); a reminder is a VALARM whose TRIGGER is counted
// from DTSTART to the moment the reminder comes.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <functional>

class Database;
struct RepeatRule;

struct ICalPeriod {
    bool all = true;  // every rctable row
    QDate from;       // else the items touching from .. to, by day
    QDate to;
};

class ICalWriter {
public:
    // The calendar of the period's items; stamp is DTSTAMP (written in
    // UTC). tick, when given, is called once per row as the rows are read
    // and once more per row as they are written (2 × rowCount calls in all)
    // and may answer false to stop: the result is then false and out
    // untouched. False when a statement fails. rowCount: the item rows
    // written.
    static bool writeICalendar(Database& db, const ICalPeriod& period, const QDateTime& stamp, QByteArray& out,
                               int* rowCount = nullptr, const std::function<bool()>& tick = {});

    // The number of rctable rows of the period (a cheap count for a
    // progress bar); -1 when the statement fails.
    static int rowCount(Database& db, const ICalPeriod& period);

    // The RRULE value ("FREQ=...") of a stored recurrence; empty for a rule
    // that does not repeat. dateCount is the number of the rule's own dates
    // (an end date is written only when the list is complete); first, the
    // first of them (DTSTART), sets the weeks of a weekly rule (WKST);
    // allDay writes an end date as a date.
    static QString recurrenceRule(const RepeatRule& rule, int dateCount, const QDate& first = {}, bool allDay = false);

    // A TEXT value escaped (backslash, ";", ",", line breaks).
    static QString escapedText(const QString& value);
    // A content line folded at 75 octets, ended by CR LF.
    static QByteArray foldedContentLine(const QString& line);
};
