// The vdir folder as the OutLook同步 store: the files it writes (read back
// by python3-vobject and python3-icalendar and by the clients that share
// such folders, khard, khal and todoman), what it keeps of files it did not
// write, files that do not parse, and the end-to-end run from the main
// window's menu.
#include "VdirClients.h"
#include "contacts/ContactRows.h"
#include "SyncMainWindow.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "contacts/ContactListModel.h"
#include "contacts/Contacts.h"
#include "contacts/ContactEditor.h"
#include "core/DataModule.h"
#include "exchange/SyncPasses.h"
#include "exchange/SyncWindow.h"
#include "exchange/VdirItemStore.h"
#include "platform/AppDir.h"
#include "platform/DbTime.h"
#include "platform/IniFile.h"
#include "platform/SqlQuery.h"
#include "platform/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>

using namespace ContactRows;

namespace {

// The trailing slash is part of the value: callers append a collection or file name straight to
// it, as in storeRoot() + "contacts/keep-1.vcf". sync() takes its folder from
// VdirItemStore::configuredFolder() instead, so the tests see the synced files here only while the
// configured folder is this one; missingFolderCannotBeReached() is the test that points it
// elsewhere.
QString storeRoot()
{
    return AppDir() + QStringLiteral("pim/");
}

// Gives full paths in name order. Contacts are looked up as *.vcf and the other collections as
// *.ics, so the hidden mark file matches neither pattern and is not counted. A collection whose
// folder does not exist yields an empty list.
QStringList filesOf(const QString& collection)
{
    const QString ext = collection == QLatin1String("contacts") ? QStringLiteral("*.vcf") : QStringLiteral("*.ics");
    QStringList out;
    for (const QString& f : QDir(storeRoot() + collection).entryList({ext}, QDir::Files, QDir::Name))
        out << storeRoot() + collection + QLatin1Char('/') + f;
    return out;
}

// Opened without text mode, so the CRLF line ends reach the comparisons unchanged. A file that
// cannot be opened reads as empty bytes, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folder first, because several tests place a file in a collection before a
// sync has run. An existing file is replaced, and the result is true only when the whole content
// was taken.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Meant for queries that return a single number; a null result converts to 0.
int count(const QString& sql, const QVariantList& params = {})
{
    return Db().scalar(sql, params).toInt();
}

// Runs a program with the test's own environment; its standard output, or
// a null text when it could not run or failed (err holds why).
QString runTool(const QString& program, const QStringList& args, QString* err = nullptr, const QByteArray& input = {})
{
    // input is the text the program reads in place of a user at the terminal: the contact fields
    // for "khard new", the answers to the prompts of "khal edit".
    return VdirClients::run(program, args, err, input);
}

// Every file of the store read by the Python libraries the clients use:
// each card's FN and telephone numbers, each calendar's components and
// summaries, one line per file; a null text when any file fails.
QString pythonReading(QString* err)
{
    // A parse error raises, which ends Python with a failure status and so gives the null text.
    // Telephone numbers are sorted as strings, which fixes their order in the output whatever the
    // order in the card. The calendar files go through both libraries: icalendar supplies the
    // printed lines, while the vobject call at the end only has to succeed.
    const char* script = R"PY(
import sys, glob, os, vobject, icalendar
root = sys.argv[1]
for path in sorted(glob.glob(os.path.join(root, "contacts", "*.vcf"))):
    card = vobject.readOne(open(path, encoding="utf-8").read())
    tels = sorted(t.value for t in getattr(card, "tel_list", []))
    print("card", card.fn.value, ",".join(tels))
for kind in ("tasks", "calendar", "notes"):
    for path in sorted(glob.glob(os.path.join(root, kind, "*.ics"))):
        cal = icalendar.Calendar.from_ical(open(path, "rb").read())
        for c in cal.walk():
            if c.name in ("VEVENT", "VTODO", "VJOURNAL"):
                print(kind, c.name, str(c.get("summary")))
        vobject.readOne(open(path, encoding="utf-8").read())
)PY";
    // The script holds ASCII only, so fromLatin1 is enough; the scripts with Chinese text further
    // down go through fromUtf8.
    return runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), storeRoot()}, err);
}

// The address book is called qm, the name the tests pass with "-a qm". Both editors are /bin/true,
// so no khard command can stop to wait for an interactive editor. The file lies in TempDir(),
// outside the store, where the folder checks do not see it.
QString khardConfig()
{
    const QString path = TempDir() + QStringLiteral("/khard.conf");
    writeFile(path, QStringLiteral("[addressbooks]\n[[qm]]\npath = %1contacts/\n\n[general]\ndefault_action = list\n"
                                   "editor = /bin/true\nmerge_editor = /bin/true\n\n[contact table]\n"
                                   "display = formatted_name\nlocalize_dates = no\n")
                        .arg(storeRoot())
                        .toUtf8());
    return path;
}

QString khalConfig()
{
    // khal has to work in the machine's own zone, since the expected texts are built from local
    // times: an event stored at 14:00 local must be listed as 14:00.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const QString path = TempDir() + QStringLiteral("/khal.conf");
    // The formats are fixed so that the tests can search for texts such as "14:00-15:00" without
    // depending on the locale. QString::arg replaces only markers made of % and a digit, so %H, %M
    // and %Y reach khal intact, and both uses of %2 receive the zone. An empty zone id falls back
    // to UTC.
    writeFile(path, QStringLiteral("[calendars]\n[[qm]]\npath = %1calendar/\ntype = calendar\n\n[locale]\n"
                                   "timeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                                   "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                                   "local_timezone = %2\ndefault_timezone = %2\n\n[default]\ndefault_calendar = qm\n")
                        .arg(storeRoot(), zone.isEmpty() || zone == QLatin1String("UTC") ? QStringLiteral("UTC") : zone)
                        .toUtf8());
    return path;
}

// khal reading the folder as a user in zone would.
QString khalConfigIn(const QString& zone)
{
    // A slash in the zone name would be taken as a folder, so Asia/Shanghai gives
    // khal-Asia-Shanghai.conf. The name is copied first because replace() changes the string it is
    // called on. Each zone gets its own file, separate from khal.conf.
    const QString path = TempDir() + QStringLiteral("/khal-") + QString(zone).replace(QLatin1Char('/'), QLatin1Char('-')) +
                         QStringLiteral(".conf");
    writeFile(path, QStringLiteral("[calendars]\n[[qm]]\npath = %1calendar/\ntype = calendar\n\n[locale]\n"
                                   "timeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                                   "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                                   "local_timezone = %2\ndefault_timezone = %2\n\n[default]\ndefault_calendar = qm\n")
                        .arg(storeRoot(), zone)
                        .toUtf8());
    return path;
}

// The one file of a collection whose text holds needle.
QString fileHolding(const QString& collection, const QByteArray& needle)
{
    // Takes the first match in name order. The needle is compared with the raw bytes, so it must
    // be short enough not to be split by line folding. Without a match the path is empty, and
    // reading it gives empty bytes, so a content check that follows fails.
    for (const QString& path : filesOf(collection))
        if (readFile(path).contains(needle)) return path;
    return {};
}

// python-icalendar writing an event in another zone with a DURATION,
// CATEGORIES and an X- line (argv: the store folder, the day).
const char* const kForeignEventScript = R"PY(
import sys, datetime, pytz, icalendar
cal = icalendar.Calendar()
cal.add("prodid", "-//other//py//EN")
cal.add("version", "2.0")
ev = icalendar.Event()
ev.add("uid", "py-event-1")
ev.add("summary", "体检")
ev.add("dtstart", pytz.timezone("Asia/Shanghai").localize(datetime.datetime.fromisoformat(sys.argv[2] + "T08:30:00")))
ev.add("duration", datetime.timedelta(hours=1))
ev.add("categories", ["健康", "家庭"])
ev.add("x-other-flag", "保留")
cal.add_component(ev)
open(sys.argv[1] + "calendar/py-event-1.ics", "wb").write(cal.to_ical())
)PY";

// The configuration is itself Python source, hence the quoted strings and the .py name. The list
// is called tasks after its folder, which is the name "-l tasks" refers to when a task is added.
QString todomanConfig()
{
    const QString path = TempDir() + QStringLiteral("/todoman.py");
    writeFile(path, QStringLiteral("path = \"%1tasks\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                                   "default_list = \"tasks\"\nhumanize = False\n")
                        .arg(storeRoot())
                        .toUtf8());
    return path;
}

} // namespace

// Each test opens its own named account, mostly empties it, puts rows or files in place, runs
// passes and then looks at both sides: the database through Db() and the folder through raw bytes,
// the store's own reading or an outside client. Dates are counted from today, so the clients'
// seven-day listings cover them on whatever day the tests run.
class TestSyncVdir : public QObject, protected SyncMainWindow {
    Q_OBJECT

    QDate day(int offset) const { return QDate::currentDate().addDays(offset); }
    // Builds the text form the date columns hold; the space that ends the format separates date
    // and time. With today as 2030-05-01, moment(2, "09:00:00") gives "2030-05-03 09:00:00".
    QString moment(int offset, const char* time) const
    {
        return day(offset).toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(time);
    }
    // The routine is passed as a member pointer so that one loop can run several kinds. As the
    // tests use it, direction 1 writes the account's rows to the folder, 2 takes the folder's
    // items into the account, and 3 does both.
    SyncResult sync(SyncResult (SyncPasses::*routine)(int), int direction)
    {
        // Store and passes are built anew for each call, so nothing held in these objects carries
        // over: a second run can rely only on what the first left in the database and the folder.
        // The configured folder is also read again each time, which lets a test change it between
        // calls.
        VdirItemStore store(VdirItemStore::configuredFolder());
        SyncPasses passes(Db(), store);
        return (passes.*routine)(direction);
    }
    // Makes the row counts in the tests start from zero, so it must run once the account is open
    // and before rows are added. In userinfo only nodetype 2 is deleted, the same condition the
    // contact counts use; other rows of that table stay. A failing QVERIFY here marks the test as
    // failed but returns only from this helper.
    void emptyAccount()
    {
        for (const char* sql : {"delete from userinfo where nodetype=2", "delete from mytask", "delete from rctable",
                                "delete from usernote", "delete from rwtable"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
    }

private Q_SLOTS:
    // Runs before each test. The home is reset before the application folder, on which storeRoot()
    // is built. The message box answerer exists before a test opens a window, so a box raised by a
    // sync is answered and recorded, where it would otherwise wait for a user.
    void init()
    {
        TestHome::reset();
        ResetAppDir();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    // Runs after each test, also after a failed one. The order matters: the window goes while its
    // account is still there, and the answerer goes last, so it covers boxes raised while the
    // others are torn down.
    void cleanup()
    {
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        // Objects handed to deleteLater() would otherwise stay until an event loop next runs,
        // possibly inside the following test. Sending the deferred deletions now ends them while
        // this test is being closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One direction 1 run per kind fills the folder. The result is then checked three ways: the
    // files and their names, what the Python libraries read, and what a newly opened store reads.
    // A two-way run closes the test to show that the written state is stable.
    void writesEveryKindThatOthersRead()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("write"));
        emptyAccount();
        // The long text holds a line break, a semicolon and commas, which have to be escaped in a
        // vCard. It must come back unchanged when the store reads the card further down.
        addContact(QStringLiteral("张三丰"), 0,
                   {{"umtel", "13800000001"}, {"uwtlp", "010-1234"}, {"uemail", "z@x.cn"}, {"ufz", "第一行\n第二行;逗号,"},
                    {"glrq", "1970-03-04 00:00:00"}, {"updatetime", "2020-01-01 00:00:00"}});
        addContact(QStringLiteral("Tom Lee"), 0, {{"uhtlp", "555"}, {"updatetime", "2020-01-01 00:00:00"}});
        // The task is due on day 3, is half done and has its alarm on day 2 at 09:00. These three
        // values are checked again through the store as DueDate, PercentComplete and ReminderTime.
        QVERIFY(Db().exec("insert into mytask (rctitle,startdtime,enddtime,progress,isalarm,alarmdate,remarck,updatetime) "
                          "values ('写报告',?,?,50,1,?,'要点',?)",
                          {moment(1, "00:00:00"), moment(3, "00:00:00"), moment(2, "09:00:00"), "2020-01-01 00:00:00"}));
        // The alarm is stored as a moment, 08:45 for a start at 09:00, while the store gives a
        // distance from the start. The value to expect on reading back is therefore 15 minutes.
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,isalarm,alarmdate,qvtext4,updatetime) "
                          "values ('开会',?,?,0,1,?,'带材料',?)",
                          {moment(2, "09:00:00"), moment(2, "10:30:00"), moment(2, "08:45:00"), "2020-01-01 00:00:00"}));
        // An all-day entry ends at 23:59:59 of its last day in the account. The calendar's end is
        // exclusive, so an entry ending on day 5 must read back with an End of day 6 at 00:00.
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime) values ('放假',?,?,1,?)",
                          {moment(4, "00:00:00"), moment(5, "23:59:59"), "2020-01-01 00:00:00"}));
        // A note has no separate title: the whole text sits in nodetitle, and its first line is
        // expected as the item's Subject and as the VJOURNAL summary.
        QVERIFY(Db().exec("insert into usernote (keyid,nodetitle,isjm,updatedate) values (1,?,'2','2020-01-01 00:00:00')",
                          {"买菜\n买米\n买油"}));
        for (auto routine : {&SyncPasses::syncContacts, &SyncPasses::syncTasks, &SyncPasses::syncCalendar, &SyncPasses::syncNotes}) {
            const SyncResult r = sync(routine, 1);
            QVERIFY(r.ok());
        }
        QCOMPARE(filesOf("contacts").size(), 2);
        QCOMPARE(filesOf("tasks").size(), 1);
        QCOMPARE(filesOf("calendar").size(), 2);
        QCOMPARE(filesOf("notes").size(), 1);
        // Named after their UID; no temporary file left behind.
        for (const QString& path : filesOf("contacts") + filesOf("tasks") + filesOf("calendar") + filesOf("notes")) {
            // completeBaseName() drops only the last suffix, so dots inside a UID would survive.
            // The CRLF in the search text makes sure the whole UID is compared and not just its
            // beginning.
            const QString uid = QFileInfo(path).completeBaseName();
            QVERIFY2(readFile(path).contains("UID:" + uid.toUtf8() + "\r\n"), qPrintable(path));
        }
        // Beside the items, each collection holds only its mark.
        for (const char* c : {"contacts", "tasks", "calendar", "notes"}) {
            // The mark's name starts with a dot, so it is listed only with QDir::Hidden, which
            // would also reveal a leftover hidden temporary file. The expected size is the number
            // of items plus one for the mark.
            QStringList others = QDir(storeRoot() + QLatin1String(c)).entryList(QDir::Files | QDir::Hidden);
            QCOMPARE(others.size(), filesOf(QLatin1String(c)).size() + 1);
            QVERIFY(others.contains(QStringLiteral(".quillmarch-sync")));
        }
        QString err;
        const QString read = pythonReading(&err);
        QVERIFY2(!read.isNull(), qPrintable(err));
        // Both numbers of the card stand on one line in string order: "010-1234" comes before
        // "13800000001" because 0 sorts before 1.
        QVERIFY2(read.contains(QStringLiteral("card 张三丰 010-1234,13800000001")), qPrintable(read));
        QVERIFY2(read.contains(QStringLiteral("card Tom Lee 555")), qPrintable(read));
        QVERIFY2(read.contains(QStringLiteral("tasks VTODO 写报告")), qPrintable(read));
        QVERIFY2(read.contains(QStringLiteral("calendar VEVENT 开会")), qPrintable(read));
        QVERIFY2(read.contains(QStringLiteral("notes VJOURNAL 买菜")), qPrintable(read));

        // Read back through the store: the same values.
        VdirItemStore store(VdirItemStore::configuredFolder());
        // This store is opened after the passes have finished with theirs, so the values below
        // have to come from the files.
        auto contacts = store.openDefaultFolder(StoreFolderKind::Contacts);
        StoreItemPtr z = contacts->find("Subject", "张三丰");
        QVERIFY(z);
        // The test gave only the full name. It has to be divided into a one-character family name
        // and a two-character given name, without a space to go by.
        QCOMPARE(z->text("LastName"), QStringLiteral("张"));
        QCOMPARE(z->text("FirstName"), QStringLiteral("三丰"));
        QCOMPARE(z->text("MobileTelephoneNumber"), QStringLiteral("13800000001"));
        QCOMPARE(z->text("CompanyMainTelephoneNumber"), QStringLiteral("010-1234"));
        QCOMPARE(z->text("Email1Address"), QStringLiteral("z@x.cn"));
        QCOMPARE(z->text("Body"), QStringLiteral("第一行\n第二行;逗号,"));
        QCOMPARE(z->moment("Birthday").date(), QDate(1970, 3, 4));
        // A contact without a birthday answers with the store's special no-date value, so the test
        // asks IsStoreNoDate() and does not compare with a null date.
        QVERIFY(IsStoreNoDate(contacts->find("Subject", "Tom Lee")->moment("Birthday")));
        auto calendar = store.openDefaultFolder(StoreFolderKind::Calendar);
        StoreItemPtr holiday = calendar->find("Subject", "放假");
        QVERIFY(holiday->property("AllDayEvent").toBool());
        QCOMPARE(holiday->moment("End"), QDateTime(day(6), QTime(0, 0)));
        StoreItemPtr meeting = calendar->find("Subject", "开会");
        QCOMPARE(meeting->property("ReminderMinutesBeforeStart").toInt(), 15);
        QVERIFY(meeting->property("ReminderSet").toBool());
        auto tasks = store.openDefaultFolder(StoreFolderKind::Tasks);
        StoreItemPtr task = tasks->find("Subject", "写报告");
        QCOMPARE(task->moment("DueDate"), QDateTime(day(3), QTime(0, 0)));
        // A task's reminder is an absolute moment, unlike the calendar's minutes before the start,
        // so it is compared directly with the stored alarm date.
        QCOMPARE(task->moment("ReminderTime"), DbTime::fromDb(moment(2, "09:00:00")));
        QCOMPARE(task->property("PercentComplete").toInt(), 50);
        auto notes = store.openDefaultFolder(StoreFolderKind::Notes);
        QVERIFY(notes->find("Body", "买菜\n买米\n买油"));
        QCOMPARE(notes->find("Body", "买菜\n买米\n买油")->text("Subject"), QStringLiteral("买菜"));

        // Nothing changes on a two-way run that follows.
        QMap<QString, QByteArray> files;
        // The bytes are kept by path, so the comparison after the next run also notices a file
        // that was rewritten with equal values but a new time stamp.
        for (const char* c : {"contacts", "tasks", "calendar", "notes"})
            for (const QString& path : filesOf(QLatin1String(c))) files.insert(path, readFile(path));
        for (auto routine : {&SyncPasses::syncContacts, &SyncPasses::syncTasks, &SyncPasses::syncCalendar, &SyncPasses::syncNotes}) {
            // written counts the rows taken into the account and sent the items put into the
            // folder. With both sides equal a two-way run must leave both at 0; anything else
            // would mean that an unchanged item looks changed to the pass.
            const SyncResult r = sync(routine, 3);
            QVERIFY(r.ok());
            QCOMPARE(r.written, 0);
            QCOMPARE(r.sent, 0);
        }
        for (auto it = files.begin(); it != files.end(); ++it) QCOMPARE(readFile(it.key()), it.value());
        QCOMPARE(count("select count(*) from usernote"), 1);
    }

    void keepsWhatItDoesNotMapAndLeavesBrokenFiles()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("keep"));
        emptyAccount();
        // A version 4.0 card mixing mapped and unmapped content: a grouped X- line with a
        // parameter, a pager number, a mobile number, and a home number in URI form. Only the
        // mobile and home numbers are changed later, so the other lines show what a rewrite
        // preserves.
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:keep-1\r\nFN:李四\r\nN:李;四;;;\r\n"
                                "item1.X-CUSTOM;X-PARAM=Value:保留 我\r\nTEL;TYPE=pager:999\r\n"
                                "TEL;TYPE=cell:13900000000\r\nTEL;VALUE=uri;TYPE=home:tel:+86-10-1234\r\n"
                                "REV:20000101T000000Z\r\nEND:VCARD\r\n";
        QVERIFY(writeFile(storeRoot() + "contacts/keep-1.vcf", card));
        // The card opens as VCARD but closes as VCALENDAR, so it does not parse. It has to be
        // counted as skipped and keep its bytes through both passes over the contacts.
        const QByteArray broken = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:坏的\r\nEND:VCALENDAR\r\n";
        QVERIFY(writeFile(storeRoot() + "contacts/broken.vcf", broken));
        // A plain one-hour appointment apart from its RRULE, which is the reason it is expected to
        // be skipped: no row in rctable and no change to the file, even with a two-way run.
        const QByteArray recurring = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:r1\r\nSUMMARY:每周例会\r\n"
                                     "DTSTART:" + QDateTime(day(1), QTime(9, 0)).toString("yyyyMMddTHHmmss").toLatin1() +
                                     "\r\nDTEND:" + QDateTime(day(1), QTime(10, 0)).toString("yyyyMMddTHHmmss").toLatin1() +
                                     "\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        QVERIFY(writeFile(storeRoot() + "calendar/r1.ics", recurring));
        // The store's contact comes in with its 4.0 values.
        SyncResult r = sync(&SyncPasses::syncContacts, 2);
        QVERIFY(r.ok());
        // The readable card becomes one row and the unreadable file counts as skipped. A skipped
        // file does not make the run fail, so ok() is still true.
        QCOMPARE(r.written, 1);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(Db().scalar("select umtel from userinfo where uname='李四'").toString(), QStringLiteral("13900000000"));
        // text30 holds the family name. Its counterpart, the given name, is in text44, which
        // realClientsShareTheFolder() checks.
        QCOMPARE(Db().scalar("select text30 from userinfo where uname='李四'").toString(), QStringLiteral("李"));
        // A 4.0 "tel:" URI gives the bare number.
        QCOMPARE(Db().scalar("select uhtlp from userinfo where uname='李四'").toString(), QStringLiteral("+86-10-1234"));
        // Changed in the account: the file takes the new number and keeps
        // the lines the store does not map.
        QVERIFY(Db().exec("update userinfo set umtel='13700000000',uhtlp='+86-10-5678',updatetime='2030-01-01 00:00:00' "
                          "where uname='李四'"));
        // SQL bypasses the program's own saving, so the update above had to set updatetime itself;
        // 2030 lies far beyond the card's REV of 2000.
        r = sync(&SyncPasses::syncContacts, 1);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 1);
        const QByteArray now = readFile(storeRoot() + "contacts/keep-1.vcf");
        // The search covers the group prefix, the parameter and the letter case of its value, so a
        // line that was parsed and written out again in another form would not match.
        QVERIFY2(now.contains("item1.X-CUSTOM;X-PARAM=Value:保留 我\r\n"), now.constData());
        QVERIFY(now.contains("TEL;TYPE=pager:999\r\n"));
        QVERIFY(now.contains("TEL;TYPE=cell:13700000000\r\n"));
        // The row holds the bare number, so writing has to put the "tel:" prefix back and leave
        // VALUE=uri in place: "+86-10-5678" becomes "tel:+86-10-5678".
        QVERIFY(now.contains("TEL;VALUE=uri;TYPE=home:tel:+86-10-5678\r\n"));
        QVERIFY(now.contains("VERSION:4.0\r\n"));
        // Shows that the old mobile number was replaced in its own line and not kept beside the
        // new one as a second TEL.
        QVERIFY(!now.contains("13900000000"));
        QCOMPARE(readFile(storeRoot() + "contacts/broken.vcf"), broken);
        // Still the card and the broken file: the changed contact went back into the file it came
        // from, without a second one being created.
        QCOMPARE(filesOf("contacts").size(), 2);
        // The recurring appointment is skipped, counted, and left alone.
        r = sync(&SyncPasses::syncCalendar, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.skipped, 1);
        QCOMPARE(count("select count(*) from rctable"), 0);
        QCOMPARE(readFile(storeRoot() + "calendar/r1.ics"), recurring);
    }

    // A configured folder that does not exist must make a pass report that it was not reached. It
    // must neither create the folder nor touch the rows; an empty folder made on the way could be
    // mistaken for a store whose items are gone.
    void missingFolderCannotBeReached()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("missing"));
        {
            // The inner scope ends the IniFile object before configuredFolder() reads the setting
            // again.
            IniFile ini(ConfigIniPath());
            ini.writeString("SYNC", "StoreFolder", TempDir() + "/no-such-folder");
        }
        // The setting was written without a slash at its end and comes back with one, so names can
        // be appended to it directly.
        QCOMPARE(VdirItemStore::configuredFolder(), TempDir() + "/no-such-folder/");
        // This account is not emptied, so the number of rows is noted here and compared
        // afterwards, with no assumption that it is zero.
        const int before = count("select count(*) from userinfo");
        for (auto routine : {&SyncPasses::syncContacts, &SyncPasses::syncTasks, &SyncPasses::syncCalendar, &SyncPasses::syncNotes})
            QVERIFY(!sync(routine, 3).reached);
        QVERIFY(!QFileInfo::exists(TempDir() + "/no-such-folder"));
        QCOMPARE(count("select count(*) from userinfo"), before);
    }

    // Works in two halves: rows written by direction 1 are listed by the clients, then items
    // created by the clients are taken in by direction 2. Each client is given its own
    // configuration pointing at the same store.
    void realClientsShareTheFolder()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("clients"));
        emptyAccount();
        addContact(QStringLiteral("赵六"), 0, {{"umtel", "13600000000"}, {"updatetime", "2020-01-01 00:00:00"}});
        QVERIFY(Db().exec("insert into mytask (rctitle,enddtime,updatetime) values ('交税',?,?)",
                          {moment(5, "00:00:00"), "2020-01-01 00:00:00"}));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime) values ('看牙',?,?,0,?)",
                          {moment(1, "14:00:00"), moment(1, "15:00:00"), "2020-01-01 00:00:00"}));
        for (auto routine : {&SyncPasses::syncContacts, &SyncPasses::syncTasks, &SyncPasses::syncCalendar})
            QVERIFY(sync(routine, 1).ok());
        QString err;
        const QString khard = khardConfig(), khal = khalConfig(), todoman = todomanConfig();
        QString out = runTool("khard", {"-c", khard, "list"}, &err);
        QVERIFY2(!out.isNull(), qPrintable(err));
        QVERIFY2(out.contains(QStringLiteral("赵六")) && out.contains(QStringLiteral("13600000000")), qPrintable(out));
        // The listing starts today and spans seven days, so the appointment on day 1 falls inside
        // it.
        out = runTool("khal", {"-c", khal, "list", day(0).toString("yyyy-MM-dd"), "7d"}, &err);
        QVERIFY2(!out.isNull(), qPrintable(err));
        QVERIFY2(out.contains(QStringLiteral("14:00-15:00 看牙")), qPrintable(out));
        QVERIFY2(out.contains(day(1).toString("yyyy-MM-dd")), qPrintable(out));
        out = runTool("todoman", {"-c", todoman, "--porcelain", "list"}, &err);
        QVERIFY2(!out.isNull(), qPrintable(err));
        // The porcelain form is JSON, so the fields can be compared exactly. The due value is in
        // seconds since the epoch; it is turned into local time before the date is taken, as the
        // account's dates are local.
        const QJsonArray todos = QJsonDocument::fromJson(out.toUtf8()).array();
        QCOMPARE(todos.size(), 1);
        QCOMPARE(todos.at(0).toObject().value("summary").toString(), QStringLiteral("交税"));
        QCOMPARE(QDateTime::fromSecsSinceEpoch(todos.at(0).toObject().value("due").toInteger()).date(), day(5));

        // What the clients add comes into the account.
        QVERIFY2(!runTool("khard", {"-c", khard, "new", "-a", "qm"}, &err,
                          "Formatted name : 钱七\nFirst name : 七\nLast name : 钱\nPhone :\n    cell : 13500000000\n")
                      .isNull(),
                 qPrintable(err));
        // The order of the arguments is the one khal expects: date, start, end, then the title.
        // The same moments, 16:00 and 17:30 on day 2, are looked for in rctable below.
        QVERIFY2(!runTool("khal", {"-c", khal, "new", "-a", "qm", day(2).toString("yyyy-MM-dd"), "16:00", "17:30", "取快递"}, &err)
                      .isNull(),
                 qPrintable(err));
        QVERIFY2(!runTool("todoman", {"-c", todoman, "new", "-l", "tasks", "--due", day(6).toString("yyyy-MM-dd"), "买票"}, &err)
                      .isNull(),
                 qPrintable(err));
        for (auto routine : {&SyncPasses::syncContacts, &SyncPasses::syncTasks, &SyncPasses::syncCalendar}) {
            const SyncResult r = sync(routine, 2);
            QVERIFY(r.ok());
            // A skip would mean that a client writes a form the store cannot take in.
            QCOMPARE(r.skipped, 0);
        }
        QCOMPARE(Db().scalar("select umtel from userinfo where uname='钱七'").toString(), QStringLiteral("13500000000"));
        QCOMPARE(Db().scalar("select text44 from userinfo where uname='钱七'").toString(), QStringLiteral("七"));
        QCOMPARE(DbTime::fromDb(Db().scalar("select startdate from rctable where rctitle='取快递'")),
                 QDateTime(day(2), QTime(16, 0)));
        QCOMPARE(DbTime::fromDb(Db().scalar("select enddate from rctable where rctitle='取快递'")),
                 QDateTime(day(2), QTime(17, 30)));
        QCOMPARE(DbTime::fromDb(Db().scalar("select enddtime from mytask where rctitle='买票'")).date(), day(6));
        // Two of each: the row the account had and the one the client added. A third would mean
        // that the account's own item had been taken in again as new.
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 2);
        QCOMPARE(count("select count(*) from mytask"), 2);
        QCOMPARE(count("select count(*) from rctable"), 2);
    }

    // Edits made by khard, khal and todoman and edits made in the program,
    // each synced both ways twice, leave one item and one row per thing
    // with the new values, as the clients and the account show them.
    void editsOnEitherSideKeepOneItem()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("edits"));
        emptyAccount();
        addContact(QStringLiteral("赵六"), 0, {{"umtel", "13600000000"}, {"updatetime", "2020-01-01 00:00:00"}});
        QVERIFY(Db().exec("insert into mytask (rctitle,enddtime,updatetime) values ('交税',?,?)",
                          {moment(5, "00:00:00"), "2020-01-01 00:00:00"}));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime) values ('看牙',?,?,0,?)",
                          {moment(1, "14:00:00"), moment(1, "15:00:00"), "2020-01-01 00:00:00"}));
        const auto routines = {&SyncPasses::syncContacts, &SyncPasses::syncTasks, &SyncPasses::syncCalendar};
        // The first two-way run puts the rows into the folder, so that the clients have items to
        // edit and the later runs have known pairs to compare.
        for (auto routine : routines) QVERIFY(sync(routine, 3).ok());
        QString err;
        const QString khard = khardConfig(), khal = khalConfig(), todoman = todomanConfig();

        // The clients rename and move them.
        const QString yaml = TempDir() + QStringLiteral("/edit.yaml");
        // khard takes the replacement fields from this file with "-i", and the "y" on its input
        // confirms the change.
        QVERIFY(writeFile(yaml, "Formatted name : 赵七\nFirst name : 七\nLast name : 赵\nPhone :\n    cell : 13600000001\n"));
        QVERIFY2(!runTool("khard", {"-c", khard, "edit", "-i", yaml, "赵六"}, &err, "y\n").isNull(), qPrintable(err));
        // Each line answers one prompt: s and the new summary, t and the new range from 16:00 to
        // 17:30 on day 2, then n to be done with this event.
        QVERIFY2(!runTool("khal", {"-c", khal, "edit", "看牙"}, &err,
                          ("s\n看牙医\nt\n" + day(2).toString("yyyy-MM-dd") + " 16:00 " + day(2).toString("yyyy-MM-dd") +
                           " 17:30\nn\n").toUtf8())
                      .isNull(),
                 qPrintable(err));
        QVERIFY2(!runTool("todoman", {"-c", todoman, "edit", "1", "--due", day(6).toString("yyyy-MM-dd")}, &err).isNull(),
                 qPrintable(err));
        // The second round would show a duplicate or a reverted value that appears only once the
        // first round's own writes are read back.
        for (int run = 0; run < 2; ++run)
            for (auto routine : routines) QVERIFY(sync(routine, 3).ok());
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 1);
        // Name and number are joined in SQL, so both new values must be in the same row.
        QCOMPARE(Db().scalar("select uname||umtel from userinfo where nodetype=2").toString(), QStringLiteral("赵七13600000001"));
        QCOMPARE(count("select count(*) from mytask"), 1);
        QCOMPARE(DbTime::fromDb(Db().scalar("select enddtime from mytask")).date(), day(6));
        QCOMPARE(count("select count(*) from rctable"), 1);
        QCOMPARE(Db().scalar("select rctitle from rctable").toString(), QStringLiteral("看牙医"));
        QCOMPARE(DbTime::fromDb(Db().scalar("select startdate from rctable")), QDateTime(day(2), QTime(16, 0)));
        QCOMPARE(DbTime::fromDb(Db().scalar("select enddate from rctable")), QDateTime(day(2), QTime(17, 30)));
        for (const char* c : {"contacts", "tasks", "calendar"}) QCOMPARE(filesOf(QLatin1String(c)).size(), 1);

        // The program renames and moves them.
        const QString now = DbTime::toText(QDateTime::currentDateTime().addSecs(60));
        // The stamp lies 60 seconds ahead, which makes these edits later than the stamps of the
        // runs just done, however little time has passed. The updates of mytask and rctable need
        // no condition, as one row in each was confirmed above.
        QVERIFY(Db().exec("update userinfo set uname='赵八',umtel='13600000002',updatetime=? where nodetype=2", {now}));
        QVERIFY(Db().exec("update mytask set rctitle='交税款',enddtime=?,updatetime=?", {moment(7, "00:00:00"), now}));
        QVERIFY(Db().exec("update rctable set rctitle='补牙',startdate=?,enddate=?,updatetime=?",
                          {moment(3, "09:00:00"), moment(3, "10:30:00"), now}));
        for (int run = 0; run < 2; ++run)
            for (auto routine : routines) QVERIFY(sync(routine, 3).ok());
        for (const char* c : {"contacts", "tasks", "calendar"}) QCOMPARE(filesOf(QLatin1String(c)).size(), 1);
        // One contact, one task and one appointment make 3. A duplicate in one table could be
        // hidden only by a loss in another, which the client listings below would show.
        QCOMPARE(count("select count(*) from userinfo where nodetype=2") + count("select count(*) from mytask") +
                     count("select count(*) from rctable"),
                 3);
        QString out = runTool("khard", {"-c", khard, "list"}, &err);
        QVERIFY2(!out.isNull(), qPrintable(err));
        QVERIFY2(out.contains(QStringLiteral("赵八")) && out.contains("13600000002") && !out.contains(QStringLiteral("赵七")),
                 qPrintable(out));
        out = runTool("khal", {"-c", khal, "list", day(0).toString("yyyy-MM-dd"), "7d"}, &err);
        QVERIFY2(!out.isNull(), qPrintable(err));
        // The three titles this appointment has had share one character, so finding it exactly
        // once shows that neither of the earlier titles is still listed.
        QVERIFY2(out.contains(QStringLiteral("09:00-10:30 补牙")) && out.count(QStringLiteral("牙")) == 1, qPrintable(out));
        out = runTool("todoman", {"-c", todoman, "--porcelain", "list"}, &err);
        QVERIFY2(!out.isNull(), qPrintable(err));
        const QJsonArray todos = QJsonDocument::fromJson(out.toUtf8()).array();
        QCOMPARE(todos.size(), 1);
        QCOMPARE(todos.at(0).toObject().value("summary").toString(), QStringLiteral("交税款"));
        QCOMPARE(QDateTime::fromSecsSinceEpoch(todos.at(0).toObject().value("due").toInteger()).date(), day(7));
    }

    // An event khal wrote in another zone, and one python-icalendar wrote
    // with a DURATION and lines the store does not map, keep their form
    // when the program changes them: the zone and its VTIMEZONE, the
    // DURATION while the length stays, the alarm, CATEGORIES, LOCATION and
    // X- lines. khal in that zone reads the same time after the pass.
    void foreignZoneAndUnmappedLinesKept()
    {
        // Three stages run on the same two files: both are taken in and must stay byte for byte
        // the same, both are renamed, and then one is made longer. After each change in the
        // program the original lines are searched for again.
        account_ = std::make_unique<TestAccount>(QStringLiteral("zone"));
        emptyAccount();
        QString err;
        const QString shanghai = khalConfigIn(QStringLiteral("Asia/Shanghai"));
        const QString d2 = day(2).toString("yyyy-MM-dd");
        // The options give the event a location, a category and an alarm 15 minutes before, so the
        // file holds lines whose survival can be checked after the rename.
        QVERIFY2(!runTool("khal", {"-c", shanghai, "new", "-a", "qm", "-l", "会议室", "-g", "工作", "-m", "15m", d2, "09:00",
                                   "10:00", "Asia/Shanghai", "开会"},
                          &err)
                      .isNull(),
                 qPrintable(err));
        const char* script = kForeignEventScript;
        QVERIFY2(!runTool("/usr/bin/python3", {"-c", QString::fromUtf8(script), storeRoot(), day(3).toString("yyyy-MM-dd")}, &err)
                      .isNull(),
                 qPrintable(err));
        // khal chooses the file name itself, so the file is found by its summary. The Python
        // script wrote to a fixed name.
        const QString khalFile = fileHolding("calendar", "SUMMARY:开会");
        const QString pyFile = storeRoot() + "calendar/py-event-1.ics";
        const QByteArray khalBytes = readFile(khalFile), pyBytes = readFile(pyFile);
        // Checks the premise before anything is synced: without a named zone in one file and a
        // DURATION in the other, the later checks would prove nothing.
        QVERIFY(khalBytes.contains("TZID=Asia/Shanghai") && pyBytes.contains("DURATION:PT1H"));
        const QTimeZone zone("Asia/Shanghai");
        for (int run = 0; run < 2; ++run) QVERIFY(sync(&SyncPasses::syncCalendar, 3).ok());
        // Taken in at the instant they name, and left as they were.
        QCOMPARE(DbTime::fromDb(Db().scalar("select startdate from rctable where rctitle='开会'")),
                 QDateTime(day(2), QTime(9, 0), zone).toLocalTime());
        // This event has no end of its own: 08:30 plus PT1H gives 09:30 in its zone, and the row
        // holds that instant in local time. On a machine set to UTC that is 01:30.
        QCOMPARE(DbTime::fromDb(Db().scalar("select enddate from rctable where rctitle='体检'")),
                 QDateTime(day(3), QTime(9, 30), zone).toLocalTime());
        QCOMPARE(readFile(khalFile), khalBytes);
        QCOMPARE(readFile(pyFile), pyBytes);

        // Renamed in the program: only SUMMARY (and the stamps) change.
        const QString now = DbTime::toText(QDateTime::currentDateTime().addSecs(60));
        // Without a condition the suffix is added to both titles at once, so one pass has to
        // rewrite both files.
        QVERIFY(Db().exec("update rctable set rctitle=rctitle||'一下',updatetime=?", {now}));
        for (int run = 0; run < 2; ++run) QVERIFY(sync(&SyncPasses::syncCalendar, 3).ok());
        QByteArray k = readFile(khalFile);
        // The start and end are compared with their parameters and in their own zone. A rewrite
        // from the row's local time would still name the same instant but would fail here.
        for (const QByteArray& kept : {QByteArray("BEGIN:VTIMEZONE"), QByteArray("LOCATION:会议室"), QByteArray("CATEGORIES:工作"),
                                       QByteArray("BEGIN:VALARM"), QByteArray("SUMMARY:开会一下"),
                                       "DTSTART;TZID=Asia/Shanghai;VALUE=DATE-TIME:" + day(2).toString("yyyyMMdd").toLatin1() + "T090000",
                                       "DTEND;TZID=Asia/Shanghai;VALUE=DATE-TIME:" + day(2).toString("yyyyMMdd").toLatin1() + "T100000"})
            QVERIFY2(k.contains(kept), k.constData());
        QByteArray p = readFile(pyFile);
        for (const QByteArray& kept : {QByteArray("DURATION:PT1H"), QByteArray("X-OTHER-FLAG:保留"), QByteArray("CATEGORIES:健康,家庭"),
                                       QByteArray("SUMMARY:体检一下"), QByteArray("DTSTART;TZID=Asia/Shanghai")})
            QVERIFY2(p.contains(kept), p.constData());
        // The range is one day, and khal runs with the event's zone as its local zone, so it must
        // show the original 09:00 to 10:00 whatever zone the machine is in.
        QString out = runTool("khal", {"-c", shanghai, "list", d2, "1d"}, &err);
        QVERIFY2(out.contains(QStringLiteral("09:00-10:00 开会一下")), qPrintable(out + err));

        // Moved and made longer: DURATION becomes a DTEND in DTSTART's zone.
        QVERIFY(Db().exec("update rctable set enddate=datetime(enddate,'+2 hours'),updatetime=? where rctitle='体检一下'",
                          {DbTime::toText(QDateTime::currentDateTime().addSecs(120))}));
        QVERIFY(sync(&SyncPasses::syncCalendar, 3).ok());
        p = readFile(pyFile);
        // The end was 09:30 in the event's zone, and two more hours make it 11:30, hence T113000.
        // DURATION must be gone, because an event may not carry both it and DTEND.
        QVERIFY2(!p.contains("DURATION") && p.contains("DTEND;TZID=Asia/Shanghai;VALUE=DATE-TIME:" + day(3).toString("yyyyMMdd").toLatin1() + "T113000"),
                 p.constData());
        QVERIFY2(p.contains("X-OTHER-FLAG:保留"), p.constData());
        out = runTool("khal", {"-c", shanghai, "list", day(3).toString("yyyy-MM-dd"), "1d"}, &err);
        QVERIFY2(out.contains(QStringLiteral("08:30-11:30 体检一下")), qPrintable(out + err));
    }

    // python-icalendar's event with a long ATTENDEE, folded inside its CN:
    // synced, renamed in the program and synced back, khal lists it with
    // its UID and attendee as they were, the attendee's lines byte for byte.
    void longAttendeeKeptThroughEdits()
    {
        // The event is taken in unchanged first and then renamed and moved, so the attendee's
        // lines are compared after a real rewrite of the file.
        account_ = std::make_unique<TestAccount>(QStringLiteral("attendee"));
        emptyAccount();
        QString err;
        // The name and address together exceed the 75 octets at which icalendar folds a line, so
        // the property spans several lines. encode=0 adds the prepared address with its parameters
        // as it stands. The times carry no zone and are therefore read as local.
        const char* script = R"PY(
import sys, datetime, icalendar
cal = icalendar.Calendar()
cal.add("prodid", "-/" "/other/" "/py/" "/EN")
cal.add("version", "2.0")
ev = icalendar.Event()
ev.add("uid", "py-attendee-1@example.com")
ev.add("summary", "评审会")
day = datetime.date.fromisoformat(sys.argv[2])
ev.add("dtstart", datetime.datetime.combine(day, datetime.time(9, 0)))
ev.add("dtend", datetime.datetime.combine(day, datetime.time(10, 0)))
a = icalendar.vCalAddress("mailto:zhang.participant@example.com")
a.params["cn"] = icalendar.vText("张参会者 Very Long Participant Name, Department: Something")
a.params["ROLE"] = "REQ-PARTICIPANT"
a.params["RSVP"] = "TRUE"
ev.add("attendee", a, encode=0)
cal.add_component(ev)
open(sys.argv[1] + "calendar/py-attendee-1.ics", "wb").write(cal.to_ical())
)PY";
        // The script opens its target directly and would fail without the folder, which no sync
        // has created yet in this test.
        QVERIFY(QDir().mkpath(storeRoot() + "calendar"));
        QVERIFY2(!runTool("/usr/bin/python3", {"-c", QString::fromUtf8(script), storeRoot(), day(2).toString("yyyy-MM-dd")}, &err)
                      .isNull(),
                 qPrintable(err));
        const QString file = storeRoot() + "calendar/py-attendee-1.ics";
        const QByteArray before = readFile(file);
        // The slice runs from the property to the last line before the event's end, with its fold
        // breaks included. indexOf() returns -1 when nothing is found, which the check below turns
        // into a failure.
        const qsizetype from = before.indexOf("ATTENDEE"), to = before.indexOf("\r\nEND:VEVENT");
        QVERIFY(from > 0 && to > from);
        const QByteArray attendee = before.mid(from, to - from);
        // A line break followed by a space is a fold. Without one, the case this test is about
        // would not have been reached.
        QVERIFY2(attendee.contains("\r\n "), attendee.constData());

        for (int run = 0; run < 2; ++run) QVERIFY(sync(&SyncPasses::syncCalendar, 3).ok());
        QCOMPARE(count("select count(*) from rctable"), 1);
        QCOMPARE(Db().scalar("select rctitle from rctable").toString(), QStringLiteral("评审会"));
        // Taking the event in must not write to its file, not even to fold its lines differently.
        QCOMPARE(readFile(file), before);

        const QString now = DbTime::toText(QDateTime::currentDateTime().addSecs(60));
        QVERIFY(Db().exec("update rctable set rctitle='评审会改期',startdate=?,enddate=?,updatetime=?",
                          {moment(3, "14:00:00"), moment(3, "15:30:00"), now}));
        for (int run = 0; run < 2; ++run) QVERIFY(sync(&SyncPasses::syncCalendar, 3).ok());
        // The file name is not the event's UID, which ends in @example.com. The same single file
        // afterwards shows that the item is written back where it was found and not to a name made
        // from the UID.
        QCOMPARE(filesOf("calendar"), QStringList{file});
        const QByteArray after = readFile(file);
        QVERIFY2(after.contains(attendee) && after.contains("\r\nUID:py-attendee-1@example.com\r\n"), after.constData());
        QCOMPARE(count("select count(*) from rctable"), 1);

        // The format places the title, UID and attendee side by side, so one search covers the
        // three together with the new times. The event now lies on day 3, within the seven days
        // listed.
        const QString out = runTool("khal", {"-c", khalConfig(), "list", "--format", "{start-end-time-style} {title}|{uid}|{attendees}",
                                             day(0).toString("yyyy-MM-dd"), "7d"},
                                    &err);
        QVERIFY2(!out.isNull(), qPrintable(err));
        // khal names an attendee by its address (the CN is in the bytes above).
        QVERIFY2(out.contains(QStringLiteral("14:00-15:30 评审会改期|py-attendee-1@example.com|zhang.participant@example.com\n")),
                 qPrintable(out));
    }

    // Contacts of one name are files of their own, as khard lists them.
    void sameNamedContactsStayTwoFiles()
    {
        // The two rows share the name and the update time and differ only in the number. Two
        // two-way runs must neither merge them nor create more, so nothing may be matched by name
        // alone.
        account_ = std::make_unique<TestAccount>(QStringLiteral("alike"));
        emptyAccount();
        addContact(QStringLiteral("王伟"), 0, {{"umtel", "13900000001"}, {"updatetime", "2020-01-01 00:00:00"}});
        addContact(QStringLiteral("王伟"), 0, {{"umtel", "13900000002"}, {"updatetime", "2020-01-01 00:00:00"}});
        for (int run = 0; run < 2; ++run) QVERIFY(sync(&SyncPasses::syncContacts, 3).ok());
        QCOMPARE(filesOf("contacts").size(), 2);
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 2);
        QString err;
        const QString out = runTool("khard", {"-c", khardConfig(), "list"}, &err);
        QVERIFY2(out.contains("13900000001") && out.contains("13900000002"), qPrintable(out + err));
    }

    // A birthday khard wrote comes in as the contact editor keeps it: the
    // editor shows it, and a save of another field keeps it.
    void birthdayFromTheStoreSurvivesTheEditor()
    {
        // This test needs the main window because the sync is started from its menu and the result
        // is opened in the editor.
        QVERIFY(openProgram("birthday", true));
        emptyAccount();
        // khard needs its address book folder to exist, and no sync has created it at this point.
        QVERIFY(QDir().mkpath(storeRoot() + "contacts"));
        QString err;
        QVERIFY2(!runTool("khard", {"-c", khardConfig(), "new", "-a", "qm"}, &err,
                          "Formatted name : 寿星\nFirst name : 星\nLast name : 寿\nBirthday : 1980-06-16\n")
                      .isNull(),
                 qPrintable(err));
        QVERIFY(runSync("人脉", "从outlook同步到墨舟"));
        const qint64 k = Db().scalar("select keyid from userinfo where uname='寿星'").toLongLong();
        QVERIFY(k > 0);
        // The cast fails, and the test with it, if what is opened is not the contact editor.
        auto* e = qobject_cast<ContactEditor*>(Contacts::ShowContactEditor(k));
        QVERIFY(e);
        QVERIFY2(e->birthdayText->text().contains("1980"), qPrintable(e->birthdayText->text()));
        auto* mobile = qobject_cast<QLineEdit*>(e->columnControl("umtel"));
        QVERIFY(mobile);
        // Selecting the content first makes the typed number replace what the field holds.
        mobile->selectAll();
        QTest::keyClicks(mobile, "13800001111");
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QCOMPARE(Db().scalar("select umtel from userinfo where keyid=?", {k}).toString(), QStringLiteral("13800001111"));
        // Read from the database after the save, so it shows that the editor wrote back the
        // birthday it had loaded although only the mobile number was edited. The calendar kind in
        // udtfmt must also still be the Gregorian one.
        QCOMPARE(DbTime::fromDb(Db().scalar("select glrq from userinfo where keyid=?", {k})).date(), QDate(1980, 6, 16));
        QCOMPARE(Db().scalar("select udtfmt from userinfo where keyid=?", {k}).toString(), QStringLiteral("阳历"));
    }

    // A lunar birthday goes out marked as one (the card's BDAY is left to
    // Gregorian dates) and comes back into another account as lunar.
    void lunarBirthdayRoundTrip()
    {
        // Both accounts use the same folder: the first writes the card, the second starts empty
        // and knows the contact only from that card.
        account_ = std::make_unique<TestAccount>(QStringLiteral("lunar"));
        emptyAccount();
        addContact(QStringLiteral("阿婆"), 0,
                   {{"udtfmt", "阴历"}, {"uhsr", "1940-08-15"}, {"srmd", "08-15"}, {"updatetime", "2020-01-01 00:00:00"}});
        QVERIFY(sync(&SyncPasses::syncContacts, 1).ok());
        const QByteArray card = readFile(fileHolding("contacts", "FN:阿婆"));
        // The lunar date 1940-08-15 is written as 19400815 with its calendar named. The search for
        // "BDAY:" does not hit the extension line, where the same letters are followed by a
        // semicolon, so it finds only a plain BDAY.
        QVERIFY2(card.contains("X-ALTBDAY;CALSCALE=chinese:19400815\r\n") && !card.contains("BDAY:"), card.constData());
        QString err;
        QVERIFY2(!pythonReading(&err).isNull(), qPrintable(err));
        // The first account is closed before the second is created, since Db() is what both the
        // test and the passes work with.
        account_.reset();
        account_ = std::make_unique<TestAccount>(QStringLiteral("lunar2"));
        emptyAccount();
        QVERIFY(sync(&SyncPasses::syncContacts, 2).ok());
        // In SQL, joining with a null gives null, so this comparison also fails when one of the
        // three columns was left unset.
        QCOMPARE(Db().scalar("select udtfmt||' '||uhsr||' '||srmd from userinfo where uname='阿婆'").toString(),
                 QStringLiteral("阴历 1940-08-15 08-15"));
        // glrq holds the Gregorian birthday, which a lunar one leaves empty.
        QVERIFY(Db().scalar("select glrq from userinfo where uname='阿婆'").isNull());
    }

    // Goes the user's way through the menu, with one contact in the account, two readable cards
    // and one broken file in the folder. It checks the message shown, the list on the page and the
    // files.
    void twoWayFromTheMenuEndToEnd()
    {
        QVERIFY(openProgram("endtoend", true));
        emptyAccount();
        addContact(QStringLiteral("孙八"), 0, {{"umtel", "13300000000"}, {"updatetime", "2020-01-01 00:00:00"}});
        // The contact was added straight to the database, so the page is told to load again.
        page()->loadGroupTree();
        QVERIFY(writeFile(storeRoot() + "contacts/a.vcf",
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nFN:周一\r\nN:周;一;;;\r\nTEL;TYPE=CELL:13100000000\r\n"
                          "REV:20200101T000000Z\r\nEND:VCARD\r\n"));
        QVERIFY(writeFile(storeRoot() + "contacts/b.vcf",
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:b\r\nFN:吴二\r\nN:吴;二;;;\r\nTEL;TYPE=HOME:020-888\r\n"
                          "REV:20200101T000000Z\r\nEND:VCARD\r\n"));
        // A file that does not parse is named in the result.
        QVERIFY(writeFile(storeRoot() + "contacts/broken.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:坏的\r\nEND:VCALENDAR\r\n"));
        // Chooses the contacts entry of the two-way menu; the box that ends the run is answered by
        // boxes_, which keeps its text for the next check.
        QVERIFY(runSync("人脉", "双向同步"));
        // The whole text is compared: the two cards become rows, the account's contact becomes a
        // file, and the broken file is named with its reason. Because the full list is compared,
        // an additional box would fail the test too.
        QCOMPARE(boxes_->texts(),
                 QStringList{QStringLiteral("同步人脉完成。\n写入墨舟 2 条，写入同步文件夹 1 条，跳过 1 个文件。")
                             + VdirClients::folderLine()
                             + QStringLiteral("\n跳过的文件：\n  contacts/broken.vcf：格式错误")});
        // A sync that did its work says so as information, not as a question.
        QCOMPARE(boxes_->requests().last().icon, QMessageBox::Information);
        // The page lists three contacts.
        clickTree(0);
        // Waits for the count, as the list may fill only after events are handled. The three are
        // the account's own contact and the two from the cards.
        QTRY_COMPARE(page()->listModel()->rowCount(), 3);
        // The three files placed by the test, the broken one included, plus the one written for
        // the account's contact.
        QCOMPARE(filesOf("contacts").size(), 4);
        // pythonReading() gives a null text when a single file fails to parse, so the broken card
        // has to go first.
        QVERIFY(QFile::remove(storeRoot() + "contacts/broken.vcf"));
        QString err;
        const QString read = pythonReading(&err);
        QVERIFY2(!read.isNull(), qPrintable(err));
        QVERIFY2(read.contains(QStringLiteral("card 孙八 13300000000")), qPrintable(read));
        QVERIFY2(read.contains(QStringLiteral("card 周一 13100000000")), qPrintable(read));
        QVERIFY2(read.contains(QStringLiteral("card 吴二 020-888")), qPrintable(read));
    }
};

// The class is defined in this source file, so the moc output that Q_OBJECT requires is included
// after it.
QM_TEST_MAIN(TestSyncVdir)
#include "tst_syncvdir.moc"
