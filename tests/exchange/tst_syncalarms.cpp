// The OutLook同步 and the vdir folder it shares with khal and
// python-icalendar: reminders go out as the schedule editor set them (a
// lead counted from the start, else a time point) and come in as the other
// program set them (a trigger counted from the start or the end moves with
// the item, after the start too); the reminder sound goes
// out as its file name; CREATED only on items made here; and a later edit
// by khal, which keeps LAST-MODIFIED as it was, wins over an earlier edit
// in the program.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/TestMain.h"

#include "core/DataModule.h"
#include "support/Widgets.h"

#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"
#include "platform/DbTime.h"
#include "platform/SqlQuery.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleItemEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

// One row of a select as texts by column name.
QHash<QString, QString> alarmRow(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    QHash<QString, QString> out;
    if (!q.run(sql, params) || q.eof()) return out;
    for (const QString& f : q.fieldNames()) out.insert(f, q.str(f));
    return out;
}

QByteArray utcText(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// python-icalendar writing events with alarms of every form (argv: the
// store folder, the day). No CREATED, as many programs write them.
const char* const kAlarmEventsScript =
    "import sys, datetime, icalendar\n"
    "day = datetime.date.fromisoformat(sys.argv[2])\n"
    "def event(uid, summary, trigger, **params):\n"
    "    cal = icalendar.Calendar()\n"
    "    cal.add(\"prodid\", \"-//other//py//EN\")\n"
    "    cal.add(\"version\", \"2.0\")\n"
    "    ev = icalendar.Event()\n"
    "    ev.add(\"uid\", uid)\n"
    "    ev.add(\"summary\", summary)\n"
    "    ev.add(\"dtstart\", datetime.datetime.combine(day, datetime.time(9, 0)))\n"
    "    ev.add(\"dtend\", datetime.datetime.combine(day, datetime.time(10, 0)))\n"
    "    ev.add(\"dtstamp\", datetime.datetime(2020, 1, 1, tzinfo=datetime.timezone.utc))\n"
    "    if uid == \"lead20\":\n"
    "        ev.add(\"x-quillmarch-sound\", \"/home/other/.local/share/elsewhere/res/sound/Bell.wav\")\n"
    "    alarm = icalendar.Alarm()\n"
    "    alarm.add(\"action\", \"DISPLAY\")\n"
    "    alarm.add(\"description\", summary)\n"
    "    alarm.add(\"trigger\", trigger, parameters=params)\n"
    "    ev.add_component(alarm)\n"
    "    cal.add_component(ev)\n"
    "    open(sys.argv[1] + \"calendar/\" + uid + \".ics\", \"wb\").write(cal.to_ical())\n"
    "event(\"lead20\", \"前二十\", datetime.timedelta(minutes=-20))\n"
    "event(\"leadday\", \"前一天\", datetime.timedelta(days=-1))\n"
    "event(\"after10\", \"后十分\", datetime.timedelta(minutes=10))\n"
    "event(\"point\", \"定点\", datetime.datetime.combine(day, datetime.time(6, 0)).astimezone(datetime.timezone.utc))\n"
    "event(\"toend\", \"结束前\", datetime.timedelta(minutes=-5), RELATED=\"END\")\n";

} // namespace

class TestSyncAlarms : public QObject, protected SyncMainWindow {
    Q_OBJECT

    QDate day(int offset) const { return QDate::currentDate().addDays(offset); }
    SyncResult syncCalendar(int direction)
    {
        VdirItemStore store(VdirItemStore::configuredFolder());
        SyncPasses passes(Db(), store);
        return passes.syncCalendar(direction);
    }
    void emptySchedule()
    {
        for (const char* sql : {"delete from rctable", "delete from rcmytask"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
    }

private Q_SLOTS:
    void init() { freshHome(); }
    void cleanup() { closeProgram(); }

    // What the editor keeps (isalarm, 开始前 with its amount and unit, the
    // time point alarmdate) goes out as the iCalendar export writes it.
    void alarmsGoOutAsTheEditorSetThem_data()
    {
        QTest::addColumn<int>("alarmOn");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("pointMinutes"); // alarmdate from the start
        QTest::addColumn<QByteArray>("trigger"); // "@": the time point in UTC
        QTest::newRow("30 minutes before, another alarmdate") << 1 << 1 << 30 << 60 << -595 << QByteArray("TRIGGER:-PT30M\r\n");
        QTest::newRow("2 hours before") << 1 << 1 << 2 << 3600 << -10 << QByteArray("TRIGGER:-PT120M\r\n");
        QTest::newRow("1 day before") << 1 << 1 << 1 << 86400 << 0 << QByteArray("TRIGGER:-PT1440M\r\n");
        QTest::newRow("time point before") << 1 << 0 << 0 << 60 << -90 << QByteArray("TRIGGER;VALUE=DATE-TIME:@\r\n");
        QTest::newRow("time point after the start") << 1 << 0 << 0 << 60 << 10 << QByteArray("TRIGGER;VALUE=DATE-TIME:@\r\n");
        QTest::newRow("no alarm") << 0 << 1 << 30 << 60 << -30 << QByteArray();
    }
    void alarmsGoOutAsTheEditorSetThem()
    {
        QFETCH(int, alarmOn);
        QFETCH(int, before);
        QFETCH(int, amount);
        QFETCH(int, unit);
        QFETCH(int, pointMinutes);
        QFETCH(QByteArray, trigger);
        account_ = std::make_unique<TestAccount>(QStringLiteral("out"));
        emptySchedule();
        const QDateTime start(day(2), QTime(9, 0));
        const QDateTime point = start.addSecs(qint64(pointMinutes) * 60);
        const QString sound = AppDir() + QStringLiteral("res/sound/DefaultAlarm.wav");
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,isalarm,myfield1,myfield2,myfield3,"
                          "alarmdate,soundfile,updatetime,groupid) values ('开会',?,?,0,?,?,?,?,?,?,'2020-01-01 00:00:00',0)",
                          {DbTime::toText(start), DbTime::toText(start.addSecs(3600)), alarmOn, before, amount, unit,
                           DbTime::toText(point), sound}));
        QVERIFY(syncCalendar(3).ok());
        const QByteArray file = VdirClients::read(VdirClients::holding("calendar", "SUMMARY:开会"));
        QVERIFY(!file.isEmpty());
        if (trigger.isEmpty()) {
            QVERIFY2(!file.contains("BEGIN:VALARM"), file.constData());
        } else {
            trigger.replace("@", utcText(point));
            QVERIFY2(file.contains(trigger), file.constData());
            QCOMPARE(file.count("TRIGGER"), 1);
        }
        // The sound by its name only; CREATED on an item made here.
        QVERIFY2(file.contains("X-QUILLMARCH-SOUND:DefaultAlarm.wav\r\n"), file.constData());
        QVERIFY2(!file.contains(AppDir().toUtf8()) && !file.contains("res/sound"), file.constData());
        QVERIFY2(file.contains("\r\nCREATED:"), file.constData());
        // The next run both ways changes neither side.
        const auto before1 = alarmRow("select * from rctable");
        QVERIFY(syncCalendar(3).ok());
        QCOMPARE(VdirClients::read(VdirClients::holding("calendar", "SUMMARY:开会")), file);
        QCOMPARE(alarmRow("select * from rctable"), before1);
    }

    // Alarms python-icalendar wrote: a trigger counted from the start or
    // the end becomes 开始前 (in its largest whole unit; after the start:
    // below 0) and moves with the item; one at a moment is a time point.
    // The sound's path from another machine comes in as its name, and the
    // row keeps its own path while the name is the same.
    void alarmsComeInAsTheOtherProgramSetThem()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("in"));
        emptySchedule();
        QString err;
        QVERIFY(QDir().mkpath(VdirClients::root() + "calendar"));
        QVERIFY2(!VdirClients::run("/usr/bin/python3", {"-c", QString::fromUtf8(kAlarmEventsScript), VdirClients::root(),
                                                         day(2).toString("yyyy-MM-dd")},
                                   &err)
                      .isNull(),
                 qPrintable(err));
        QVERIFY(syncCalendar(2).ok());
        QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 5);
        const QDateTime start(day(2), QTime(9, 0));
        struct Expect {
            const char* title;
            const char* lead; // myfield1,myfield2,myfield3
            QDateTime alarm;
        };
        const Expect expected[] = {
            {"前二十", "1,20,60", start.addSecs(-20 * 60)}, {"前一天", "1,1,86400", start.addDays(-1)},
            {"后十分", "1,-10,60", start.addSecs(10 * 60)}, {"定点", "0,0,60", QDateTime(day(2), QTime(6, 0))},
            {"结束前", "1,-55,60", start.addSecs(55 * 60)},
        };
        for (const Expect& e : expected) {
            const auto r = alarmRow("select * from rctable where rctitle=?", {QString::fromUtf8(e.title)});
            QCOMPARE(r.value("isalarm"), "1");
            QCOMPARE(r.value("myfield1") + "," + r.value("myfield2") + "," + r.value("myfield3"), QString::fromLatin1(e.lead));
            QCOMPARE(DbTime::fromDb(r.value("alarmdate")), e.alarm);
        }
        QCOMPARE(Db().scalar("select soundfile from rctable where rctitle='前二十'").toString(), QStringLiteral("Bell.wav"));

        // Moved an hour in the program: the triggers counted from the start
        // or the end stay as they were (so they move with it), the time
        // point stays where it was; no CREATED is added.
        QVERIFY(Db().exec("update rctable set startdate=datetime(startdate,'+1 hour'),enddate=datetime(enddate,'+1 hour'),"
                          "soundfile=?,updatetime='2021-01-01 00:00:00'",
                          {QStringLiteral("/opt/sounds/Bell.wav")}));
        QVERIFY(syncCalendar(1).ok());
        const QByteArray lead = VdirClients::read(VdirClients::root() + "calendar/lead20.ics");
        QVERIFY2(lead.contains("TRIGGER:-PT20M\r\n") && !lead.contains("PT80M"), lead.constData());
        // The sound is the same by its name: its line stays as the other
        // program wrote it.
        QVERIFY2(lead.contains("X-QUILLMARCH-SOUND:/home/other/") && !lead.contains("X-QUILLMARCH-SOUND:Bell.wav"),
                 lead.constData());
        QVERIFY2(VdirClients::read(VdirClients::root() + "calendar/leadday.ics").contains("TRIGGER:-P1D\r\n") ||
                     VdirClients::read(VdirClients::root() + "calendar/leadday.ics").contains("TRIGGER:-PT1440M\r\n"),
                 VdirClients::read(VdirClients::root() + "calendar/leadday.ics").constData());
        const QByteArray after = VdirClients::read(VdirClients::root() + "calendar/after10.ics");
        QVERIFY2(after.contains("TRIGGER:PT10M\r\n"), after.constData());
        const QByteArray toEnd = VdirClients::read(VdirClients::root() + "calendar/toend.ics");
        QVERIFY2(toEnd.contains("TRIGGER;RELATED=END:-PT5M\r\n"), toEnd.constData());
        const QByteArray point = VdirClients::read(VdirClients::root() + "calendar/point.ics");
        QVERIFY2(point.contains(utcText(QDateTime(day(2), QTime(6, 0)))), point.constData());
        for (const QString& f : VdirClients::files("calendar"))
            QVERIFY2(!VdirClients::read(f).contains("\r\nCREATED"), qPrintable(f));
        QString read = VdirClients::run("/usr/bin/python3",
                                        {"-c", "import sys,icalendar\nfor p in sys.argv[1:]:\n"
                                               " c=icalendar.Calendar.from_ical(open(p,'rb').read())\n"
                                               " [print(a.get('trigger').dt) for a in c.walk('VALARM')]",
                                         VdirClients::root() + "calendar/lead20.ics"},
                                        &err);
        QVERIFY2(read.trimmed() == QStringLiteral("-1 day, 23:40:00"), qPrintable(read + err));

        // The other side edits the item: the sound of the same name keeps
        // the row's own path.
        QTest::qWait(1100);
        QByteArray edited = lead;
        edited.replace("SUMMARY:前二十", "SUMMARY:前二十改");
        QVERIFY(VdirClients::write(VdirClients::root() + "calendar/lead20.ics", edited));
        QVERIFY(syncCalendar(2).ok());
        const auto r = alarmRow("select * from rctable where rctitle='前二十改'");
        QCOMPARE(r.value("soundfile"), "/opt/sounds/Bell.wav");
        QCOMPARE(r.value("myfield1") + "," + r.value("myfield2"), "1,20");
        QCOMPARE(DbTime::fromDb(r.value("alarmdate")), start.addSecs(3600 - 20 * 60));
    }

    // Triggers counted from the start or the end, moved an hour in the
    // schedule editor: one 10 minutes after the start shows there as 开始前
    // -10 分钟 and still comes 10 minutes after the new start, one 5 minutes
    // before the end 5 minutes before the new end; both files keep their
    // triggers, which python-icalendar reads as the program keeps them.
    void relativeTriggersMoveWithTheItemInTheEditor()
    {
        QVERIFY(openProgram("relative", false));
        emptySchedule();
        QString err;
        QVERIFY(QDir().mkpath(VdirClients::root() + "calendar"));
        QVERIFY2(!VdirClients::run(
                      "/usr/bin/python3",
                      {"-c", QString::fromUtf8(kAlarmEventsScript), VdirClients::root(), day(2).toString("yyyy-MM-dd")},
                      &err)
                      .isNull(),
                 qPrintable(err));
        QVERIFY(runSync("日程", "从outlook同步到墨舟"));
        QTest::qWait(1100);
        auto moveInTheEditor = [](const char* title, int lead) {
            const qint64 id
                = Db().scalar("select id from rctable where rctitle=?", {QString::fromUtf8(title)}).toLongLong();
            QVERIFY(id > 0);
            OpenScheduleOccurrenceAlone(id);
            ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
            QVERIFY(e);
            QTRY_VERIFY(e->isVisible());
            QVERIFY(e->isalarm->isChecked());
            QVERIFY(e->remindBeforeRadio->isChecked());
            QCOMPARE(e->leadAmountEdit->value(), lead);
            QCOMPARE(e->leadUnitBox->currentText(), QStringLiteral("分钟"));
            e->endtime->setTime(QTime(11, 0));
            e->starttime->setTime(QTime(10, 0));
            QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
            QTRY_VERIFY(!ScheduleItemEditor::sharedEditor(false));
        };
        moveInTheEditor("后十分", -10);
        moveInTheEditor("结束前", -55);
        auto fires = [](const char* title) {
            return DbTime::fromDb(
                Db().scalar("select datetime(startdate,(-(myfield2*myfield3))||' seconds') from rctable "
                            "where rctitle=?",
                            {QString::fromUtf8(title)}));
        };
        QCOMPARE(fires("后十分"), QDateTime(day(2), QTime(10, 10)));
        QCOMPARE(fires("结束前"), QDateTime(day(2), QTime(10, 55)));

        QVERIFY(runSync("日程", "从墨舟同步到outlook"));
        const QByteArray after = VdirClients::read(VdirClients::root() + "calendar/after10.ics");
        QVERIFY2(after.contains("TRIGGER:PT10M\r\n") && after.contains("T100000\r\n"), after.constData());
        const QByteArray toEnd = VdirClients::read(VdirClients::root() + "calendar/toend.ics");
        QVERIFY2(toEnd.contains("TRIGGER;RELATED=END:-PT5M\r\n") && toEnd.contains("T110000\r\n"), toEnd.constData());
        const char* read
            = "import sys,icalendar\nfor p in sys.argv[1:]:\n"
              " c=icalendar.Calendar.from_ical(open(p,'rb').read())\n"
              " [print(a.get('trigger').dt, a.get('trigger').params.get('RELATED','START')) for a in c.walk('VALARM')]";
        const QString triggers = VdirClients::run(
            "/usr/bin/python3",
            {"-c", read, VdirClients::root() + "calendar/after10.ics", VdirClients::root() + "calendar/toend.ics"},
            &err);
        QVERIFY2(triggers.trimmed() == QStringLiteral("0:10:00 START\n-1 day, 23:55:00 END"),
                 qPrintable(triggers + err));
        // Settled.
        const SyncResult again = syncCalendar(3);
        QVERIFY(again.ok());
        QCOMPARE(again.written + again.sent, 0);
    }

    // khal's alarm (-m 15m) comes in as 开始前 15 分钟; moved an hour in the
    // schedule editor, it goes back out 15 minutes before the new start.
    void khalLeadMovedInTheEditorKeepsItsLead()
    {
        QVERIFY(openProgram("khal", false));
        emptySchedule();
        QVERIFY(QDir().mkpath(VdirClients::root() + "calendar"));
        QString err;
        const QString khal = VdirClients::khalConfig();
        const QString d2 = day(2).toString("yyyy-MM-dd");
        QVERIFY2(!VdirClients::run("khal", {"-c", khal, "new", "-a", "qm", "-m", "15m", d2, "09:00", "10:00", "开会"}, &err)
                      .isNull(),
                 qPrintable(err));
        QVERIFY(runSync("日程", "从outlook同步到墨舟"));
        const qint64 id = Db().scalar("select id from rctable where rctitle='开会'").toLongLong();
        QVERIFY(id > 0);
        QCOMPARE(Db().scalar("select myfield1||','||(myfield2*myfield3) from rctable where id=?", {id}).toString(),
                 QStringLiteral("1,900"));

        // The account keeps change times to the second: the edit comes in a
        // later second than the pass.
        QTest::qWait(1100);
        OpenScheduleOccurrenceAlone(id);
        ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e);
        QTRY_VERIFY(e->isVisible());
        QVERIFY(e->isalarm->isChecked());
        QVERIFY(e->remindBeforeRadio->isChecked());
        QCOMPARE(e->leadAmountEdit->value(), 15);
        QCOMPARE(e->leadUnitBox->currentText(), QStringLiteral("分钟"));
        e->endtime->setTime(QTime(11, 0));
        e->starttime->setTime(QTime(10, 0));
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QTRY_VERIFY(!ScheduleItemEditor::sharedEditor(false));
        QCOMPARE(DbTime::fromDb(Db().scalar("select startdate from rctable where rctitle='开会'")),
                 QDateTime(day(2), QTime(10, 0)));

        QVERIFY(runSync("日程", "从墨舟同步到outlook"));
        QCOMPARE(VdirClients::files("calendar").size(), 1);
        const QByteArray file = VdirClients::read(VdirClients::files("calendar").first());
        QVERIFY2(file.contains("TRIGGER:-PT15M\r\n"), file.constData());
        const QString out = VdirClients::run("khal", {"-c", khal, "list", d2, "1d"}, &err);
        QVERIFY2(out.contains(QStringLiteral("10:00-11:00 开会")) && out.count(QStringLiteral("开会")) == 1,
                 qPrintable(out + err));
    }

    // Renamed in the program, then re-timed in khal 1.5 s later (khal keeps
    // LAST-MODIFIED as it was): each edit is of another field, and both
    // sides end with both.
    void renameInTheProgramAndRetimeInKhalBothKept()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("conflict"));
        emptySchedule();
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime,groupid) values "
                          "('看牙',?,?,0,'2020-01-01 00:00:00',0)",
                          {DbTime::toText(QDateTime(day(1), QTime(14, 0))), DbTime::toText(QDateTime(day(1), QTime(15, 0)))}));
        QVERIFY(syncCalendar(3).ok());
        const QString path = VdirClients::holding("calendar", "SUMMARY:看牙");
        QVERIFY(!path.isEmpty());
        QByteArray lastModified;
        for (const QByteArray& line : VdirClients::read(path).split('\n'))
            if (line.startsWith("LAST-MODIFIED")) lastModified = line;
        QVERIFY(!lastModified.isEmpty());

        QVERIFY(Db().exec("update rctable set rctitle='看牙医',updatetime=?", {DbTime::toText(QDateTime::currentDateTime())}));
        QTest::qWait(1500);
        QString err;
        const QString khal = VdirClients::khalConfig();
        const QString d2 = day(2).toString("yyyy-MM-dd");
        QVERIFY2(!VdirClients::run("khal", {"-c", khal, "edit", "看牙"}, &err,
                                   ("t\n" + d2 + " 16:00 " + d2 + " 17:30\nn\n").toUtf8())
                      .isNull(),
                 qPrintable(err));
        const QByteArray khalFile = VdirClients::read(path);
        QVERIFY2(khalFile.contains(lastModified), khalFile.constData());

        QVERIFY(syncCalendar(3).ok());
        QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 1);
        const auto r = alarmRow("select * from rctable");
        QCOMPARE(r.value("rctitle"), "看牙医");
        QCOMPARE(DbTime::fromDb(r.value("startdate")), QDateTime(day(2), QTime(16, 0)));
        QCOMPARE(DbTime::fromDb(r.value("enddate")), QDateTime(day(2), QTime(17, 30)));
        QCOMPARE(VdirClients::files("calendar").size(), 1);
        const QString out = VdirClients::run("khal", {"-c", khal, "list", d2, "1d"}, &err);
        QVERIFY2(out.contains(QStringLiteral("16:00-17:30 看牙医")) && out.count(QStringLiteral("看牙")) == 1,
                 qPrintable(out + err));
        // Settled: the next run writes nothing.
        const QByteArray settled = VdirClients::read(path);
        const SyncResult again = syncCalendar(3);
        QVERIFY(again.ok());
        QCOMPARE(again.written + again.sent, 0);
        QCOMPARE(VdirClients::read(path), settled);
    }
};

QM_TEST_MAIN(TestSyncAlarms)
#include "tst_syncalarms.moc"
