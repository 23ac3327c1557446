// Repeating schedule items through the OutLook同步 and back: a weekly item
// made in the schedule editor goes out as one series with its RRULE, which
// khal lists on each of its days; a weekly series khal and python-icalendar
// wrote comes in as one repeating item with dateutil's dates, and a move on
// either side moves every occurrence; occurrences deleted in the program go
// out as EXDATE and stay out through every later save in the schedule
// editor, as do those another program left out; a series the repeat rules
// cannot hold is named and left as it is.
#include "SyncMainWindow.h"
#include "SeriesFiles.h"
#include "VdirClients.h"
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/TestMain.h"
#include "support/Typing.h"
#include "support/Widgets.h"

#include "core/RepeatRulePage.h"
#include "gtd/TodayStore.h"
#include "schedule/ScheduleCommandStore.h"
#include "core/DataModule.h"
#include "exchange/ICalWriter.h"
#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"
#include "platform/DbTime.h"
#include "platform/SqlQuery.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleItemStore.h"
#include "schedule/ScheduleItemEditor.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

using namespace SeriesFiles;

class TestSyncSeries : public QObject, protected SyncMainWindow {
    Q_OBJECT

    // khal's listing of the folder from day on for days days.
    QString khalList(const QDate& day, int days, QString* err)
    {
        return VdirClients::run("khal", {"-c", VdirClients::khalConfig(), "list", day.toString("yyyy-MM-dd"),
                                         QString::number(days) + "d"},
                                err);
    }

private Q_SLOTS:
    void init() { freshHome(); }
    void cleanup() { closeProgram(); }

    // A weekly item of ten occurrences made in the schedule editor: one
    // file with its RRULE, listed by khal on each of its days and expanded
    // by dateutil to the program's own dates; one occurrence deleted in the
    // program goes out as EXDATE.
    void editorSeriesGoesOutWhole()
    {
        QVERIFY(openProgram(QStringLiteral("editor"), false));
        emptySchedule();
        NewScheduleItem();
        ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e);
        QTRY_VERIFY(e->isVisible());
        const QDate first = QDate::currentDate().addDays(3);
        TestWidgets::typeText(e->subjectEdit, QStringLiteral("周会"));
        e->startdate->setDate(first);
        e->enddate->setDate(first);
        e->starttime->setTime(QTime(9, 0));
        e->endtime->setTime(QTime(10, 30));
        e->pageTabs->setCurrentIndex(1);
        RepeatRulePage* p = e->repeatPage;
        e->isxhalarm->click();
        QVERIFY(e->isxhalarm->isChecked());
        p->weeklyRadio->click();
        QVERIFY(p->weeklyRadio->isChecked());
        // Weekly on the start's weekday, from the start on.
        p->activestdate->setDate(first);
        for (int i = 0; i < 7; ++i)
            if (p->weekBoxes[size_t(i)]->isChecked() != (i == first.dayOfWeek() - 1)) p->weekBoxes[size_t(i)]->click();
        p->countRadio->click();
        p->countEdit->setValue(10);
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QTRY_VERIFY(!ScheduleItemEditor::sharedEditor(false));
        const qint64 series = onlySeries();
        QVERIFY(series > 0);
        QCOMPARE(Db().scalar("select count(*) from rctable where groupid=?", {series}).toInt(), 10);

        // The iCalendar export gave the series its UID first; the sync keeps it.
        auto exportedUid = [] {
            QByteArray out;
            if (!ICalWriter::writeICalendar(Db(), ICalPeriod{}, QDateTime::currentDateTime(), out)) return QByteArray();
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
        ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e);
        QTRY_VERIFY(e->isVisible());
        e->starttime->setTime(QTime(8, 0));
        e->endtime->setTime(QTime(9, 0));
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QTRY_VERIFY(!ScheduleItemEditor::sharedEditor(false));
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

    // A weekly series in Shanghai's zone, ended by a date, moved an hour
    // in the schedule editor on a machine in New York: it goes out in its
    // own zone with its end in UTC, its rule in the zone's weekdays where
    // they are a day after the machine's; dateutil gives the program's
    // dates either way.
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
                                             << QByteArray("Asia/Shanghai:20270405T100000");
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
        ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e);
        QTRY_VERIFY(e->isVisible());
        e->endtime->setTime(moved.addSecs(3600));
        e->starttime->setTime(moved);
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QTRY_VERIFY(!ScheduleItemEditor::sharedEditor(false));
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
        // An account that never saw it takes the same series from the file.
        const QString dates = rowDates(series);
        TestAccount other(QStringLiteral("zoned2"));
        emptySchedule();
        const SyncResult r = sync(2);
        QVERIFY(r.ok());
        QCOMPARE(r.skipped, 0);
        QCOMPARE(rowDates(onlySeries()), dates);
    }

    // khal's weekly series with its third Monday left out (EXDATE) comes
    // in without it; moved an hour in the schedule editor and synced out,
    // khal lists the moved series still without it. The second Monday
    // deleted in the program (the editor's 删除 on it) stays out through
    // the next move in the editor as well, and dateutil agrees throughout.
    void deletedOccurrencesStayOutThroughTheEditor()
    {
        FixedClock clock(kNow);
        QVERIFY(openProgram(QStringLiteral("exdate"), false));
        emptySchedule();
        QString err;
        const QString khal = VdirClients::khalConfig();
        QVERIFY2(!VdirClients::run("khal",
                                   {"-c", khal, "new", "-a", "qm", "-r", "weekly", "-u", "2027-03-30", "2027-03-01",
                                    "09:00", "10:00", "周会"},
                                   &err)
                      .isNull(),
                 qPrintable(err));
        QCOMPARE(VdirClients::files("calendar").size(), 1);
        const QString path = VdirClients::files("calendar").first();
        // Written beside and renamed over the file, as other programs write.
        const char* leaveOut = "import os, sys, datetime, icalendar\n"
                               "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                               "for ev in cal.walk('VEVENT'):\n"
                               "    ev.add('exdate', ev.decoded('dtstart') + datetime.timedelta(weeks=2))\n"
                               "open(sys.argv[1] + '.new', 'wb').write(cal.to_ical())\n"
                               "os.replace(sys.argv[1] + '.new', sys.argv[1])\n";
        QVERIFY2(!VdirClients::run("/usr/bin/python3", {"-c", QString::fromLatin1(leaveOut), path}, &err).isNull(),
                 qPrintable(err));
        const QDate first(2027, 3, 1);
        QCOMPARE(khalList(first, 35, &err).count(QStringLiteral("09:00-10:00 周会")), 4);

        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从outlook同步到墨舟")));
        const qint64 series = onlySeries();
        QVERIFY(series > 0);
        QCOMPARE(rowDates(series), dateutilDates(path, &err));
        QVERIFY(!rowDates(series).contains(QStringLiteral("2027-03-15")));

        // The whole series moved in the editor, an hour at a time.
        auto moveInTheEditor = [&clock, series](const QTime& to) {
            clock.advance(3600);
            OpenScheduleItem(series, -1);
            ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
            QVERIFY(e);
            QTRY_VERIFY(e->isVisible());
            e->starttime->setTime(to);
            e->endtime->setTime(to.addSecs(3600));
            QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
            QTRY_VERIFY(!ScheduleItemEditor::sharedEditor(false));
        };
        auto listedIn
            = [&](const QString& at) { return khalList(first, 35, &err).count(at + QStringLiteral(" 周会")); };
        moveInTheEditor(QTime(10, 0));
        QCOMPARE(rowDates(series).count(QStringLiteral("10:00")), 4);
        QVERIFY(!rowDates(series).contains(QStringLiteral("2027-03-15")));
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从墨舟同步到outlook")));
        QCOMPARE(VdirClients::files("calendar"), QStringList{path});
        QString listed = khalList(first, 35, &err);
        QVERIFY2(listedIn(QStringLiteral("10:00-11:00")) == 4 && !listed.contains(QStringLiteral("2027-03-15")),
                 qPrintable(listed + err));
        QCOMPARE(dateutilDates(path, &err), rowDates(series));

        // The second Monday deleted in the program, then the series moved
        // again.
        clock.advance(3600);
        const qint64 second
            = Db().scalar("select id from rctable where groupid=? and substr(startdate,1,10)='2027-03-08'", {series})
                  .toLongLong();
        QVERIFY(second > 0);
        OpenScheduleOccurrenceAlone(second);
        ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e);
        QTRY_VERIFY(e->isVisible());
        QVERIFY(TestWidgets::triggerAction(e, "删除"));
        QTRY_VERIFY(!ScheduleItemEditor::sharedEditor(false));
        moveInTheEditor(QTime(11, 0));
        QCOMPARE(rowDates(series), QStringLiteral("2027-03-01 11:00\n2027-03-22 11:00\n2027-03-29 11:00\n"));
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从墨舟同步到outlook")));
        listed = khalList(first, 35, &err);
        QVERIFY2(listedIn(QStringLiteral("11:00-12:00")) == 3 && !listed.contains(QStringLiteral("2027-03-08"))
                     && !listed.contains(QStringLiteral("2027-03-15")),
                 qPrintable(listed + err));
        QCOMPARE(dateutilDates(path, &err), rowDates(series));
        const SyncResult again = sync(3);
        QVERIFY(again.ok());
        QCOMPARE(again.written + again.sent, 0);
    }

    // One occurrence of khal's weekly series moved or deleted on its own in
    // the program: the one pass that sends the moved occurrence as an item
    // of its own sends the series without its date, so khal lists the
    // meeting once on each of its days, and dateutil agrees.
    void occurrenceChangedAloneLeavesTheSeries_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("listed"); // khal's days of the meeting, "MM-dd HH:mm" each
        QTest::newRow("moved in the editor") << "editor"
                                             << "03-01 09:00,03-09 14:00,03-15 09:00,03-22 09:00,03-29 09:00";
        QTest::newRow("dragged in the planner") << "planner"
                                                << "03-01 09:00,03-09 14:00,03-15 09:00,03-22 09:00,03-29 09:00";
        QTest::newRow("deleted in the planner") << "planner delete" << "03-01 09:00,03-15 09:00,03-22 09:00,03-29 09:00";
        QTest::newRow("deleted on the today page") << "today delete" << "03-01 09:00,03-15 09:00,03-22 09:00,03-29 09:00";
    }
    void occurrenceChangedAloneLeavesTheSeries()
    {
        QFETCH(QString, how);
        QFETCH(QString, listed);
        FixedClock clock(kNow);
        QVERIFY(openProgram(QStringLiteral("alone"), false));
        emptySchedule();
        QString err;
        const QString khal = VdirClients::khalConfig();
        QVERIFY2(!VdirClients::run("khal",
                                   {"-c", khal, "new", "-a", "qm", "-r", "weekly", "-u", "2027-03-30", "2027-03-01",
                                    "09:00", "10:00", "周会"},
                                   &err)
                      .isNull(),
                 qPrintable(err));
        const QString path = VdirClients::files("calendar").first();
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从outlook同步到墨舟")));
        const qint64 series = onlySeries();
        QVERIFY(series > 0);
        QCOMPARE(Db().scalar("select count(*) from rctable where groupid=?", {series}).toInt(), 5);
        QVERIFY(sync(3).ok());

        clock.advance(3600);
        const qint64 second
            = Db().scalar("select id from rctable where groupid=? and substr(startdate,1,10)='2027-03-08'", {series})
                  .toLongLong();
        QVERIFY(second > 0);
        const QDateTime moved(QDate(2027, 3, 9), QTime(14, 0));
        if (how == QLatin1String("editor")) {
            OpenScheduleOccurrenceAlone(second);
            ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
            QVERIFY(e);
            QTRY_VERIFY(e->isVisible());
            e->startdate->setDate(moved.date());
            e->enddate->setDate(moved.date());
            e->starttime->setTime(moved.time());
            e->endtime->setTime(moved.time().addSecs(3600));
            QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
            QTRY_VERIFY(!ScheduleItemEditor::sharedEditor(false));
        } else if (how == QLatin1String("planner")) {
            QVERIFY(ScheduleCommandStore(Db()).saveMovedItem(second, series, true, std::nullopt, moved, moved.addSecs(3600)));
        } else if (how == QLatin1String("planner delete")) {
            QVERIFY(ScheduleCommandStore(Db()).deleteOccurrence(second, series));
        } else {
            QVERIFY(TodayStore(Db()).deleteOccurrence(second, series));
        }

        const SyncResult r = sync(1);
        QVERIFY(r.ok());
        QStringList days;
        for (const QString& line : khalList(QDate(2027, 3, 1), 35, &err).split(QLatin1Char('\n'))) {
            static const QRegularExpression day(QStringLiteral("^\\S+, (\\d{4})-(\\d\\d-\\d\\d)$"));
            static const QRegularExpression meeting(QStringLiteral("^(\\d\\d:\\d\\d)-\\d\\d:\\d\\d 周会"));
            if (const auto d = day.match(line); d.hasMatch()) days << d.captured(2);
            else if (const auto m = meeting.match(line); m.hasMatch() && !days.isEmpty()) days.last() += QLatin1Char(' ') + m.captured(1);
        }
        days.removeIf([](const QString& d) { return !d.contains(QLatin1Char(' ')); });
        QVERIFY2(days.join(QLatin1Char(',')) == listed, qPrintable(days.join(QLatin1Char(',')) + QLatin1Char('\n') + err));
        QVERIFY(!dateutilDates(path, &err).contains(QStringLiteral("2027-03-08")));
        const SyncResult again = sync(3);
        QVERIFY(again.ok());
        QCOMPARE(again.written + again.sent, 0);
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

    // Occurrences an earlier sync sent one by one, before series went out
    // whole, stay those items: no series item appears beside them.
    void occurrencesSentOneByOneStaySo()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("before"));
        emptySchedule();
        const QDateTime first(QDate::currentDate().addDays(1), QTime(8, 0));
        for (int day = 0; day < 3; ++day)
            QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime,groupid) values "
                              "('晨会',?,?,0,'2020-01-01 00:00:00',0)",
                              {DbTime::toText(first.addDays(day)), DbTime::toText(first.addDays(day).addSecs(1800))}));
        QVERIFY(sync(3).ok());
        QCOMPARE(VdirClients::files("calendar").size(), 3);
        QMap<QString, QByteArray> before;
        for (const QString& f : VdirClients::files("calendar")) before.insert(f, VdirClients::read(f));
        // The account holds them as one daily series of three.
        QVERIFY(Db().exec("insert into rcmytask (rctitle,activelevel,daystr,activestdate,cfnum,cffs,startdtime,enddtime,"
                          "updatetime) values ('晨会',1,'1',?,3,0,?,?,'2020-01-01 00:00:00')",
                          {DbTime::toText(first), DbTime::toText(first), DbTime::toText(first.addSecs(1800))}));
        QVERIFY(Db().exec("update rctable set groupid=?,isgroup=1", {Db().lastInsertId()}));
        const SyncResult r = sync(3);
        QVERIFY(r.ok());
        QCOMPARE(r.written + r.sent, 0);
        QMap<QString, QByteArray> after;
        for (const QString& f : VdirClients::files("calendar")) after.insert(f, VdirClients::read(f));
        QCOMPARE(after, before);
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
