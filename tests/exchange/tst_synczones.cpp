// Appointments through the OutLook同步 when zones differ: an item made in
// the program goes out in the machine's zone (its TZID with the zone's
// VTIMEZONE, UTC on a machine that keeps UTC), so python-icalendar and khal
// in another zone see the same instant; and once the machine's zone
// changes, an appointment whose subject alone was edited in the schedule
// editor keeps its file's times byte for byte (the row's times did not
// change, so none is written).
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/DataModule.h"
#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"
#include "platform/DbTime.h"
#include "platform/SqlQuery.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleItemEditor.h"

#include <QLineEdit>
#include <QTimeZone>

namespace {

// The files' appointments lie in March 2027; the pass takes what lies
// within 100 days of this moment.
const QDateTime kZonesNow(QDate(2027, 2, 27), QTime(12, 0));

// python-icalendar writing one appointment of an hour (argv: the store
// folder, the UID, the summary, its start as written, its zone: ""
// floating, "Z" UTC or an IANA name).
const char* const kZonedEventScript = "import sys, datetime, icalendar, pytz\n"
                                      "root, uid, title, start, zone = sys.argv[1:6]\n"
                                      "s = datetime.datetime.fromisoformat(start)\n"
                                      "if zone == \"Z\":\n"
                                      "    s = s.replace(tzinfo=pytz.utc)\n"
                                      "elif zone:\n"
                                      "    s = pytz.timezone(zone).localize(s)\n"
                                      "cal = icalendar.Calendar()\n"
                                      "cal.add(\"prodid\", \"-//other//py//EN\")\n"
                                      "cal.add(\"version\", \"2.0\")\n"
                                      "ev = icalendar.Event()\n"
                                      "ev.add(\"uid\", uid)\n"
                                      "ev.add(\"summary\", title)\n"
                                      "ev.add(\"dtstamp\", datetime.datetime(2027, 2, 20, tzinfo=pytz.utc))\n"
                                      "ev.add(\"dtstart\", s)\n"
                                      "ev.add(\"dtend\", s + datetime.timedelta(hours=1))\n"
                                      "cal.add_component(ev)\n"
                                      "open(root + \"calendar/\" + uid + \".ics\", \"wb\").write(cal.to_ical())\n";

// python-icalendar reading an event's start as a UTC instant.
QString pythonStart(const QString& path, QString* err)
{
    const char* script
        = "import sys, datetime, icalendar\n"
          "cal = icalendar.Calendar.from_ical(open(sys.argv[1], \"rb\").read())\n"
          "for ev in cal.walk(\"VEVENT\"):\n"
          "    print(ev.decoded(\"dtstart\").astimezone(datetime.timezone.utc).strftime(\"%Y-%m-%d %H:%M\"))\n";
    return VdirClients::run(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral("-c"), QString::fromLatin1(script), path}, err)
        .trimmed();
}

// The first line of the event that starts with head (folds undone).
QByteArray eventLine(const QByteArray& file, const QByteArray& head)
{
    QByteArray unfolded = file;
    unfolded.replace("\r\n ", "");
    bool inside = false;
    for (const QByteArray& l : unfolded.split('\n')) {
        inside = inside || l.startsWith("BEGIN:VEVENT");
        if (inside && l.startsWith(head)) return l.trimmed();
    }
    return {};
}

} // namespace

class TestSyncZones : public QObject, protected SyncMainWindow {
    Q_OBJECT

    SyncResult sync(int direction)
    {
        VdirItemStore store(VdirItemStore::configuredFolder());
        SyncPasses passes(Db(), store);
        return passes.syncCalendar(direction);
    }
    void emptySchedule()
    {
        for (const char* sql : {"delete from rctable", "delete from rcmytask"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
        QVERIFY(QDir().mkpath(VdirClients::root() + "calendar"));
    }
    // khal's listing of the day in the machine's zone now.
    static QString khalDay(const QDate& day, QString* err)
    {
        return VdirClients::run("khal", {"-c", VdirClients::khalConfig(), "list", day.toString("yyyy-MM-dd"), "1d"},
                                err);
    }

private Q_SLOTS:
    void init() { freshHome(); }
    void cleanup() { closeProgram(); }

    // An appointment made in the program at 09:00 goes out in the
    // machine's zone; python-icalendar reads the instant it is here, and
    // khal in Berlin lists it at Berlin's time of that instant.
    void itemsMadeHereGoOutInTheMachinesZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("dtstart"); // "@" for the day
        QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai") << QByteArray("DTSTART;TZID=Asia/Shanghai:@T090000");
        QTest::newRow("New York in summer time")
            << QByteArray("America/New_York") << QByteArray("DTSTART;TZID=America/New_York:@T090000");
        QTest::newRow("a machine that keeps UTC") << QByteArray("Etc/UTC") << QByteArray("DTSTART:@T090000Z");
    }
    void itemsMadeHereGoOutInTheMachinesZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, dtstart);
        const QDate day(2027, 3, 15); // New York keeps summer time from 14 March
        QDateTime instant;
        QString path;
        {
            LocalZone here(zone);
            FixedClock clock(kZonesNow);
            account_ = std::make_unique<TestAccount>(QStringLiteral("made"));
            emptySchedule();
            const QDateTime start(day, QTime(9, 0));
            instant = start.toUTC();
            QVERIFY(
                Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,isalarm,myfield1,myfield2,myfield3,"
                          "updatetime,groupid) values ('周例会',?,?,0,1,1,15,60,'2027-02-01 00:00:00',0)",
                          {DbTime::toText(start), DbTime::toText(start.addSecs(3600))}));
            const SyncResult r = sync(3);
            QVERIFY(r.ok());
            QCOMPARE(r.sent, 1);
            QCOMPARE(VdirClients::files("calendar").size(), 1);
            path = VdirClients::files("calendar").first();
            const QByteArray file = VdirClients::read(path);
            dtstart.replace("@", day.toString("yyyyMMdd").toLatin1());
            QCOMPARE(eventLine(file, "DTSTART"), dtstart);
            QCOMPARE(eventLine(file, "DTEND"), QByteArray(dtstart).replace("DTSTART", "DTEND").replace("T09", "T10"));
            const bool utc = dtstart.endsWith('Z');
            QCOMPARE(file.contains("BEGIN:VTIMEZONE\r\nTZID:" + zone + "\r\n"), !utc);
            QVERIFY2(file.indexOf("END:VTIMEZONE") < file.indexOf("BEGIN:VEVENT"), file.constData());
            QVERIFY2(file.contains("TRIGGER:-PT15M\r\n"), file.constData());
            // Settled both ways.
            const SyncResult again = sync(3);
            QVERIFY(again.ok());
            QCOMPARE(again.written + again.sent, 0);
        }
        QString err;
        QCOMPARE(pythonStart(path, &err), instant.toString("yyyy-MM-dd HH:mm"));
        LocalZone berlin("Europe/Berlin");
        const QDateTime there = instant.toLocalTime();
        const QString listed = khalDay(there.date(), &err);
        QVERIFY2(listed.contains(there.toString("HH:mm") + QLatin1Char('-') + there.addSecs(3600).toString("HH:mm")
                                 + QStringLiteral(" 周例会")),
                 qPrintable(listed + err));
    }

    // Synced on a machine in Shanghai, then the machine keeps UTC: the
    // subject edited in the schedule editor goes out alone, every time line
    // of the file stays as it was byte for byte, and khal shows the same
    // instant as before with the new subject.
    void subjectEditAfterTheZoneChangedKeepsTheTimes_data()
    {
        QTest::addColumn<QString>("source"); // "": made in the program; a data file; else "zone:" for python
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDateTime>("instant"); // the start as an instant
        const QDateTime nine(QDate(2027, 3, 1), QTime(9, 0), QTimeZone("Asia/Shanghai"));
        QTest::newRow("made in the program") << ""
                                             << "晨会" << nine;
        QTest::newRow("Outlook's own zone") << "event-outlook-zone.ics"
                                            << "北京会议" << nine;
        QTest::newRow("New York") << "zone:America/New_York"
                                  << "纽约会议"
                                  << QDateTime(QDate(2027, 3, 1), QTime(9, 0), QTimeZone("America/New_York"));
        QTest::newRow("UTC") << "zone:Z"
                             << "协调会议" << QDateTime(QDate(2027, 3, 1), QTime(9, 0), QTimeZone::utc());
        QTest::newRow("floating") << "zone:"
                                  << "本地会议" << nine;
    }
    void subjectEditAfterTheZoneChangedKeepsTheTimes()
    {
        QFETCH(QString, source);
        QFETCH(QString, title);
        QFETCH(QDateTime, instant);
        LocalZone shanghai("Asia/Shanghai");
        FixedClock clock(kZonesNow);
        QVERIFY(openProgram(QStringLiteral("zones"), false));
        emptySchedule();
        QString err;
        if (source.isEmpty()) {
            QVERIFY(Db().exec(
                "insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime,groupid) values "
                "(?,?,?,0,'2027-02-01 00:00:00',0)",
                {title, DbTime::toText(instant.toLocalTime()), DbTime::toText(instant.toLocalTime().addSecs(3600))}));
        } else if (source.startsWith(QLatin1String("zone:"))) {
            const QString zone = source.mid(5);
            const QDateTime wall = zone.isEmpty() ? instant.toLocalTime()
                : zone == QLatin1String("Z")      ? instant.toUTC()
                                                  : instant.toTimeZone(QTimeZone(zone.toLatin1()));
            QVERIFY2(!VdirClients::run("/usr/bin/python3",
                                       {"-c", QString::fromLatin1(kZonedEventScript), VdirClients::root(), "other",
                                        title, wall.toString("yyyy-MM-ddTHH:mm"), zone},
                                       &err)
                          .isNull(),
                     qPrintable(err));
        } else {
            VdirClients::write(VdirClients::root() + "calendar/" + source,
                               VdirClients::read(QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/") + source));
        }
        QVERIFY(sync(3).ok());
        QCOMPARE(VdirClients::files("calendar").size(), 1);
        const QString path = VdirClients::files("calendar").first();
        const QByteArray before = VdirClients::read(path);
        const qint64 row = Db().scalar("select id from rctable where rctitle=?", {title}).toLongLong();
        QVERIFY(row > 0);
        const QString stored = Db().scalar("select startdate from rctable where id=?", {row}).toString();

        LocalZone utc("Etc/UTC");
        clock.advance(3600);
        OpenScheduleOccurrenceAlone(row);
        ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e);
        QTRY_VERIFY(e->isVisible());
        e->subjectEdit->setText(title + QStringLiteral("改"));
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QTRY_VERIFY(!ScheduleItemEditor::sharedEditor(false));
        // The row kept its times as it stores them.
        QCOMPARE(Db().scalar("select startdate from rctable where id=?", {row}).toString(), stored);

        const SyncResult r = sync(3);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 1);
        const QByteArray after = VdirClients::read(path);
        QVERIFY2(after.contains("SUMMARY:" + (title + QStringLiteral("改")).toUtf8()), after.constData());
        for (const QByteArray& head : {QByteArray("DTSTART"), QByteArray("DTEND")})
            QCOMPARE(eventLine(after, head), eventLine(before, head));
        QCOMPARE(after.count("VTIMEZONE"), before.count("VTIMEZONE"));
        const QDateTime shown = source == QLatin1String("zone:") ? QDateTime(instant.toLocalTime().date(), QTime(9, 0))
                                                                 : instant.toLocalTime();
        const QString listed = khalDay(shown.date(), &err);
        QVERIFY2(listed.contains(shown.toString("HH:mm") + QLatin1Char('-') + shown.addSecs(3600).toString("HH:mm")
                                 + QLatin1Char(' ') + title + QStringLiteral("改")),
                 qPrintable(listed + err));
        const SyncResult again = sync(3);
        QVERIFY(again.ok());
        QCOMPARE(again.written + again.sent, 0);
        QCOMPARE(VdirClients::read(path), after);
    }
};

QM_TEST_MAIN(TestSyncZones)
#include "tst_synczones.moc"
