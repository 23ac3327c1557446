#pragma once
// Moments in the account database are texts "yyyy-MM-dd HH:mm:ss" in local
// time; NULL (or an empty text) is "no date". Day columns hold "yyyy-MM-dd".
#include <QDateTime>
#include <QVariant>

namespace DbTime {

// The stored text of a moment; a null QVariant for an invalid one.
QVariant toDb(const QDateTime& moment);
QVariant toDb(const QDate& day);
QString toText(const QDateTime& moment);
// The stored text of a day and a time of day ("yyyy-MM-dd HH:mm:ss"; an
// invalid time is midnight), made from their fields: no time zone is
// looked up, so rows by the thousand are written without that cost. Empty
// for an invalid day.
QString toText(const QDate& day, const QTime& time);
// "yyyy-MM-dd" of a day, the same way; empty for an invalid day.
QString dayText(const QDate& day);

// Reads a stored value: "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
// "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-dd" (midnight). Invalid for NULL or junk.
QDateTime fromDb(const QVariant& value);
QDate dateFromDb(const QVariant& value);

} // namespace DbTime
