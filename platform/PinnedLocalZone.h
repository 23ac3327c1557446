#pragma once
// The local time zone read once per run instead of once per conversion.
//
// Every local QDateTime the program makes (a stored moment read from a
// row, "now", a day added) asks the C library for the zone. With TZ unset
// the library then looks at /etc/localtime again (a stat or two, and the
// whole file when it changed) on every call: at 100 000 rows that is most
// of a load's time spent on the zone. With TZ naming the zone the library
// reads its file once and only compares the name afterwards.
//
// pin() names the zone /etc/localtime points at in TZ (only when TZ is
// unset, /etc/localtime is a link into the zone folder and the name reads
// the same file), so every conversion gives what it gave before: the same
// zone file, the same local moments (times in a change of the clocks
// included), the same QTimeZone::systemTimeZoneId(). follow() keeps the
// promise while the program runs: at most once a second it looks at the
// link again, and a zone the system moved to is pinned in its place.
#include <QByteArray>
#include <QString>

class PinnedLocalZone {
public:
    // Pins the zone the link names (the system's: /etc/localtime); what
    // was pinned, empty when TZ was left as it was. Called once at start,
    // before any thread runs.
    static QByteArray pin(const QString& link = QStringLiteral("/etc/localtime"));
    // Follows a change of the system's zone (cheap: at most one look at the
    // link a second); nothing when pin() pinned nothing. Readers of stored
    // moments call it once per statement.
    static void follow();
    // The same look at the link now; true when the pinned zone changed.
    static bool followNow();

    // The zone name a link into the zone folder names ("Europe/Berlin"),
    // when that name reads the same file; empty otherwise.
    static QByteArray zoneOfLink(const QString& link);
};
