/*
 * Resolves a TZID to a zone that converts wall-clock times to moments and back, and states the
 * machine's own zone as a VTIMEZONE block. read() collects a file's blocks and has to run before
 * zone() can find them. zone() tries Qt's zone database first and a file's block last, parsing
 * that block at its first use and sharing the result among the zones it hands out. A CalendarZone
 * therefore works through either a Qt zone or a libical one, and its conversions look for the
 * libical one first.
 */
#include "exchange/CalendarZones.h"

#include <QMutex>

#include <libical/ical.h>

// A zone one VTIMEZONE block of the file defines, as libical reads it.
class CalendarFileZone {
public:
    // Null when the block does not parse or defines no offsets.
    static std::shared_ptr<CalendarFileZone> from(const QByteArray& block)
    {
        // libical's default is to abort on errors in its input.
        icalerror_set_errors_are_fatal(0);
        // read() ends each block line with CR LF, so the closing END lands on a line of its own.
        // libical gets a complete calendar around the block.
        const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + block + "END:VCALENDAR\r\n";
        icalcomponent* calendar = icalparser_parse_string(text.constData());
        if (!calendar) return {};
        icalcomponent* vtimezone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
        std::shared_ptr<CalendarFileZone> out;
        if (vtimezone && (icalcomponent_get_first_component(vtimezone, ICAL_XSTANDARD_COMPONENT) ||
                          icalcomponent_get_first_component(vtimezone, ICAL_XDAYLIGHT_COMPONENT))) {
            // vtimezone belongs to calendar, which is freed below, so the zone is given a clone
            // that outlives it.
            icaltimezone* zone = icaltimezone_new();
            // The zone owns the component it is given.
            if (icaltimezone_set_component(zone, icalcomponent_new_clone(vtimezone))) {
                out = std::make_shared<CalendarFileZone>();
                out->zone_ = zone;
            } else {
                icaltimezone_free(zone, 1);
            }
        }
        icalcomponent_free(calendar);
        return out;
    }
    CalendarFileZone() = default;
    ~CalendarFileZone()
    {
        // The 1 frees the zone structure itself along with its contents.
        if (zone_) icaltimezone_free(zone_, 1);
    }
    // A copy would free the same zone a second time; users share one object through shared_ptr
    // instead.
    CalendarFileZone(const CalendarFileZone&) = delete;
    CalendarFileZone& operator=(const CalendarFileZone&) = delete;

    QDateTime toLocal(const QDateTime& wall) const
    {
        // Starting from the null time leaves the fields not set here at zero, so the value counts
        // as a time and not as a bare date.
        icaltimetype t = icaltime_null_time();
        t.year = wall.date().year();
        t.month = wall.date().month();
        t.day = wall.date().day();
        t.hour = wall.time().hour();
        t.minute = wall.time().minute();
        t.second = wall.time().second();
        // The zone's offset at that wall time is applied here: 09:00 in a zone at +08:00 becomes
        // 01:00 UTC, which is then shown in the machine's local time.
        const time_t utc = icaltime_as_timet_with_zone(t, zone_);
        return QDateTime::fromSecsSinceEpoch(qint64(utc)).toLocalTime();
    }
    QDateTime toWall(const QDateTime& moment) const
    {
        // The reverse way: 01:00 UTC in a zone at +08:00 gives the fields 09:00. The 0 asks for a
        // time rather than a bare date.
        const icaltimetype t = icaltime_from_timet_with_zone(time_t(moment.toSecsSinceEpoch()), 0, zone_);
        return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    }

private:
    icaltimezone* zone_ = nullptr;
};

QDateTime CalendarZone::toLocal(const QDateTime& wall) const
{
    if (!wall.isValid()) return {};
    if (file_) return file_->toLocal(wall);
    // An undefined zone gives an invalid result, so its times do not pass for local ones.
    if (!tz_.isValid()) return {};
    QDateTime t(wall.date(), wall.time(), tz_);
    return t.toLocalTime();
}

QDateTime CalendarZone::toWall(const QDateTime& moment) const
{
    if (!moment.isValid()) return {};
    if (file_) return file_->toWall(moment);
    const QDateTime t = moment.toTimeZone(tz_);
    return QDateTime(t.date(), t.time());
}

namespace {

// A TEXT value without its escapes (a TZID such as "(UTC+08:00) Beijing\, …").
QByteArray calendarZoneUnescaped(const QByteArray& value)
{
    QByteArray out;
    for (int i = 0; i < value.size(); ++i) {
        // The backslash is dropped and the character after it kept, so "a\,b" gives "a,b". A
        // backslash at the very end has nothing to escape and stays.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

} // namespace

CalendarZones::MachineZone CalendarZones::machineZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    const QTimeZone tz(id);
    // A zone always at UTC (Etc/UTC and the like) is stated as UTC.
    if (id.isEmpty() || !tz.isValid()
        || (!tz.hasDaylightTime() && tz.offsetFromUtc(QDateTime::currentDateTimeUtc()) == 0))
        return {};
    // The result is kept per zone id, so a changed system zone gets an entry of its own. The lock
    // is held until the return, so threads asking together build a block once. An empty answer is
    // kept as well.
    static QMutex guard;
    static QHash<QByteArray, MachineZone> made;
    QMutexLocker lock(&guard);
    if (const auto it = made.constFind(id); it != made.constEnd()) return *it;
    MachineZone out;
    icalerror_set_errors_are_fatal(0);
    if (icaltimezone* builtin = icaltimezone_get_builtin_timezone(id.constData())) {
        if (icalcomponent* own = icaltimezone_get_component(builtin)) {
            // The built-in zone belongs to libical and serves other callers; cutting and renaming
            // are done on a clone.
            icalcomponent* block = icalcomponent_new_clone(own);
            icaltimetype from = icaltime_null_time();
            from.year = 1970;
            from.month = 1;
            from.day = 1;
            from.zone = icaltimezone_get_utc_timezone();
            // Drops what lies before 1970 UTC; the null end time sets no limit at the other end.
            icaltimezone_truncate_vtimezone(block, from, icaltime_null_time(), 0);
            // The zone under its own name (libical prefixes one of its own).
            if (icalproperty* p = icalcomponent_get_first_property(block, ICAL_TZID_PROPERTY))
                icalproperty_set_tzid(p, id.constData());
            // libical folds long lines as CR LF and a blank. Taking these out joins the pieces
            // again, before the text is split into lines.
            const QByteArray text
                = QByteArray(icalcomponent_as_ical_string(block)).replace("\r\n ", "").replace("\r\n\t", "");
            for (const QByteArray& line : text.split('\n')) {
                const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
                if (!l.isEmpty()) out.block << QString::fromUtf8(l);
            }
            icalcomponent_free(block);
        }
    }
    // tzid and block are set together or both left empty, so a name is not given without its
    // definition.
    if (!out.block.isEmpty() && out.block.first() == QLatin1String("BEGIN:VTIMEZONE"))
        out.tzid = QString::fromUtf8(id);
    else
        out.block.clear();
    made.insert(id, out);
    return out;
}

CalendarZones::CalendarZones() = default;
CalendarZones::~CalendarZones() = default;

void CalendarZones::read(const QList<QByteArray>& lines)
{
    QByteArray block, tzid;
    // BEGIN:VTIMEZONE makes it 1, BEGIN:STANDARD 2, END:STANDARD 1 and END:VTIMEZONE 0, which
    // completes the block.
    int depth = 0; // inside a VTIMEZONE: its nesting
    for (const QByteArray& line : lines) {
        const int colon = int(line.indexOf(':'));
        const QByteArray head = line.left(colon).trimmed().toUpper();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (depth == 0) {
            if (head == "BEGIN" && value.toUpper() == "VTIMEZONE") {
                depth = 1;
                block = line + "\r\n";
                tzid.clear();
            }
            continue;
        }
        block += line + "\r\n";
        // A TZID counts only at depth 1, as a property of the VTIMEZONE itself, and its parameters
        // are cut off at the first semicolon. When the block closes, the first definition of a
        // TZID wins; a block without one is dropped.
        if (head == "BEGIN") ++depth;
        else if (head == "END") --depth;
        else if (depth == 1 && head.split(';').value(0) == "TZID") tzid = calendarZoneUnescaped(value);
        if (depth == 0 && !tzid.isEmpty() && !blocks_.contains(QString::fromUtf8(tzid)))
            blocks_.insert(QString::fromUtf8(tzid), block);
    }
}

CalendarZone CalendarZones::zone(const QString& tzid) const
{
    CalendarZone z;
    if (tzid.isEmpty()) return z;
    z.tz_ = QTimeZone(tzid.toUtf8());
    if (z.tz_.isValid()) return z;
    // A Windows id such as "China Standard Time" is turned into its default IANA name, here
    // "Asia/Shanghai".
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(tzid.toUtf8());
    if (!iana.isEmpty()) z.tz_ = QTimeZone(iana);
    if (z.tz_.isValid()) return z;
    // Reached only when Qt knows neither form, so a file's own block for "Asia/Shanghai" is not
    // used where Qt has that zone.
    const auto block = blocks_.constFind(tzid);
    if (block == blocks_.constEnd()) return z;
    auto done = read_.constFind(tzid);
    // A block that does not parse is stored as null, which leaves the zone invalid and saves
    // parsing it again.
    if (done == read_.constEnd()) done = read_.insert(tzid, CalendarFileZone::from(*block));
    z.file_ = *done;
    return z;
}
