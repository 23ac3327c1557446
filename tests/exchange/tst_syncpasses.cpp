// The OutLook同步 passes against a store in memory: the mappings of the
// four kinds, the newer side winning, the faults of a store (wrong kind,
// failing property, overstated count, unreachable), and runs that repeat
// without changing either side.
#include "MemoryItemStore.h"
#include "support/FixedClock.h"
#include "support/StatementTrace.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "core/TextCipher.h"
#include "exchange/ICalWriter.h"
#include "exchange/SyncPasses.h"
#include "platform/Clock.h"
#include "platform/DbTime.h"
#include "platform/SqlQuery.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <limits>

namespace {

const QDateTime kNow(QDate(2008, 4, 20), QTime(10, 0));

QDateTime at(const char* text)
{
    return DbTime::fromDb(QString::fromLatin1(text));
}

// One row of a select as texts by column name.
QHash<QString, QString> row(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    QHash<QString, QString> out;
    if (!q.run(sql, params) || q.eof()) return out;
    for (const QString& f : q.fieldNames()) out.insert(f, q.str(f));
    return out;
}

int count(const QString& sql, const QVariantList& params = {})
{
    return Db().scalar(sql, params).toInt();
}

// Every row of the four tables as one text, to tell whether a run changed any.
QString accountState()
{
    QString out;
    for (const char* sql : {"select * from userinfo where nodetype=2 order by keyid", "select * from mytask order by id",
                            "select * from rctable order by id", "select * from usernote order by keyid",
                            "select * from rwtable order by id"}) {
        SqlQuery q(&Db());
        if (!q.run(QString::fromLatin1(sql))) continue;
        for (q.first(); !q.eof(); q.next())
            for (const QString& f : q.fieldNames()) out += q.str(f) + QLatin1Char('|');
    }
    return out;
}

int totalSaves(MemoryItemStore& s)
{
    int n = 0;
    for (MemoryFolder* f : {&s.contacts, &s.tasks, &s.calendar, &s.notes})
        for (const auto& i : f->items) n += i->saves;
    return n;
}

qint64 addContactRow(const QString& name, const QString& time, const QHash<QString, QVariant>& more = {})
{
    QStringList cols{"uname", "nodetype", "nodeparentkey", "nodelevel", "kzfield2", "updatetime"};
    QVariantList vals{name, 2, 0, 1, "2", time};
    for (auto it = more.begin(); it != more.end(); ++it) {
        const int i = int(cols.indexOf(it.key()));
        if (i >= 0) vals[i] = it.value();
        else {
            cols << it.key();
            vals << it.value();
        }
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << "?";
    if (!Db().exec("insert into userinfo (" + cols.join(',') + ") values (" + marks.join(',') + ")", vals)) return 0;
    return Db().lastInsertId();
}

// A kind as the identity tests drive it: its routine and folder, a row
// made with a title, a moment and a time, and where the title and the
// moment are in the row and in the item.
struct SyncIdentityCase {
    SyncResult (SyncPasses::*routine)(int);
    MemoryFolder MemoryItemStore::*folder;
    const char* insert;   // title, moment, time
    const char* table;
    const char* title;    // the row's column
    const char* moment;   // the row's column; null: none
    const char* subject;  // the item's property
    const char* property; // the item's moment; null: none
    const char* time;     // the row's change time
};

const SyncIdentityCase kSyncIdentityCases[] = {
    {&SyncPasses::syncContacts, &MemoryItemStore::contacts,
     "insert into userinfo (uname,glrq,updatetime,nodetype,nodeparentkey,nodelevel,kzfield2,udtfmt) "
     "values (?,?,?,2,0,1,'2','阳历')",
     "userinfo", "uname", "glrq", "Subject", "Birthday", "updatetime"},
    {&SyncPasses::syncTasks, &MemoryItemStore::tasks, "insert into mytask (rctitle,enddtime,updatetime) values (?,?,?)",
     "mytask", "rctitle", "enddtime", "Subject", "DueDate", "updatetime"},
    {&SyncPasses::syncCalendar, &MemoryItemStore::calendar,
     "insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime) values (?,?,datetime(?,'+1 hour'),0,?)",
     "rctable", "rctitle", "startdate", "Subject", "Start", "updatetime"},
    {&SyncPasses::syncNotes, &MemoryItemStore::notes,
     "insert into usernote (keyid,nodetitle,isjm,updatedate) values (1,?,'2',?)", "usernote", "nodetitle", nullptr,
     "Body", nullptr, "updatedate"},
};

// The row 甲 of a case's kind, its moment 2008-04-25 09:00.
bool addIdentityRow(int kind)
{
    const SyncIdentityCase& k = kSyncIdentityCases[kind];
    QVariantList made{"甲", "2008-04-25 09:00:00", "2008-04-10 00:00:00"};
    if (!k.moment) made.removeAt(1);
    if (kind == 2) made.insert(2, "2008-04-25 09:00:00");
    return Db().exec(k.insert, made);
}

} // namespace

class TestSyncPasses : public QObject {
    Q_OBJECT
    std::unique_ptr<TestAccount> account_;
    std::unique_ptr<FixedClock> clock_;

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(kNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("sync"));
        QVERIFY(Db().isOpen());
        // The template's sample rows stay out of the way.
        for (const char* sql : {"delete from userinfo where nodetype=2", "delete from mytask", "delete from rctable",
                                "delete from usernote", "delete from rwtable"})
            QVERIFY(Db().exec(QString::fromLatin1(sql)));
    }
    void cleanup()
    {
        account_.reset();
        clock_.reset();
    }

    // ---- contacts

    void contactsFromStoreOnEmptyAccount()
    {
        MemoryItemStore store;
        store.contacts.make({{"Subject", "张三丰"}, {"FirstName", "三丰"}, {"LastName", "张"}, {"MobileTelephoneNumber", "139"},
                             {"Email2Address", "b@x.cn"}, {"Body", "备注\n两行"}, {"Birthday", StoreNoDate()},
                             {"LastModificationTime", at("2008-04-01 08:00:00")}});
        store.contacts.make({{"Subject", "Tom Lee"}, {"Birthday", at("1980-02-03 00:00:00")},
                             {"Anniversary", at("2001-05-06 00:00:00")}, {"CompanyName", "甲公司"},
                             {"LastModificationTime", at("2008-04-02 09:00:00")}});
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        SyncPasses passes(Db(), store);
        const SyncResult r = passes.syncContacts(2);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 2);
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 2);
        const auto a = row("select * from userinfo where uname=?", {"张三丰"});
        QCOMPARE(a.value("nodeparentkey"), "0");
        QCOMPARE(a.value("nodelevel"), "1");
        QCOMPARE(a.value("readcount"), "1");
        QCOMPARE(a.value("kzfield2"), "2");
        QCOMPARE(a.value("kzfield1"), "ZSF");
        QCOMPARE(a.value("text44"), "三丰");
        QCOMPARE(a.value("text30"), "张");
        QCOMPARE(a.value("umtel"), "139");
        QCOMPARE(a.value("text1"), "b@x.cn");
        QCOMPARE(a.value("ufz"), "备注\n两行");
        QVERIFY(a.value("glrq").isEmpty()); // the store's no-date is never copied
        QCOMPARE(a.value("updatetime"), "2008-04-01 08:00:00"); // the item's time
        const auto b = row("select * from userinfo where uname=?", {"Tom Lee"});
        QCOMPARE(DbTime::fromDb(b.value("glrq")).date(), QDate(1980, 2, 3));
        QCOMPARE(b.value("ujhjnr"), "2001-05-06");
        QCOMPARE(b.value("uwkaddress"), "甲公司");
        // Both inserts announced after the commit.
        int contacts = 0;
        for (const auto& n : notices)
            if (n.at(0).value<RecordKind>() == RecordKind::Contact && n.at(2).value<ChangeKind>() == ChangeKind::Inserted)
                ++contacts;
        QCOMPARE(contacts, 2);
    }

    void newerSideWins()
    {
        const qint64 id = addContactRow("甲", "2008-04-10 00:00:00", {{"umtel", "1"}});
        MemoryItemStore store;
        auto item = store.contacts.make({{"Subject", "甲"}, {"MobileTelephoneNumber", "2"},
                                         {"LastModificationTime", at("2008-04-09 00:00:00")}});
        SyncPasses passes(Db(), store);
        // The store is older: the row stays.
        QVERIFY(passes.syncContacts(2).ok());
        QCOMPARE(row("select umtel from userinfo where keyid=?", {id}).value("umtel"), "1");
        // Equal times: the account's values go out (as on a first match),
        // so the two agree after the one pass.
        item->values["LastModificationTime"] = at("2008-04-10 00:00:00");
        QVERIFY(passes.syncContacts(3).ok());
        QCOMPARE(row("select umtel from userinfo where keyid=?", {id}).value("umtel"), "1");
        QCOMPARE(item->text("MobileTelephoneNumber"), "1");
        QCOMPARE(item->saves, 1);
        // The store is newer: the row takes its values and its time.
        item->values["MobileTelephoneNumber"] = "2";
        item->values["LastModificationTime"] = at("2008-04-11 00:00:00");
        QVERIFY(passes.syncContacts(2).ok());
        const auto r = row("select umtel,updatetime from userinfo where keyid=?", {id});
        QCOMPARE(r.value("umtel"), "2");
        QCOMPARE(r.value("updatetime"), "2008-04-11 00:00:00");
    }

    // A row and an item never synced, matched by name with the same time:
    // the account's values go out, so both sides hold one record.
    void firstMatchWithEqualTimesAgrees_data()
    {
        QTest::addColumn<int>("direction");
        QTest::newRow("both ways") << 3;
        QTest::newRow("to the store") << 1;
    }
    void firstMatchWithEqualTimesAgrees()
    {
        QFETCH(int, direction);
        const qint64 id = addContactRow("甲", "2008-04-10 00:00:00", {{"umtel", "111"}});
        MemoryItemStore store;
        auto item = store.contacts.make({{"Subject", "甲"}, {"MobileTelephoneNumber", "999"},
                                         {"LastModificationTime", at("2008-04-10 00:00:00")}});
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncContacts(direction).ok());
        QCOMPARE(row("select umtel from userinfo where keyid=?", {id}).value("umtel"), "111");
        QCOMPARE(item->text("MobileTelephoneNumber"), "111");
        QCOMPARE(store.contacts.items.size(), 1);
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 1);
        // Settled: a further run writes nothing.
        const int saves = item->saves;
        QVERIFY(passes.syncContacts(3).ok());
        QCOMPARE(item->saves, saves);
    }

    void newContactItemsSplitTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::newRow("double-byte") << "张三丰" << "张" << "三丰";
        QTest::newRow("single-byte") << "Tom Lee" << "" << "Tom Lee";
        QTest::newRow("one character") << "张" << "张" << "张";
    }
    void newContactItemsSplitTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, last);
        QFETCH(QString, first);
        addContactRow(name, "2008-04-10 00:00:00");
        MemoryItemStore store;
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncContacts(1).ok());
        QCOMPARE(store.contacts.items.size(), 1);
        const auto& item = store.contacts.items.first();
        QCOMPARE(item->text("Subject"), name);
        QCOMPARE(item->text("LastName"), last);
        QCOMPARE(item->text("FirstName"), first);
    }

    // A contact renamed in the account keeps the family name its card or
    // its row already has while the new name starts with it (the editor
    // leaves the row's old parts as they were: parts that made the old
    // name, or none, follow the name); parts of the row that make the new
    // name are the card's.
    void renamedContactKeepsItsFamilyName_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("cardSurname");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("rowSurname");
        QTest::addColumn<QString>("rowGiven");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::newRow("the card's") << "上官婉儿" << "上官" << "上官婉儿儿" << "" << "" << "上官" << "婉儿儿";
        QTest::newRow("the row's") << "上官婉儿" << "" << "上官婉儿儿" << "上官" << "婉儿" << "上官" << "婉儿儿";
        QTest::newRow("no longer its") << "上官婉儿" << "上官" << "李白" << "上官" << "婉儿" << "李" << "白";
        QTest::newRow("the row's own parts") << "上官婉儿" << "" << "欧阳修" << "欧阳" << "修" << "欧阳" << "修";
        QTest::newRow("single-byte") << "Tom Lee" << "Lee" << "Tom Lees" << "Lee" << "Tom" << "" << "Tom Lees";
    }
    void renamedContactKeepsItsFamilyName()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, cardSurname);
        QFETCH(QString, newName);
        QFETCH(QString, rowSurname);
        QFETCH(QString, rowGiven);
        QFETCH(QString, last);
        QFETCH(QString, first);
        const qint64 id = addContactRow(oldName, "2008-04-10 00:00:00", {{"text30", rowSurname}, {"text44", rowGiven}});
        MemoryItemStore store;
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncContacts(1).ok());
        QCOMPARE(store.contacts.items.size(), 1);
        const auto& item = store.contacts.items.first();
        item->values["LastName"] = cardSurname;
        QVERIFY(Db().exec("update userinfo set uname=?,updatetime='2008-04-15 00:00:00' where keyid=?", {newName, id}));
        QVERIFY(passes.syncContacts(1).ok());
        QCOMPARE(item->text("Subject"), newName);
        QCOMPARE(item->text("LastName"), last);
        QCOMPARE(item->text("FirstName"), first);
    }

    void birthdaySentOnlyWhenSetAndItsFailureSkipsNothingElse()
    {
        addContactRow("无生日", "2008-04-10 00:00:00", {{"umtel", "1"}});
        addContactRow("有生日", "2008-04-10 00:00:00", {{"umtel", "2"}, {"glrq", "1979-09-09 00:00:00"}});
        MemoryItemStore store;
        // An existing, older item whose Birthday cannot be set.
        auto old = store.contacts.make({{"Subject", "有生日"}, {"LastModificationTime", at("2008-01-01 00:00:00")}});
        old->failing.insert("Birthday");
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncContacts(1).ok());
        QCOMPARE(store.contacts.items.size(), 2);
        const auto none = std::static_pointer_cast<MemoryItem>(store.contacts.find("Subject", "无生日"));
        QVERIFY(!none->values.contains("Birthday"));
        QCOMPARE(none->text("MobileTelephoneNumber"), "1");
        QVERIFY(!old->values.contains("Birthday"));
        QCOMPARE(old->text("MobileTelephoneNumber"), "2");
        QCOMPARE(old->saves, 1);
    }

    // A Gregorian birthday sent to a card that also has a lunar one takes
    // its place (the card would be read back by the lunar one); a lunar
    // birthday the card gains later is the card's edit and comes in.
    void solarBirthdayReplacesTheCardsLunarOne()
    {
        const qint64 id = addContactRow("寿星", "2008-04-10 00:00:00",
                                        {{"glrq", "1980-06-16 00:00:00"}, {"udtfmt", "阳历"}, {"uhsr", "1980-06-16"}});
        MemoryItemStore store;
        auto item = store.contacts.make({{"Subject", "寿星"}, {"Birthday", at("1980-06-16 00:00:00")},
                                         {"LunarBirthday", "1980-05-04"}, {"LastModificationTime", at("2008-04-10 00:00:00")}});
        SyncPasses passes(Db(), store);
        // First met: the row's (as new) wins and is named.
        SyncResult r = passes.syncContacts(3);
        QVERIFY(r.ok());
        QCOMPARE(r.differences, QStringList{"寿星：生日两边不同，已取较新的一方"});
        QVERIFY(item->text("LunarBirthday").isEmpty());
        QCOMPARE(item->moment("Birthday"), at("1980-06-16 00:00:00"));
        // The card gains a lunar birthday, the row a mobile: each goes to
        // the other side, field by field (the row's unchanged birthday
        // does not go out over the card's new one).
        item->values["LunarBirthday"] = "1980-05-04";
        item->values["LastModificationTime"] = at("2008-04-21 00:00:00");
        QVERIFY(Db().exec("update userinfo set umtel='1',updatetime='2008-04-15 00:00:00' where keyid=?", {id}));
        r = passes.syncContacts(3);
        QVERIFY(r.ok());
        QVERIFY(r.overwritten.isEmpty());
        QCOMPARE(item->text("MobileTelephoneNumber"), "1");
        QCOMPARE(item->text("LunarBirthday"), "1980-05-04");
        const auto c = row("select udtfmt,uhsr,umtel from userinfo where keyid=?", {id});
        QCOMPARE(c.value("udtfmt"), "阴历");
        QCOMPARE(c.value("uhsr"), "1980-05-04");
        QCOMPARE(c.value("umtel"), "1");
    }

    void wrongKindEndsTheContactsPass()
    {
        MemoryItemStore store;
        store.contacts.make({{"Subject", "一"}});
        store.contacts.make({{"Subject", "二"}});
        store.contacts.make({{"Subject", "列表"}})->foreign = true;
        store.contacts.make({{"Subject", "四"}});
        SyncPasses passes(Db(), store);
        const SyncResult r = passes.syncContacts(2);
        QVERIFY(r.reached);
        QCOMPARE(r.written, 2);
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 2);
        QCOMPARE(count("select count(*) from userinfo where uname in ('一','二')"), 2);
    }

    void unreachableStoreChangesNothing()
    {
        addContactRow("甲", "2008-04-10 00:00:00");
        MemoryItemStore store;
        store.reachable = false;
        const QString before = accountState();
        SyncPasses passes(Db(), store);
        for (int direction : {1, 2, 3}) {
            QVERIFY(!passes.syncContacts(direction).ok());
            QVERIFY(!passes.syncTasks(direction).ok());
            QVERIFY(!passes.syncCalendar(direction).ok());
            QVERIFY(!passes.syncNotes(direction).ok());
        }
        QVERIFY(!passes.importContacts(0, true).ok());
        QCOMPARE(accountState(), before);
    }

    void legacyContactIsSentAndTakenDeciphered()
    {
        const QString mark = QStringLiteral("1");
        const qint64 id = addContactRow(EncryptHex("李四"), "2008-04-10 00:00:00",
                                        {{"kzfield2", mark}, {"umtel", EncryptHex("13800")}, {"uxb", EncryptHex("男")}});
        MemoryItemStore store;
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncContacts(1).ok());
        QCOMPARE(store.contacts.items.size(), 1);
        QCOMPARE(store.contacts.items.first()->text("Subject"), "李四");
        QCOMPARE(store.contacts.items.first()->text("MobileTelephoneNumber"), "13800");
        // Changed in the store: the legacy row is matched and becomes plain,
        // its other enciphered columns with it.
        store.contacts.items.first()->values["MobileTelephoneNumber"] = "13900";
        store.contacts.items.first()->values["LastModificationTime"] = at("2008-04-21 00:00:00");
        QVERIFY(passes.syncContacts(2).ok());
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 1);
        const auto r = row("select * from userinfo where keyid=?", {id});
        QCOMPARE(r.value("uname"), "李四");
        QCOMPARE(r.value("umtel"), "13900");
        QCOMPARE(r.value("uxb"), "男");
        QCOMPARE(r.value("kzfield2"), "2");
    }

    void importIntoGroupSkipsKnownNames()
    {
        QVERIFY(Db().exec("insert into userinfo (uname,nodetype,nodeparentkey,nodelevel) values ('组',1,0,1)"));
        const qint64 group = Db().lastInsertId();
        addContactRow("已有", "2008-04-10 00:00:00");
        MemoryItemStore store;
        store.contacts.make({{"Subject", "已有"}, {"LastModificationTime", at("2008-04-19 00:00:00")}});
        store.contacts.make({{"Subject", "新甲"}, {"LastName", "新"}, {"Body", "x"}});
        store.contacts.make({{"Subject", "新乙"}});
        SyncPasses passes(Db(), store);
        const SyncResult r = passes.importContacts(group, false);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 2);
        const auto a = row("select * from userinfo where uname=?", {"新甲"});
        QCOMPARE(a.value("nodeparentkey").toLongLong(), group);
        QCOMPARE(a.value("nodelevel"), "2");
        QVERIFY(a.value("kzfield1").isEmpty());
        QCOMPARE(a.value("text30"), "新"); // the import takes surname and remark as the sync does
        QCOMPARE(a.value("ufz"), "x");
        QCOMPARE(count("select count(*) from userinfo where uname=?", {"已有"}), 1);
    }

    // The import writes all its contacts or none: stopped at any point
    // where it asks (while it reads the account's names, every 256 rows,
    // and before each card) it writes nothing; never stopped, it takes the
    // new names and skips those the account holds, an enciphered one too.
    void importStoppedAtEveryStepWritesNothing()
    {
        QVERIFY(Db().exec("insert into userinfo (nodetype,nodeparentkey,nodelevel,nodeindex,uname,kzfield2,updatetime) "
                          "with recursive n(i) as (select 1 union all select i+1 from n where i<600) "
                          "select 2,0,1,i,'联系人'||i,'2','2008-04-10 00:00:00' from n"));
        addContactRow(EncryptHex("李四"), "2008-04-10 00:00:00", {{"kzfield2", "1"}});
        MemoryItemStore store;
        store.contacts.make({{"Subject", "联系人599"}});
        store.contacts.make({{"Subject", "新甲"}});
        store.contacts.make({{"Subject", "李四"}});
        store.contacts.make({{"Subject", "新乙"}});
        const QString before = accountState();
        // Every point at which it asks, counted from the import itself.
        int asked = 0;
        int stopAt = std::numeric_limits<int>::max();
        SyncProgress progress;
        progress.stopped = [&] { return asked++ >= stopAt; }; // once asked to stop, it stays so
        SyncPasses passes(Db(), store, progress);
        QSignalSpy notices(ChangeNotices::instance(), &ChangeNotices::recordChanged);
        const SyncResult whole = passes.importContacts(0, true);
        QVERIFY(whole.ok());
        QCOMPARE(whole.written, 2);
        const int points = asked;
        QVERIFY2(points >= 2 + 4, qPrintable(QString::number(points))); // the names (600 rows) and each card
        QCOMPARE(count("select count(*) from userinfo where uname in ('新甲','新乙')"), 2);
        QCOMPARE(count("select count(*) from userinfo where uname in ('联系人599',?)", {EncryptHex("李四")}), 2);
        QCOMPARE(count("select count(*) from userinfo where uname='李四'"), 0);
        QVERIFY(Db().exec("delete from userinfo where uname in ('新甲','新乙')"));
        QCOMPARE(accountState(), before);
        for (stopAt = 0; stopAt < points; ++stopAt) {
            asked = 0;
            notices.clear();
            const SyncResult r = passes.importContacts(0, true);
            const QString step = QStringLiteral("stopped at point %1 of %2").arg(stopAt).arg(points);
            QVERIFY2(r.cancelled && !r.failed && r.written == 0, qPrintable(step));
            QVERIFY2(accountState() == before, qPrintable(step));
            QVERIFY2(notices.isEmpty(), qPrintable(step));
        }
    }

    // ---- tasks

    void taskStateFromPercent_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("state");
        QTest::newRow("done") << 100 << "已完成";
        QTest::newRow("not begun") << 0 << "未开始";
        QTest::newRow("under way") << 50 << "进行中";
    }
    void taskStateFromPercent()
    {
        QFETCH(int, percent);
        QFETCH(QString, state);
        MemoryItemStore store;
        store.tasks.make({{"Subject", "任务"}, {"PercentComplete", percent}, {"DueDate", at("2008-05-01 00:00:00")},
                          {"LastModificationTime", at("2008-04-01 00:00:00")}});
        SyncPasses passes(Db(), store);
        const SyncResult r = passes.syncTasks(2);
        QVERIFY(r.ok());
        const auto t = row("select * from mytask where rctitle=?", {"任务"});
        QCOMPARE(t.value("txxxmsg"), state);
        QCOMPARE(t.value("progress").toInt(), percent);
        QCOMPARE(t.value("enddtime"), "2008-05-01 00:00:00");
        QVERIFY(t.value("startdtime").isEmpty());
        QCOMPARE(t.value("updatetime"), "2008-04-01 00:00:00");
    }

    void taskReminderGetsReminderRows()
    {
        MemoryItemStore store;
        store.tasks.make({{"Subject", "提醒我"}, {"ReminderSet", true}, {"ReminderTime", at("2008-04-25 09:00:00")},
                          {"LastModificationTime", at("2008-04-01 00:00:00")}});
        store.tasks.make({{"Subject", "不提醒"}, {"ReminderSet", false}});
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncTasks(2).ok());
        const qint64 id = row("select id from mytask where rctitle=?", {"提醒我"}).value("id").toLongLong();
        QCOMPARE(count("select count(*) from rwtable where groupid=?", {id}), 1);
        QCOMPARE(count("select count(*) from rwtable"), 1);
    }

    // A row without dates meets an older item with both on a first match:
    // the item takes the row's progress and keeps its dates (a date the row
    // lacks is no deletion), and the pass from the store brings them into
    // the row.
    void taskWithoutDatesSentToOlderItem()
    {
        QVERIFY(Db().exec("insert into mytask (rctitle,progress,updatetime) values ('旧任务',25,'2008-04-10 00:00:00')"));
        MemoryItemStore store;
        auto item = store.tasks.make({{"Subject", "旧任务"}, {"StartDate", at("2008-03-01 00:00:00")},
                                      {"DueDate", at("2008-06-01 00:00:00")},
                                      {"LastModificationTime", at("2008-04-01 00:00:00")}});
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncTasks(1).ok());
        QCOMPARE(item->saves, 1);
        QCOMPARE(item->moment("StartDate"), at("2008-03-01 00:00:00"));
        QCOMPARE(item->moment("DueDate"), at("2008-06-01 00:00:00"));
        QCOMPARE(item->property("PercentComplete").toInt(), 25);
        QVERIFY(passes.syncTasks(2).ok());
        const auto t = row("select * from mytask where rctitle=?", {"旧任务"});
        QCOMPARE(t.value("startdtime"), "2008-03-01 00:00:00");
        QCOMPARE(t.value("enddtime"), "2008-06-01 00:00:00");
        QCOMPARE(t.value("progress"), "25");
        QCOMPARE(item->saves, 1);
    }

    // ---- calendar

    // A timed row and an all-day item of its subject and day are one
    // appointment whichever way a one-way routine runs first: the pass to
    // the store finds the item by the row's other key too, and the other
    // side takes the merged values in the pass the other way.
    void oneWayFirstMatchFindsAnAllDayItem_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("itemNewer");
        QTest::newRow("to the store, the item newer") << 1 << true;
        QTest::newRow("to the store, the row newer") << 1 << false;
        QTest::newRow("from the store, the item newer") << 2 << true;
        QTest::newRow("from the store, the row newer") << 2 << false;
    }
    void oneWayFirstMatchFindsAnAllDayItem()
    {
        QFETCH(int, first);
        QFETCH(bool, itemNewer);
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,qvtext4,updatetime) values "
                          "('开会','2008-04-25 09:00:00','2008-04-25 10:00:00',0,'带材料','2008-04-10 00:00:00')"));
        MemoryItemStore store;
        auto item = store.calendar.make({{"Subject", "开会"}, {"AllDayEvent", true}, {"Start", at("2008-04-25 00:00:00")},
                                          {"End", at("2008-04-26 00:00:00")}, {"ReminderSet", true},
                                          {"ReminderMinutesBeforeStart", 15},
                                          {"LastModificationTime", at(itemNewer ? "2008-04-12 00:00:00" : "2008-04-08 00:00:00")}});
        SyncPasses passes(Db(), store);
        const SyncResult r = passes.syncCalendar(first);
        QVERIFY(r.ok());
        QCOMPARE(r.differences, QStringList{"开会：时间两边不同，已取较新的一方"});
        QVERIFY(passes.syncCalendar(3 - first).ok());
        QCOMPARE(store.calendar.items.size(), 1);
        QCOMPARE(count("select count(*) from rctable"), 1);
        const auto a = row("select * from rctable");
        QCOMPARE(a.value("isqtsj"), itemNewer ? "1" : "0");
        QCOMPARE(a.value("startdate"), itemNewer ? "2008-04-25 00:00:00" : "2008-04-25 09:00:00");
        QCOMPARE(a.value("qvtext4"), "带材料");
        QCOMPARE(a.value("isalarm"), "1");
        QCOMPARE(item->property("AllDayEvent").toBool(), itemNewer);
        QCOMPARE(item->moment("Start"), at(itemNewer ? "2008-04-25 00:00:00" : "2008-04-25 09:00:00"));
        QCOMPARE(item->text("Body"), "带材料");
        // In step: a two-way run writes nothing.
        const QString before = accountState();
        const int saves = item->saves;
        const SyncResult again = passes.syncCalendar(3);
        QVERIFY(again.ok());
        QCOMPARE(again.written + again.sent, 0);
        QCOMPARE(item->saves, saves);
        QCOMPARE(accountState(), before);
    }

    void allDayAppointmentEndsTheSecondBefore()
    {
        MemoryItemStore store;
        store.calendar.make({{"Subject", "劳动节"}, {"AllDayEvent", true}, {"Start", at("2008-05-01 00:00:00")},
                             {"End", at("2008-05-02 00:00:00")}, {"LastModificationTime", at("2008-04-01 00:00:00")}});
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncCalendar(2).ok());
        const auto r = row("select * from rctable where rctitle=?", {"劳动节"});
        QCOMPARE(r.value("startdate"), "2008-05-01 00:00:00");
        QCOMPARE(r.value("enddate"), "2008-05-01 23:59:59");
        QCOMPARE(r.value("isqtsj"), "1");
        QCOMPARE(r.value("groupid"), "0");
        // Both ways again: the row and the item are the same appointment.
        const QString before = accountState();
        QVERIFY(passes.syncCalendar(3).ok());
        QCOMPARE(accountState(), before);
        QCOMPARE(store.calendar.items.size(), 1);
        QCOMPARE(store.calendar.items.first()->saves, 0);
    }

    void calendarWindowRepeatsAndChanges()
    {
        MemoryItemStore store;
        auto near = store.calendar.make({{"Subject", "会议"}, {"Start", at("2008-04-22 09:00:00")},
                                         {"End", at("2008-04-22 10:00:00")}, {"ReminderSet", true},
                                         {"ReminderMinutesBeforeStart", 15}, {"Body", "带材料"},
                                         {"LastModificationTime", at("2008-04-01 00:00:00")}});
        store.calendar.make({{"Subject", "早已过去"}, {"Start", at("2007-12-01 09:00:00")},
                             {"End", at("2007-12-01 10:00:00")}});
        store.calendar.make({{"Subject", "很久以后"}, {"Start", at("2008-09-01 09:00:00")},
                             {"End", at("2008-09-01 10:00:00")}});
        store.calendar.make({{"Subject", "提醒已过"}, {"Start", at("2008-04-20 10:05:00")},
                             {"End", at("2008-04-20 11:00:00")}, {"ReminderSet", true},
                             {"ReminderMinutesBeforeStart", 30}});
        SyncPasses passes(Db(), store);
        SyncResult r = passes.syncCalendar(2);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 2);
        QCOMPARE(count("select count(*) from rctable"), 2);
        const auto m = row("select * from rctable where rctitle=?", {"会议"});
        QCOMPARE(m.value("alarmdate"), "2008-04-22 08:45:00");
        QCOMPARE(m.value("qvtext4"), "带材料");
        QCOMPARE(m.value("gqwtx"), "0");
        QCOMPARE(m.value("updatetime"), "2008-04-01 00:00:00");
        QCOMPARE(row("select gqwtx from rctable where rctitle=?", {"提醒已过"}).value("gqwtx"), "1");
        // A second run inserts nothing; a change in the store changes the
        // row it came in as (the item keeps its row), moved or not.
        r = passes.syncCalendar(2);
        QCOMPARE(r.written, 0);
        near->values["Body"] = "改了";
        near->values["Start"] = at("2008-04-22 11:00:00");
        near->values["End"] = at("2008-04-22 12:00:00");
        near->values["LastModificationTime"] = at("2008-04-19 00:00:00");
        r = passes.syncCalendar(2);
        QCOMPARE(r.written, 1);
        QCOMPARE(count("select count(*) from rctable"), 2);
        const auto moved = row("select * from rctable where rctitle=?", {"会议"});
        QCOMPARE(moved.value("qvtext4"), "改了");
        QCOMPARE(moved.value("startdate"), "2008-04-22 11:00:00");
        QCOMPARE(moved.value("alarmdate"), "2008-04-22 10:45:00");
        // Rows far outside the window are not sent.
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,updatetime) values "
                          "('远处','2009-01-01 09:00:00','2009-01-01 10:00:00','2008-04-20 00:00:00')"));
        QVERIFY(passes.syncCalendar(1).ok());
        QVERIFY(!store.calendar.find("Subject", "远处"));
    }

    void overstatedCalendarCountEndsAtTheFirstMissingItem()
    {
        MemoryItemStore store;
        store.calendar.make({{"Subject", "一"}, {"Start", at("2008-04-21 09:00:00")}, {"End", at("2008-04-21 10:00:00")}});
        store.calendar.make({{"Subject", "二"}, {"Start", at("2008-04-22 09:00:00")}, {"End", at("2008-04-22 10:00:00")}});
        store.calendar.overstate = 3;
        int steps = 0, total = 0;
        SyncProgress progress;
        progress.start = [&](int n) { total = n; };
        progress.step = [&] { ++steps; };
        SyncPasses passes(Db(), store, progress);
        const SyncResult r = passes.syncCalendar(2);
        QCOMPARE(r.written, 2);
        QCOMPARE(total, 5);
        QCOMPARE(steps, 2);
    }

    // ---- notes

    void notesTakeKeysAfterTheLargest()
    {
        QVERIFY(Db().exec("insert into usernote (keyid,nodetitle,isjm,updatedate) values (7,'已有','2','2008-04-01 00:00:00')"));
        MemoryItemStore store;
        store.notes.make({{"Body", "第一条"}, {"CreationTime", at("2008-03-01 00:00:00")},
                          {"LastModificationTime", at("2008-03-02 00:00:00")}});
        store.notes.make({{"Body", "第二条"}});
        SyncPasses passes(Db(), store);
        const SyncResult r = passes.syncNotes(2);
        QVERIFY(r.ok());
        QCOMPARE(row("select keyid from usernote where nodetitle=?", {"第一条"}).value("keyid"), "8");
        QCOMPARE(row("select keyid from usernote where nodetitle=?", {"第二条"}).value("keyid"), "9");
        const auto n = row("select * from usernote where keyid=8");
        QCOMPARE(n.value("isjm"), "2");
        QCOMPARE(n.value("createdate"), "2008-03-01 00:00:00");
        QCOMPARE(n.value("updatedate"), "2008-03-02 00:00:00");
    }

    // ---- identity

    // A record renamed and moved on one side, then synced both ways twice,
    // is one row and one item with the new values; the same from the
    // other side.
    void editsOnEitherSideKeepOneRecord_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("contacts") << 0;
        QTest::newRow("tasks") << 1;
        QTest::newRow("calendar") << 2;
        QTest::newRow("notes") << 3;
    }
    void editsOnEitherSideKeepOneRecord()
    {
        QFETCH(int, kind);
        const SyncIdentityCase& k = kSyncIdentityCases[kind];
        const QString table = QLatin1String(k.table), title = QLatin1String(k.title);
        QVERIFY(addIdentityRow(kind));
        MemoryItemStore store;
        MemoryFolder& folder = store.*k.folder;
        SyncPasses passes(Db(), store);
        QVERIFY((passes.*k.routine)(3).ok());
        QCOMPARE(folder.items.size(), 1);
        const auto item = folder.items.first();
        const QString titleOf = "select " + title + " from " + table;
        auto rowMoment = [&] { return DbTime::fromDb(Db().scalar("select " + QLatin1String(k.moment) + " from " + table)); };

        // Changed in the store.
        clock_->advance(3600);
        item->values[k.subject] = "乙";
        if (k.property) {
            item->values[k.property] = at("2008-04-27 10:00:00");
            item->values["End"] = at("2008-04-27 11:00:00");
        }
        item->values["LastModificationTime"] = Clock::now();
        for (int run = 0; run < 2; ++run) QVERIFY((passes.*k.routine)(3).ok());
        QCOMPARE(count("select count(*) from " + table), 1);
        QCOMPARE(Db().scalar(titleOf).toString(), QStringLiteral("乙"));
        if (k.property) {
            const QDateTime expected = kind == 0 ? at("2008-04-27 00:00:00") : at("2008-04-27 10:00:00");
            QCOMPARE(rowMoment(), expected);
        }
        QCOMPARE(folder.items.size(), 1);

        // Changed in the account.
        clock_->advance(3600);
        QVERIFY(Db().exec("update " + table + " set " + title + "='丙'," + QLatin1String(k.time) + "=?",
                          {DbTime::toDb(Clock::now())}));
        if (k.moment) QVERIFY(Db().exec("update " + table + " set " + QLatin1String(k.moment) + "='2008-04-29 00:00:00'"));
        if (kind == 2) QVERIFY(Db().exec("update rctable set enddate='2008-04-29 01:00:00'"));
        for (int run = 0; run < 2; ++run) QVERIFY((passes.*k.routine)(3).ok());
        QCOMPARE(folder.items.size(), 1);
        QCOMPARE(item->text(k.subject), QStringLiteral("丙"));
        if (k.property) QCOMPARE(item->moment(k.property), at("2008-04-29 00:00:00"));
        QCOMPARE(count("select count(*) from " + table), 1);
        QCOMPARE(Db().scalar(titleOf).toString(), QStringLiteral("丙"));
    }

    // A two-way routine reads the kind's rows once: the row the pass from
    // the store changed is not sent back with the values it had before,
    // the row it added is not sent, and the next routine has nothing to do.
    void twoWayReadsTheRowsOnce_data() { editsOnEitherSideKeepOneRecord_data(); }
    void twoWayReadsTheRowsOnce()
    {
        QFETCH(int, kind);
        const SyncIdentityCase& k = kSyncIdentityCases[kind];
        const QString table = QLatin1String(k.table);
        QVERIFY(addIdentityRow(kind));
        MemoryItemStore store;
        MemoryFolder& folder = store.*k.folder;
        SyncPasses passes(Db(), store);
        QVERIFY((passes.*k.routine)(3).ok());
        QCOMPARE(folder.items.size(), 1);
        clock_->advance(3600);
        const auto item = folder.items.first();
        item->values[k.subject] = "乙";
        item->values["LastModificationTime"] = Clock::now();
        QHash<QString, QVariant> added{{k.subject, "丁"}, {"LastModificationTime", Clock::now()}};
        if (kind == 2) {
            added.insert("Start", at("2008-04-26 09:00:00"));
            added.insert("End", at("2008-04-26 10:00:00"));
        }
        folder.make(added);
        const int savesBefore = totalSaves(store);
        SyncResult r;
        const QStringList statements = StatementsRunBy([&] { r = (passes.*k.routine)(3); });
        const QRegularExpression wholeRead("^select .* from " + table + "( where \\+nodetype=2)? order by ");
        QCOMPARE(statements.filter(wholeRead).size(), 1);
        QVERIFY(r.ok());
        QCOMPARE(r.written, 2);
        QCOMPARE(r.sent, 0);
        QCOMPARE(totalSaves(store), savesBefore);
        QCOMPARE(item->text(k.subject), QStringLiteral("乙"));
        QCOMPARE(count("select count(*) from " + table), 2);
        QCOMPARE(count("select count(*) from " + table + " where " + QLatin1String(k.title) + " in ('乙','丁')"), 2);
        clock_->advance(3600);
        r = (passes.*k.routine)(3);
        QVERIFY(r.ok());
        QCOMPARE(r.written + r.sent, 0);
    }

    // A record deleted on one side since the last pass is left as it is on
    // the other, and counted; nothing comes back.
    void deletedOnOneSideIsNotBroughtBack()
    {
        const qint64 a = addContactRow("甲", "2008-04-10 00:00:00");
        addContactRow("乙", "2008-04-10 00:00:00");
        MemoryItemStore store;
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncContacts(3).ok());
        QCOMPARE(store.contacts.items.size(), 2);
        QVERIFY(Db().exec("delete from userinfo where keyid=?", {a}));
        store.contacts.items.removeIf([](const auto& i) { return i->text("Subject") == QStringLiteral("乙"); });
        QCOMPARE(store.contacts.items.size(), 1);
        for (int run = 0; run < 2; ++run) {
            const SyncResult r = passes.syncContacts(3);
            QVERIFY(r.ok());
            QCOMPARE(r.leftDeleted, 2);
            QCOMPARE(r.written, 0);
            QCOMPARE(r.sent, 0);
        }
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 1);
        QCOMPARE(count("select count(*) from userinfo where uname='乙'"), 1);
        QCOMPARE(store.contacts.items.size(), 1);
        QCOMPARE(store.contacts.items.first()->text("Subject"), QStringLiteral("甲"));
        // Gone from both sides: forgotten.
        QVERIFY(Db().exec("delete from userinfo where nodetype=2"));
        store.contacts.items.clear();
        QCOMPARE(passes.syncContacts(3).leftDeleted, 0);
        QCOMPARE(count("select count(*) from syncstate"), 0);
    }

    // A value cleared on one side is cleared on the other; an anniversary
    // text that is no date is none of the sync's and stays in the row
    // while the card's other values come in.
    void clearedValuesGoAcrossAndOthersStay()
    {
        const qint64 id = addContactRow("甲", "2008-04-10 00:00:00",
                                        {{"umtel", "1"}, {"ujhjnr", "春天"}, {"glrq", "1980-06-16 00:00:00"},
                                         {"udtfmt", "阳历"}, {"uhsr", "1980-06-16"}});
        MemoryItemStore store;
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncContacts(3).ok());
        QCOMPARE(store.contacts.items.size(), 1);
        const auto item = store.contacts.items.first();
        item->values["MobileTelephoneNumber"] = "2";
        item->values["Birthday"] = StoreNoDate();
        item->values["LastModificationTime"] = at("2008-04-21 00:00:00");
        QVERIFY(passes.syncContacts(3).ok());
        const auto r = row("select umtel,ujhjnr,glrq,udtfmt from userinfo where keyid=?", {id});
        QCOMPARE(r.value("umtel"), "2");
        QCOMPARE(r.value("ujhjnr"), "春天");
        QCOMPARE(r.value("glrq"), "");
        QCOMPARE(r.value("udtfmt"), "");
        // And back: the row clears its mobile.
        QVERIFY(Db().exec("update userinfo set umtel='',updatetime='2008-04-22 00:00:00' where keyid=?", {id}));
        QVERIFY(passes.syncContacts(3).ok());
        QCOMPARE(item->text("MobileTelephoneNumber"), "");
    }

    // The memory belongs to the folder: pairs an earlier version kept for
    // every folder are claimed by the folder that holds their items (no
    // record sent or taken twice); another folder, never synced, is a first
    // pass that fills it under the same UIDs, and an item there under a
    // UID the row has is that row's, whatever its name.
    void memoryBelongsToTheFolder()
    {
        addContactRow("甲", "2008-04-10 00:00:00", {{"umtel", "1"}});
        addContactRow("乙", "2008-04-10 00:00:00", {{"umtel", "2"}});
        MemoryItemStore first;
        SyncPasses passes(Db(), first);
        QVERIFY(passes.syncContacts(3).ok());
        QCOMPARE(count("select count(*) from syncstate where folder='' and ifnull(filename,'')<>''"), 2);
        first.contacts.mark = QStringLiteral("first");
        SyncResult r = passes.syncContacts(3);
        QVERIFY(r.ok());
        QCOMPARE(r.written + r.sent, 0);
        QCOMPARE(count("select count(*) from syncstate where folder='first' and ifnull(filename,'')<>''"), 2);

        MemoryItemStore second;
        second.contacts.mark = QStringLiteral("second");
        // A card of 乙 under its UID, renamed there.
        const QString uidOfB = Db().scalar("select uid from syncstate where folder='first' and recid="
                                           "(select keyid from userinfo where uname='乙')").toString();
        second.contacts.make({{"Subject", "乙二"}, {"LastModificationTime", at("2008-04-15 00:00:00")}}, true, uidOfB);
        SyncPasses other(Db(), second);
        r = other.syncContacts(1);
        QVERIFY(r.ok());
        // 甲 goes out; the card of 乙 keeps its newer name and takes the
        // mobile it lacked.
        QCOMPARE(r.sent, 2);
        QCOMPARE(r.differences, QStringList{"乙：姓名两边不同，已取较新的一方"});
        QCOMPARE(second.contacts.items.size(), 2);
        QCOMPARE(second.contacts.items.first()->text("Subject"), QStringLiteral("乙二"));
        QCOMPARE(second.contacts.items.first()->text("MobileTelephoneNumber"), QStringLiteral("2"));
        QStringList uids;
        for (const auto& i : first.contacts.items) uids << i->uid();
        for (const auto& i : second.contacts.items) QVERIFY2(uids.contains(i->uid()), qPrintable(i->text("Subject")));
        r = other.syncContacts(3);
        QVERIFY(r.ok());
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 2);
        QCOMPARE(count("select count(*) from userinfo where uname='乙二' and umtel='2'"), 1);
        // The first folder meets the rename as the account's change.
        r = passes.syncContacts(3);
        QVERIFY(r.ok());
        QVERIFY(first.contacts.find("Subject", "乙二"));
        QCOMPARE(first.contacts.items.size(), 2);
    }

    // Contacts of one name are as many items as rows, each with its own
    // values, both ways.
    void sameNamesStaySeparate()
    {
        addContactRow("王伟", "2008-04-10 00:00:00", {{"umtel", "1"}});
        addContactRow("王伟", "2008-04-10 00:00:00", {{"umtel", "2"}});
        MemoryItemStore store;
        store.contacts.make({{"Subject", "李娜"}, {"MobileTelephoneNumber", "3"}, {"LastModificationTime", at("2008-04-11 00:00:00")}});
        auto second = store.contacts.make(
            {{"Subject", "李娜"}, {"MobileTelephoneNumber", "4"}, {"LastModificationTime", at("2008-04-11 00:00:00")}});
        SyncPasses passes(Db(), store);
        for (int run = 0; run < 2; ++run) QVERIFY(passes.syncContacts(3).ok());
        QCOMPARE(count("select count(*) from userinfo where uname='王伟'"), 2);
        QCOMPARE(count("select count(*) from userinfo where uname='李娜'"), 2);
        QStringList phones;
        for (const auto& i : store.contacts.items) phones << i->text("Subject") + i->text("MobileTelephoneNumber");
        phones.sort();
        QCOMPARE(phones, (QStringList{"李娜3", "李娜4", "王伟1", "王伟2"}));
        // A change of one reaches its own row.
        second->values["MobileTelephoneNumber"] = "5";
        second->values["LastModificationTime"] = at("2008-04-21 00:00:00");
        QVERIFY(passes.syncContacts(3).ok());
        QCOMPARE(count("select count(*) from userinfo where uname='李娜' and umtel in ('3','5')"), 2);
    }

    // A birthday comes in as the contact editor keeps it: its kind, its
    // date in its own calendar and its month and day (the today page's).
    void birthdayComesInWithItsKind_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("udtfmt");
        QTest::addColumn<QString>("uhsr");
        QTest::addColumn<QString>("srmd");
        QTest::addColumn<QString>("glrq");
        QTest::newRow("gregorian") << "Birthday" << QVariant(at("1980-06-16 00:00:00")) << "阳历" << "1980-06-16"
                                   << "06-16" << "1980-06-16 00:00:00";
        QTest::newRow("lunar") << "LunarBirthday" << QVariant("1980-05-03") << "阴历" << "1980-05-03" << "05-03" << "";
    }
    void birthdayComesInWithItsKind()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QString, udtfmt);
        QFETCH(QString, uhsr);
        QFETCH(QString, srmd);
        QFETCH(QString, glrq);
        MemoryItemStore store;
        store.contacts.make({{"Subject", "寿星"}, {property, value}, {"LastModificationTime", at("2008-04-01 00:00:00")}});
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncContacts(3).ok());
        const auto r = row("select * from userinfo where uname=?", {"寿星"});
        QCOMPARE(r.value("udtfmt"), udtfmt);
        QCOMPARE(r.value("uhsr"), uhsr);
        QCOMPARE(r.value("srmd"), srmd);
        QCOMPARE(r.value("glrq"), glrq);
        // Sent back as it came.
        QCOMPARE(store.contacts.items.size(), 1);
        QCOMPARE(store.contacts.items.first()->property(property), value);
    }

    // The iCalendar export names every item by one UID: the sync's where the
    // row was synced, else one kept for the row; never a bare row id.
    void exportKeepsOneUidPerItem()
    {
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,updatetime) values "
                          "('同步的','2008-04-22 09:00:00','2008-04-22 10:00:00','2008-04-10 00:00:00')"));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,updatetime) values "
                          "('远处的','2009-04-22 09:00:00','2009-04-22 10:00:00','2008-04-10 00:00:00')"));
        MemoryItemStore store;
        SyncPasses passes(Db(), store);
        QVERIFY(passes.syncCalendar(1).ok());
        QCOMPARE(store.calendar.items.size(), 1);
        auto uids = [] {
            QByteArray out;
            if (!ICalWriter::writeICalendar(Db(), ICalPeriod{}, kNow, out)) return QStringList();
            QStringList found;
            for (const QByteArray& line : out.split('\n'))
                if (line.startsWith("UID:")) found << QString::fromUtf8(line.mid(4)).trimmed();
            return found;
        };
        const QStringList first = uids();
        QCOMPARE(first.size(), 2);
        QCOMPARE(first.at(0), store.calendar.items.first()->uid());
        QVERIFY(first.at(1) != first.at(0));
        for (const QString& uid : first) QVERIFY2(uid.size() >= 32, qPrintable(uid));
        QCOMPARE(uids(), first);
        // The far one, synced later, keeps the UID it was exported with.
        QVERIFY(Db().exec("update rctable set startdate='2008-04-23 09:00:00',enddate='2008-04-23 10:00:00' "
                          "where rctitle='远处的'"));
        QVERIFY(passes.syncCalendar(1).ok());
        QVERIFY(store.calendar.find("Subject", "远处的"));
        QCOMPARE(store.calendar.find("Subject", "远处的")->uid(), first.at(1));
    }

    // ---- repeated runs

    void twoWayRunsSettle()
    {
        addContactRow("张三丰", "2008-04-10 00:00:00", {{"umtel", "139"}});
        QVERIFY(Db().exec("insert into mytask (rctitle,startdtime,enddtime,progress,updatetime) values "
                          "('写报告','2008-04-21 00:00:00','2008-04-25 00:00:00',50,'2008-04-10 00:00:00')"));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,isqtsj,updatetime) values "
                          "('出差','2008-04-23 00:00:00','2008-04-24 23:59:59',1,'2008-04-10 00:00:00')"));
        QVERIFY(Db().exec("insert into usernote (keyid,nodetitle,isjm,updatedate) values "
                          "(1,'第一行\n第二行\n第三行','2','2008-04-10 00:00:00')"));
        MemoryItemStore store;
        store.contacts.make({{"Subject", "店里"}, {"LastModificationTime", at("2008-04-11 00:00:00")}});
        store.notes.make({{"Body", "买菜\n买米"}, {"LastModificationTime", at("2008-04-11 00:00:00")}});
        SyncPasses passes(Db(), store);
        auto all = [&] {
            return passes.syncContacts(3).ok() && passes.syncTasks(3).ok() && passes.syncCalendar(3).ok() &&
                   passes.syncNotes(3).ok();
        };
        QVERIFY(all());
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 2);
        QCOMPARE(count("select count(*) from usernote"), 2);
        QCOMPARE(store.contacts.items.size(), 2);
        QCOMPARE(store.tasks.items.size(), 1);
        QCOMPARE(store.calendar.items.size(), 1);
        QCOMPARE(store.notes.items.size(), 2);
        QCOMPARE(store.calendar.items.first()->moment("End"), at("2008-04-25 00:00:00"));
        const QString rows = accountState();
        const int saves = totalSaves(store);
        clock_->advance(3600);
        QVERIFY(all());
        QCOMPARE(accountState(), rows);
        QCOMPARE(totalSaves(store), saves);
        QCOMPARE(store.notes.items.size(), 2);
    }
};

QM_TEST_MAIN(TestSyncPasses)
#include "tst_syncpasses.moc"
