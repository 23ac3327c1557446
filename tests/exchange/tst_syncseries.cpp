// Repeating schedule items through the OutLook同步 and back: a weekly item
// made in the schedule editor goes out as one series with its RRULE, which
// khal lists on each of its days; a weekly series khal and python-icalendar
// wrote comes in as one repeating item with dateutil's dates, and a move on
// either side moves every occurrence; occurrences deleted in the program go
// out as EXDATE; a series the repeat rules cannot hold is named and left
// as it is.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/TestMain.h"
#include "support/Typing.h"
#include "support/Widgets.h"

#include "core/RepeatRulePage.h"
#include "core/TCustomerData.h"
#include "exchange/ICalWriter.h"
#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"
#include "platform/DbTime.h"
#include "platform/SqlQuery.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleItemStore.h"
#include "schedule/TrcForm8.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

namespace {

// The data files' series lie in March 2027 (1 March is a Monday).
const QDateTime kNow(QDate(2027, 2, 27), QTime(12, 0));

QString place(const QString& name)
{
    const QString to = VdirClients::root() + QStringLiteral("calendar/") + name;
    VdirClients::write(to, VdirClients::read(QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/") + name));
    return to;
}

// The occurrences of every series in a file as dateutil expands its RRULE
// and EXDATE ("yyyy-mm-dd HH:MM" in the machine's local time), one a line.
QString dateutilDates(const QString& path, QString* err)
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
// the UID, DTSTART, its zone: "" floating, "Z" UTC or an IANA name, the
// RRULE), then dateutil's expansion of it in the machine's local time.
const char* const kRuleEventScript =
    "import sys, datetime, icalendar, pytz\n"
    "from dateutil import rrule\n"
    "root, uid, start, zone, rule = sys.argv[1:6]\n"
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
    "ev.add(\"summary\", uid)\n"
    "ev.add(\"dtstamp\", datetime.datetime(2027, 2, 20, tzinfo=pytz.utc))\n"
    "ev.add(\"dtstart\", s)\n"
    "ev.add(\"dtend\", s + datetime.timedelta(hours=1))\n"
    "ev.add(\"rrule\", icalendar.vRecur.from_ical(rule))\n"
    "cal.add_component(ev)\n"
    "open(root + \"calendar/\" + uid + \".ics\", \"wb\").write(cal.to_ical())\n"
    "for d in rrule.rrulestr(rule, dtstart=s):\n"
    "    print((d.astimezone() if d.tzinfo else d).strftime(\"%Y-%m-%d %H:%M\"))\n";

// The starts of a series' occurrence rows in the same form.
QString rowDates(qint64 series)
{
    QStringList out;
    SqlQuery q(&Db());
    if (q.run(QStringLiteral("select startdate from rctable where groupid=? order by startdate"), {series}))
        for (; !q.eof(); q.next()) out << DbTime::fromDb(q.value(0)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

qint64 onlySeries()
{
    return Db().scalar(QStringLiteral("select id from rcmytask where activelevel between 1 and 4")).toLongLong();
}

} // namespace

class TestSyncSeries : public QObject, protected SyncMainWindow {
    Q_OBJECT

    SyncResult sync(int direction)
    {
        VdirItemStore store(VdirItemStore::configuredFolder());
        SyncPasses passes(Db(), store);
        return passes.SyncCalendar(direction);
    }
    void emptySchedule()
    {
        for (const char* sql : {"delete from rctable", "delete from rcmytask"}) QVERIFY(Db().exec(QString::fromLatin1(sql)));
        QVERIFY(QDir().mkpath(VdirClients::root() + "calendar"));
    }
    // khal's listing of the folder from day on for days days.
    QString khalList(const QDate& day, int days, QString* err)
    {
        return VdirClients::run("khal", {"-c", VdirClients::khalConfig(), "list", day.toString("yyyy-MM-dd"),
                                         QString::number(days) + "d"},
                                err);
    }

private Q_SLOTS:
    void init() { startFresh(); }
    void cleanup() { closeAll(); }

    // A weekly item of ten occurrences made in the schedule editor: one
    // file with its RRULE, listed by khal on each of its days and expanded
    // by dateutil to the program's own dates; one occurrence deleted in the
    // program goes out as EXDATE.
    void editorSeriesGoesOutWhole()
    {
        QVERIFY(openProgram(QStringLiteral("editor"), false));
        emptySchedule();
        NewScheduleItem();
        TrcForm8* e = TrcForm8::sharedEditor(false);
        QVERIFY(e);
        QTRY_VERIFY(e->isVisible());
        const QDate first = QDate::currentDate().addDays(3);
        TestWidgets::typeText(e->Edit1, QStringLiteral("周会"));
        e->startdate->setDate(first);
        e->enddate->setDate(first);
        e->starttime->setTime(QTime(9, 0));
        e->endtime->setTime(QTime(10, 30));
        e->PageControl3->setCurrentIndex(1);
        RepeatRulePage* p = e->TabSheet2;
        e->isxhalarm->click();
        QVERIFY(e->isxhalarm->isChecked());
        p->weeklyRadio->click();
        QVERIFY(p->weeklyRadio->isChecked());
        // Weekly on the start's weekday, from the start on.
        p->activestdate->setDate(first);
        for (int i = 0; i < 7; ++i)
            if (p->weekBoxes[size_t(i)]->isChecked() != (i == first.dayOfWeek() - 1)) p->weekBoxes[size_t(i)]->click();
        p->countRadio->click();
        p->Edit2->setValue(10);
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QTRY_VERIFY(!TrcForm8::sharedEditor(false));
        const qint64 series = onlySeries();
        QVERIFY(series > 0);
        QCOMPARE(Db().scalar("select count(*) from rctable where groupid=?", {series}).toInt(), 10);

        // The iCalendar export gave the series its UID first; the sync keeps it.
        auto exportedUid = [] {
            QByteArray out;
            if (!ICalWriter::WriteICalendar(Db(), ICalPeriod{}, QDateTime::currentDateTime(), out)) return QByteArray();
            for (const QByteArray& line : out.split('\n'))
                if (line.startsWith("UID:")) return line.trimmed();
            return QByteArray();
        };
        const QByteArray uid = exportedUid();
        QVERIFY(!uid.isEmpty());
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从墨舟同步到outlook")));
        QCOMPARE(VdirClients::files("calendar").size(), 1);
        const QString path = VdirClients::files("calendar").first();
        const QByteArray file = VdirClients::read(path);
        QVERIFY2(file.contains("RRULE:FREQ=WEEKLY;COUNT=10"), file.constData());
        QVERIFY2(file.contains(uid + "\r\n"), file.constData());
        QCOMPARE(exportedUid(), uid);
        QString err;
        QCOMPARE(dateutilDates(path, &err), rowDates(series));
        const QString listed = khalList(first, 70, &err);
        QCOMPARE(listed.count(QStringLiteral("09:00-10:30 周会")), 10);
        for (int week = 0; week < 10; ++week)
            QVERIFY2(listed.contains(first.addDays(7 * week).toString("yyyy-MM-dd")), qPrintable(listed + err));

        // The third occurrence deleted in the program: the series goes out
        // without its date.
        const qint64 third = Db().scalar("select id from rctable where groupid=? and substr(startdate,1,10)=?",
                                         {series, first.addDays(14).toString("yyyy-MM-dd")})
                                 .toLongLong();
        QTest::qWait(1100);
        QVERIFY(ScheduleItemStore(Db()).deleteItem(third, series));
        const SyncResult r = sync(1);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 1);
        QVERIFY2(VdirClients::read(path).contains("EXDATE:" + first.addDays(14).toString("yyyyMMdd").toLatin1() + "T090000"),
                 VdirClients::read(path).constData());
        QCOMPARE(dateutilDates(path, &err), rowDates(series));
        QCOMPARE(khalList(first, 70, &err).count(QStringLiteral("周会")), 9);
        // Settled both ways.
        const SyncResult again = sync(3);
        QVERIFY(again.ok());
        QCOMPARE(again.written + again.sent, 0);
    }

    // khal's weekly series (Monday and Wednesday, six times) comes in as
    // one repeating item with dateutil's dates; moved an hour in khal,
    // every occurrence moves; moved back in the schedule editor, khal lists
    // every occurrence at the new time.
    void otherProgramsSeriesComesInWhole()
    {
        FixedClock clock(kNow);
        QVERIFY(openProgram(QStringLiteral("khal"), false));
        emptySchedule();
        const QString path = place(QStringLiteral("event-weekly-mo-we.ics"));
        QString err;
        const QDate day(2027, 3, 1);
        QCOMPARE(khalList(day, 30, &err).count(QStringLiteral("09:00-10:00 周一周三例会")), 6);

        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从outlook同步到墨舟")));
        QCOMPARE(Db().scalar("select count(*) from rcmytask").toInt(), 1);
        const qint64 series = onlySeries();
        QVERIFY(series > 0);
        QCOMPARE(Db().scalar("select activelevel from rcmytask").toInt(), 2);
        QCOMPARE(rowDates(series), dateutilDates(path, &err));
        QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 6);

        // khal moves the series an hour later.
        QVERIFY2(!VdirClients::run("khal", {"-c", VdirClients::khalConfig(), "edit", "周一周三例会"}, &err,
                                   "t\n2027-03-01 10:00 2027-03-01 11:00\nn\nq\n")
                      .isNull(),
                 qPrintable(err));
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从outlook同步到墨舟")));
        QCOMPARE(onlySeries(), series);
        QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 6);
        QCOMPARE(rowDates(series), dateutilDates(path, &err));
        QVERIFY(rowDates(series).contains(QStringLiteral("2027-03-17 10:00")));

        // Moved to 08:00 in the schedule editor, as a whole.
        clock.advance(3600);
        OpenScheduleItem(series, -1);
        TrcForm8* e = TrcForm8::sharedEditor(false);
        QVERIFY(e);
        QTRY_VERIFY(e->isVisible());
        e->starttime->setTime(QTime(8, 0));
        e->endtime->setTime(QTime(9, 0));
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QTRY_VERIFY(!TrcForm8::sharedEditor(false));
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从墨舟同步到outlook")));
        QCOMPARE(VdirClients::files("calendar").size(), 1);
        const QString listed = khalList(day, 30, &err);
        QVERIFY2(listed.count(QStringLiteral("08:00-09:00 周一周三例会")) == 6, qPrintable(listed + err));
        QCOMPARE(dateutilDates(path, &err), rowDates(series));
        const QByteArray file = VdirClients::read(path);
        QVERIFY2(file.contains("UID:weekly-mo-we"), file.constData());
        const SyncResult again = sync(3);
        QVERIFY(again.ok());
        QCOMPARE(again.written + again.sent, 0);
    }

    // Rules python-icalendar wrote, on a machine in New York: those the
    // repeat rules hold (the iCalendar export's own forms among them) come
    // in as one series with dateutil's dates; the others are named.
    void rulesTheRepeatRulesHold_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("refusal"); // empty: held
        QTest::newRow("every second day") << "2027-03-01T09:00" << "" << "FREQ=DAILY;INTERVAL=2;COUNT=5" << "";
        QTest::newRow("every second week, Monday and Friday, until")
            << "2027-03-01T09:00" << "" << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;UNTIL=20270415T235959" << "";
        QTest::newRow("weekly as the export writes it")
            << "2027-03-02T09:00" << "" << "FREQ=WEEKLY;COUNT=10;INTERVAL=1;BYDAY=TU;WKST=TU" << "";
        QTest::newRow("last day of the month") << "2027-03-31T09:00" << "" << "FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=4" << "";
        QTest::newRow("the 31st as the export writes it")
            << "2027-03-31T09:00" << "" << "FREQ=MONTHLY;COUNT=4;INTERVAL=1;BYMONTHDAY=28,29,30,31;BYSETPOS=-1" << "";
        QTest::newRow("second Tuesday") << "2027-03-09T09:00" << "" << "FREQ=MONTHLY;BYDAY=2TU;COUNT=3" << "";
        QTest::newRow("last Friday") << "2027-03-26T18:30" << "" << "FREQ=MONTHLY;BYDAY=-1FR;COUNT=3" << "";
        QTest::newRow("yearly") << "2027-03-15T09:00" << "" << "FREQ=YEARLY;COUNT=3" << "";
        QTest::newRow("in UTC") << "2027-03-01T13:00" << "Z" << "FREQ=WEEKLY;COUNT=2" << "";
        QTest::newRow("in Shanghai, the day before here") << "2027-04-05T09:00" << "Asia/Shanghai" << "FREQ=WEEKLY;COUNT=3" << "";
        QTest::newRow("the 31st, short months left out") << "2027-03-31T09:00" << "" << "FREQ=MONTHLY;BYMONTHDAY=31;COUNT=4"
                                                         << "不一致";
        QTest::newRow("every second week from a Wednesday")
            << "2027-03-03T09:00" << "" << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=6" << "不一致";
        QTest::newRow("no end") << "2027-03-01T09:00" << "" << "FREQ=WEEKLY;BYDAY=MO" << "截止";
        QTest::newRow("more than a hundred") << "2027-03-01T09:00" << "" << "FREQ=DAILY;COUNT=150" << "100";
        QTest::newRow("hourly") << "2027-03-01T09:00" << "" << "FREQ=HOURLY;COUNT=3" << "编辑器";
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
        emptySchedule();
        QString err;
        const QString expected = VdirClients::run("/usr/bin/python3", {"-c", QString::fromLatin1(kRuleEventScript),
                                                                         VdirClients::root(), "rule", start, zone, rule},
                                                  &err);
        QVERIFY2(!expected.isNull(), qPrintable(err));
        const QByteArray original = VdirClients::read(VdirClients::root() + "calendar/rule.ics");
        const SyncResult r = sync(3);
        QVERIFY(r.ok());
        if (!refusal.isEmpty()) {
            QVERIFY2(skipReason(r, "rule.ics").contains(refusal), qPrintable(skipReason(r, "rule.ics")));
            QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 0);
            QCOMPARE(VdirClients::read(VdirClients::root() + "calendar/rule.ics"), original);
            return;
        }
        QVERIFY2(r.skippedFiles.isEmpty(), qPrintable(skipReason(r, "rule.ics")));
        QCOMPARE(Db().scalar("select count(*) from rcmytask").toInt(), 1);
        QCOMPARE(rowDates(onlySeries()), expected);
        // Nothing goes back out: the rule the file holds gives the same dates.
        QCOMPARE(r.sent, 0);
        QCOMPARE(VdirClients::read(VdirClients::root() + "calendar/rule.ics"), original);
    }

    // A weekly series in Shanghai's zone, ended by a date, moved an hour
    // in the schedule editor on a machine in New York: it goes out in its
    // own zone with its end in UTC where the rule counts the same days
    // there, else in the machine's zone; dateutil gives the program's dates
    // either way.
    void zonedSeriesMovedInTheEditor_data()
    {
        QTest::addColumn<QString>("start");     // in Shanghai
        QTest::addColumn<QString>("rows");      // the rows' starts here
        QTest::addColumn<QTime>("moved");       // the new start here
        QTest::addColumn<QByteArray>("written"); // DTSTART's zone and value
        QTest::newRow("the same day here") << "2027-04-05T20:00"
                                           << "2027-04-05 08:00\n2027-04-12 08:00\n2027-04-19 08:00\n" << QTime(9, 0)
                                           << QByteArray("Asia/Shanghai:20270405T210000");
        QTest::newRow("the day before here") << "2027-04-05T09:00"
                                             << "2027-04-04 21:00\n2027-04-11 21:00\n2027-04-18 21:00\n" << QTime(22, 0)
                                             << QByteArray("America/New_York:20270404T220000");
    }
    void zonedSeriesMovedInTheEditor()
    {
        QFETCH(QString, start);
        QFETCH(QString, rows);
        QFETCH(QTime, moved);
        QFETCH(QByteArray, written);
        LocalZone local("America/New_York");
        FixedClock clock(kNow);
        QVERIFY(openProgram(QStringLiteral("zoned"), false));
        emptySchedule();
        QString err;
        QVERIFY2(!VdirClients::run("/usr/bin/python3", {"-c", QString::fromLatin1(kRuleEventScript), VdirClients::root(),
                                                         "zoned", start, "Asia/Shanghai", "FREQ=WEEKLY;UNTIL=20270420T000000Z"},
                                   &err)
                      .isNull(),
                 qPrintable(err));
        const QString path = VdirClients::root() + "calendar/zoned.ics";
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从outlook同步到墨舟")));
        const qint64 series = onlySeries();
        QVERIFY(series > 0);
        QCOMPARE(rowDates(series), rows);

        clock.advance(3600);
        OpenScheduleItem(series, -1);
        TrcForm8* e = TrcForm8::sharedEditor(false);
        QVERIFY(e);
        QTRY_VERIFY(e->isVisible());
        e->endtime->setTime(moved.addSecs(3600));
        e->starttime->setTime(moved);
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QTRY_VERIFY(!TrcForm8::sharedEditor(false));
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从墨舟同步到outlook")));
        QByteArray dtstart, rule;
        for (const QByteArray& line : VdirClients::read(path).split('\n')) {
            if (line.startsWith("DTSTART")) dtstart = line.trimmed();
            if (line.startsWith("RRULE:")) rule = line.trimmed();
        }
        QVERIFY2(dtstart.contains("TZID=" + written.left(written.indexOf(':'))) && dtstart.endsWith(written.mid(written.indexOf(':'))),
                 dtstart.constData());
        QVERIFY2(QRegularExpression(QStringLiteral("UNTIL=\\d{8}T\\d{6}Z")).match(QString::fromLatin1(rule)).hasMatch(),
                 rule.constData());
        QCOMPARE(rowDates(series).count(moved.toString("HH:mm")), 3);
        QCOMPARE(dateutilDates(path, &err), rowDates(series));
        const QString listed = khalList(QDate(2027, 4, 3), 20, &err);
        QVERIFY2(listed.count(moved.toString("HH:mm") + QLatin1Char('-')) == 3, qPrintable(listed + err));
    }

    // An appointment made repeating on the other side becomes a series
    // under its UID; its repeat removed again, it is one appointment again;
    // one file throughout, and each settled pass writes nothing.
    void repeatAddedAndRemovedElsewhere()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("turns"));
        emptySchedule();
        const QDateTime start(QDate::currentDate().addDays(2), QTime(15, 0));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime,groupid) values "
                          "('散步',?,?,0,'2020-01-01 00:00:00',0)",
                          {DbTime::toText(start), DbTime::toText(start.addSecs(1800))}));
        QVERIFY(sync(3).ok());
        QCOMPARE(VdirClients::files("calendar").size(), 1);
        const QString path = VdirClients::files("calendar").first();
        QByteArray uid;
        for (const QByteArray& line : VdirClients::read(path).split('\n'))
            if (line.startsWith("UID:")) uid = line.trimmed();
        QVERIFY(!uid.isEmpty());
        auto edit = [&path](const QByteArray& from, const QByteArray& to) {
            QTest::qWait(1100);
            QByteArray file = VdirClients::read(path);
            file.replace(from, to);
            return VdirClients::write(path, file);
        };
        auto settled = [this, &path, &uid] {
            const SyncResult again = sync(3);
            return again.ok() && again.written + again.sent == 0 && VdirClients::files("calendar") == QStringList{path} &&
                   VdirClients::read(path).contains(uid);
        };

        QVERIFY(edit("END:VEVENT", "RRULE:FREQ=DAILY;COUNT=3\r\nEND:VEVENT"));
        SyncResult r = sync(3);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 1);
        const qint64 series = onlySeries();
        QVERIFY(series > 0);
        QCOMPARE(Db().scalar("select count(*) from rctable where groupid=?", {series}).toInt(), 3);
        QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 3);
        QVERIFY(settled());

        QVERIFY(edit("RRULE:FREQ=DAILY;COUNT=3\r\n", ""));
        r = sync(3);
        QVERIFY(r.ok());
        QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 1);
        QCOMPARE(onlySeries(), 0);
        QVERIFY(settled());

        // Renamed in the account: the same file takes the name.
        QVERIFY(Db().exec("update rctable set rctitle='快走',updatetime='2030-01-01 00:00:00'"));
        r = sync(3);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 1);
        QVERIFY(VdirClients::read(path).contains("SUMMARY:快走"));
        QVERIFY(settled());
    }

    // A series with an occurrence changed on its own, and one whose rule
    // no repeat rule of the program holds: named, nothing taken in, the
    // file left as it was, in both directions.
    void seriesBeyondTheRulesAreNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("RECURRENCE-ID override") << "event-series-override.ics" << "单独修改";
        QTest::newRow("second Monday and Wednesday") << "event-rule-beyond-editor.ics" << "编辑器不能表示";
    }
    void seriesBeyondTheRulesAreNamed()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        FixedClock clock(kNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("beyond"));
        emptySchedule();
        const QString path = place(file);
        const QByteArray original = VdirClients::read(path);
        const SyncResult r = sync(3);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 0);
        QVERIFY2(skipReason(r, file).contains(reason), qPrintable(skipReason(r, file)));
        QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 0);
        QCOMPARE(VdirClients::read(path), original);
    }
};

QM_TEST_MAIN(TestSyncSeries)
#include "tst_syncseries.moc"
