// Calendar files other programs wrote (tests/exchange/data, made by
// other-calendars.py with python-icalendar) through the OutLook同步 and
// back: zones only the file's own VTIMEZONE defines come in at the right
// instant and go out in the same zone, a zone defined nowhere is named,
// a recurring to-do is named and left as it is, alarms are set only from
// triggers that were read and keep their form, and an edit on both sides
// in the same second settles in one pass.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/TestMain.h"
#include "support/Typing.h"
#include "support/Widgets.h"

#include "core/DataModule.h"
#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"
#include "platform/DbTime.h"
#include "platform/SqlQuery.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleItemEditor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTimeZone>

namespace {

// Every file's dates lie in March and April 2027; the pass takes what lies
// within 100 days of this moment.
const QDateTime kNow(QDate(2027, 2, 27), QTime(12, 0));

QString dataFile(const QString& name)
{
    return QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/") + name;
}

// Puts a data file into a collection of the store; its path there.
QString place(const QString& name, const QString& collection)
{
    const QString to = VdirClients::root() + collection + QLatin1Char('/') + name;
    VdirClients::write(to, VdirClients::read(dataFile(name)));
    return to;
}

QHash<QString, QString> rowOf(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    QHash<QString, QString> out;
    if (!q.run(sql, params) || q.eof()) return out;
    for (const QString& f : q.fieldNames()) out.insert(f, q.str(f));
    return out;
}

// The first line of the event or to-do that starts with head (folds
// undone).
QByteArray lineOf(const QByteArray& file, const QByteArray& head)
{
    QByteArray unfolded = file;
    unfolded.replace("\r\n ", "");
    bool inside = false;
    for (const QByteArray& l : unfolded.split('\n')) {
        inside = inside || l.startsWith("BEGIN:VEVENT") || l.startsWith("BEGIN:VTODO");
        if (inside && l.startsWith(head)) return l.trimmed();
    }
    return {};
}

// The VTIMEZONE block of a file as written.
QByteArray zoneBlock(const QByteArray& file)
{
    const qsizetype from = file.indexOf("BEGIN:VTIMEZONE"), to = file.indexOf("END:VTIMEZONE");
    return from < 0 || to < 0 ? QByteArray() : file.mid(from, to - from);
}

// python-icalendar reading an event: its start and its alarms' triggers
// in UTC ("start 2027-03-01T01:00:00+00:00", "trigger 0:15:00").
QString pythonReads(const QString& path, QString* err)
{
    const char* script = R"PY(
import sys, datetime, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
for c in cal.walk():
    if c.name in ("VEVENT", "VTODO"):
        s = c.get("dtstart")
        if s is not None:
            print("start", s.dt.astimezone(datetime.timezone.utc).isoformat())
        print("summary", str(c.get("summary")))
    if c.name == "VALARM":
        t = c.get("trigger").dt
        print("trigger", t.isoformat() if isinstance(t, datetime.datetime) else str(t))
)PY";
    return VdirClients::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path}, err);
}

QString utcIso(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QStringLiteral("+00:00");
}

} // namespace

class TestSyncOtherFiles : public QObject, protected SyncMainWindow {
    Q_OBJECT

    SyncResult sync(StoreFolderKind kind, int direction)
    {
        VdirItemStore store(VdirItemStore::configuredFolder());
        SyncPasses passes(Db(), store);
        return kind == StoreFolderKind::Tasks ? passes.syncTasks(direction) : passes.syncCalendar(direction);
    }
    void emptyAccount()
    {
        for (const char* sql : {"delete from rctable", "delete from rcmytask", "delete from mytask", "delete from rwtable"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
        QVERIFY(QDir().mkpath(VdirClients::root() + "calendar") && QDir().mkpath(VdirClients::root() + "tasks"));
    }

private Q_SLOTS:
    void init() { freshHome(); }
    void cleanup() { closeProgram(); }

    // Zones only the file defines, on a machine in a third zone: the
    // instant comes in right, a move in the program goes out in the file's
    // zone under the same TZID and VTIMEZONE block, and python-icalendar
    // and khal see the moved instant.
    void zonesTheFileDefines_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("zone"); // the IANA zone the block describes
        QTest::addColumn<QDateTime>("wall");  // the start as written
        const QDate day(2027, 3, 1);
        QTest::newRow("Outlook's display name") << "event-outlook-zone.ics" << "北京会议" << QByteArray("Asia/Shanghai")
                                                << QDateTime(day, QTime(9, 0));
        QTest::newRow("Evolution's path") << "event-evolution-zone.ics" << "上海会议" << QByteArray("Asia/Shanghai")
                                          << QDateTime(day, QTime(14, 0));
        QTest::newRow("summer time by its rules") << "event-outlook-summer-zone.ics" << "柏林会议"
                                                  << QByteArray("Europe/Berlin") << QDateTime(QDate(2027, 4, 5), QTime(9, 0));
    }
    void zonesTheFileDefines()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, wall);
        LocalZone local("America/New_York");
        FixedClock clock(kNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("zones"));
        emptyAccount();
        const QString path = place(file, QStringLiteral("calendar"));
        const QByteArray original = VdirClients::read(path);
        const QDateTime instant(wall.date(), wall.time(), QTimeZone(zone));

        SyncResult r = sync(StoreFolderKind::Calendar, 2);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 1);
        auto row = rowOf("select * from rctable where rctitle=?", {title});
        QCOMPARE(DbTime::fromDb(row.value("startdate")), instant.toLocalTime());

        // Moved an hour later in the program.
        QVERIFY(Db().exec("update rctable set startdate=?,enddate=?,updatetime=?",
                          {DbTime::toText(instant.addSecs(3600).toLocalTime()),
                           DbTime::toText(instant.addSecs(7200).toLocalTime()), DbTime::toText(kNow.addSecs(60))}));
        r = sync(StoreFolderKind::Calendar, 1);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 1);
        const QByteArray now = VdirClients::read(path);
        const QByteArray start = lineOf(original, "DTSTART");
        const QByteArray head = start.left(start.lastIndexOf(':'));
        QCOMPARE(lineOf(now, "DTSTART"), head + ":" + wall.addSecs(3600).toString("yyyyMMdd'T'HHmmss").toLatin1());
        QCOMPARE(zoneBlock(now), zoneBlock(original));
        QString err;
        const QString read = pythonReads(path, &err);
        QVERIFY2(read.contains(QStringLiteral("start ") + utcIso(instant.addSecs(3600))), qPrintable(read + err));
        const QString shown = instant.addSecs(3600).toLocalTime().toString("HH:mm");
        const QString out = VdirClients::run("khal", {"-c", VdirClients::khalConfig(), "list",
                                                      instant.toLocalTime().date().toString("yyyy-MM-dd"), "2d"},
                                             &err);
        QVERIFY2(out.contains(shown + QLatin1Char('-')) && out.contains(title), qPrintable(out + err));
        // Settled.
        r = sync(StoreFolderKind::Calendar, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.written + r.sent, 0);
    }

    // A TZID neither the zone database nor the file defines: the event is
    // named with the zone and left as it is, not read as local time.
    void undefinedZoneIsNamed()
    {
        FixedClock clock(kNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("undefined"));
        emptyAccount();
        const QString path = place(QStringLiteral("event-undefined-zone.ics"), QStringLiteral("calendar"));
        const QByteArray original = VdirClients::read(path);
        const SyncResult r = sync(StoreFolderKind::Calendar, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.skipped, 1);
        QVERIFY2(skipReason(r, "event-undefined-zone.ics").contains(QStringLiteral("Office Time")),
                 qPrintable(skipReason(r, "event-undefined-zone.ics")));
        QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 0);
        QCOMPARE(VdirClients::read(path), original);
    }

    // A to-do due every week is named and left as it is, also when the
    // account holds a task of its name that goes out.
    void recurringTodoIsNamedAndUntouched()
    {
        FixedClock clock(kNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("todo"));
        emptyAccount();
        const QString path = place(QStringLiteral("todo-recurring.ics"), QStringLiteral("tasks"));
        const QByteArray original = VdirClients::read(path);
        SyncResult r = sync(StoreFolderKind::Tasks, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 0);
        QCOMPARE(skipReason(r, "todo-recurring.ics"), QStringLiteral("重复任务不同步"));
        QCOMPARE(Db().scalar("select count(*) from mytask").toInt(), 0);
        QCOMPARE(VdirClients::read(path), original);
        QString err;
        const QString out = VdirClients::run("todoman", {"--config", todomanConfig(), "--porcelain", "list"}, &err);
        const QJsonArray todos = QJsonDocument::fromJson(out.toUtf8()).array();
        QCOMPARE(todos.size(), 1);
        QCOMPARE(todos.at(0)[QStringLiteral("summary")].toString(), QStringLiteral("每周交报表"));
        QCOMPARE(todos.at(0)[QStringLiteral("completed")].toBool(), false);
    }

    // Triggers that give no moment (20 digits, or counted from a start the
    // to-do does not have) set no alarm; after an edit in the account the
    // alarm goes back out as it came.
    void unreadableTriggersSetNoAlarm_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("trigger");
        QTest::addColumn<bool>("otherReads"); // python-icalendar refuses a 20-digit trigger, before and after
        QTest::newRow("20 digits in an event") << "event-trigger-20-digits.ics" << int(StoreFolderKind::Calendar) << "大数提醒"
                                               << QByteArray("TRIGGER:P99999999999999999999") << false;
        QTest::newRow("20 digits in a to-do") << "todo-trigger-20-digits.ics" << int(StoreFolderKind::Tasks) << "大数提醒任务"
                                              << QByteArray("TRIGGER:P99999999999999999999") << false;
        QTest::newRow("from a start the to-do lacks") << "todo-trigger-without-start.ics" << int(StoreFolderKind::Tasks)
                                                      << "无开始的提醒" << QByteArray("TRIGGER;RELATED=START:-PT30M") << true;
    }
    void unreadableTriggersSetNoAlarm()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QByteArray, trigger);
        FixedClock clock(kNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("triggers"));
        emptyAccount();
        const StoreFolderKind k = StoreFolderKind(kind);
        const QString table = k == StoreFolderKind::Tasks ? QStringLiteral("mytask") : QStringLiteral("rctable");
        const QString path = place(file, k == StoreFolderKind::Tasks ? QStringLiteral("tasks") : QStringLiteral("calendar"));
        SyncResult r = sync(k, 2);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 1);
        const auto row = rowOf("select * from " + table + " where rctitle=?", {title});
        QCOMPARE(row.value("isalarm"), QStringLiteral("0"));
        if (k == StoreFolderKind::Tasks) QCOMPARE(Db().scalar("select count(*) from rwtable").toInt(), 0);

        QVERIFY(Db().exec("update " + table + " set rctitle=?,updatetime=?",
                          {title + QStringLiteral("改"), DbTime::toText(kNow.addSecs(60))}));
        r = sync(k, 1);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 1);
        const QByteArray now = VdirClients::read(path);
        QVERIFY2(now.contains(("SUMMARY:" + title + "改").toUtf8()), now.constData());
        QCOMPARE(lineOf(now, "TRIGGER"), trigger);
        QCOMPARE(now.count("BEGIN:VALARM"), 1);
        QFETCH(bool, otherReads);
        if (!otherReads) return;
        QString err;
        const QString read = pythonReads(path, &err);
        QVERIFY2(read.contains(QStringLiteral("summary ") + title + QStringLiteral("改")) &&
                     read.contains(QStringLiteral("trigger -1 day, 23:30:00")),
                 qPrintable(read + err));
        const QString listed = VdirClients::run("todoman", {"--config", todomanConfig(), "--porcelain", "list"}, &err);
        QVERIFY2(QJsonDocument::fromJson(listed.toUtf8()).array().size() == 1, qPrintable(listed + err));
    }

    // A trigger 15 minutes after the start comes in as that moment, stays
    // as it was after a title-only edit in the schedule editor, and when
    // the program moves the event it moves with it: still 15 minutes after
    // the (new) start.
    void relativeTriggerKeepsItsForm()
    {
        FixedClock clock(kNow);
        QVERIFY(openProgram(QStringLiteral("relative"), false));
        emptyAccount();
        const QString path = place(QStringLiteral("event-trigger-pt15m.ics"), QStringLiteral("calendar"));
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从outlook同步到墨舟")));
        const QDateTime start(QDate(2027, 3, 1), QTime(9, 0));
        auto row = rowOf("select * from rctable where rctitle='开始后提醒'");
        QCOMPARE(row.value("isalarm"), QStringLiteral("1"));
        QCOMPARE(DbTime::fromDb(row.value("alarmdate")), start.addSecs(15 * 60));

        clock.advance(60);
        OpenScheduleOccurrenceAlone(row.value("id").toLongLong());
        ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e);
        QTRY_VERIFY(e->isVisible());
        e->subjectEdit->setFocus();
        e->subjectEdit->end(false);
        TestWidgets::typeText(e->subjectEdit, QStringLiteral("（改）"));
        QCOMPARE(e->subjectEdit->text(), QStringLiteral("开始后提醒（改）"));
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QTRY_VERIFY(!ScheduleItemEditor::sharedEditor(false));
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从墨舟同步到outlook")));
        QByteArray now = VdirClients::read(path);
        QVERIFY2(now.contains("SUMMARY:开始后提醒（改）"), now.constData());
        QCOMPARE(lineOf(now, "TRIGGER"), QByteArray("TRIGGER:PT15M"));
        QString err;
        QString read = pythonReads(path, &err);
        QVERIFY2(read.contains(QStringLiteral("trigger 0:15:00")), qPrintable(read + err));

        // Moved an hour later: the alarm comes at 10:15, the trigger as it was.
        clock.advance(60);
        QVERIFY(Db().exec("update rctable set startdate=?,enddate=?,updatetime=?",
                          {DbTime::toText(start.addSecs(3600)), DbTime::toText(start.addSecs(7200)),
                           DbTime::toText(Clock::now())}));
        QCOMPARE(
            DbTime::fromDb(Db().scalar("select datetime(startdate,(-(myfield2*myfield3))||' seconds') from rctable "
                                       "where myfield1<>0")),
            start.addSecs(3600 + 15 * 60));
        QVERIFY(runSync(QStringLiteral("日程"), QStringLiteral("从墨舟同步到outlook")));
        now = VdirClients::read(path);
        QVERIFY2(lineOf(now, "DTSTART").endsWith("T100000"), now.constData());
        QCOMPARE(lineOf(now, "TRIGGER"), QByteArray("TRIGGER:PT15M"));
        read = pythonReads(path, &err);
        QVERIFY2(read.contains(QStringLiteral("trigger 0:15:00")), qPrintable(read + err));
    }

    // Both sides changed in the same second, the file's time older: the
    // account's values go out in the one pass, and the next writes nothing.
    void sameSecondEditsSettleInOnePass()
    {
        FixedClock clock(kNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("tie"));
        emptyAccount();
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime,groupid) values "
                          "('原来',?,?,0,'2027-02-01 00:00:00',0)",
                          {DbTime::toText(QDateTime(QDate(2027, 3, 2), QTime(9, 0))),
                           DbTime::toText(QDateTime(QDate(2027, 3, 2), QTime(10, 0)))}));
        QVERIFY(sync(StoreFolderKind::Calendar, 3).ok());
        const QString path = VdirClients::holding("calendar", "SUMMARY:原来");
        QVERIFY(!path.isEmpty());

        const QDateTime edited = kNow.addSecs(3600);
        QVERIFY(Db().exec("update rctable set rctitle='墨舟改的',updatetime=?", {DbTime::toText(edited)}));
        QByteArray other = VdirClients::read(path);
        other.replace("SUMMARY:原来", "SUMMARY:别处改的");
        other.replace(lineOf(other, "LAST-MODIFIED"),
                      "LAST-MODIFIED:" + edited.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1());
        QVERIFY(VdirClients::write(path, other));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(edited.addSecs(-600), QFileDevice::FileModificationTime));
        }
        SyncResult r = sync(StoreFolderKind::Calendar, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 1);
        QCOMPARE(Db().scalar("select rctitle from rctable").toString(), QStringLiteral("墨舟改的"));
        const QByteArray settled = VdirClients::read(path);
        QVERIFY2(settled.contains("SUMMARY:墨舟改的"), settled.constData());
        r = sync(StoreFolderKind::Calendar, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.written + r.sent, 0);
        QCOMPARE(VdirClients::read(path), settled);
    }

private:
    QString todomanConfig()
    {
        const QString path = TempDir() + QStringLiteral("/todoman.py");
        VdirClients::write(path, QStringLiteral("path = \"%1tasks\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                                                "default_list = \"tasks\"\nhumanize = False\n")
                                     .arg(VdirClients::root())
                                     .toUtf8());
        return path;
    }
};

QM_TEST_MAIN(TestSyncOtherFiles)
#include "tst_syncotherfiles.moc"
