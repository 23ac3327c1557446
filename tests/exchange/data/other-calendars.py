#!/usr/bin/python3
# Writes the calendar files of other programs that the sync tests read, with
# python-icalendar as those programs write them: events in zones only their
# own VTIMEZONE defines (an Outlook-style name, an Evolution-style path, a
# zone with summer time, a TZID defined nowhere), a recurring to-do, alarms
# at their limits (a 20-digit trigger, a trigger counted from a start the
# to-do does not have, one 15 minutes after the start) and series (weekly
# on Monday and Wednesday, one with an occurrence changed on its own, one
# whose rule no schedule rule holds).
#
# Every date is in March and April 2027 (1 March 2027 is a Monday). Run it
# from anywhere: the files land beside it.
#   /usr/bin/python3 tests/exchange/data/other-calendars.py
import datetime
import os

import icalendar

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = datetime.datetime(2027, 2, 20, 8, 0, tzinfo=datetime.timezone.utc)
DAY = datetime.date(2027, 3, 1)

OUTLOOK_CHINA = "(UTC+08:00) Beijing, Chongqing, Hong Kong, Urumqi"
EVOLUTION_CHINA = "/freeassociation.sourceforge.net/Tzfile/Asia/Shanghai"
OUTLOOK_BERLIN = "(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"


def calendar(prodid):
    cal = icalendar.Calendar()
    cal.add("prodid", prodid)
    cal.add("version", "2.0")
    return cal


def observance(kind, start, offset_from, offset_to, rule=None, name=None):
    part = icalendar.TimezoneStandard() if kind == "standard" else icalendar.TimezoneDaylight()
    if name:
        part.add("tzname", name)
    part.add("dtstart", start)
    if rule:
        part.add("rrule", rule)
    part.add("tzoffsetfrom", datetime.timedelta(hours=offset_from))
    part.add("tzoffsetto", datetime.timedelta(hours=offset_to))
    return part


def zone(tzid, *parts, location=None):
    tz = icalendar.Timezone()
    tz.add("tzid", tzid)
    if location:
        tz.add("x-lic-location", location)
    for p in parts:
        tz.add_component(p)
    return tz


def event(uid, summary, start, end, tzid=None, **extra):
    ev = icalendar.Event()
    ev.add("uid", uid)
    ev.add("dtstamp", STAMP)
    ev.add("summary", summary)
    params = {"TZID": tzid} if tzid else {}
    ev.add("dtstart", start, parameters=params)
    ev.add("dtend", end, parameters=params)
    for key, value in extra.items():
        ev.add(key.replace("_", "-"), value)
    return ev


def todo(uid, summary, start, due, **extra):
    t = icalendar.Todo()
    t.add("uid", uid)
    t.add("dtstamp", STAMP)
    t.add("summary", summary)
    if start:
        t.add("dtstart", start)
    t.add("due", due)
    for key, value in extra.items():
        t.add(key, value)
    return t


def alarm(trigger, **params):
    a = icalendar.Alarm()
    a.add("action", "DISPLAY")
    a.add("description", "提醒")
    a.add("trigger", trigger, parameters=params)
    return a


def at(day, hour, minute=0):
    return datetime.datetime.combine(day, datetime.time(hour, minute))


def save(name, cal, replace=None):
    data = cal.to_ical()
    # A value python-icalendar will not write as such (it checks triggers).
    for old, new in (replace or {}).items():
        data = data.replace(old, new)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# Outlook: the zone by its display name, defined by one STANDARD block.
cal = calendar("-//Microsoft Corporation//Outlook 16.0 MIMEDIR//EN")
cal.add("method", "PUBLISH")
cal.add_component(zone(OUTLOOK_CHINA, observance("standard", datetime.datetime(1601, 1, 1), 8, 8)))
cal.add_component(event("outlook-zone", "北京会议", at(DAY, 9), at(DAY, 10), OUTLOOK_CHINA))
save("event-outlook-zone.ics", cal)

# Evolution: the zone by its path under the libical prefix.
cal = calendar("-//Ximian//NONSGML Evolution Calendar//EN")
cal.add_component(zone(EVOLUTION_CHINA, observance("standard", datetime.datetime(1970, 1, 1), 8, 8, name="CST"),
                       location="Asia/Shanghai"))
cal.add_component(event("evolution-zone", "上海会议", at(DAY, 14), at(DAY, 15, 30), EVOLUTION_CHINA))
save("event-evolution-zone.ics", cal)

# Outlook with summer time (from the last Sunday of March, 28 March 2027).
cal = calendar("-//Microsoft Corporation//Outlook 16.0 MIMEDIR//EN")
cal.add_component(zone(
    OUTLOOK_BERLIN,
    observance("standard", datetime.datetime(1601, 10, 28, 3), 2, 1, {"freq": "yearly", "byday": "-1su", "bymonth": 10}),
    observance("daylight", datetime.datetime(1601, 3, 25, 2), 1, 2, {"freq": "yearly", "byday": "-1su", "bymonth": 3})))
cal.add_component(event("outlook-summer", "柏林会议", at(datetime.date(2027, 4, 5), 9), at(datetime.date(2027, 4, 5), 10),
                        OUTLOOK_BERLIN))
save("event-outlook-summer-zone.ics", cal)

# A TZID no block and no zone database defines.
cal = calendar("-//other//EN")
cal.add_component(event("undefined-zone", "无名时区", at(DAY, 9), at(DAY, 10), "Office Time"))
save("event-undefined-zone.ics", cal)

# A to-do due every week.
cal = calendar("-//other//EN")
cal.add_component(todo("todo-recurring", "每周交报表", at(DAY, 9), at(DAY, 17), rrule={"freq": "weekly", "count": 10},
                       status="NEEDS-ACTION"))
save("todo-recurring.ics", cal)

# Triggers: 20 digits in an event and a to-do, one counted from the start of
# a to-do without DTSTART, and one 15 minutes after an event's start.
cal = calendar("-//other//EN")
ev = event("trigger-20-digits", "大数提醒", at(DAY, 9), at(DAY, 10))
ev.add_component(alarm(datetime.timedelta(days=1)))
cal.add_component(ev)
save("event-trigger-20-digits.ics", cal, {b"TRIGGER:P1D": b"TRIGGER:P99999999999999999999"})

cal = calendar("-//other//EN")
task = todo("todo-trigger-20-digits", "大数提醒任务", at(DAY, 9), at(DAY, 17))
task.add_component(alarm(datetime.timedelta(days=1)))
cal.add_component(task)
save("todo-trigger-20-digits.ics", cal, {b"TRIGGER:P1D": b"TRIGGER:P99999999999999999999"})

cal = calendar("-//other//EN")
task = todo("todo-trigger-without-start", "无开始的提醒", None, at(DAY, 17))
task.add_component(alarm(datetime.timedelta(minutes=-30), RELATED="START"))
cal.add_component(task)
save("todo-trigger-without-start.ics", cal)

cal = calendar("-//other//EN")
ev = event("trigger-pt15m", "开始后提醒", at(DAY, 9), at(DAY, 10))
ev.add_component(alarm(datetime.timedelta(minutes=15)))
cal.add_component(ev)
save("event-trigger-pt15m.ics", cal)

# Series: weekly on Monday and Wednesday six times; the same with its
# second occurrence moved on its own; and a rule no schedule rule holds
# (every second Monday and Wednesday of a month).
cal = calendar("-//other//EN")
cal.add_component(event("weekly-mo-we", "周一周三例会", at(DAY, 9), at(DAY, 10),
                        rrule={"freq": "weekly", "byday": ["mo", "we"], "count": 6}))
save("event-weekly-mo-we.ics", cal)

cal = calendar("-//other//EN")
cal.add_component(event("series-override", "有例外的例会", at(DAY, 11), at(DAY, 12),
                        rrule={"freq": "weekly", "byday": ["mo", "we"], "count": 6}))
moved = event("series-override", "有例外的例会（改到周四）", at(DAY + datetime.timedelta(days=3), 11),
              at(DAY + datetime.timedelta(days=3), 12))
moved.add("recurrence-id", at(DAY + datetime.timedelta(days=2), 11))
cal.add_component(moved)
save("event-series-override.ics", cal)

cal = calendar("-//other//EN")
cal.add_component(event("rule-beyond-editor", "每月第二个周一周三", at(datetime.date(2027, 3, 8), 9),
                        at(datetime.date(2027, 3, 8), 10),
                        rrule={"freq": "monthly", "byday": ["2mo", "2we"], "count": 6}))
save("event-rule-beyond-editor.ics", cal)
