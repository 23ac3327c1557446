#pragma once
// What the series tests share: the calendar pass, an empty schedule, the
// data files' moment, a data file put into the store's calendar, python-icalendar writing an event with a rule
// and dateutil expanding it, and the program's series and its rows.
#include "VdirClients.h"
#include "core/DataModule.h"
#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"
#include "platform/DbTime.h"
#include "platform/SqlQuery.h"

#include <QDateTime>
#include <QDir>
#include <QTest>
#include <QStringList>

namespace SeriesFiles {

// The calendar pass over the store's folder in one direction.
inline SyncResult sync(int direction)
{
    VdirItemStore store(VdirItemStore::configuredFolder());
    SyncPasses passes(Db(), store);
    return passes.syncCalendar(direction);
}

// No schedule item in the account, the store's calendar folder there.
inline void emptySchedule()
{
    for (const char* sql : {"delete from rctable", "delete from rcmytask"}) QVERIFY(Db().exec(QString::fromLatin1(sql)));
    QVERIFY(QDir().mkpath(VdirClients::root() + "calendar"));
}

// The data files' series lie in March 2027 (1 March is a Monday).
inline const QDateTime kNow(QDate(2027, 2, 27), QTime(12, 0));

inline QString place(const QString& name)
{
    const QString to = VdirClients::root() + QStringLiteral("calendar/") + name;
    VdirClients::write(to, VdirClients::read(QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/") + name));
    return to;
}

// The occurrences of every series in a file as dateutil expands its RRULE
// and EXDATE ("yyyy-mm-dd HH:MM" in the machine's local time), one a line.
inline QString dateutilDates(const QString& path, QString* err)
{
    const char* script = R"PY(
import sys, icalendar
from dateutil import rrule
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
for ev in cal.walk("VEVENT"):
    start = ev.decoded("dtstart")
    dates = rrule.rruleset()
    dates.rrule(rrule.rrulestr(ev.get("rrule").to_ical().decode(), dtstart=start))
    ex = ev.get("exdate")
    for group in (ex if isinstance(ex, list) else [ex] if ex is not None else []):
        for d in group.dts:
            dates.exdate(d.dt)
    for d in dates:
        print((d.astimezone() if d.tzinfo else d).strftime("%Y-%m-%d %H:%M"))
)PY";
    return VdirClients::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path}, err);
}

// python-icalendar writing one event with a rule (argv: the store folder,
// the UID, DTSTART (a date alone: all day), its zone: "" floating, "Z" UTC
// or an IANA name, the RRULE), then dateutil's expansion of it in the
// machine's local time.
inline const char* const kRuleEventScript =
    "import sys, datetime, icalendar, pytz\n"
    "from dateutil import rrule\n"
    "root, uid, start, zone, rule = sys.argv[1:6]\n"
    "s = datetime.datetime.fromisoformat(start)\n"
    "allday = len(start) == 10\n"
    "first = s\n"
    "if allday:\n"
    "    s = s.date()\n"
    "elif zone == \"Z\":\n"
    "    s = s.replace(tzinfo=pytz.utc)\n"
    "elif zone:\n"
    "    s = pytz.timezone(zone).localize(s)\n"
    "cal = icalendar.Calendar()\n"
    "cal.add(\"prodid\", \"-//other//py//EN\")\n"
    "cal.add(\"version\", \"2.0\")\n"
    "ev = icalendar.Event()\n"
    "ev.add(\"uid\", uid)\n"
    "ev.add(\"summary\", uid)\n"
    "ev.add(\"dtstamp\", datetime.datetime(2027, 2, 20, tzinfo=pytz.utc))\n"
    "ev.add(\"dtstart\", s)\n"
    "ev.add(\"dtend\", s + datetime.timedelta(days=1) if allday else s + datetime.timedelta(hours=1))\n"
    "ev.add(\"rrule\", icalendar.vRecur.from_ical(rule))\n"
    "cal.add_component(ev)\n"
    "open(root + \"calendar/\" + uid + \".ics\", \"wb\").write(cal.to_ical())\n"
    "for d in rrule.rrulestr(rule, dtstart=first if allday else s):\n"
    "    print((d.astimezone() if d.tzinfo else d).strftime(\"%Y-%m-%d %H:%M\"))\n";

// The starts of a series' occurrence rows in the same form.
inline QString rowDates(qint64 series)
{
    QStringList out;
    SqlQuery q(&Db());
    if (q.run(QStringLiteral("select startdate from rctable where groupid=? order by startdate"), {series}))
        for (; !q.eof(); q.next()) out << DbTime::fromDb(q.value(0)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

inline qint64 onlySeries()
{
    return Db().scalar(QStringLiteral("select id from rcmytask where activelevel between 1 and 4")).toLongLong();
}

} // namespace SeriesFiles
