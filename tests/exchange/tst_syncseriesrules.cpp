// Repeating appointments python-icalendar wrote with each kind of rule,
// through the OutLook同步 on a machine in New York: the rules the repeat
// rules hold (the iCalendar export's own forms among them) come in as one
// series with dateutil's dates; the others are named and left as they are.
// An EXDATE leaves out the occurrence at its very moment (a date: the one
// on that day), as RFC 5545 and dateutil match it; a series with an EXRULE
// is named and left as it is.
#include "SeriesFiles.h"
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/TestMain.h"

#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"

using namespace SeriesFiles;

// Checks repeating events read from a file against an independent count of their dates. Each data
// row has a Python script write one event into the calendar folder and print the dates it expects,
// runs one sync over that file, then compares the account's rows with the printed text. The
// script's output is the yardstick for series that are taken in, while refused ones must give a
// reason, leave no rows and keep their file byte for byte. The zone and the clock are set before
// the account is made, the schedule is emptied before the sync, and the account is held in
// account_ until cleanup.
class TestSyncSeriesRules : public QObject, protected SyncMainWindow {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each data row as well, so the rows can reuse the same account name
    // and the same file name.
    void init() { freshHome(); }
    // Also runs after a check has failed and returned early from the test.
    void cleanup() { closeProgram(); }

    // A refusal is a fragment of the skip reason, not the whole message. The rows down to the
    // Shanghai one are held, the rest refused.
    void rulesTheRepeatRulesHold_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("refusal"); // empty: held
        QTest::newRow("every second day") << "2027-03-01T09:00" << "" << "FREQ=DAILY;INTERVAL=2;COUNT=5" << "";
        // Gives March 1, 5, 15, 19 and 29, then April 2 and 12; Friday April 16 falls after the
        // end.
        QTest::newRow("every second week, Monday and Friday, until")
            << "2027-03-01T09:00" << "" << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;UNTIL=20270415T235959" << "";
        // With an interval of 1 the week's start has no effect on the dates, so WKST=TU must not
        // be a ground for refusal.
        QTest::newRow("weekly as the export writes it")
            << "2027-03-02T09:00" << "" << "FREQ=WEEKLY;COUNT=10;INTERVAL=1;BYDAY=TU;WKST=TU" << "";
        QTest::newRow("last day of the month") << "2027-03-31T09:00" << "" << "FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=4" << "";
        // BYSETPOS=-1 takes the last of the listed days that the month has: March 31, April 30,
        // May 31, June 30. These are the dates of the row above, unlike BYMONTHDAY=31 alone.
        QTest::newRow("the 31st as the export writes it")
            << "2027-03-31T09:00" << "" << "FREQ=MONTHLY;COUNT=4;INTERVAL=1;BYMONTHDAY=28,29,30,31;BYSETPOS=-1" << "";
        QTest::newRow("second Tuesday") << "2027-03-09T09:00" << "" << "FREQ=MONTHLY;BYDAY=2TU;COUNT=3" << "";
        QTest::newRow("last Friday") << "2027-03-26T18:30" << "" << "FREQ=MONTHLY;BYDAY=-1FR;COUNT=3" << "";
        QTest::newRow("yearly") << "2027-03-15T09:00" << "" << "FREQ=YEARLY;COUNT=3" << "";
        QTest::newRow("all day, every third day") << "2027-03-02" << "" << "FREQ=DAILY;INTERVAL=3;COUNT=4" << "";
        // 13:00 UTC is 08:00 in New York on March 1 and 8. A third week would fall after the
        // clocks change there on March 14 and come at 09:00.
        QTest::newRow("in UTC") << "2027-03-01T13:00" << "Z" << "FREQ=WEEKLY;COUNT=2" << "";
        // Monday 09:00 in Shanghai is Sunday 21:00 in New York, so the series has to move to
        // another weekday as well as another hour.
        QTest::newRow("in Shanghai, the day before here") << "2027-04-05T09:00" << "Asia/Shanghai" << "FREQ=WEEKLY;COUNT=3" << "";
        // By the standard this skips months without a 31st: March, May, July and August 31.
        QTest::newRow("the 31st, short months left out") << "2027-03-31T09:00" << "" << "FREQ=MONTHLY;BYMONTHDAY=31;COUNT=4"
                                                         << "不一致";
        // Weeks count from Monday, so the start's own week has only its Wednesday: March 3, then
        // 15, 17, 29, 31 and April 12.
        QTest::newRow("every second week from a Wednesday")
            << "2027-03-03T09:00" << "" << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=6" << "不一致";
        QTest::newRow("no end") << "2027-03-01T09:00" << "" << "FREQ=WEEKLY;BYDAY=MO" << "截止";
        QTest::newRow("more than a hundred") << "2027-03-01T09:00" << "" << "FREQ=DAILY;COUNT=150" << "100";
        QTest::newRow("hourly") << "2027-03-01T09:00" << "" << "FREQ=HOURLY;COUNT=3" << "编辑器";
        // Berlin changes its clocks on March 28, New York already on March 14. The four starts are
        // 04:00, 04:00, 03:00 and 03:00 in New York, so no single local time fits them.
        QTest::newRow("Berlin across its summer time")
            << "2027-03-15T09:00" << "Europe/Berlin" << "FREQ=WEEKLY;COUNT=4" << "本地的时间";
    }
    void rulesTheRepeatRulesHold()
    {
        QFETCH(QString, start);
        QFETCH(QString, zone);
        QFETCH(QString, rule);
        QFETCH(QString, refusal);
        LocalZone local("America/New_York");
        FixedClock clock(kNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("rules"));
        // The counts below run over whole tables without a filter, so any leftover row would break
        // them.
        emptySchedule();
        QString err;
        // One run both writes calendar/rule.ics, named after the second argument, and returns the
        // expected dates.
        const QString expected = VdirClients::run("/usr/bin/python3", {"-c", QString::fromLatin1(kRuleEventScript),
                                                                         VdirClients::root(), "rule", start, zone, rule},
                                                  &err);
        QVERIFY2(!expected.isNull(), qPrintable(err));
        const QByteArray original = VdirClients::read(VdirClients::root() + "calendar/rule.ics");
        // Mode 3 goes both ways, so anything sent back after the reading would show in r.sent.
        const SyncResult r = sync(3);
        // A refused series is a skipped file, not a failed sync, so this holds for the refused
        // rows too.
        QVERIFY(r.ok());
        if (!refusal.isEmpty()) {
            QVERIFY2(skipReason(r, "rule.ics").contains(refusal), qPrintable(skipReason(r, "rule.ics")));
            QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 0);
            QCOMPARE(VdirClients::read(VdirClients::root() + "calendar/rule.ics"), original);
            return;
        }
        // Checked before the rows so that a failure shows the reason for the skip.
        QVERIFY2(r.skippedFiles.isEmpty(), qPrintable(skipReason(r, "rule.ics")));
        QCOMPARE(Db().scalar("select count(*) from rcmytask").toInt(), 1);
        // Compared as text, so the order and the time of day must agree as well as the days.
        QCOMPARE(rowDates(onlySeries()), expected);
        // Nothing goes back out: the rule the file holds gives the same dates.
        QCOMPARE(r.sent, 0);
        QCOMPARE(VdirClients::read(VdirClients::root() + "calendar/rule.ics"), original);
    }

    // The row counts are worked out by hand, which catches a mistake the script and the program
    // might share.
    void exdatesMatchByTheirMoment_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("exdates"); // "when@zone" each, "," between
        QTest::addColumn<QString>("exrule");
        QTest::addColumn<int>("rows"); // -1: named and left as it is
        QTest::newRow("at an occurrence's moment") << "2027-03-01T09:00"
                                                   << "America/New_York"
                                                   << "FREQ=WEEKLY;COUNT=4"
                                                   << "2027-03-08T09:00@America/New_York"
                                                   << "" << 3;
        // 01:00 UTC is 09:00 in Shanghai, so the second occurrence goes. The one left starts on
        // February 28 at 20:00 in New York.
        QTest::newRow("that moment in UTC") << "2027-03-01T09:00"
                                            << "Asia/Shanghai"
                                            << "FREQ=WEEKLY;COUNT=2"
                                            << "2027-03-08T01:00@Z"
                                            << "" << 1;
        // An hour off the occurrence, so matching by day alone would wrongly give 3 rows.
        QTest::newRow("another time of the day leaves nothing out") << "2027-03-01T09:00"
                                                                    << "America/New_York"
                                                                    << "FREQ=WEEKLY;COUNT=4"
                                                                    << "2027-03-08T10:00@America/New_York"
                                                                    << "" << 4;
        // March 16 is a Tuesday and meets nothing; March 15 is the third Monday. A value without a
        // match must not stop the others from being applied.
        QTest::newRow("one of two meets an occurrence")
            << "2027-03-01T09:00"
            << "America/New_York"
            << "FREQ=WEEKLY;COUNT=4"
            << "2027-03-16T09:00@America/New_York,2027-03-15T09:00@America/New_York"
            << "" << 3;
        QTest::newRow("floating") << "2027-03-01T09:00"
                                  << ""
                                  << "FREQ=DAILY;COUNT=3"
                                  << "2027-03-02T09:00@"
                                  << "" << 2;
        QTest::newRow("all day, by its date") << "2027-03-01"
                                              << ""
                                              << "FREQ=DAILY;COUNT=5"
                                              << "2027-03-03@"
                                              << "" << 4;
        // The occurrence left out is March 7 at 20:00 in New York, so comparing the date with the
        // local day would miss it.
        QTest::newRow("a date beside a time: that day in the start's zone") << "2027-03-01T09:00"
                                                                            << "Asia/Shanghai"
                                                                            << "FREQ=WEEKLY;COUNT=2"
                                                                            << "2027-03-08@"
                                                                            << "" << 1;
        // The script writes the EXRULE but does not apply it to the dates it prints; this row
        // returns before they are compared.
        QTest::newRow("EXRULE") << "2027-03-01T09:00"
                                << ""
                                << "FREQ=DAILY;COUNT=5"
                                << ""
                                << "FREQ=DAILY;INTERVAL=2;COUNT=2" << -1;
    }
    void exdatesMatchByTheirMoment()
    {
        QFETCH(QString, start);
        QFETCH(QString, zone);
        QFETCH(QString, rule);
        QFETCH(QString, exdates);
        QFETCH(QString, exrule);
        QFETCH(int, rows);
        // python-icalendar writing the event, then dateutil's dates (the
        // rule counted on DTSTART's wall clock) without those an EXDATE
        // meets: one of a date-time by its moment, one of a date by its day
        // in DTSTART's zone.
        const char* script
            = "import sys, datetime, icalendar, pytz\n"
              "from dateutil import rrule\n"
              "root, uid, start, zone, rule, exdates, exrule = sys.argv[1:8]\n"
              "def moment(text, zone):\n"
              "    m = datetime.datetime.fromisoformat(text)\n"
              "    if len(text) == 10:\n"
              "        return m.date()\n"
              "    if zone == \"Z\":\n"
              "        return m.replace(tzinfo=pytz.utc)\n"
              "    return pytz.timezone(zone).localize(m) if zone else m\n"
              "s = moment(start, zone)\n"
              "timed = isinstance(s, datetime.datetime)\n"
              "cal = icalendar.Calendar()\n"
              "cal.add(\"prodid\", \"-//other//py//EN\")\n"
              "cal.add(\"version\", \"2.0\")\n"
              "ev = icalendar.Event()\n"
              "ev.add(\"uid\", uid)\n"
              "ev.add(\"summary\", uid)\n"
              "ev.add(\"dtstamp\", datetime.datetime(2027, 2, 20, tzinfo=pytz.utc))\n"
              "ev.add(\"dtstart\", s)\n"
              "ev.add(\"dtend\", s + (datetime.timedelta(hours=1) if timed else datetime.timedelta(days=1)))\n"
              "ev.add(\"rrule\", icalendar.vRecur.from_ical(rule))\n"
              "ex = []\n"
              "for piece in filter(None, exdates.split(\",\")):\n"
              "    text, _, exzone = piece.partition(\"@\")\n"
              "    ex.append(moment(text, exzone))\n"
              "    ev.add(\"exdate\", ex[-1])\n"
              "if exrule:\n"
              "    ev.add(\"exrule\", icalendar.vRecur.from_ical(exrule))\n"
              "cal.add_component(ev)\n"
              "open(root + \"calendar/\" + uid + \".ics\", \"wb\").write(cal.to_ical())\n"
              "def out(d):\n"
              "    for e in ex:\n"
              "        if isinstance(e, datetime.datetime):\n"
              "            if timed and d == e:\n"
              "                return True\n"
              "        elif d.date() == e:\n"
              "            return True\n"
              "    return False\n"
              "first = datetime.datetime.fromisoformat(start)\n"
              "for d in rrule.rrulestr(rule, dtstart=first):\n"
              "    if timed:\n"
              "        d = moment(d.isoformat(), zone)\n"
              "    if not out(d):\n"
              "        print((d.astimezone() if d.tzinfo else d).strftime(\"%Y-%m-%d %H:%M\"))\n";
        // The script's astimezone() converts to the local zone of its own process, so its dates
        // match the rows only if both work in the same zone. Floating and all-day dates are
        // printed unconverted.
        LocalZone local("America/New_York");
        FixedClock clock(kNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("exdates"));
        emptySchedule();
        QString err;
        // Empty values are passed too, because the script unpacks exactly seven arguments.
        const QString expected = VdirClients::run(
            "/usr/bin/python3",
            {"-c", QString::fromLatin1(script), VdirClients::root(), "ex", start, zone, rule, exdates, exrule}, &err);
        QVERIFY2(!expected.isNull(), qPrintable(err));
        const QString path = VdirClients::root() + "calendar/ex.ics";
        const QByteArray original = VdirClients::read(path);
        const SyncResult r = sync(3);
        QVERIFY(r.ok());
        // Stands before the branch so that it covers both the series taken in and the refused one.
        QCOMPARE(VdirClients::read(path), original);
        if (rows < 0) {
            QVERIFY2(skipReason(r, "ex.ics").contains(QStringLiteral("EXRULE")), qPrintable(skipReason(r, "ex.ics")));
            QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 0);
            return;
        }
        QVERIFY2(r.skippedFiles.isEmpty(), qPrintable(skipReason(r, "ex.ics")));
        QCOMPARE(rowDates(onlySeries()), expected);
        // Counts the whole table, so a stray single item beside the series would fail here.
        QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), rows);
        QCOMPARE(r.sent, 0);
    }
};

// The moc include after this is needed because a class with Q_OBJECT is declared in a source file.
QM_TEST_MAIN(TestSyncSeriesRules)
#include "tst_syncseriesrules.moc"
