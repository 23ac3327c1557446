// The automatic backup as the running program makes it, in the background:
// the copy keeps what every automatic backup has (its name, the account's
// key, its listing, the number kept), is dropped when its account changes
// under it (another account, a new password, a new secret, the program's
// end), completes while the program saves all the time, gives up quietly
// when another program keeps changing the account, is listed only outside
// the user's own transaction and never waits for a lock on the window's
// thread.
#include "support/BackupListing.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/AccountKey.h"
#include "core/AccountState.h"
#include "core/BackgroundBackup.h"
#include "core/Backup.h"
#include "core/FollowCopies.h"
#include "core/InstallSettings.h"
#include "core/DataModule.h"
#include "core/PendingFollow.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <memory>
#include <sys/stat.h>

namespace {

const QDateTime kMoment(QDate(2024, 12, 13), QTime(22, 15, 30));

void addNames(int count, const QString& stem = QStringLiteral("名字"))
{
    Transaction t(Db());
    for (int i = 0; i < count; ++i)
        QVERIFY(Db().exec("insert into moneyuser (indexnum, xmname) values (?, ?)", {1, stem + QString::number(i)}));
    QVERIFY(t.commit());
}

using BackupListing::listedNames;

QStringList backupFolderFiles() { return QDir(Backup::defaultBackupDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// A copy slow enough to act while it runs: a page per step and a rest.
struct SlowCopy {
    SlowCopy(int pages = 1, int pause = 2)
    {
        BackgroundBackup::pagesPerStep = pages;
        BackgroundBackup::pauseMs = pause;
    }
    ~SlowCopy()
    {
        BackgroundBackup::pagesPerStep = 0;
        BackgroundBackup::pauseMs = 0;
    }
};

// Whether the database at path opens with key and passes the full check.
bool opensWhole(const QString& path, const QByteArray& key)
{
    Database db;
    return db.open(path, key, Database::Mode::ReadOnly) &&
           db.scalar("pragma integrity_check").toString() == QLatin1String("ok");
}

} // namespace

class TestBackgroundBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        Backup::resetAutoBackupTime();
    }

    // The tick returns while the copy runs; the copy is then named, keyed,
    // private, listed and pruned as every automatic backup is.
    void copyIsMadeAsEveryAutomaticBackup_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("account without a password") << "";
        QTest::newRow("account with a password") << "秘密3";
    }
    void copyIsMadeAsEveryAutomaticBackup()
    {
        QFETCH(QString, password);
        MsgBoxAnswerer boxes;
        IniFile(ConfigIniPath()).writeString("SYS", "BakCount", "3");
        FixedClock clock(kMoment);
        TestAccount acc("work");
        if (!password.isEmpty()) QVERIFY(AccountKey::change(password));
        addNames(2000);
        // Five copies listed before: after this one, the newest three of
        // them and the new one stay.
        for (int i = 1; i <= 5; ++i)
            BackupListing::listedFile(Backup::defaultBackupDir() + QStringLiteral("120100000%1_work.lmz").arg(i),
                                      kMoment.addDays(-1));
        BackgroundBackup background(*acc.data());
        QSignalSpy running(&background, &BackgroundBackup::runningChanged);
        QSignalSpy made(acc.data(), &DataModule::autoBackupMade);
        {
            SlowCopy slow(16, 0);
            background.tick();
            QVERIFY(background.isRunning());
            QVERIFY(background.waitUntilDone(30000));
        }
        const QString copy = Backup::defaultBackupDir() + "1213221530_work.lmz";
        QCOMPARE(made.size(), 1);
        QCOMPARE(running.size(), 2);
        QCOMPARE(running.first().first().toBool(), true);
        QCOMPARE(running.last().first().toBool(), false);
        QVERIFY(opensWhole(copy, AccountKey::forPassword(password)));
        if (!password.isEmpty()) QVERIFY(!opensWhole(copy, DbPassword()));
        Database db;
        QVERIFY(db.open(copy, AccountKey::forPassword(password)));
        QCOMPARE(db.scalar("select count(*) from moneyuser where xmname like '名字%'").toInt(), 2000);
        QCOMPARE(db.tables(), Db().tables());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(listedNames(), (QStringList{"1201000003_work.lmz", "1201000004_work.lmz", "1201000005_work.lmz",
                                             "1213221530_work.lmz"}));
        QCOMPARE(backupFolderFiles(), (QStringList{"1201000003_work.lmz", "1201000004_work.lmz", "1201000005_work.lmz",
                                                   "1213221530_work.lmz"}));
        QCOMPARE(Backup::lastAutoBackupTime(), kMoment);
        QCOMPARE(boxes.count(), 0);
        // The next copy is due after the interval, not at the next tick.
        clock.advance(60);
        background.tick();
        QVERIFY(!background.isRunning());
    }

    // A copy that cannot be put in place (its name is taken by a folder)
    // is not left in the list of backups, and the backup is said as failed.
    void copyNotPutInPlaceIsNotListed()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addNames(200);
        BackupListing::listedFile(Backup::defaultBackupDir() + QStringLiteral("1201000001_work.lmz"), kMoment.addDays(-1));
        const QString taken = Backup::defaultBackupDir() + "1213221530_work.lmz";
        QVERIFY(QDir().mkpath(taken + "/inside"));
        BackgroundBackup background(*acc.data());
        QSignalSpy made(acc.data(), &DataModule::autoBackupMade);
        QSignalSpy failed(acc.data(), &DataModule::autoBackupFailed);
        background.tick();
        QVERIFY(background.waitUntilDone(30000));
        QCOMPARE(made.size(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(listedNames(), QStringList{"1201000001_work.lmz"});
        QVERIFY(QFileInfo(taken).isDir());
        QCOMPARE(backupFolderFiles(), QStringList{"1201000001_work.lmz"});
    }

    // A copy whose account changes under it is dropped: nothing of it is
    // left, nothing is said, and the next tick copies the account as it is
    // now.
    void copyUnderwayIsDroppedWhenItsAccountChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another account opened") << "another account";
        QTest::newRow("password set") << "password";
        QTest::newRow("new secret stored") << "secret";
        QTest::newRow("program ends") << "end";
    }
    void copyUnderwayIsDroppedWhenItsAccountChanges()
    {
        QFETCH(QString, change);
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        auto data = std::make_unique<DataModule>();
        TestAccount acc("work");
        addNames(2000);
        auto* background = new BackgroundBackup(*data);
        QSignalSpy failed(data.get(), &DataModule::autoBackupFailed);
        const QString part = Backup::defaultBackupDir() + "1213221530_work.lmz.part";
        std::unique_ptr<TestAccount> other;
        {
            SlowCopy slow;
            background->tick();
            QTRY_VERIFY(background->stepsSoFar() > 0);
            QVERIFY(background->isRunning());
            if (change == "another account") {
                other = std::make_unique<TestAccount>("home");
            } else if (change == "password") {
                QVERIFY(AccountKey::change("秘密4"));
            } else if (change == "secret") {
                const Backup::CopyChange none{[](Database&) { return false; }, [](Database&) { return true; }};
                QVERIFY(FollowSecretInCopies(nullptr, none, "密码箱的问答", PendingFollow::kSafe).isEmpty());
            } else {
                data.reset();
                QVERIFY(!QFileInfo::exists(part));
                return;
            }
            QTRY_VERIFY(!background->isRunning());
            QTRY_VERIFY(!QFileInfo::exists(part));
        }
        QCOMPARE(failed.size(), 0);
        QCOMPARE(boxes.count(), 0);
        // No copy was kept of what the account was; no listing of it either.
        QCOMPARE(backupFolderFiles(), QStringList());
        QVERIFY(listedNames().isEmpty());

        clock.advance(60);
        background->tick();
        QVERIFY(background->isRunning());
        QVERIFY(background->waitUntilDone(30000));
        const QString account = change == "another account" ? "home" : "work";
        const QString copy = Backup::defaultBackupDir() + "1213221630_" + account + ".lmz";
        QVERIFY(opensWhole(copy, Db().key()));
        if (change == "password") QVERIFY(!opensWhole(copy, DbPassword()));
        QCOMPARE(listedNames(), QStringList{QFileInfo(copy).fileName()});
    }

    // The program's own saves, one every 200 ms all through the copy, are
    // stored at once and carried into it: the copy never starts again and
    // completes, whole, holding the account as it was at one moment (the
    // rows saved before it, none half).
    void copyCompletesWhileTheProgramSavesEvery200ms()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addNames(2000);
        BackgroundBackup background(*acc.data());
        QSignalSpy failed(acc.data(), &DataModule::autoBackupFailed);
        int saves = 0;
        QTimer saver;
        saver.setInterval(200);
        connect(&saver, &QTimer::timeout, [&] {
            // A save as a window makes it: one transaction, committed.
            Transaction t(Db());
            QVERIFY(Db().exec("insert into moneyuser (indexnum, xmname) values (?, ?)",
                              {1, QStringLiteral("保存%1").arg(saves, 3, 10, QLatin1Char('0'))}));
            QVERIFY(Db().exec("update moneyuser set indexnum=? where xmname='名字1'", {saves}));
            QVERIFY(t.commit());
            ++saves;
        });
        {
            // Slow enough for a dozen saves and more to fall inside the copy.
            SlowCopy slow(1, 8);
            background.tick();
            saver.start();
            QVERIFY(background.waitUntilDone(120000));
            saver.stop();
        }
        QVERIFY2(saves >= 10, qPrintable(QString::number(saves)));
        QCOMPARE(background.lastReport().restarts, 0);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(boxes.count(), 0);
        const QString copy = Backup::defaultBackupDir() + "1213221530_work.lmz";
        QVERIFY(opensWhole(copy, DbPassword()));
        QCOMPARE(listedNames(), QStringList{"1213221530_work.lmz"});
        Database db;
        QVERIFY(db.open(copy, DbPassword(), Database::Mode::ReadOnly));
        // The saves up to one moment, each whole: the first n of them, and
        // the row each of them updated as the last of them left it.
        const int held = db.scalar("select count(*) from moneyuser where xmname like '保存%'").toInt();
        QVERIFY2(held >= 5 && held <= saves, qPrintable(QString::number(held)));
        QCOMPARE(db.scalar("select max(xmname) from moneyuser where xmname like '保存%'").toString(),
                 QStringLiteral("保存%1").arg(held - 1, 3, 10, QLatin1Char('0')));
        QCOMPARE(db.scalar("select indexnum from moneyuser where xmname='名字1'").toInt(), held - 1);
        QCOMPARE(db.scalar("select count(*) from moneyuser where xmname like '名字%'").toInt(), 2000);
    }

    // Another program writing the account all the time (its every commit
    // makes the copy start again) does not keep the copy going for ever: it
    // is given up, nothing is said, and the copy is due again at the next
    // tick.
    void copyGivesUpWhenAnotherProgramKeepsChangingTheAccount()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addNames(2000);
        BackgroundBackup background(*acc.data());
        QSignalSpy failed(acc.data(), &DataModule::autoBackupFailed);
        // A commit of a connection of its own after every step of the copy.
        Database other;
        QVERIFY(other.open(acc.path(), DbPassword()));
        int writes = 0, stepsSeen = 0;
        QTimer writer;
        writer.setInterval(1);
        connect(&writer, &QTimer::timeout, [&] {
            if (background.stepsSoFar() <= stepsSeen) return;
            stepsSeen = background.stepsSoFar();
            QVERIFY(other.exec("update moneyuser set indexnum=? where xmname='名字1'", {++writes}));
        });
        {
            SlowCopy slow(1, 20);
            background.tick();
            writer.start();
            QVERIFY(background.waitUntilDone(30000));
            writer.stop();
        }
        QVERIFY(background.lastReport().restarts > BackgroundBackup::kMaxRestarts);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(boxes.count(), 0);
        QVERIFY(backupFolderFiles().isEmpty());
        QVERIFY(!Backup::lastAutoBackupTime().isValid());
        other.close();
        // Left alone, the account is copied at the next tick.
        clock.advance(60);
        background.tick();
        QVERIFY(background.waitUntilDone(30000));
        QVERIFY(opensWhole(Backup::defaultBackupDir() + "1213221630_work.lmz", DbPassword()));
    }

    // While the user's work holds a write transaction open (an import
    // turning the event loop) the copy waits: it neither copies what is not
    // committed nor lists itself inside that transaction, so rolling it back
    // keeps the listing. A new secret stored meanwhile drops the waiting
    // copy, leaving no file.
    void listingWaitsForTheUsersTransaction_data()
    {
        QTest::addColumn<bool>("secretMeanwhile");
        QTest::newRow("listed after the transaction") << false;
        QTest::newRow("dropped for a new secret") << true;
    }
    void listingWaitsForTheUsersTransaction()
    {
        QFETCH(bool, secretMeanwhile);
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addNames(500);
        BackgroundBackup background(*acc.data());
        const QString copy = Backup::defaultBackupDir() + "1213221530_work.lmz";
        {
            SlowCopy slow(8, 1);
            background.tick();
            QTRY_VERIFY(background.stepsSoFar() > 0);
        }
        auto import = std::make_unique<Transaction>(Db());
        QVERIFY(import->isActive());
        QVERIFY(Db().exec("insert into moneyuser (indexnum, xmname) values (?, ?)", {1, QStringLiteral("导入中")}));
        // The copy waits for the transaction.
        QVERIFY(background.lastReport().steps > 0);
        QTest::qWait(300);
        QVERIFY(background.isRunning());
        QVERIFY(!QFileInfo::exists(copy));
        if (secretMeanwhile) {
            const Backup::CopyChange none{[](Database&) { return false; }, [](Database&) { return true; }};
            QVERIFY(FollowSecretInCopies(nullptr, none, "密码箱的问答", PendingFollow::kSafe).isEmpty());
            QVERIFY(!background.isRunning());
        }
        import->rollback();
        import.reset();
        QVERIFY(background.waitUntilDone(30000));
        if (secretMeanwhile) {
            QCOMPARE(backupFolderFiles(), QStringList());
            QVERIFY(listedNames().isEmpty());
            return;
        }
        QCOMPARE(listedNames(), QStringList{"1213221530_work.lmz"});
        QVERIFY(opensWhole(copy, DbPassword()));
        Database db;
        QVERIFY(db.open(copy, DbPassword(), Database::Mode::ReadOnly));
        QCOMPARE(db.scalar("select count(*) from moneyuser where xmname=?", {QStringLiteral("导入中")}).toInt(), 0);
        QCOMPARE(boxes.count(), 0);
    }

    // A finished copy meets the account held by another program: the
    // listing is tried again shortly while the window's event loop keeps
    // turning (never the engine's 5 s wait on its thread), and the copy is
    // listed once the account is free; the account's own wait for a lock
    // is as it was.
    void listingNeverWaitsForALockOnTheWindowsThread()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addNames(500);
        BackgroundBackup background(*acc.data());
        QSignalSpy made(acc.data(), &DataModule::autoBackupMade);
        Database other;
        QVERIFY(other.open(acc.path(), DbPassword()));
        // Its write lock: the account reads, but nobody else writes.
        QVERIFY(other.exec("begin immediate"));
        int turns = 0;
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, [&] { ++turns; });
        background.tick();
        QVERIFY(background.isRunning());
        turn.start();
        // Copied and proved; held at its listing.
        QTRY_VERIFY(background.lastReport().checkMs > 0);
        const int before = turns;
        QTest::qWait(1000);
        QVERIFY(background.isRunning());
        QVERIFY2(turns - before > 10, qPrintable(QString::number(turns - before)));
        QCOMPARE(made.size(), 0);
        QVERIFY(other.exec("rollback"));
        QVERIFY(background.waitUntilDone(30000));
        turn.stop();
        QCOMPARE(made.size(), 1);
        QCOMPARE(listedNames(), QStringList{"1213221530_work.lmz"});
        QVERIFY(opensWhole(Backup::defaultBackupDir() + "1213221530_work.lmz", DbPassword()));
        QCOMPARE(Db().busyTimeout(), Database::kDefaultBusyTimeoutMs);
        QCOMPARE(boxes.count(), 0);
    }
};

QM_TEST_MAIN(TestBackgroundBackup)
#include "tst_backgroundbackup.moc"
