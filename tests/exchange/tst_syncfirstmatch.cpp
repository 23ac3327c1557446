// The first sync against a folder that already holds the same contact,
// appointment or task, with the files the other programs write (a phone's
// card, khard, khal, todoman) and read back: each side keeps what it had and
// takes what the other adds, differences are named, and nothing is written
// on the next pass. A rename in the program keeps the card's family name,
// and an edited card without a UID gets one that khard lists.
#include "VdirClients.h"
#include "contacts/ContactRows.h"
#include "SyncMainWindow.h"
#include "support/TestMain.h"
#include "support/Typing.h"
#include "support/Widgets.h"

#include "contacts/ContactEditor.h"
#include "contacts/Contacts.h"
#include "core/DataModule.h"
#include "exchange/CsvImport.h"
#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"
#include "platform/DbTime.h"
#include "platform/TempDir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

using namespace ContactRows;

namespace {

QString firstMatchKhardConfig()
{
    const QString path = TempDir() + QStringLiteral("/khard.conf");
    VdirClients::write(path, QStringLiteral("[addressbooks]\n[[qm]]\npath = %1contacts/\n\n[general]\ndefault_action = list\n"
                                            "editor = /bin/true\nmerge_editor = /bin/true\n\n[contact table]\n"
                                            "display = formatted_name\nlocalize_dates = no\n")
                                 .arg(VdirClients::root())
                                 .toUtf8());
    return path;
}

// todoman as `todo new` leaves a task: no due date of its own.
QString firstMatchTodomanConfig()
{
    const QString path = TempDir() + QStringLiteral("/todoman.py");
    VdirClients::write(path, QStringLiteral("path = \"%1tasks\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                                            "default_list = \"tasks\"\nhumanize = False\ndefault_due = 0\n")
                                 .arg(VdirClients::root())
                                 .toUtf8());
    return path;
}

// Every file of a collection, by path.
QMap<QString, QByteArray> firstMatchFiles(const QString& collection)
{
    QMap<QString, QByteArray> out;
    for (const QString& path : VdirClients::files(collection)) out.insert(path, VdirClients::read(path));
    return out;
}

// A card read by python3-vobject: "name|email|title|note|adr street|tel,tel", or a null text.
QString vobjectCard(const QString& path, QString* err)
{
    const char* script = R"PY(
import sys, vobject
card = vobject.readOne(open(sys.argv[1], encoding="utf-8").read())
def one(name):
    v = getattr(card, name, None)
    return "" if v is None else v.value
adr = getattr(card, "adr", None)
tels = sorted(t.value for t in getattr(card, "tel_list", []))
print("|".join([card.fn.value, one("email"), one("title"), one("note"), adr.value.street if adr else "", ",".join(tels)]))
)PY";
    return VdirClients::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path}, err);
}

} // namespace

class TestSyncFirstMatch : public QObject, protected SyncMainWindow {
    Q_OBJECT

    QDate day(int offset) const { return QDate::currentDate().addDays(offset); }
    QString moment(int offset, const char* time) const
    {
        return day(offset).toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(time);
    }
    // A time after every file the clients write in this test.
    static QString later() { return DbTime::toText(QDateTime::currentDateTime().addSecs(120)); }
    SyncResult sync(SyncResult (SyncPasses::*routine)(int), int direction)
    {
        VdirItemStore store(VdirItemStore::configuredFolder());
        SyncPasses passes(Db(), store);
        return (passes.*routine)(direction);
    }
    void emptyAccount()
    {
        for (const char* sql : {"delete from userinfo where nodetype=2", "delete from mytask", "delete from rctable",
                                "delete from usernote", "delete from rwtable"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
        for (const char* c : {"contacts", "tasks", "calendar", "notes"})
            QVERIFY(QDir().mkpath(VdirClients::root() + QLatin1String(c)));
    }
    QString column(const char* sql, const QVariantList& params = {})
    {
        return Db().scalar(QString::fromUtf8(sql), params).toString();
    }
    // A second two-way pass writes nothing on either side.
    void settled(SyncResult (SyncPasses::*routine)(int), const QString& collection)
    {
        const QMap<QString, QByteArray> files = firstMatchFiles(collection);
        const SyncResult r = sync(routine, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 0);
        QCOMPARE(r.sent, 0);
        QCOMPARE(firstMatchFiles(collection), files);
    }

private Q_SLOTS:
    void init() { freshHome(); }
    void cleanup() { closeProgram(); }

    // A phone's card holding only 张三's number, newer than his full row:
    // the row keeps his e-mail, title, note and home address and takes the
    // newer number, the card takes what the row adds, and the result of
    // 文件 › OutLook同步 › 人脉 › 双向同步 names the number.
    void phoneCardMeetsAFullRow()
    {
        QVERIFY(openProgram("phone", true));
        emptyAccount();
        addContact(QStringLiteral("张三"), 0,
                   {{"umtel", "13800000001"}, {"uemail", "zhangsan@example.com"}, {"uzw", "工程师"}, {"ufz", "大学同学"},
                    {"ujtdz", "北京市海淀区"}, {"updatetime", "2020-01-01 00:00:00"}});
        // As a phone saves it: 2.1, its text quoted-printable.
        const QString file = VdirClients::root() + QStringLiteral("contacts/phone-1.vcf");
        QVERIFY(VdirClients::write(file, "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                                         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0;=E4=B8=89;;;\r\n"
                                         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=E4=B8=89\r\n"
                                         "TEL;CELL:13900000009\r\nEND:VCARD\r\n"));
        QVERIFY(runSync(QStringLiteral("人脉"), QStringLiteral("双向同步")));
        QVERIFY2(boxes_->texts().last().contains(QStringLiteral("\n  张三：手机号码两边不同，已取较新的一方")),
                 qPrintable(boxes_->texts().last()));
        QCOMPARE(column("select count(*) from userinfo where nodetype=2"), QStringLiteral("1"));
        QCOMPARE(column("select umtel||'|'||uemail||'|'||uzw||'|'||ufz||'|'||ujtdz from userinfo where nodetype=2"),
                 QStringLiteral("13900000009|zhangsan@example.com|工程师|大学同学|北京市海淀区"));
        QCOMPARE(VdirClients::files("contacts"), QStringList{file});
        QString err;
        const QString read = vobjectCard(file, &err);
        QVERIFY2(!read.isNull(), qPrintable(err));
        QCOMPARE(read.trimmed(), QStringLiteral("张三|zhangsan@example.com|工程师|大学同学|北京市海淀区|13900000009"));
        settled(&SyncPasses::syncContacts, QStringLiteral("contacts"));
    }

    // A card khard made, then the same contact imported from a CSV file with
    // only a telephone: the card keeps its ADR, EMAIL, NOTE and TITLE and
    // the row takes them.
    void khardCardMeetsACsvImportedRow()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("khard"));
        emptyAccount();
        QString err;
        const QString khard = firstMatchKhardConfig();
        QVERIFY2(!VdirClients::run("khard", {"-c", khard, "new", "-a", "qm"}, &err,
                                   "Formatted name : 李四\nFirst name : 四\nLast name : 李\nTitle : 经理\n"
                                   "Phone :\n    cell : 13900000002\nEmail :\n    work : lisi@example.com\n"
                                   "Address :\n    home :\n        Street : 中关村大街1号\n        City : 北京\n"
                                   "Note : 老同学\n")
                      .isNull(),
                 qPrintable(err));
        const QMap<QString, QByteArray> card = firstMatchFiles(QStringLiteral("contacts"));
        QCOMPARE(card.size(), 1);
        // The CSV file as Python's csv module writes it.
        const QString csv = TempDir() + QStringLiteral("/contacts.csv");
        QVERIFY2(!VdirClients::run("/usr/bin/python3",
                                   {"-c",
                                    "import csv,sys\nw=csv.writer(open(sys.argv[1],'w',newline='',encoding='utf-8'))\n"
                                    "w.writerow(['姓名','手机']);w.writerow(['李四','13900000002'])",
                                    csv},
                                   &err)
                      .isNull(),
                 qPrintable(err));
        CsvImport import(Db(), ImportMode::Contacts);
        import.columns.targets = QStringList{QStringLiteral("uname"), QStringLiteral("umtel")};
        import.columns.key = 0;
        QCOMPARE(import.runFile(nullptr, csv).imported, 1);
        QVERIFY(Db().exec("update userinfo set updatetime=? where nodetype=2", {later()}));

        const SyncResult r = sync(&SyncPasses::syncContacts, 3);
        QVERIFY(r.ok());
        QVERIFY2(r.differences.isEmpty(), qPrintable(r.differences.join('\n')));
        QCOMPARE(column("select count(*) from userinfo where nodetype=2"), QStringLiteral("1"));
        QCOMPARE(column("select umtel||'|'||uemail||'|'||uzw||'|'||ufz from userinfo where nodetype=2"),
                 QStringLiteral("13900000002|lisi@example.com|经理|老同学"));
        QVERIFY2(column("select ujtdz from userinfo where nodetype=2").contains(QStringLiteral("中关村大街1号")),
                 qPrintable(column("select ujtdz from userinfo where nodetype=2")));
        // The row held nothing the card lacked: the card is as khard wrote it.
        QCOMPARE(firstMatchFiles(QStringLiteral("contacts")), card);
        const QString shown = VdirClients::run("khard", {"-c", khard, "show", "李四"}, &err);
        QVERIFY2(!shown.isNull(), qPrintable(err));
        for (const QString& kept : {QStringLiteral("经理"), QStringLiteral("lisi@example.com"), QStringLiteral("中关村大街1号"),
                                    QStringLiteral("老同学"), QStringLiteral("13900000002")})
            QVERIFY2(shown.contains(kept), qPrintable(shown));
        settled(&SyncPasses::syncContacts, QStringLiteral("contacts"));
    }

    // A khal event with a DESCRIPTION and a VALARM, and the program's bare
    // row of the same appointment, newer: the event keeps both, byte for
    // byte, and the row takes them.
    void khalEventMeetsABareRow()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("khalbare"));
        emptyAccount();
        QString err;
        const QString khal = VdirClients::khalConfig();
        const QString d2 = day(2).toString("yyyy-MM-dd");
        QVERIFY2(!VdirClients::run("khal", {"-c", khal, "new", "-a", "qm", "-m", "15m", d2, "09:00", "10:00", "开会", "::",
                                            "带上周报告"},
                                   &err)
                      .isNull(),
                 qPrintable(err));
        const QMap<QString, QByteArray> event = firstMatchFiles(QStringLiteral("calendar"));
        QCOMPARE(event.size(), 1);
        QVERIFY(event.first().contains("BEGIN:VALARM") && event.first().contains("DESCRIPTION:带上周报告"));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime) values ('开会',?,?,0,?)",
                          {moment(2, "09:00:00"), moment(2, "10:00:00"), later()}));

        const SyncResult r = sync(&SyncPasses::syncCalendar, 3);
        QVERIFY(r.ok());
        QVERIFY2(r.differences.isEmpty(), qPrintable(r.differences.join('\n')));
        QCOMPARE(firstMatchFiles(QStringLiteral("calendar")), event);
        QCOMPARE(column("select count(*) from rctable"), QStringLiteral("1"));
        QCOMPARE(column("select qvtext4 from rctable"), QStringLiteral("带上周报告"));
        QCOMPARE(column("select isalarm||' '||myfield1||' '||(myfield2*myfield3)||' '||alarmdate from rctable"),
                 QStringLiteral("1 1 900 ") + moment(2, "08:45:00"));
        const QString out = VdirClients::run("khal", {"-c", khal, "list", "--format", "{start-end-time-style} {title}|{description}",
                                                      d2, "1d"},
                                             &err);
        QVERIFY2(out.contains(QStringLiteral("09:00-10:00 开会|带上周报告")), qPrintable(out + err));
        settled(&SyncPasses::syncCalendar, QStringLiteral("calendar"));
    }

    // A task todoman made (`todo new 写周报`), newer than the program's row
    // with notes, 30 % progress and a due date: the row keeps them and the
    // task takes them, as todoman lists it.
    void todomanTaskMeetsAFullRow()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("todoman"));
        emptyAccount();
        QVERIFY(Db().exec("insert into mytask (rctitle,enddtime,remarck,progress,updatetime) values ('写周报',?,'先列提纲',30,?)",
                          {moment(3, "00:00:00"), "2020-01-01 00:00:00"}));
        QString err;
        const QString todoman = firstMatchTodomanConfig();
        QVERIFY2(!VdirClients::run("todoman", {"-c", todoman, "new", "-l", "tasks", "写周报"}, &err).isNull(), qPrintable(err));

        const SyncResult r = sync(&SyncPasses::syncTasks, 3);
        QVERIFY(r.ok());
        QVERIFY2(r.differences.isEmpty(), qPrintable(r.differences.join('\n')));
        QCOMPARE(column("select count(*) from mytask"), QStringLiteral("1"));
        QCOMPARE(column("select remarck||'|'||progress from mytask"), QStringLiteral("先列提纲|30"));
        QCOMPARE(DbTime::fromDb(Db().scalar("select enddtime from mytask")).date(), day(3));
        const QString out = VdirClients::run("todoman", {"-c", todoman, "--porcelain", "list", "--status", "ANY"}, &err);
        QVERIFY2(!out.isNull(), qPrintable(err));
        const QJsonArray todos = QJsonDocument::fromJson(out.toUtf8()).array();
        QCOMPARE(todos.size(), 1);
        const QJsonObject todo = todos.at(0).toObject();
        QCOMPARE(todo.value("summary").toString(), QStringLiteral("写周报"));
        QCOMPARE(todo.value("description").toString(), QStringLiteral("先列提纲"));
        QCOMPARE(todo.value("percent").toInt(), 30);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(todo.value("due").toInteger()).date(), day(3));
        settled(&SyncPasses::syncTasks, QStringLiteral("tasks"));
    }

    // A khal file newer than the row of the same appointment, each holding
    // what the other lacks and both a note: the pair is not left as if in
    // step while they differ. The newer note wins and is named, the row's
    // alarm goes into the file, and nothing more is written after.
    void newerKhalFileIsNotTakenAsInStep()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("khalnewer"));
        emptyAccount();
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,qvtext4,isalarm,alarmdate,myfield1,myfield2,"
                          "myfield3,updatetime) values ('评审',?,?,0,'带材料',1,?,1,30,60,?)",
                          {moment(2, "14:00:00"), moment(2, "15:00:00"), moment(2, "13:30:00"), "2020-01-01 00:00:00"}));
        QString err;
        const QString khal = VdirClients::khalConfig();
        const QString d2 = day(2).toString("yyyy-MM-dd");
        QVERIFY2(!VdirClients::run("khal", {"-c", khal, "new", "-a", "qm", d2, "14:00", "15:00", "评审", "::", "带电脑"}, &err)
                      .isNull(),
                 qPrintable(err));

        const SyncResult r = sync(&SyncPasses::syncCalendar, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.differences, QStringList{QStringLiteral("评审：备注两边不同，已取较新的一方")});
        QCOMPARE(column("select count(*) from rctable"), QStringLiteral("1"));
        QCOMPARE(column("select qvtext4||'|'||isalarm from rctable"), QStringLiteral("带电脑|1"));
        QCOMPARE(VdirClients::files("calendar").size(), 1);
        const QByteArray file = VdirClients::read(VdirClients::files("calendar").first());
        QVERIFY2(file.contains("DESCRIPTION:带电脑") && file.contains("BEGIN:VALARM") && file.contains("TRIGGER:-PT30M"),
                 file.constData());
        const QString out = VdirClients::run("khal", {"-c", khal, "list", "--format", "{start-end-time-style} {title}|{description}",
                                                      d2, "1d"},
                                             &err);
        QVERIFY2(out.contains(QStringLiteral("14:00-15:00 评审|带电脑")), qPrintable(out + err));
        settled(&SyncPasses::syncCalendar, QStringLiteral("calendar"));
    }

    // 上官婉儿 renamed in the contact editor keeps her family name in the
    // card khard made: N:上官;婉儿儿, as khard shows it.
    void renameKeepsTheFamilyName()
    {
        QVERIFY(openProgram("rename", true));
        emptyAccount();
        QString err;
        const QString khard = firstMatchKhardConfig();
        QVERIFY2(!VdirClients::run("khard", {"-c", khard, "new", "-a", "qm"}, &err,
                                   "Formatted name : 上官婉儿\nFirst name : 婉儿\nLast name : 上官\n")
                      .isNull(),
                 qPrintable(err));
        QVERIFY(sync(&SyncPasses::syncContacts, 3).ok());
        const qint64 k = Db().scalar("select keyid from userinfo where uname='上官婉儿'").toLongLong();
        QVERIFY(k > 0);
        auto* e = qobject_cast<ContactEditor*>(Contacts::ShowContactEditor(k));
        QVERIFY(e);
        auto* name = qobject_cast<QLineEdit*>(e->columnControl("uname"));
        QVERIFY(name);
        name->end(false);
        TestWidgets::typeText(name, QStringLiteral("儿"));
        QVERIFY(TestWidgets::triggerAction(e, "保存并关闭"));
        QCOMPARE(column("select uname from userinfo where keyid=?", {k}), QStringLiteral("上官婉儿儿"));
        // The editor's save is a newer edit than the card's.
        QVERIFY(Db().exec("update userinfo set updatetime=? where keyid=?", {later(), k}));
        QVERIFY(sync(&SyncPasses::syncContacts, 3).ok());
        const QByteArray card = VdirClients::read(VdirClients::files("contacts").value(0));
        QVERIFY2(card.contains("FN:上官婉儿儿\r\n") && card.contains("N:上官;婉儿儿;;;\r\n"), card.constData());
        const QString shown = VdirClients::run("khard", {"-c", khard, "show", "--format", "yaml", "上官婉儿儿"}, &err);
        QVERIFY2(shown.contains(QStringLiteral("First name: 婉儿儿")) && shown.contains(QStringLiteral("Last name: 上官")),
                 qPrintable(shown + err));
    }

    // A card written without a UID, changed in the program, goes out with
    // the UID it is known by (its file's name), and khard lists it.
    void editedCardWithoutUidGetsOne()
    {
        account_ = std::make_unique<TestAccount>(QStringLiteral("nouid"));
        emptyAccount();
        const QString file = VdirClients::root() + QStringLiteral("contacts/no-uid-1.vcf");
        QVERIFY(VdirClients::write(file, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:王五\r\nN:王;五;;;\r\nTEL;TYPE=CELL:13700000000\r\n"
                                         "REV:20200101T000000Z\r\nEND:VCARD\r\n"));
        QVERIFY(sync(&SyncPasses::syncContacts, 3).ok());
        QVERIFY(Db().exec("update userinfo set umtel='13700000001',updatetime=? where uname='王五'", {later()}));
        const SyncResult r = sync(&SyncPasses::syncContacts, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 1);
        QCOMPARE(VdirClients::files("contacts"), QStringList{file});
        const QByteArray card = VdirClients::read(file);
        QVERIFY2(card.contains("\r\nUID:no-uid-1\r\n") && card.contains("13700000001"), card.constData());
        QString err;
        const QString out = VdirClients::run("khard", {"-c", firstMatchKhardConfig(), "list"}, &err);
        QVERIFY2(out.contains(QStringLiteral("王五")) && out.contains(QStringLiteral("13700000001")), qPrintable(out + err));
        settled(&SyncPasses::syncContacts, QStringLiteral("contacts"));
    }
};

QM_TEST_MAIN(TestSyncFirstMatch)
#include "tst_syncfirstmatch.moc"
