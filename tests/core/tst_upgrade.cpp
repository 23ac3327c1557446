// The upgrade of older account files, against fixtures built in the older
// shapes from the real template.
#include "support/TestMain.h"
#include "support/FixedClock.h"

#include "core/AccountService.h"
#include "core/AccountUpgrade.h"
#include "core/InstallSettings.h"
#include "platform/Database.h"
#include "platform/AppDir.h"
#include "platform/RunSql.h"

// Puts account databases back into older shapes, upgrades them and checks the tables, rows and
// version stamp that result. Each test calls fixture() first for a fresh file, then drops or
// rebuilds tables to look like an old account, and only then calls UpgradeAccount with the stamp
// it stored. The stamp lives in usermsg.field1; values below 480 or without a number also bring
// the legacy label steps, and a completed upgrade leaves 520. Repairs of missing tables, columns
// and indexes are expected even when the stamp already says 520.
class TestUpgrade : public QObject {
    Q_OBJECT
    int n = 0;

    // A template copy opened on db, with field1 set to version.
    void fixture(Database& db, const QString& version)
    {
        // The counter gives every fixture its own file name. Qt Test runs all slots and data rows
        // on one object, so the number keeps rising and no test opens the file of an earlier one.
        const QString path = AppDir() + QStringLiteral("data/fx%1.lmz").arg(++n);
        QVERIFY(AccountService::createAccountFile(path));
        QVERIFY(db.open(path, DbPassword()));
        // UpgradeAccount takes the version as an argument too, so the tests pass it the same text
        // that is stored here.
        QVERIFY(db.exec("update usermsg set field1=?", {version}));
    }
    static QString field1(Database& db) { return db.scalar("select field1 from usermsg").toString(); }
    // Reads any single number, not only counts: the account book test also fetches row ids with
    // it.
    static int count(Database& db, const QString& sql) { return db.scalar(sql).toInt(); }

private Q_SLOTS:
    void legacy470CleansTheSafeLabels()
    {
        Database db;
        fixture(db, "470");
        // The table has to be missing for the test to show that the upgrade creates and fills it.
        QVERIFY(db.exec("drop table psdboxpls"));
        QVERIFY(db.exec("insert into psdbox (id, boxtitle) values (1, 'x')"));
        // Only box 1 exists, so the labels of 2 and 99 are orphans. "a" occurs twice and "c" only
        // under an orphan.
        for (auto [id, label] : {std::pair{1, "a"}, {1, "b"}, {2, "a"}, {99, "c"}})
            QVERIFY(db.exec("insert into psdboxplace (psdboxid, placename, indexnum) values (?,?,0)",
                            {id, QString::fromUtf8(label)}));
        UpgradeAccount(db, "470");
        // The two labels of box 1 stay. The name list still gets three entries, a, b and c, so the
        // names must be gathered before the orphans are deleted, or "c" would be lost. The
        // repeated "a" is stored once.
        QCOMPARE(count(db, "select count(*) from psdboxplace"), 2);
        QCOMPARE(count(db, "select count(*) from psdboxplace where psdboxid<>1"), 0);
        QCOMPARE(count(db, "select count(*) from psdboxpls"), 3);
        QCOMPARE(count(db, "select count(distinct plname) from psdboxpls"), 3);
        QCOMPARE(count(db, "select count(*) from psdboxpls where indexnum<>0"), 0);
        QCOMPARE(field1(db), QStringLiteral("520"));
    }

    void versionStamps_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("legacyStepsRun");
        QTest::addColumn<QString>("after");
        // Text that is no number, and an empty stamp, count as older than any version, so the
        // legacy steps run for them. 479 and 480 stand on either side of the limit.
        QTest::newRow("no number") << "abc" << true << "520";
        QTest::newRow("empty") << "" << true << "520";
        QTest::newRow("479") << "479" << true << "520";
        QTest::newRow("480") << "480" << false << "520";
        // A file a newer version wrote is left as it is, its stamp included.
        QTest::newRow("newer") << "530" << false << "530";
    }
    void versionStamps()
    {
        QFETCH(QString, stored);
        QFETCH(bool, legacyStepsRun);
        QFETCH(QString, after);
        Database db;
        fixture(db, stored);
        // The missing table and the orphan label show whether the legacy steps ran: they bring the
        // table back and delete the label. From 480 on both must stay as they are left here.
        QVERIFY(db.exec("drop table psdboxpls"));
        QVERIFY(db.exec("insert into psdboxplace (psdboxid, placename) values (42, 'orphan')"));
        UpgradeAccount(db, stored);
        QCOMPARE(db.hasTable("psdboxpls"), legacyStepsRun);
        QCOMPARE(count(db, "select count(*) from psdboxplace"), legacyStepsRun ? 0 : 1);
        QCOMPARE(field1(db), after);
    }

    void droppedTargetComesBackWithItsColumns()
    {
        Database db;
        fixture(db, "520");
        QVERIFY(db.exec("drop table target"));
        QVERIFY(db.exec("drop table mytask"));
        // Rebuilds the table with only a few columns, so that the upgrade has to add the rest to
        // an existing table instead of creating a whole one.
        QVERIFY(db.exec("create table mytask (id integer primary key autoincrement, rctitle text, updatetime text)"));
        QVERIFY(db.exec("drop table dydoc"));
        QVERIFY(db.exec("create table dydoc (id integer, title text)"));
        UpgradeAccount(db, "520");
        QVERIFY(db.hasTable("target"));
        QVERIFY(db.hasColumn("target", "overdate"));
        // These tables differ in their starting state: mytask and dydoc were rebuilt without the
        // tag columns, while the others come straight from the template. All must end up with
        // both.
        for (const char* t : {"rctable", "rcmytask", "mytask", "newnote", "dydoc"}) {
            QVERIFY2(db.hasColumn(t, "tagid"), t);
            QVERIFY2(db.hasColumn(t, "tagpath"), t);
        }
        QVERIFY(db.hasColumn("mytask", "googleid"));
        QVERIFY(db.hasColumn("mytask", "inserttime"));
    }

    void missingAccountBookIsCreatedWithItsCategories()
    {
        Database db;
        fixture(db, "520");
        QVERIFY(db.exec("drop table moneytype"));
        QVERIFY(db.exec("drop table moneylist"));
        UpgradeAccount(db, "520");
        QVERIFY(db.hasTable("moneylist"));
        QCOMPARE(count(db, "select count(*) from moneytype"), 41);
        // The parent's id is looked up by name and not assumed, since categories point to their
        // parent through pid and the ids are given out on insertion.
        const int traffic = count(db, "select id from moneytype where xmname='交通'");
        SqlQuery q(&db);
        QVERIFY(RunSql(q, "select count(*) from moneytype where pid=?", {traffic}));
        // The value is read without stepping to a row first, so the test relies on RunSql leaving
        // the query on its first row.
        QCOMPARE(q.value(0).toInt(), 5);
        QVERIFY(RunSql(q, "select pid from moneytype where xmname='会计'"));
        QCOMPARE(q.value(0).toInt(), count(db, "select id from moneytype where xmname='教育培训'"));
        // An existing one is left as it is.
        QVERIFY(db.exec("delete from moneytype where id>3"));
        UpgradeAccount(db, "520");
        // Three rows remain instead of 41: the categories are filled in only when the table is
        // created, so those a user has deleted do not return.
        QCOMPARE(count(db, "select count(*) from moneytype"), 3);
    }

    // The moments the day lists find by ranges on their text are rewritten
    // once into "yyyy-MM-dd HH:mm:ss", each to what SQLite's datetime()
    // reads (the day test the lists ran before); a text in the form, NULL
    // and the other columns are left alone. Later opens do not scan again.
    void momentsOfTheDayListsAreNormalisedOnce_data()
    {
        // The columns are QVariant and not QString so that NULL and an empty text stay different
        // inputs.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("after");
        const QVariant none;
        QTest::newRow("in the form") << QVariant("2024-12-11 08:30:00") << QVariant("2024-12-11 08:30:00");
        QTest::newRow("a day alone") << QVariant("2024-12-11") << QVariant("2024-12-11 00:00:00");
        QTest::newRow("minutes") << QVariant("2024-12-11 08:30") << QVariant("2024-12-11 08:30:00");
        QTest::newRow("T") << QVariant("2024-12-11T08:30:00") << QVariant("2024-12-11 08:30:00");
        QTest::newRow("milliseconds") << QVariant("2024-12-11 08:30:00.250") << QVariant("2024-12-11 08:30:00");
        QTest::newRow("trailing blank") << QVariant("2024-12-11 07:00:00 ") << QVariant("2024-12-11 07:00:00");
        // datetime() keeps the fields it read: the day the lists' day test saw.
        QTest::newRow("24th hour") << QVariant("2024-12-10 24:00:00") << QVariant("2024-12-10 24:00:00");
        QTest::newRow("past the month's end") << QVariant("2024-11-31 10:00") << QVariant("2024-11-31 10:00:00");
        // The offset is applied to reach UTC: 22:00 at -03:00 is 01:00 on the next day, so the
        // date changes as well.
        QTest::newRow("zone suffix") << QVariant("2024-12-10 22:00:00-03:00") << QVariant("2024-12-11 01:00:00");
        // datetime() gives NULL for a text it cannot read, and that NULL replaces the stored text.
        // The empty text goes the same way.
        QTest::newRow("junk") << QVariant("2024-12-11junk") << none;
        QTest::newRow("empty") << QVariant("") << none;
        QTest::newRow("NULL") << none << none;
    }
    void momentsOfTheDayListsAreNormalisedOnce()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, after);
        Database db;
        fixture(db, "520");
        // The one-time step is recorded in user_version, so setting it to 0 makes the step due
        // again for this file.
        QVERIFY(db.exec("pragma user_version=0"));
        QVERIFY(db.exec("insert into rctable (rctitle,startdate,enddate,updatetime) values ('x',?,?,?)",
                        {stored, stored, stored}));
        QVERIFY(db.exec("insert into usertable (title,alarmtime,startdate) values ('x',?,?)", {stored, stored}));
        QVERIFY(db.exec("insert into mytask (rctitle,startdtime,enddtime,Achievetime,updatetime) values ('x',?,?,?,?)",
                        {stored, stored, stored, stored}));
        QVERIFY(db.exec("insert into usernote (keyid,nodetitle,createdate,updatedate) values (1,'x',?,?)", {stored, stored}));
        // Each is what the lists' day test (strftime) read.
        const QVariant dayBefore = db.scalar("select strftime('%Y-%m-%d',?)", {stored});
        UpgradeAccount(db, "520");
        for (const char* sql : {"select startdate from rctable", "select enddate from rctable",
                                "select alarmtime from usertable", "select startdate from usertable",
                                "select startdtime from mytask", "select enddtime from mytask",
                                "select Achievetime from mytask", "select createdate from usernote"}) {
            const QVariant v = db.scalar(QString::fromLatin1(sql));
            // Whether the value is NULL is compared first, because toString() turns a NULL into an
            // empty text and would hide the difference.
            QVERIFY2(v.isNull() == after.isNull(), sql);
            if (!after.isNull()) QCOMPARE(v.toString(), after.toString());
            // The rewriting must not move an entry to another day: the day read from the new text
            // has to equal the day read from the stored one. For unreadable text both are NULL.
            QCOMPARE(db.scalar("select strftime('%Y-%m-%d',?)", {v}), dayBefore);
        }
        // Columns the lists do not range over keep their text.
        QCOMPARE(db.scalar("select updatetime from rctable"), stored.isNull() ? QVariant() : stored);
        QCOMPARE(db.scalar("select updatedate from usernote"), stored.isNull() ? QVariant() : stored);
        // The test asks for at least 1, so it still holds if later one-time steps raise the
        // number.
        QVERIFY(db.scalar("pragma user_version").toInt() >= 1);
        // Done once: a later odd text is the writer's to form (the step is not run again).
        QVERIFY(db.exec("update mytask set startdtime='2024-12-11T09:00:00'"));
        UpgradeAccount(db, "520");
        QCOMPARE(db.scalar("select startdtime from mytask").toString(), QStringLiteral("2024-12-11T09:00:00"));
        // Run by hand, it rewrites it.
        QVERIFY(NormaliseStoredMoments(db));
        QCOMPARE(db.scalar("select startdtime from mytask").toString(), QStringLiteral("2024-12-11 09:00:00"));
    }

    void addedColumnsTakeTheirFirstValues()
    {
        // Fixes the current time, because the upgrade writes it into rows that receive an
        // updatetime column. It has to be in place before UpgradeAccount runs.
        FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30)));
        Database db;
        fixture(db, "470");
        QVERIFY(db.exec("drop table rctable"));
        QVERIFY(db.exec("create table rctable (id integer primary key autoincrement, rctitle text)"));
        QVERIFY(db.exec("insert into rctable (rctitle) values ('x')"));
        QVERIFY(db.exec("drop table mytask"));
        QVERIFY(db.exec("create table mytask (id integer primary key autoincrement, updatetime text)"));
        QVERIFY(db.exec("insert into mytask (updatetime) values ('2020-01-02 03:04:05')"));
        UpgradeAccount(db, "470");
        // The two tables get their first values differently: the rctable row has no earlier time
        // and takes the current one, while mytask's inserttime is copied from the row's own
        // updatetime.
        QCOMPARE(db.scalar("select updatetime from rctable").toString(), QStringLiteral("2026-12-13 22:15:30"));
        QCOMPARE(db.scalar("select inserttime from mytask").toString(), QStringLiteral("2020-01-02 03:04:05"));
        for (const char* c : {"myfield1", "myfield2", "myfield3", "myfield4"}) QVERIFY(db.hasColumn("rctable", c));
    }

    // An account of the last version gains the dates its series leave out
    // and what its sync state held of a row, per collection; its rows stay
    // as they were.
    void seriesAndSyncStateGainTheirColumns()
    {
        Database db;
        fixture(db, "520");
        QVERIFY(db.exec("drop table rcmytask"));
        QVERIFY(
            db.exec("create table rcmytask (id integer primary key autoincrement, rctitle text, activelevel integer, "
                    "myfield1 integer default 0, myfield2 integer default 0, myfield3 integer default 0, "
                    "myfield4 varchar(255))"));
        QVERIFY(db.exec("insert into rcmytask (rctitle,activelevel) values ('周会',2)"));
        QVERIFY(db.exec("drop table syncstate"));
        QVERIFY(
            db.exec("create table syncstate (kind varchar(20), recid integer, uid varchar(255), filename varchar(255), "
                    "itemtime text, filestamp varchar(60), rowtime text, unique (kind, recid))"));
        QVERIFY(db.exec("insert into syncstate (kind,recid,uid,filename) values ('event',7,'u7','u7.ics')"));
        // Checked before the upgrade and again at the end: the stamp is 520 both times, so the
        // answer must come from the actual columns, not from the version.
        QVERIFY(!AccountIsUpToDate(db, "520"));
        UpgradeAccount(db, "520");
        QVERIFY(db.hasColumn("rcmytask", "exdates"));
        QVERIFY(db.hasColumn("syncstate", "rowheld"));
        // Joining with || gives NULL if either part is NULL, so this one comparison shows that
        // both old values survived and that the new column starts out empty.
        QCOMPARE(db.scalar("select rctitle||activelevel from rcmytask where exdates is null").toString(),
                 QStringLiteral("周会2"));
        QCOMPARE(db.scalar("select uid from syncstate where recid=7 and rowheld is null").toString(),
                 QStringLiteral("u7"));
        // The entries kept before collections were told apart stay, under
        // none yet; a row has one entry per collection.
        QCOMPARE(db.scalar("select uid||filename from syncstate where recid=7 and folder='' and agreed is null").toString(),
                 QStringLiteral("u7u7.ics"));
        // The old key (kind, recid) would refuse this second entry for event 7. It is accepted
        // because folder now belongs to the key. SQLite cannot change a UNIQUE constraint in
        // place, so the table has to be rebuilt with its rows copied over.
        QVERIFY(db.exec("insert into syncstate (kind,recid,uid,filename,folder) values ('event',7,'u7','u7.ics','m1')"));
        // Refused although uid and filename differ: kind, recid and folder alone identify an
        // entry.
        QVERIFY(!db.exec("insert into syncstate (kind,recid,uid,filename,folder) values ('event',7,'x','x.ics','m1')"));
        QVERIFY(AccountIsUpToDate(db, "520"));
    }

    void missingScheduleTableEndsTheUpgradeEarly()
    {
        Database db;
        fixture(db, "479");
        // Without the schedule table the upgrade stops partway. The missing psdboxpls shows that
        // it stopped before the legacy label steps, which a stamp of 479 would otherwise bring.
        QVERIFY(db.exec("drop table rctable"));
        QVERIFY(db.exec("drop table psdboxpls"));
        UpgradeAccount(db, "479");
        QVERIFY(db.hasTable("gtdnotemain"));
        QVERIFY(!db.hasTable("psdboxpls")); // the later steps wait for the next opening
        // The stamp must not rise here. At 520 the next opening would take the legacy steps as
        // done and psdboxpls would stay missing.
        QCOMPARE(field1(db), QStringLiteral("479"));
    }

    void indexesAreCreated()
    {
        Database db;
        fixture(db, "520");
        // A plain DROP INDEX fails if the index does not exist, so this line also shows that the
        // template has it.
        QVERIFY(db.exec("drop index ix_rwtable_alarmdate"));
        UpgradeAccount(db, "520");
        // Index names are unique in a database, so the count can only be 0 or 1. The second index
        // was not dropped, and the upgrade has to cope with one that may already exist.
        QCOMPARE(count(db, "select count(*) from sqlite_master where type='index' and name='ix_rwtable_alarmdate'"), 1);
        QCOMPARE(count(db, "select count(*) from sqlite_master where type='index' and name='ix_doc_owner'"), 1);
    }
};

QM_TEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
