// The sync's three-way merge on the vdir folder with the programs that
// share it (khard, khal, todoman, vdirsyncer, python-icalendar): edits on
// both sides between two passes all kept, a field both changed taken from
// the later edit and named with both values, a download with an old
// LAST-MODIFIED no later edit, tasks' times left alone after a zone change,
// a new or emptied folder filled from the account, deletions named, and
// records of one name or of a name in the other order paired by their
// values.
#include "VdirClients.h"
#include "support/LocalZone.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/DataModule.h"
#include "exchange/SyncPasses.h"
#include "exchange/SyncWindow.h"
#include "exchange/VdirItemStore.h"
#include "platform/DbTime.h"
#include "platform/IniFile.h"
#include "platform/TempDir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using VdirClients::root;

QString mergeKhardConfig()
{
    const QString path = TempDir() + QStringLiteral("/khard.conf");
    VdirClients::write(path, QStringLiteral("[addressbooks]\n[[qm]]\npath = %1contacts/\n\n[general]\ndefault_action = list\n"
                                            "editor = /bin/true\nmerge_editor = /bin/true\n\n[contact table]\n"
                                            "display = formatted_name\nlocalize_dates = no\n")
                                 .arg(root())
                                 .toUtf8());
    return path;
}

QString mergeTodomanConfig()
{
    const QString path = TempDir() + QStringLiteral("/todoman.py");
    VdirClients::write(path, QStringLiteral("path = \"%1tasks\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n"
                                            "default_list = \"tasks\"\nhumanize = False\n")
                                 .arg(root())
                                 .toUtf8());
    return path;
}

// python-icalendar setting a property of the file's component (argv: the
// file, the component, the property, its value, the LAST-MODIFIED to
// write in UTC ISO form or "").
const char* const kSetPropertyScript = R"PY(
import sys, datetime, icalendar
path, comp, prop, value, modified = sys.argv[1:6]
cal = icalendar.Calendar.from_ical(open(path, "rb").read())
for c in cal.walk(comp):
    if prop in c:
        del c[prop]
    c.add(prop, value)
    if modified:
        if "LAST-MODIFIED" in c:
            del c["LAST-MODIFIED"]
        c.add("LAST-MODIFIED", datetime.datetime.fromisoformat(modified))
open(path, "wb").write(cal.to_ical())
)PY";

// python-icalendar reading every VTODO of the tasks: its summary, and its
// start and due as instants in UTC ("-" none), one line each, sorted.
const char* const kTaskTimesScript = R"PY(
import sys, glob, os, datetime, icalendar
out = []
for path in glob.glob(os.path.join(sys.argv[1], "tasks", "*.ics")):
    for c in icalendar.Calendar.from_ical(open(path, "rb").read()).walk("VTODO"):
        def t(name):
            if name not in c:
                return "-"
            v = c.decoded(name)
            if isinstance(v, datetime.datetime) and v.tzinfo:
                return v.astimezone(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M")
            return str(v)
        out.append("%s|%s|%s" % (c.get("summary"), t("dtstart"), t("due")))
print("\n".join(sorted(out)))
)PY";

// python-icalendar writing a task with its times in UTC (argv: the store,
// the UID, the summary, the start and due in UTC ISO form).
const char* const kUtcTaskScript =
    "import sys, datetime, icalendar\n"
    "root, uid, summary, start, due = sys.argv[1:6]\n"
    "cal = icalendar.Calendar()\n"
    "cal.add(\"prodid\", \"-//other//py//EN\")\n"
    "cal.add(\"version\", \"2.0\")\n"
    "t = icalendar.Todo()\n"
    "t.add(\"uid\", uid)\n"
    "t.add(\"summary\", summary)\n"
    "t.add(\"dtstart\", datetime.datetime.fromisoformat(start))\n"
    "t.add(\"due\", datetime.datetime.fromisoformat(due))\n"
    "t.add(\"last-modified\", datetime.datetime(2020, 1, 1, tzinfo=datetime.timezone.utc))\n"
    "cal.add_component(t)\n"
    "open(root + \"tasks/\" + uid + \".ics\", \"wb\").write(cal.to_ical())\n";

QString python(const char* script, const QStringList& args, QString* err)
{
    return VdirClients::run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + args,
                            err);
}

int rows(const QString& sql, const QVariantList& params = {})
{
    return Db().scalar(sql, params).toInt();
}

QString text(const QString& sql, const QVariantList& params = {})
{
    return Db().scalar(sql, params).toString();
}

qint64 addContact(const QString& name, const QHash<QString, QVariant>& more = {})
{
    QStringList cols{"uname", "nodetype", "nodeparentkey", "nodelevel", "kzfield2", "updatetime"};
    QVariantList vals{name, 2, 0, 1, "2", "2020-01-01 00:00:00"};
    for (auto it = more.begin(); it != more.end(); ++it) {
        cols << it.key();
        vals << it.value();
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << "?";
    if (!Db().exec("insert into userinfo (" + cols.join(',') + ") values (" + marks.join(',') + ")", vals)) return 0;
    return Db().lastInsertId();
}

QString utcIso(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+00:00");
}

} // namespace

class TestSyncMergeVdir : public QObject {
    Q_OBJECT
    std::unique_ptr<TestAccount> account_;

    QDate day(int offset) const { return QDate::currentDate().addDays(offset); }
    QString moment(int offset, const char* time) const
    {
        return day(offset).toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(time);
    }
    static SyncResult sync(SyncResult (SyncPasses::*routine)(int), int direction)
    {
        VdirItemStore store(VdirItemStore::configuredFolder());
        SyncPasses passes(Db(), store);
        return (passes.*routine)(direction);
    }
    // The result's lines as the sync window says them.
    static QString said(SyncKind kind, int direction, const SyncResult& r)
    {
        const SyncWindow::Result out = SyncWindow::resultOf(kind, direction, {r});
        return out.summary + QLatin1Char('\n') + out.lines.join(QLatin1Char('\n'));
    }
    void openAccount(const QString& name)
    {
        account_ = std::make_unique<TestAccount>(name);
        for (const char* sql : {"delete from userinfo where nodetype=2", "delete from mytask", "delete from rctable",
                                "delete from usernote", "delete from rwtable"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        ResetAppDir();
    }
    void cleanup() { account_.reset(); }

    // khard, todoman and python-icalendar edit some fields, the program
    // others a minute later, one field both: after 双向同步 every edit is on
    // both sides, the field both changed holds the later edit and is named
    // with both values, and the next pass writes nothing.
    void bothSidesEditedBetweenPassesKeepEveryEdit()
    {
        openAccount(QStringLiteral("both"));
        addContact(QStringLiteral("张三"), {{"umtel", "13800000000"}, {"uemail", "old@x.cn"}, {"uzw", "职员"}});
        QVERIFY(Db().exec("insert into mytask (rctitle,enddtime,updatetime) values ('写周报',?,'2020-01-01 00:00:00')",
                          {moment(5, "00:00:00")}));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,qvtext4,updatetime) "
                          "values ('开会',?,?,0,'旧说明','2020-01-01 00:00:00')",
                          {moment(1, "10:00:00"), moment(1, "11:00:00")}));
        const auto routines = {&SyncPasses::syncContacts, &SyncPasses::syncTasks, &SyncPasses::syncCalendar};
        for (auto routine : routines) QVERIFY(sync(routine, 3).ok());
        QString err;
        const QString khard = mergeKhardConfig(), todoman = mergeTodomanConfig();
        const QString yaml = TempDir() + QStringLiteral("/edit.yaml");
        QVERIFY(VdirClients::write(yaml, "Formatted name : 张三\nFirst name : 三\nLast name : 张\nTitle : 经理\n"
                                         "Phone :\n    cell : 13800000000\nEmail :\n    work : new@x.cn\n"));
        QVERIFY2(!VdirClients::run("khard", {"-c", khard, "edit", "-i", yaml, "张三"}, &err, "y\n").isNull(), qPrintable(err));
        QVERIFY2(!VdirClients::run("todoman", {"-c", todoman, "edit", "1", "--due", day(8).toString("yyyy-MM-dd")}, &err).isNull(),
                 qPrintable(err));
        const QString event = VdirClients::files("calendar").value(0);
        QVERIFY2(!python(kSetPropertyScript, {event, "VEVENT", "DESCRIPTION", "文件里的说明",
                                              utcIso(QDateTime::currentDateTime())},
                         &err)
                      .isNull(),
                 qPrintable(err));
        // The program's edits, a minute later.
        const QString later = DbTime::toText(QDateTime::currentDateTime().addSecs(60));
        QVERIFY(Db().exec("update userinfo set umtel='13900000000',ufz='老同学',updatetime=? where nodetype=2", {later}));
        QVERIFY(Db().exec("update mytask set rctitle='写月报',updatetime=?", {later}));
        QVERIFY(Db().exec("update rctable set qvtext4='墨舟里的说明',updatetime=?", {later}));

        QList<SyncResult> results;
        for (auto routine : routines) {
            results << sync(routine, 3);
            QVERIFY(results.last().ok());
        }
        QCOMPARE(rows("select count(*) from userinfo where nodetype=2"), 1);
        QCOMPARE(text("select uemail||' '||uzw||' '||umtel||' '||ufz from userinfo where nodetype=2"),
                 QStringLiteral("new@x.cn 经理 13900000000 老同学"));
        QCOMPARE(text("select rctitle from mytask"), QStringLiteral("写月报"));
        QCOMPARE(DbTime::fromDb(Db().scalar("select enddtime from mytask")).date(), day(8));
        QCOMPARE(text("select qvtext4 from rctable"), QStringLiteral("墨舟里的说明"));
        // Only the field both changed is named, with both values.
        QVERIFY(results[0].overwritten.isEmpty());
        QVERIFY(results[1].overwritten.isEmpty());
        QCOMPARE(results[2].overwritten.size(), 1);
        const QString named = results[2].overwritten.first().text;
        QVERIFY2(named.startsWith(QStringLiteral("开会：备注两边都改了")) && named.contains(QStringLiteral("墨舟里的说明")) &&
                     named.contains(QStringLiteral("文件里的说明")) && named.endsWith(QStringLiteral("已取较晚的修改（墨舟）")),
                 qPrintable(named));
        QVERIFY2(said(SyncKind::Calendar, 3, results[2]).contains(QStringLiteral("两边都改过、已取较晚修改的：")),
                 qPrintable(said(SyncKind::Calendar, 3, results[2])));

        // The clients read every edit.
        QString out = VdirClients::run("khard", {"-c", khard, "show", "张三"}, &err);
        QVERIFY2(out.contains("new@x.cn") && out.contains("13900000000") && out.contains(QStringLiteral("经理")) &&
                     out.contains(QStringLiteral("老同学")),
                 qPrintable(out + err));
        out = VdirClients::run("todoman", {"-c", todoman, "--porcelain", "list"}, &err);
        const QJsonArray todos = QJsonDocument::fromJson(out.toUtf8()).array();
        QCOMPARE(todos.size(), 1);
        QCOMPARE(todos.at(0).toObject().value("summary").toString(), QStringLiteral("写月报"));
        QCOMPARE(QDateTime::fromSecsSinceEpoch(todos.at(0).toObject().value("due").toInteger()).date(), day(8));
        QVERIFY(VdirClients::read(event).contains("DESCRIPTION:墨舟里的说明"));

        // In step: nothing more to write.
        for (auto routine : routines) {
            const SyncResult again = sync(routine, 3);
            QVERIFY(again.ok());
            QCOMPARE(again.written + again.sent, 0);
        }
    }

    // vdirsyncer brings in an edit of the remark made on another copy of
    // the collection an hour ago (its file written now, its LAST-MODIFIED
    // an hour old) while the program's remark was typed a moment ago: the
    // program's edit is the later one and stays, named with the other.
    void downloadWithAnOldLastModifiedIsNoLaterEdit()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("vdirsyncer")).isEmpty()) QFAIL("vdirsyncer is not installed (setup.sh installs it)");
        openAccount(QStringLiteral("download"));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,qvtext4,updatetime) "
                          "values ('体检',?,?,0,'空腹','2020-01-01 00:00:00')",
                          {moment(2, "08:00:00"), moment(2, "09:00:00")}));
        QVERIFY(sync(&SyncPasses::syncCalendar, 3).ok());
        const QString server = TempDir() + QStringLiteral("/server/");
        QVERIFY(QDir().mkpath(server));
        const QString config = TempDir() + QStringLiteral("/vdirsyncer.conf");
        QVERIFY(VdirClients::write(
            config, QStringLiteral("[general]\nstatus_path = \"%1/vdirsyncer-status/\"\n\n[pair qm]\na = \"qm_local\"\n"
                                   "b = \"qm_server\"\ncollections = null\nconflict_resolution = \"b wins\"\n\n"
                                   "[storage qm_local]\ntype = \"filesystem\"\npath = \"%2calendar/\"\nfileext = \".ics\"\n\n"
                                   "[storage qm_server]\ntype = \"filesystem\"\npath = \"%3\"\nfileext = \".ics\"\n")
                        .arg(TempDir(), root(), server)
                        .toUtf8()));
        QString err;
        QVERIFY2(!VdirClients::run("vdirsyncer", {"-c", config, "discover"}, &err, "y\n").isNull(), qPrintable(err));
        QVERIFY2(!VdirClients::run("vdirsyncer", {"-c", config, "sync"}, &err).isNull(), qPrintable(err));
        const QStringList copies = QDir(server).entryList({"*.ics"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        // The other copy's edit, an hour ago.
        QVERIFY2(!python(kSetPropertyScript, {server + copies.first(), "VEVENT", "DESCRIPTION", "服务器上的说明",
                                              utcIso(QDateTime::currentDateTime().addSecs(-3600))},
                         &err)
                      .isNull(),
                 qPrintable(err));
        // The program's, now.
        QVERIFY(Db().exec("update rctable set qvtext4='带上化验单',updatetime=?", {DbTime::toText(QDateTime::currentDateTime())}));
        QVERIFY2(!VdirClients::run("vdirsyncer", {"-c", config, "sync"}, &err).isNull(), qPrintable(err));
        QVERIFY(VdirClients::read(VdirClients::files("calendar").value(0)).contains(QByteArray("服务器上的说明")));

        const SyncResult r = sync(&SyncPasses::syncCalendar, 3);
        QVERIFY(r.ok());
        QCOMPARE(text("select qvtext4 from rctable"), QStringLiteral("带上化验单"));
        QVERIFY(VdirClients::read(VdirClients::files("calendar").value(0)).contains(QByteArray("DESCRIPTION:带上化验单")));
        QCOMPARE(r.overwritten.size(), 1);
        QVERIFY2(r.overwritten.first().text.contains(QStringLiteral("服务器上的说明")) &&
                     r.overwritten.first().text.endsWith(QStringLiteral("（墨舟）")),
                 qPrintable(r.overwritten.first().text));
        // vdirsyncer takes the program's edit back to the other copy.
        QVERIFY2(!VdirClients::run("vdirsyncer", {"-c", config, "sync"}, &err).isNull(), qPrintable(err));
        QVERIFY(VdirClients::read(server + copies.first()).contains(QByteArray("带上化验单")));
    }

    // Tasks todoman and python-icalendar wrote (TZID, UTC), taken in, then
    // renamed in the program after the machine's zone changed: their start
    // and due stay the instants they were.
    void zoneChangeMovesNoTask()
    {
        QString err;
        QString before;
        {
            LocalZone here("Asia/Shanghai");
            openAccount(QStringLiteral("zones"));
            QVERIFY(QDir().mkpath(root() + "tasks"));
            const QString todoman = mergeTodomanConfig();
            QVERIFY2(!VdirClients::run("todoman", {"-c", todoman, "new", "-l", "tasks", "--start",
                                                   day(3).toString("yyyy-MM-dd") + " 09:00", "--due",
                                                   day(4).toString("yyyy-MM-dd") + " 18:00", "交报告"},
                                       &err)
                          .isNull(),
                     qPrintable(err));
            QVERIFY2(!python(kUtcTaskScript, {root(), "py-task-1", "订机票",
                                              day(5).toString("yyyy-MM-dd") + "T01:30:00+00:00",
                                              day(6).toString("yyyy-MM-dd") + "T10:00:00+00:00"},
                             &err)
                          .isNull(),
                     qPrintable(err));
            before = python(kTaskTimesScript, {root()}, &err);
            QVERIFY2(before.count(QLatin1Char('|')) == 4, qPrintable(before + err));
            QVERIFY(sync(&SyncPasses::syncTasks, 3).ok());
            QCOMPARE(rows("select count(*) from mytask"), 2);
        }
        LocalZone there("America/New_York");
        const QString later = DbTime::toText(QDateTime::currentDateTime().addSecs(60));
        QVERIFY(Db().exec("update mytask set rctitle=rctitle||'（改）',updatetime=?", {later}));
        for (int run = 0; run < 2; ++run) QVERIFY(sync(&SyncPasses::syncTasks, 3).ok());
        QString after = python(kTaskTimesScript, {root()}, &err);
        QVERIFY2(!after.isNull(), qPrintable(err));
        QCOMPARE(after.trimmed(), before.trimmed().replace(QStringLiteral("交报告|"), QStringLiteral("交报告（改）|"))
                                      .replace(QStringLiteral("订机票|"), QStringLiteral("订机票（改）|")));
    }

    // A collection emptied since the last pass loses no record of the
    // account: 从outlook同步到墨舟 says so and what to do, 从墨舟同步到outlook
    // fills it again. Another folder, never synced with, is filled by
    // 从墨舟同步到outlook, and the first keeps its own memory. A record
    // deleted on one side is named with the side that kept it.
    void newAndEmptiedFoldersAndDeletionsNamed()
    {
        openAccount(QStringLiteral("folders"));
        addContact(QStringLiteral("甲"), {{"umtel", "1"}});
        addContact(QStringLiteral("乙"), {{"umtel", "2"}});
        QVERIFY(sync(&SyncPasses::syncContacts, 3).ok());
        QCOMPARE(VdirClients::files("contacts").size(), 2);

        for (const QString& f : VdirClients::files("contacts")) QVERIFY(QFile::remove(f));
        SyncResult r = sync(&SyncPasses::syncContacts, 2);
        QVERIFY(r.ok());
        QCOMPARE(r.emptied, 2);
        QCOMPARE(r.leftDeleted, 0);
        QCOMPARE(rows("select count(*) from userinfo where nodetype=2"), 2);
        QString words = said(SyncKind::Contacts, 2, r);
        QVERIFY2(words.contains(QStringLiteral("同步文件夹已被清空")) && words.contains(QStringLiteral("没有删除")) &&
                     words.contains(QStringLiteral("从墨舟同步到outlook")),
                 qPrintable(words));
        r = sync(&SyncPasses::syncContacts, 1);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 2);
        QCOMPARE(VdirClients::files("contacts").size(), 2);

        // Another folder: a first pass.
        const QString other = TempDir() + QStringLiteral("/other-pim/");
        QVERIFY(QDir().mkpath(other));
        {
            IniFile ini(ConfigIniPath());
            ini.writeString(QStringLiteral("SYNC"), QStringLiteral("StoreFolder"), other);
        }
        r = sync(&SyncPasses::syncContacts, 1);
        QVERIFY(r.ok());
        QCOMPARE(r.sent, 2);
        QCOMPARE(QDir(other + "contacts").entryList({"*.vcf"}, QDir::Files).size(), 2);
        {
            IniFile ini(ConfigIniPath());
            ini.writeString(QStringLiteral("SYNC"), QStringLiteral("StoreFolder"), QString());
        }
        r = sync(&SyncPasses::syncContacts, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.written + r.sent, 0);

        // khard deletes 乙, the program 甲: each is named.
        QString err;
        QVERIFY2(!VdirClients::run("khard", {"-c", mergeKhardConfig(), "remove", "--force", "乙"}, &err).isNull(),
                 qPrintable(err));
        QVERIFY(Db().exec("delete from userinfo where uname='甲'"));
        r = sync(&SyncPasses::syncContacts, 3);
        QVERIFY(r.ok());
        QCOMPARE(r.leftDeleted, 2);
        QStringList deleted;
        for (const SyncNamed& n : r.deleted) deleted << n.text;
        deleted.sort();
        QCOMPARE(deleted, (QStringList{QStringLiteral("乙：已在同步文件夹中删除，墨舟中的记录保留，不再同步"),
                                       QStringLiteral("甲：已在墨舟中删除，同步文件夹中的文件保留，不再同步")}));
        words = said(SyncKind::Contacts, 3, r);
        QVERIFY2(words.contains(QStringLiteral("一方已删除、另一方保留的：")) && words.contains(QStringLiteral("contacts/")),
                 qPrintable(words));
    }

    // Three 张伟 in the account, two in khard: the one whose mobile agrees
    // is one record with its row; the other stays a record of its own and
    // the result names the name. Tasks of one subject due on other days
    // are other tasks. khard's given-name-first names meet their rows.
    void firstMatchPairsByValuesAndNameParts()
    {
        openAccount(QStringLiteral("alike"));
        for (const char* phone : {"13000000001", "13000000002", "13000000003"})
            addContact(QStringLiteral("张伟"), {{"umtel", QString::fromLatin1(phone)}});
        addContact(QStringLiteral("李娜"), {{"text30", "李"}, {"text44", "娜"}, {"umtel", "13100000000"}});
        addContact(QStringLiteral("欧阳修"), {{"text30", "欧阳"}, {"text44", "修"}});
        QVERIFY(Db().exec("insert into mytask (rctitle,enddtime,updatetime) values ('买菜',?,'2020-01-01 00:00:00')",
                          {moment(3, "00:00:00")}));
        QVERIFY(QDir().mkpath(root() + "contacts"));
        QVERIFY(QDir().mkpath(root() + "tasks"));
        QString err;
        const QString khard = mergeKhardConfig(), todoman = mergeTodomanConfig();
        for (const QByteArray& card :
             {QByteArray("Formatted name : 张伟\nFirst name : 伟\nLast name : 张\nPhone :\n    cell : 13000000002\n"
                         "Email :\n    work : zw2@x.cn\n"),
              QByteArray("Formatted name : 张伟\nFirst name : 伟\nLast name : 张\nPhone :\n    cell : 13000000009\n"),
              QByteArray("Formatted name : 娜 李\nFirst name : 娜\nLast name : 李\nEmail :\n    work : ln@x.cn\n"),
              QByteArray("Formatted name : 修 欧阳\nFirst name : 修\nLast name : 欧阳\n")})
            QVERIFY2(!VdirClients::run("khard", {"-c", khard, "new", "-a", "qm"}, &err, card).isNull(), qPrintable(err));
        for (const int offset : {1, 5})
            QVERIFY2(!VdirClients::run("todoman", {"-c", todoman, "new", "-l", "tasks", "--due",
                                                   day(offset).toString("yyyy-MM-dd"), "买菜"},
                                       &err)
                          .isNull(),
                     qPrintable(err));

        const SyncResult contacts = sync(&SyncPasses::syncContacts, 3);
        QVERIFY(contacts.ok());
        QVERIFY(sync(&SyncPasses::syncTasks, 3).ok());
        // Nothing lost, no one's values on another.
        QCOMPARE(rows("select count(*) from userinfo where uname='张伟'"), 4);
        QCOMPARE(rows("select count(*) from userinfo where uname='张伟' and umtel='13000000002' and uemail='zw2@x.cn'"), 1);
        for (const char* phone : {"13000000001", "13000000003", "13000000009"})
            QCOMPARE(rows("select count(*) from userinfo where umtel=? and ifnull(uemail,'')=''", {QString::fromLatin1(phone)}), 1);
        QCOMPARE(contacts.unpaired.size(), 1);
        QVERIFY2(contacts.unpaired.first().startsWith(QStringLiteral("张伟：墨舟中 2 条与同步文件夹中 1 条")),
                 qPrintable(contacts.unpaired.first()));
        // 李娜 and 欧阳修 are one record each, their names as each side wrote them.
        QCOMPARE(rows("select count(*) from userinfo where uname in ('李娜','欧阳修','娜 李','修 欧阳')"), 2);
        QCOMPARE(text("select uemail from userinfo where uname='李娜'"), QStringLiteral("ln@x.cn"));
        QCOMPARE(VdirClients::files("contacts").size(), 6);
        QString out = VdirClients::run("khard", {"-c", khard, "list"}, &err);
        QVERIFY2(out.count(QStringLiteral("张伟")) == 4 && out.count(QStringLiteral("娜 李")) == 1 &&
                     !out.contains(QStringLiteral("李娜")),
                 qPrintable(out + err));
        QVERIFY(VdirClients::read(VdirClients::holding("contacts", "FN:娜 李")).contains("13100000000"));
        // Three 买菜, each with its own due day, on both sides.
        QCOMPARE(rows("select count(*) from mytask where rctitle='买菜'"), 3);
        QCOMPARE(rows("select count(distinct date(enddtime)) from mytask"), 3);
        out = VdirClients::run("todoman", {"-c", todoman, "--porcelain", "list"}, &err);
        QCOMPARE(QJsonDocument::fromJson(out.toUtf8()).array().size(), 3);
        // In step afterwards.
        QCOMPARE(sync(&SyncPasses::syncContacts, 3).written + sync(&SyncPasses::syncContacts, 3).sent, 0);
    }
};

QM_TEST_MAIN(TestSyncMergeVdir)
#include "tst_syncmergevdir.moc"
