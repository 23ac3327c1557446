#pragma once
// The time zones the TZID parameters of an iCalendar file name: an IANA
// name, a Windows zone id some programs write, else the file's own
// VTIMEZONE block (its STANDARD and DAYLIGHT offsets with their RRULE and
// RDATE, read by libical), as other programs name zones of their own
// ("(UTC+08:00) Beijing, Chongqing, Hong Kong, Urumqi",
// "/freeassociation.sourceforge.net/Tzfile/Asia/Shanghai"). A TZID none of
// them defines has no zone: a reader names it rather than taking its times
// as local ones.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <memory>

class CalendarFileZone;

// One zone: converts between a wall-clock time in it and a moment.
class CalendarZone {
public:
    bool isValid() const { return tz_.isValid() || file_ != nullptr; }
    // The moment of a wall-clock time of the zone (seconds kept), in the
    // machine's local time; invalid when it cannot be converted.
    QDateTime toLocal(const QDateTime& wall) const;
    // The zone's wall-clock time at a moment, as a date-time without zone.
    QDateTime toWall(const QDateTime& moment) const;

private:
    friend class CalendarZones;
    QTimeZone tz_;
    std::shared_ptr<CalendarFileZone> file_;
};

class CalendarZones {
public:
    // The machine's own zone as an item made here states its times: the
    // zone database's name of the zone (TZID) and its VTIMEZONE block as
    // libical gives it, from 1970 on (unfolded lines, without line ends).
    // No TZID where the machine keeps UTC, or a zone libical does not
    // know: such times go out in UTC.
    struct MachineZone {
        QString tzid;
        QStringList block;
    };
    static MachineZone machineZone();

    CalendarZones();
    ~CalendarZones();
    CalendarZones(const CalendarZones&) = delete;
    CalendarZones& operator=(const CalendarZones&) = delete;

    // Takes the VTIMEZONE blocks out of a file's content lines (unfolded,
    // in file order); lines of other components are passed over.
    void read(const QList<QByteArray>& lines);
    // The zone a TZID names; invalid when nothing defines it.
    CalendarZone zone(const QString& tzid) const;
    // Whether the file defines that TZID in a VTIMEZONE block of its own.
    bool defines(const QString& tzid) const { return blocks_.contains(tzid); }

private:
    QHash<QString, QByteArray> blocks_; // TZID → its VTIMEZONE block, CR LF lines
    mutable QHash<QString, std::shared_ptr<CalendarFileZone>> read_;
};
