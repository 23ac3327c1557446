// The iCalendar file of schedule items: its header and events, text
// escaping, alarms at the moment the reminder comes, all-day items by their
// days, and each recurrence written as one event whose RRULE, EXDATE and
// RECURRENCE-ID events give, expanded by python3-dateutil, the series' own
// occurrence rows, for every rule of the schedule's rule table.
#include "schedule/ScheduleRuleCases.h"
#include "support/FixedClock.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/DataModule.h"
#include "exchange/ICalWriter.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "schedule/ScheduleItemStore.h"
#include "schedule/ScheduleRecurrence.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

// 2024-05-20 is a Monday.
const QDateTime kIcalNow(QDate(2024, 5, 20), QTime(10, 0));

// Builds a record in memory and saves nothing, so a test can still change the fields before
// icalSave writes them. The alarm moment starts out equal to the item's start.
ScheduleItemRecord icalItem(const QDateTime& start, const QDateTime& end, const QString& subject)
{
    ScheduleItemRecord r;
    r.subject = subject;
    r.start = start;
    r.end = end;
    r.alarmAt = start;
    // newItemRule is given the test's clock, not the item's date, so rangeStart is then set to the
    // start day. Without that, an item of June 2024 would keep a range worked out from 20 May.
    r.repeat = ScheduleRecurrence::newItemRule(kIcalNow);
    r.repeat.rangeStart = start.date();
    return r;
}

// Saves the record and returns its id, or 0 on failure, which is why callers test for a value
// above 0. For a repeating item the callers use this id as the groupid of the series' rows. Repeat
// fields must be set before this call, since the range is brought in line here and the store gets
// a copy of the record as it then stands.
qint64 icalSave(ScheduleItemRecord& r)
{
    if (r.repeat.on) ScheduleRecurrence::syncRecurrenceRange(r.repeat, r.start.date());
    ScheduleSaveInput in;
    in.record = r;
    const ScheduleSaveResult res = ScheduleItemStore(Db()).save(in);
    return res.ok ? res.id : 0;
}

// Reads the start of each row of the series from the database, as the independent answer that the
// exported file is compared with. The texts are in time order. A failed query gives an empty list,
// so a caller that needs rows must check for them itself.
QStringList startsOf(qint64 series)
{
    QStringList out;
    SqlQuery q(&Db());
    if (!RunSql(q, "select startdate from rctable where groupid=? order by startdate", {series})) return out;
    for (; !q.eof(); q.next()) out << q.str("startdate");
    return out;
}

// Splits the file at CRLF without unfolding, so a search for a whole line works on lines short
// enough not to be folded. The longest RRULE line expected below, the one for day 31, has 73
// octets and stays under the limit of 75.
QStringList icalLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // The CRLF that ends the file leaves one empty element after the split. Just that one is
    // dropped, so a blank line elsewhere stays in the list and oneItem can find it.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// What python3-icalendar and dateutil read from the file: every component's
// parse errors, the events, and every instance start (rules expanded,
// EXDATE removed, RECURRENCE-ID events in place of their dates).
QJsonObject icalParse(const QByteArray& bytes)
{
    // The directory and the file in it last until this function returns, so they are still there
    // while Python reads them. Failures return an empty object, whose missing errors also read as
    // an empty array; callers therefore go on to check the events, the starts or the presence of
    // the key.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cal.ics"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    // Closing flushes what QFile still buffers; the child process could otherwise read a shortened
    // calendar.
    f.close();
    // Dates become midnight datetimes, so all-day and timed events share one text format. EXDATE
    // is a single object or a list, depending on how often the property occurs, and both forms are
    // handled. A RECURRENCE-ID event adds no start of its own: it replaces the rule's start of the
    // same moment, so an override that matches no instance of the rule drops out of the starts and
    // the comparison with the rows fails.
    const char* script =
        "import sys, json, icalendar, datetime\n"
        "from dateutil.rrule import rrulestr, rruleset\n"
        "def moment(d):\n"
        "    return d if isinstance(d, datetime.datetime) else datetime.datetime.combine(d, datetime.time())\n"
        "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
        "errors = [str(e) for c in cal.walk() for e in c.errors]\n"
        "events, starts, moved = [], [], {}\n"
        "fmt = lambda d: d.strftime('%Y-%m-%d %H:%M:%S')\n"
        "for e in cal.walk('VEVENT'):\n"
        "    s = moment(e.decoded('DTSTART'))\n"
        "    ev = {'uid': str(e.get('UID')), 'summary': str(e.get('SUMMARY')), 'dtstart': fmt(s),\n"
        "          'dtend': fmt(moment(e.decoded('DTEND'))) if e.get('DTEND') is not None else '',\n"
        "          'allday': not isinstance(e.decoded('DTSTART'), datetime.datetime),\n"
        "          'alarms': [str(a.get('ACTION')) + '|' + a.get('TRIGGER').to_ical().decode() for a in e.walk('VALARM')]}\n"
        "    if e.get('RECURRENCE-ID') is not None:\n"
        "        moved[fmt(moment(e.decoded('RECURRENCE-ID')))] = fmt(s)\n"
        "    elif e.get('RRULE') is not None:\n"
        "        ev['rrule'] = e.get('RRULE').to_ical().decode()\n"
        "        rs = rruleset()\n"
        "        rs.rrule(rrulestr(ev['rrule'], dtstart=s))\n"
        "        ex = e.get('EXDATE')\n"
        "        for x in (ex if isinstance(ex, list) else [ex] if ex is not None else []):\n"
        "            for d in x.dts: rs.exdate(moment(d.dt))\n"
        "        starts += [fmt(d) for d in rs]\n"
        "    else:\n"
        "        starts.append(fmt(s))\n"
        "    events.append(ev)\n"
        "starts = sorted(moved.get(d, d) for d in starts)\n"
        "print(json.dumps({'errors': errors, 'events': events, 'starts': starts}, ensure_ascii=False))\n";
    QProcess p;
    // With -c, Python puts the next argument in sys.argv[1], which is where the script looks for
    // the file's path.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // Covers a Python that did not start, one that ran past 60 seconds, and a script that ended
    // with an exception, such as a missing module or a file the parser refuses. The error text
    // goes to the test log, as the caller sees just an empty object.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Turns a JSON array into a string list that QCOMPARE can print. A missing key or a value that is
// no array gives an empty list.
QStringList texts(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray()) out << x.toString();
    return out;
}

} // namespace

// Each test saves items through icalSave, exports the account with exportAll, and checks the bytes
// twice: literally by line, and by what icalParse reads from them. The literal checks fix the
// chosen form, the parsed ones its meaning. Since exports without a period are meant to cover the
// whole account, the event counts hold only if no item is left from an earlier test.
class TestIcal : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAccount> account_;

    // Exports with a fixed UTC stamp, which makes the DTSTAMP line predictable. A failed export
    // gives empty bytes, and these fail the line and event checks that follow in the tests.
    static QByteArray exportAll(const ICalPeriod& period = {})
    {
        QByteArray out;
        const bool ok = ICalWriter::writeICalendar(Db(), period, QDateTime(QDate(2024, 5, 20), QTime(10, 0), Qt::UTC), out);
        return ok ? out : QByteArray();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and also before each data row, so every row of
    // a table starts with its own new account. cleanup drops the old account before the next
    // reset.
    void init()
    {
        TestHome::reset();
        account_ = std::make_unique<TestAccount>("ical");
    }
    void cleanup() { account_.reset(); }

    void emptyCalendar()
    {
        const QByteArray bytes = exportAll();
        QCOMPARE(icalLines(bytes), (QStringList{"BEGIN:VCALENDAR", "PRODID:墨舟 520", "VERSION:2.0", "METHOD:PUBLISH",
                                                "END:VCALENDAR"}));
        const QJsonObject o = icalParse(bytes);
        // Tells a real parse from a failed one. Both give an empty errors array when read, but
        // only the object printed by the script has the key.
        QVERIFY(o.contains("errors"));
        QVERIFY(o["errors"].toArray().isEmpty());
    }

    void oneItem()
    {
        FixedClock clock(kIcalNow);
        // The title holds the characters that iCalendar text must escape: semicolon, comma,
        // backslash and line break. The parsed summary is compared with this same string below, so
        // an escape that is missing or applied twice shows up.
        const QString title = QStringLiteral("周会; 议程, 路径 C:\\a\n第二行");
        ScheduleItemRecord r = icalItem(QDateTime(QDate(2008, 12, 1), QTime(9, 0)),
                                        QDateTime(QDate(2008, 12, 1), QTime(10, 30)), title);
        r.alarmOn = true;
        // 15 minutes before 09:00 is 08:45, which the file must give relative to the start as
        // -PT15M.
        r.alarmAt = r.start.addSecs(-15 * 60);
        r.notes = QStringLiteral("带上报告");
        const qint64 id = icalSave(r);
        QVERIFY(id > 0);
        const QByteArray bytes = exportAll();
        const QStringList lines = icalLines(bytes);
        QVERIFY(!lines.contains(QString()));  // no blank lines
        QCOMPARE(lines.mid(0, 4), (QStringList{"BEGIN:VCALENDAR", "PRODID:墨舟 520", "VERSION:2.0", "METHOD:PUBLISH"}));
        const int begin = int(lines.indexOf("BEGIN:VEVENT"));
        // indexOf gives -1 when there is no event, and the lines after this one index from begin.
        QVERIFY(begin > 0);
        // The item's own times are written as local times without a zone, while DTSTAMP ends in Z
        // because the stamp passed in is UTC.
        QCOMPARE(lines[begin + 1], QStringLiteral("DTSTART:20081201T090000"));
        QCOMPARE(lines[begin + 2], QStringLiteral("DTEND:20081201T103000"));
        QCOMPARE(lines[begin + 3], QStringLiteral("DTSTAMP:20240520T100000Z"));
        QVERIFY(lines[begin + 4].startsWith("UID:"));
        QVERIFY(lines.contains("ACTION:DISPLAY"));
        QVERIFY(lines.contains("TRIGGER:-PT15M"));
        QCOMPARE(lines.last(), QStringLiteral("END:VCALENDAR"));
        // Folded lines are at most 75 octets.
        for (const QByteArray& l : bytes.split('\n')) QVERIFY(l.size() <= 76);

        const QJsonObject o = icalParse(bytes);
        QVERIFY(o["errors"].toArray().isEmpty());
        const QJsonArray events = o["events"].toArray();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].toObject()["summary"].toString(), title);
        QCOMPARE(texts(events[0].toObject()["alarms"]), QStringList{"DISPLAY|-PT15M"});
        QCOMPARE(texts(o["starts"]), QStringList{"2008-12-01 09:00:00"});
    }

    // The alarm comes when the reminder does: a lead before the start (the
    // editor's time point then unused), or the time point itself; an all-day
    // item counts from its midnight. A series' alarm is its rows' alarm.
    void alarmAtTheReminder_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("pointMinutes");  // the time point, minutes from the start
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<bool>("repeating");
        QTest::addColumn<QString>("trigger");
        // The time point of -8 minutes disagrees with the lead of 3 × 60 seconds on purpose: a
        // trigger of -PT8M would show that the writer took the wrong one.
        QTest::newRow("3 minutes before") << true << 3 << 60 << -8 << false << false << "-PT3M";
        QTest::newRow("2 hours before") << true << 2 << 3600 << -8 << false << false << "-PT2H";
        QTest::newRow("1 day before, daily series") << true << 1 << 86400 << 0 << false << true << "-P1D";
        QTest::newRow("at a time point") << false << 3 << 60 << -15 << false << false << "-PT15M";
        // The editor's start of 09:00 less 30 minutes is 08:30. The event itself starts at
        // midnight as a date, so the trigger is positive: 8 hours 30 minutes after it.
        QTest::newRow("all-day, 30 minutes before its start") << true << 30 << 60 << 0 << true << false << "PT8H30M";
        // 13 hours before 09:00 is 20:00 on the previous day, which is 4 hours before the midnight
        // the event starts at.
        QTest::newRow("all-day, the evening before") << false << 0 << 60 << -13 * 60 << true << true << "-PT4H";
    }
    void alarmAtTheReminder()
    {
        QFETCH(bool, before);
        QFETCH(int, amount);
        QFETCH(int, unit);
        QFETCH(int, pointMinutes);
        QFETCH(bool, allDay);
        QFETCH(bool, repeating);
        QFETCH(QString, trigger);
        FixedClock clock(kIcalNow);
        ScheduleItemRecord r = icalItem(QDateTime(QDate(2024, 6, 3), QTime(9, 0)),
                                        QDateTime(QDate(2024, 6, 3), QTime(10, 0)), QStringLiteral("提醒"));
        r.allDay = allDay;
        r.alarmOn = true;
        r.remindBefore = before;
        r.leadAmount = amount;
        r.leadUnit = unit;
        r.alarmAt = r.start.addSecs(pointMinutes * 60);
        if (repeating) {
            // A daily rule with an interval of 1 and three occurrences. The export must still hold
            // a single event, with the one alarm serving all three.
            r.repeat.on = true;
            r.repeat.kind = 1;
            r.repeat.readRuleText(1, "1");
            r.repeat.count = 3;
        }
        QVERIFY(icalSave(r) > 0);
        const QByteArray bytes = exportAll();
        QVERIFY2(icalLines(bytes).contains("TRIGGER:" + trigger), bytes.constData());
        const QJsonObject o = icalParse(bytes);
        QVERIFY(o["errors"].toArray().isEmpty());
        const QJsonArray events = o["events"].toArray();
        QCOMPARE(events.size(), 1);
        QCOMPARE(texts(events[0].toObject()["alarms"]), QStringList{"DISPLAY|" + trigger});
    }

    // An all-day item is written by its days: DTEND the day after its last.
    void allDayItems_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("dtstart");
        QTest::addColumn<QString>("dtend");
        const QDate d(2024, 6, 3);
        QTest::newRow("one day") << QDateTime(d, QTime(0, 0)) << QDateTime(d, QTime(23, 59, 59)) << "20240603"
                                 << "20240604";
        // The times of day are dropped: 3 June 09:00 to 5 June 10:00 covers the 3rd, 4th and 5th,
        // and DTEND is exclusive, so it is the 6th.
        QTest::newRow("three days, times kept from the editor") << QDateTime(d, QTime(9, 0))
                                                                << QDateTime(d.addDays(2), QTime(10, 0)) << "20240603"
                                                                << "20240606";
        // An end at 00:00 on 4 June does not take in that day. The last day is the 3rd and DTEND
        // is the 4th, the same as for the one-day item.
        QTest::newRow("ending at the next midnight") << QDateTime(d, QTime(0, 0)) << QDateTime(d.addDays(1), QTime(0, 0))
                                                     << "20240603" << "20240604";
    }
    void allDayItems()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, dtstart);
        QFETCH(QString, dtend);
        FixedClock clock(kIcalNow);
        ScheduleItemRecord r = icalItem(start, end, QStringLiteral("全天"));
        r.allDay = true;
        QVERIFY(icalSave(r) > 0);
        const QByteArray bytes = exportAll();
        const QStringList lines = icalLines(bytes);
        QVERIFY2(lines.contains("DTSTART;VALUE=DATE:" + dtstart), bytes.constData());
        QVERIFY(lines.contains("DTEND;VALUE=DATE:" + dtend));
        const QJsonObject o = icalParse(bytes);
        QVERIFY(o["errors"].toArray().isEmpty());
        const QJsonObject e = o["events"].toArray().at(0).toObject();
        QVERIFY(e["allday"].toBool());
        QCOMPARE(e["dtstart"].toString(), QDate::fromString(dtstart, "yyyyMMdd").toString("yyyy-MM-dd 00:00:00"));
        QCOMPARE(e["dtend"].toString(), QDate::fromString(dtend, "yyyyMMdd").toString("yyyy-MM-dd 00:00:00"));
    }

    void period()
    {
        FixedClock clock(kIcalNow);
        ScheduleItemRecord a = icalItem(QDateTime(QDate(2024, 6, 1), QTime(9, 0)), QDateTime(QDate(2024, 6, 1), QTime(10, 0)), "甲");
        // Starts before and ends after the chosen day, so a filter that looked just at starts or
        // ends within the period would lose it. The third item begins on 2 June and must stay out.
        ScheduleItemRecord b = icalItem(QDateTime(QDate(2024, 5, 30), QTime(9, 0)), QDateTime(QDate(2024, 6, 2), QTime(10, 0)), "乙");
        ScheduleItemRecord c = icalItem(QDateTime(QDate(2024, 6, 2), QTime(9, 0)), QDateTime(QDate(2024, 6, 2), QTime(10, 0)), "丙");
        QVERIFY(icalSave(a) && icalSave(b) && icalSave(c));
        // Start = end: the items that touch that day.
        ICalPeriod p;
        p.all = false;
        p.from = p.to = QDate(2024, 6, 1);
        QStringList summaries;
        for (const QJsonValue& e : icalParse(exportAll(p))["events"].toArray()) summaries << e.toObject()["summary"].toString();
        summaries.sort();
        QCOMPARE(summaries, (QStringList{"乙", "甲"}));
    }

    void recurrence_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("byEnd");
        QTest::addColumn<int>("countOrDays");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("rrule");  // empty: not checked literally

        // The weekly text is the interval followed by seven flags from Monday to Sunday, so
        // 1,1,0,1,0,0,0,0 means every week on Monday and Wednesday.
        QTest::newRow("weekly Mon Wed count 10") << QDate(2024, 5, 20) << 2 << "1,1,0,1,0,0,0,0" << false << 10 << false
                                                 << "FREQ=WEEKLY;COUNT=10;INTERVAL=1;BYDAY=MO,WE;WKST=MO";
        // WKST is the weekday of the start, so two-week steps count from the start day. From
        // Wednesday 22 May this gives 22, 24 and 27 May, then 5, 7 and 10 June. With WKST=MO,
        // Monday 27 May would fall in the skipped week.
        QTest::newRow("every 2 weeks Mon Wed Fri from a Wednesday")
            << QDate(2024, 5, 22) << 2 << "2,1,0,1,0,1,0,0" << false << 6 << false
            << "FREQ=WEEKLY;COUNT=6;INTERVAL=2;BYDAY=MO,WE,FR;WKST=WE";
        QTest::newRow("daily 2 to an end date") << QDate(2024, 5, 20) << 1 << "2" << true << 15 << false
                                                << "FREQ=DAILY;UNTIL=20240604T235959;INTERVAL=2";
        // 40 days after 23 May is 2 July. UNTIL is a bare date here because DTSTART is one; the
        // timed daily series above has the last second of its end day instead.
        QTest::newRow("all-day every 3 weeks to an end date")
            << QDate(2024, 5, 23) << 2 << "3,0,1,0,1,0,0,1" << true << 40 << true
            << "FREQ=WEEKLY;UNTIL=20240702;INTERVAL=3;BYDAY=SU,TU,TH;WKST=TH";
        QTest::newRow("monthly day 15 every 3") << QDate(2024, 5, 15) << 3 << "1,15,3" << false << 6 << false
                                                << "FREQ=MONTHLY;COUNT=6;INTERVAL=3;BYMONTHDAY=15";
        // In this form the fields are the position, the weekday counted from Monday as 0, and the
        // interval in months. Position 4 stands for the last, so 4,4 becomes -1FR.
        QTest::newRow("monthly last friday") << QDate(2024, 5, 31) << 3 << "2,4,4,1" << false << 8 << false
                                             << "FREQ=MONTHLY;COUNT=8;INTERVAL=1;BYDAY=-1FR";
        QTest::newRow("monthly last day every 2") << QDate(2024, 5, 31) << 3 << "0,-1,2" << false << 7 << false
                                                  << "FREQ=MONTHLY;COUNT=7;INTERVAL=2;BYMONTHDAY=-1";
        // A plain BYMONTHDAY=31 would skip the short months. Taking the last of days 28 to 31 that
        // exists gives 30 June and 28 February 2025, so the twelve occurrences fall in twelve
        // consecutive months.
        QTest::newRow("monthly day 31") << QDate(2024, 5, 31) << 3 << "1,31,1" << false << 12 << false
                                        << "FREQ=MONTHLY;COUNT=12;INTERVAL=1;BYMONTHDAY=28,29,30,31;BYSETPOS=-1";
        QTest::newRow("yearly March 10") << QDate(2024, 3, 10) << 4 << "1,2,10" << false << 4 << false
                                         << "FREQ=YEARLY;COUNT=4;BYMONTH=3;BYMONTHDAY=10";
        // Months are counted from 0, as in the March rule above where 2 is March. Here 1,4,4 reads
        // as second, Friday, May.
        QTest::newRow("yearly second friday of May") << QDate(2024, 5, 10) << 4 << "2,1,4,4" << false << 5 << false
                                                     << "FREQ=YEARLY;COUNT=5;BYMONTH=5;BYDAY=2FR";
        QTest::newRow("yearly first sunday of July") << QDate(2024, 7, 7) << 4 << "2,0,6,6" << false << 3 << false << "";
        // Every rule of the schedule's own table; its weekly rules also as
        // all-day items.
        for (const ScheduleRuleCase& c : ScheduleRuleCases()) {
            // The rule text is left empty, so these rows check the expanded starts alone and do
            // not require the series to be one event.
            QTest::addRow("table: %s", c.name) << c.start << c.kind << c.text << c.byEnd << c.countOrDays << false << "";
            if (c.kind == 2)
                QTest::addRow("table, all-day: %s", c.name)
                    << c.start << c.kind << c.text << c.byEnd << c.countOrDays << true << "";
        }
    }
    void recurrence()
    {
        QFETCH(QDate, start);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, byEnd);
        QFETCH(int, countOrDays);
        QFETCH(bool, allDay);
        QFETCH(QString, rrule);
        FixedClock clock(kIcalNow);
        ScheduleItemRecord r = icalItem(QDateTime(start, QTime(9, 0)), QDateTime(start, QTime(10, 0)), "系列");
        r.allDay = allDay;
        r.repeat.on = true;
        r.repeat.kind = kind;
        r.repeat.byEndDate = byEnd;
        r.repeat.readRuleText(kind, text);
        if (byEnd) r.repeat.rangeEnd = start.addDays(countOrDays);
        else r.repeat.count = countOrDays;
        const qint64 series = icalSave(r);
        QVERIFY(series > 0);
        QStringList rows = startsOf(series);
        // Guards the comparison at the end: with no rows, a failed parse would give an equally
        // empty list and the test would pass without checking a thing.
        QVERIFY(rows.size() > 1);

        const QByteArray bytes = exportAll();
        const QStringList lines = icalLines(bytes);
        if (!rrule.isEmpty()) {
            QCOMPARE(lines.count("BEGIN:VEVENT"), 1);
            QVERIFY2(lines.contains("RRULE:" + rrule), qPrintable(lines.join('\n')));
        }
        const QJsonObject o = icalParse(bytes);
        QVERIFY(o["errors"].toArray().isEmpty());
        QStringList starts = texts(o["starts"]);
        if (allDay) {
            // By their days, each event a day long.
            for (const QJsonValue& e : o["events"].toArray()) {
                QVERIFY(e.toObject()["allday"].toBool());
                const QDateTime s = QDateTime::fromString(e.toObject()["dtstart"].toString(), "yyyy-MM-dd HH:mm:ss");
                QCOMPARE(e.toObject()["dtend"].toString(), s.addDays(1).toString("yyyy-MM-dd HH:mm:ss"));
            }
            // The rows may carry a time of day while the file knows just the day, so 2024-05-23
            // 09:00:00 becomes 2024-05-23 00:00:00 before comparing.
            for (QString& s : rows) s = s.left(10) + QStringLiteral(" 00:00:00");
            std::sort(rows.begin(), rows.end());
        }
        // Both lists are in time order, and list equality also catches a missing, extra or doubled
        // occurrence.
        QCOMPARE(starts, rows);
    }

    // A deleted occurrence becomes an EXDATE, a moved one an event with
    // RECURRENCE-ID; the series keeps one UID, kept for it across exports
    // (no bare row id, which is not unique across accounts).
    void deletedAndMovedOccurrences()
    {
        FixedClock clock(kIcalNow);
        ScheduleItemRecord r = icalItem(QDateTime(QDate(2024, 5, 20), QTime(9, 0)), QDateTime(QDate(2024, 5, 20), QTime(10, 0)), "晨会");
        r.repeat.on = true;
        r.repeat.kind = 1;
        r.repeat.readRuleText(1, "1");
        r.repeat.count = 5;
        const qint64 series = icalSave(r);
        QVERIFY(series > 0);
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select id from rctable where groupid=? order by startdate", {series}));
        // The ids come in start order, so the index is the number of days after 20 May: ids[2] is
        // the 22nd and ids[3] the 23rd.
        QList<qint64> ids;
        for (; !q.eof(); q.next()) ids << q.toInt64("id");
        QCOMPARE(ids.size(), 5);
        QVERIFY(ScheduleItemStore(Db()).deleteItem(ids[2], series));
        // Moves the row directly in the table, which leaves it in its series. Its original start
        // of 23 May 09:00 is no longer in startdate, yet the export must name that moment in
        // RECURRENCE-ID.
        QVERIFY(RunSql(q, "update rctable set startdate='2024-05-24 14:00:00', enddate='2024-05-24 15:00:00' where id=?",
                       {ids[3]}));

        const QByteArray bytes = exportAll();
        const QStringList lines = icalLines(bytes);
        QVERIFY(lines.contains("EXDATE:20240522T090000"));
        QVERIFY(lines.contains("RECURRENCE-ID:20240523T090000"));
        const QJsonObject o = icalParse(bytes);
        QVERIFY(o["errors"].toArray().isEmpty());
        // Expected are 20 and 21 May at 09:00, then 24 May at 09:00 and again at 14:00. The moved
        // occurrence now sorts last, which is why the script sorts after putting the moved starts
        // in place.
        QCOMPARE(texts(o["starts"]), startsOf(series));
        QSet<QString> uids;
        for (const QJsonValue& e : o["events"].toArray()) uids << e.toObject()["uid"].toString();
        // The moved event must share the UID of its series, since a reader matches a RECURRENCE-ID
        // to its series through it.
        QCOMPARE(uids.size(), 1);
        const QString uid = *uids.begin();
        QVERIFY2(uid.size() >= 32 && uid != QString::number(ids[0]), qPrintable(uid));
        // Exports a second time with nothing changed in between; a UID made anew for each export
        // would fail here.
        QVERIFY(icalLines(exportAll()).contains("UID:" + uid));
    }
};

QM_TEST_MAIN(TestIcal)
#include "tst_ical.moc"
