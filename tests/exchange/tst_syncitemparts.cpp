// The parts of items other programs wrote, through the OutLook同步 and back:
// only an alarm that shows or sounds is the reminder (an e-mail alarm stays
// in the file as it was, also when the reminder is switched off); a
// journal's SUMMARY is its text where it has no description and its first
// line where it differs from it; damage inside an item that is taken (a NUL
// byte, bytes readable in no code page, a to-do that starts after it is
// due, a birthday whose year Apple omits) is named by the sync and by the
// vCard import alike; an organisation's unit is the contact's 部门 and
// goes back into ORG.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "exchange/VcardImportMenu.h"
#include "support/FixedClock.h"
#include "support/TestMain.h"

#include "core/DataModule.h"
#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"
#include "platform/AppDir.h"
#include "platform/DbTime.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The data files' and the scripts' items lie in December 2026 and March
// 2027; a pass takes appointments within 100 days of the program's today.
const QDateTime kItemsNow(QDate(2027, 2, 27), QTime(12, 0));

QString foreignData(const QString& name)
{
    return QStringLiteral(QM_SOURCE_DIR "/tests/exchange/data/foreign/") + name;
}

// python-icalendar writing an event or a to-do (argv: the file, the
// component) with an e-mail alarm half an hour before and a pop-up 15
// minutes before its start.
const char* const kTwoAlarmsScript = R"PY(
import sys, datetime, icalendar
path, kind = sys.argv[1:3]
cal = icalendar.Calendar()
cal.add("prodid", "other python-icalendar")
cal.add("version", "2.0")
item = icalendar.Event() if kind == "VEVENT" else icalendar.Todo()
item.add("uid", "two-alarms-" + kind)
item.add("summary", "两个提醒")
item.add("dtstart", datetime.datetime(2027, 3, 1, 9, 0))
item.add("dtend" if kind == "VEVENT" else "due", datetime.datetime(2027, 3, 1, 10, 0))
for action, minutes in (("EMAIL", 30), ("DISPLAY", 15)):
    al = icalendar.Alarm()
    al.add("action", action)
    al.add("summary", "提醒")
    al.add("description", "两个提醒")
    if action == "EMAIL":
        al.add("attendee", "mailto:me@example.com")
    al.add("trigger", datetime.timedelta(minutes=-minutes))
    item.add_component(al)
cal.add_component(item)
open(path, "wb").write(cal.to_ical())
)PY";

// python-icalendar's reading of a file's alarms: "ACTION TRIGGER" each.
const char* const kAlarmsReadScript = R"PY(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
for a in cal.walk("VALARM"):
    print(str(a.get("action")), a.get("trigger").dt)
)PY";

// python-icalendar writing a journal (argv: the file, its SUMMARY, its
// DESCRIPTION or "-" for none) and reading one ("SUMMARY|DESCRIPTION").
const char* const kJournalWriteScript = R"PY(
import sys, datetime, icalendar
path, summary, description = sys.argv[1:4]
cal = icalendar.Calendar()
cal.add("prodid", "other python-icalendar")
cal.add("version", "2.0")
j = icalendar.Journal()
j.add("uid", "journal-1")
j.add("dtstamp", datetime.datetime(2027, 2, 20, 8, 0))
j.add("summary", summary)
if description != "-":
    j.add("description", description)
cal.add_component(j)
open(path, "wb").write(cal.to_ical())
)PY";
const char* const kJournalReadScript = R"PY(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
j = list(cal.walk("VJOURNAL"))[0]
print(str(j.get("summary", "")) + "|" + str(j.get("description", "")), end="")
)PY";

// The VALARM block of a file that holds needle, as written.
QByteArray alarmBlock(const QByteArray& file, const QByteArray& needle)
{
    for (qsizetype at = file.indexOf("BEGIN:VALARM"); at >= 0; at = file.indexOf("BEGIN:VALARM", at + 1)) {
        const qsizetype end = file.indexOf("END:VALARM", at);
        const QByteArray block = file.mid(at, end - at);
        if (block.contains(needle)) return block;
    }
    return {};
}

} // namespace

class TestSyncItemParts : public QObject, protected SyncMainWindow {
    Q_OBJECT

    static SyncResult sync(StoreFolderKind kind, int direction)
    {
        VdirItemStore store(VdirItemStore::configuredFolder());
        SyncPasses passes(Db(), store);
        switch (kind) {
        case StoreFolderKind::Contacts: return passes.syncContacts(direction);
        case StoreFolderKind::Tasks: return passes.syncTasks(direction);
        case StoreFolderKind::Calendar: return passes.syncCalendar(direction);
        case StoreFolderKind::Notes: return passes.syncNotes(direction);
        }
        return {};
    }
    static void emptyAccount()
    {
        for (const char* sql : {"delete from rctable", "delete from rcmytask", "delete from mytask", "delete from rwtable",
                                "delete from usernote", "delete from userinfo where nodetype=2"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
        for (const char* c : {"contacts", "calendar", "tasks", "notes"})
            QVERIFY(QDir().mkpath(VdirClients::root() + QLatin1String(c)));
    }
    static QString python(const char* script, const QStringList& args, QString* err)
    {
        return VdirClients::run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args,
                                err);
    }
    static QStringList namedOf(const SyncResult& r, const QString& file)
    {
        QStringList out;
        for (const SyncNamed& n : r.named)
            if (n.file == file) out << n.text;
        return out;
    }

private Q_SLOTS:
    void init() { freshHome(); }
    void cleanup()
    {
        VcardImportDialog::resetPicker();
        closeProgram();
    }

    // An e-mail alarm before the pop-up: the pop-up is the reminder (15
    // minutes, not 30); switched off in the account, the pop-up goes and
    // the e-mail alarm stays byte for byte; switched on again, a pop-up is
    // added beside it. python-icalendar reads each file.
    void alarmsByTheirAction_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::newRow("event") << "VEVENT" << int(StoreFolderKind::Calendar) << "rctable";
        QTest::newRow("to-do") << "VTODO" << int(StoreFolderKind::Tasks) << "mytask";
    }
    void alarmsByTheirAction()
    {
        QFETCH(QString, component);
        QFETCH(int, kind);
        QFETCH(QString, table);
        FixedClock clock(kItemsNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("alarms"));
        emptyAccount();
        const StoreFolderKind k = StoreFolderKind(kind);
        const QString path = VdirClients::root() + (k == StoreFolderKind::Tasks ? "tasks" : "calendar") + "/two.ics";
        QString err;
        QVERIFY2(!python(kTwoAlarmsScript, {path, component}, &err).isNull(), qPrintable(err));
        const QByteArray original = VdirClients::read(path);
        const QByteArray email = alarmBlock(original, "ACTION:EMAIL");
        QVERIFY(!email.isEmpty());
        const QDateTime start(QDate(2027, 3, 1), QTime(9, 0));

        QVERIFY(sync(k, 2).ok());
        // The table is the test's own fixed text.
        const QString select = QStringLiteral("select isalarm,alarmdate from ") + table;
        QCOMPARE(Db().scalar(select).toInt(), 1);
        QCOMPARE(DbTime::fromDb(Db().scalar("select alarmdate from " + table)), start.addSecs(-15 * 60));

        // Switched off in the account.
        QVERIFY(Db().exec("update " + table + " set isalarm=0,updatetime=?", {DbTime::toText(kItemsNow.addSecs(60))}));
        SyncResult r = sync(k, 1);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 1);
        QByteArray now = VdirClients::read(path);
        QCOMPARE(now.count("BEGIN:VALARM"), 1);
        QCOMPARE(alarmBlock(now, "ACTION:EMAIL"), email);
        QString read = python(kAlarmsReadScript, {path}, &err);
        QVERIFY2(read == QStringLiteral("EMAIL -1 day, 23:30:00\n"), qPrintable(read + err));

        // Switched on again: a pop-up beside the e-mail alarm, which an
        // account that never saw the file takes as the reminder.
        QVERIFY(Db().exec("update " + table + " set isalarm=1,updatetime=?", {DbTime::toText(kItemsNow.addSecs(120))}));
        QVERIFY(sync(k, 1).ok());
        now = VdirClients::read(path);
        QCOMPARE(now.count("BEGIN:VALARM"), 2);
        QCOMPARE(alarmBlock(now, "ACTION:EMAIL"), email);
        read = python(kAlarmsReadScript, {path}, &err);
        QVERIFY2(read.startsWith(QStringLiteral("EMAIL -1 day, 23:30:00\nDISPLAY ")), qPrintable(read + err));
        r = sync(k, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.written + r.sent, 0);
        TestAccount other(QStringLiteral("alarms2"));
        QVERIFY(sync(k, 2).ok());
        QCOMPARE(Db().scalar(select).toInt(), 1);
        QCOMPARE(DbTime::fromDb(Db().scalar("select alarmdate from " + table)), start.addSecs(-15 * 60));
    }

    // A journal's text: its SUMMARY alone, a title of its own before its
    // description, or the description that begins with its SUMMARY (as the
    // program writes notes). A line added in the program goes back so that
    // python-icalendar reads the SUMMARY and DESCRIPTION of the same shape,
    // and the next pass takes the same text.
    void journalText_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("description"); // "-": none
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("readBack"); // "SUMMARY|DESCRIPTION" after 补充 was added
        QTest::newRow("summary alone") << "买牛奶" << "-" << "买牛奶" << "买牛奶|补充";
        QTest::newRow("a title of its own") << "会议纪要" << "第一条\n第二条" << "会议纪要\n第一条\n第二条"
                                            << "会议纪要|第一条\n第二条\n补充";
        QTest::newRow("description begins with it") << "第一条" << "第一条\n第二条" << "第一条\n第二条"
                                                    << "第一条|第一条\n第二条\n补充";
    }
    void journalText()
    {
        QFETCH(QString, summary);
        QFETCH(QString, description);
        QFETCH(QString, note);
        QFETCH(QString, readBack);
        FixedClock clock(kItemsNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("journal"));
        emptyAccount();
        const QString path = VdirClients::root() + "notes/journal.ics";
        QString err;
        QVERIFY2(!python(kJournalWriteScript, {path, summary, description}, &err).isNull(), qPrintable(err));
        SyncResult r = sync(StoreFolderKind::Notes, 2);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 1);
        QCOMPARE(Db().scalar("select nodetitle from usernote").toString(), note);

        QVERIFY(Db().exec("update usernote set nodetitle=?,updatedate=?",
                          {note + QStringLiteral("\n补充"), DbTime::toText(kItemsNow.addSecs(60))}));
        r = sync(StoreFolderKind::Notes, 1);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 1);
        const QString read = python(kJournalReadScript, {path}, &err);
        QVERIFY2(read == readBack, qPrintable(read + err));
        // Taken again by an account that never saw it: the same text.
        TestAccount other(QStringLiteral("journal2"));
        QVERIFY(sync(StoreFolderKind::Notes, 2).ok());
        QCOMPARE(Db().scalar("select nodetitle from usernote").toString(), note + QStringLiteral("\n补充"));
    }

    // Damage inside an item that is taken is named with the file; the
    // value is taken without it (a NUL byte), left out (bytes no code page
    // reads, a day without its year), or taken as written (a start after
    // the due date). The vCard import names a card's damage alike and
    // stores the same values.
    void damageIsNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored"); // the first row's value of a column, "column=value"
        QTest::addColumn<QString>("named");
        QTest::newRow("NUL in a name") << "nul-name.vcf" << int(StoreFolderKind::Contacts) << "uname=张三"
                                       << "姓名“张三”中有空字符（NUL），已去掉";
        QTest::newRow("a byte cut out of a character") << "bad-bytes.vcf" << int(StoreFolderKind::Contacts) << "ufz="
                                                       << "备注的值有无法识别的字节（不是 UTF-8 文本），";
        QTest::newRow("Apple's birthday without a year") << "bday-apple.vcf" << int(StoreFolderKind::Contacts) << "glrq="
                                                         << "生日“--03-04”没有年份，";
        QTest::newRow("NUL in a subject") << "event-nul-summary.ics" << int(StoreFolderKind::Calendar) << "rctitle=空字符"
                                          << "SUMMARY“空字符”中有空字符（NUL），已去掉";
        QTest::newRow("a start after the due date") << "todo-start-after-due.ics" << int(StoreFolderKind::Tasks)
                                                    << "startdtime=2026-12-24 00:00:00"
                                                    << "开始时间 2026-12-24 晚于截止时间 2026-12-22，按文件原样同步";
    }
    void damageIsNamed()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(QString, named);
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
        QVERIFY(openProgram(QStringLiteral("damage"), false));
        emptyAccount();
        const StoreFolderKind k = StoreFolderKind(kind);
        const QString table = k == StoreFolderKind::Contacts ? QStringLiteral("userinfo where nodetype=2")
            : k == StoreFolderKind::Tasks                    ? QStringLiteral("mytask")
                                                             : QStringLiteral("rctable");
        const QString column = stored.section(QLatin1Char('='), 0, 0);
        // The table and column are the test's own fixed texts.
        auto value = [&] { return Db().scalar("select " + column + " from " + table).toString(); };
        const QString path = VdirClients::root() + VdirItemStore::collectionName(k) + QLatin1Char('/') + file;
        const QByteArray bytes = VdirClients::read(foreignData(file));
        QVERIFY(VdirClients::write(path, bytes));

        const SyncResult r = sync(k, 2);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 1);
        QCOMPARE(r.skipped, 0);
        const QStringList said = namedOf(r, file);
        QVERIFY2(said.size() == 1 && said.first().startsWith(named), qPrintable(said.join('\n')));
        QCOMPARE(column + QLatin1Char('=') + value(), stored);
        QVERIFY(!value().contains(QChar(0)));
        QCOMPARE(VdirClients::read(path), bytes);
        if (k != StoreFolderKind::Contacts) return;

        // The vCard import of the same file: the same values, the same damage named.
        const QString synced = value();
        emptyAccount();
        runVcardImport(main_.get(), foreignData(file));
        QVERIFY2(boxes_->last().startsWith(QStringLiteral("导入完成！共导入 1 条人脉记录")), qPrintable(boxes_->last()));
        const QStringList lines = boxes_->requests().last().lines;
        QVERIFY2(lines.filter(named).size() == 1, qPrintable(lines.join('\n')));
        QCOMPARE(value(), synced);
    }

    // ORG's organisation is 单位 and its units 部门 (a comma in the name
    // kept); an edit of 部门 goes back into ORG's second part, and an edit
    // of another field leaves ORG as it was.
    void organisationAndUnit()
    {
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
        account_ = std::make_unique<TestAccount>(QStringLiteral("org"));
        emptyAccount();
        const QString path = VdirClients::root() + "contacts/org-unit.vcf";
        QVERIFY(VdirClients::write(path, VdirClients::read(foreignData("org-unit.vcf"))));
        QVERIFY(sync(StoreFolderKind::Contacts, 2).ok());
        QCOMPARE(Db().scalar("select uwkaddress from userinfo where nodetype=2").toString(), QStringLiteral("公司, 有限"));
        QCOMPARE(Db().scalar("select ubm2 from userinfo where nodetype=2").toString(), QStringLiteral("部门"));

        QVERIFY(Db().exec("update userinfo set uzw='经理',updatetime=? where nodetype=2",
                          {DbTime::toText(QDateTime(QDate(2026, 12, 17), QTime(13, 0)))}));
        QVERIFY(sync(StoreFolderKind::Contacts, 1).ok());
        QVERIFY2(VdirClients::read(path).contains("ORG:公司\\, 有限;部门\r\n"), VdirClients::read(path).constData());
        QVERIFY(Db().exec("update userinfo set ubm2='研发部',updatetime=? where nodetype=2",
                          {DbTime::toText(QDateTime(QDate(2026, 12, 17), QTime(14, 0)))}));
        QVERIFY(sync(StoreFolderKind::Contacts, 1).ok());
        QString err;
        const QString org = python("import sys, vobject\nprint(vobject.readOne(open(sys.argv[1], encoding='utf-8').read())"
                                   ".org.value, end='')",
                                   {path}, &err);
        QVERIFY2(org == QStringLiteral("['公司, 有限', '研发部']"), qPrintable(org + err));
        const SyncResult again = sync(StoreFolderKind::Contacts, 3);
        QVERIFY(again.ok());
        QCOMPARE(again.written + again.sent, 0);
    }
};

QM_TEST_MAIN(TestSyncItemParts)
#include "tst_syncitemparts.moc"
