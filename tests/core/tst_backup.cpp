// Automatic backups (names, timing, settings, pruning, consistency, failures),
// restoring a copy over the open account, and compaction.
#include "support/BackupListing.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/AccountKey.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/DirtyPages.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"
#include "core/ProgramSettings.h"
#include "core/SysSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

const QDateTime kMoment(QDate(2024, 12, 13), QTime(22, 15, 30));

void setSys(const QString& key, const QString& value)
{
    IniFile ini(ConfigIniPath());
    ini.writeString("SYS", key, value);
}

int countIn(Database& db, const QString& sql, const QVariantList& params = {})
{
    return db.scalar(sql, params).toInt();
}

int rowsOf(Database& db, const QString& table) { return countIn(db, "select count(*) from [" + table + "]"); }

void addName(const QString& name)
{
    QVERIFY(Db().exec("insert into moneyuser (indexnum, xmname) values (?, ?)", {1, name}));
}

// Rows enough to make a copy take many steps.
void addManyNames()
{
    Transaction t(Db());
    for (int i = 0; i < 3000; ++i) addName(QStringLiteral("名字%1").arg(i));
    QVERIFY(t.commit());
}

// Writes a file with some bytes and lists it in databaklist.
void listedFile(const QString& path)
{
    BackupListing::listedFile(path, kMoment.addDays(-1));
}

using BackupListing::listedNames;

// Overwrites a page in the middle of a database file, as a disk fault would.
void damagePage(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    QVERIFY(size > 8192);
    f.seek((size / 2 / 1024) * 1024 + 100);
    f.write(QByteArray(600, '\x5a'));
}

// The permission bits of a file or folder (rwx for owner, group, others).
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
constexpr int kPrivateFile = 0600;
constexpr int kPrivateFolder = 0700;

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        Backup::resetAutoBackupTime();
    }

    void firstTickBacksUpUnderTheMomentsName()
    {
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addName("before");
        QVERIFY(Backup::autoBackupTick());
        const QString copy = Backup::defaultBackupDir() + "1213221530_work.lmz";
        QVERIFY(QFileInfo(copy).isFile());
        QCOMPARE(listedNames(), QStringList{"1213221530_work.lmz"});
        QCOMPARE(Backup::lastAutoBackupTime(), kMoment);
        QVERIFY(!QFileInfo::exists(copy + ".part"));

        Database keyed;
        QVERIFY(keyed.open(copy, DbPassword()));
        QCOMPARE(rowsOf(keyed, "moneyuser"), rowsOf(Db(), "moneyuser"));
        QCOMPARE(keyed.tables(), Db().tables());
        Database plain;
        QVERIFY(!plain.open(copy, QByteArray()));
    }

    void nextBackupWaitsLongerThanBakTime_data()
    {
        QTest::addColumn<QString>("bakTime");
        QTest::addColumn<int>("minutesLater");
        QTest::addColumn<bool>("backs");
        QTest::newRow("default 30, at 30") << "" << 30 << false;
        QTest::newRow("default 30, at 31") << "" << 31 << true;
        QTest::newRow("5 acts as 10, at 10") << "5" << 10 << false;
        QTest::newRow("5 acts as 10, at 11") << "5" << 11 << true;
        QTest::newRow("45, at 45") << "45" << 45 << false;
        QTest::newRow("45, at 46") << "45" << 46 << true;
    }
    void nextBackupWaitsLongerThanBakTime()
    {
        QFETCH(QString, bakTime);
        QFETCH(int, minutesLater);
        QFETCH(bool, backs);
        if (!bakTime.isEmpty()) setSys("BakTime", bakTime);
        FixedClock clock(kMoment);
        TestAccount acc("work");
        QVERIFY(Backup::autoBackupTick());
        clock.advance(60);
        QVERIFY(!Backup::autoBackupTick());
        clock.set(kMoment.addSecs(minutesLater * 60 + 59));
        QCOMPARE(Backup::autoBackupTick(), backs);
        QCOMPARE(listedNames().size(), backs ? 2 : 1);
    }

    void timerRunsTheInstalledBackup()
    {
        FixedClock clock(kMoment);
        TestAccount acc("work");
        InstallAutoBackup(*acc.data());
        acc.data()->dbbakTimerTimer();
        QVERIFY(QFileInfo::exists(Backup::defaultBackupDir() + "1213221530_work.lmz"));
    }

    void autoBakOffMakesNoBackup()
    {
        setSys("AUTOBak", "0");
        FixedClock clock(kMoment);
        TestAccount acc("work");
        QVERIFY(!Backup::autoBackupTick());
        QVERIFY(listedNames().isEmpty());
        QVERIFY(!QFileInfo::exists(Backup::defaultBackupDir() + "1213221530_work.lmz"));
    }

    void anotherAccountBacksUpAtOnce()
    {
        FixedClock clock(kMoment);
        TestAccount first("work");
        QVERIFY(Backup::autoBackupTick());
        TestAccount second("home");
        clock.advance(60);
        QVERIFY(Backup::autoBackupTick());
        QVERIFY(QFileInfo::exists(Backup::defaultBackupDir() + "1213221630_home.lmz"));
    }

    // No folder chosen: the default. A chosen folder that cannot be made
    // (a stick taken out) is no reason to write elsewhere unsaid: the
    // backup fails and names the folder, as any failed backup.
    void bakPathChoosesTheFolder_data()
    {
        QTest::addColumn<QString>("bakPath");
        QTest::addColumn<QString>("folder"); // below AppDir, empty: the default, "-": none
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("one character") << "x" << "";
        QTest::newRow("cannot be made") << "/proc/no/such/place" << "-";
        QTest::newRow("own folder") << "mycopies" << "mycopies/";
    }
    void bakPathChoosesTheFolder()
    {
        QFETCH(QString, bakPath);
        QFETCH(QString, folder);
        setSys("BakPath", bakPath);
        FixedClock clock(kMoment);
        TestAccount acc("work");
        QSignalSpy failed(DataModule::instance(), &DataModule::autoBackupFailed);
        const QString name = "1213221530_work.lmz";
        if (folder == "-") {
            QVERIFY(!Backup::autoBackupTick());
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.first().first().toString(), bakPath + "/");
            QVERIFY(!QFileInfo::exists(Backup::defaultBackupDir() + name));
            QCOMPARE(BackupListing::listedNames(), QStringList());
            return;
        }
        QVERIFY(Backup::autoBackupTick());
        QCOMPARE(failed.count(), 0);
        const QString dir = folder.isEmpty() ? Backup::defaultBackupDir() : AppDir() + folder;
        QVERIFY(QFileInfo::exists(dir + name));
    }

    // The backup list names this data folder's copies relative to it, so a
    // copied data folder's list names the copy's own files; a copy elsewhere
    // keeps its absolute path. Rows an earlier version wrote absolute are
    // stored so at the next opening of the account.
    void backupListNamesThisFoldersCopiesRelative_data()
    {
        QTest::addColumn<QString>("listed");  // H: this data folder, O: another one, E: a folder of no data folder
        QTest::addColumn<bool>("hereToo");    // this data folder holds the file under the same path too
        QTest::addColumn<QString>("stored");  // the row after the opening
        QTest::newRow("into this data folder") << "H/data/backup/1201000000_work.lmz" << false
                                               << "data/backup/1201000000_work.lmz";
        QTest::newRow("into a backup folder of its own") << "H/备份/1201000000_work.lmz" << false
                                                         << "备份/1201000000_work.lmz";
        QTest::newRow("into the folder it was copied from") << "O/data/backup/1201000000_work.lmz" << true
                                                            << "data/backup/1201000000_work.lmz";
        QTest::newRow("into another data folder only") << "O/data/backup/1201000000_work.lmz" << false
                                                       << "O/data/backup/1201000000_work.lmz";
        QTest::newRow("elsewhere") << "E/1201000000_work.lmz" << false << "E/1201000000_work.lmz";
        QTest::newRow("already relative") << "data/backup/1201000000_work.lmz" << false
                                          << "data/backup/1201000000_work.lmz";
    }
    void backupListNamesThisFoldersCopiesRelative()
    {
        QFETCH(QString, listed);
        QFETCH(bool, hereToo);
        QFETCH(QString, stored);
        QTemporaryDir outside;
        const QString other = outside.path() + "/other/", elsewhere = outside.path() + "/stick/";
        const auto place = [&](const QString& p) {
            if (p.startsWith("H/")) return AppDir() + p.mid(2);
            if (p.startsWith("O/")) return other + p.mid(2);
            if (p.startsWith("E/")) return elsewhere + p.mid(2);
            return p;
        };
        FixedClock clock(kMoment);
        TestAccount acc("work");
        // Made now: relative.
        QVERIFY(Backup::autoBackupTick());
        QCOMPARE(Db().scalar("select sfilename from databaklist").toString(),
                 QStringLiteral("data/backup/1213221530_work.lmz"));
        const QString file = place(listed);
        if (QDir::isAbsolutePath(file)) listedFile(file);
        else QVERIFY(Db().exec("insert into databaklist (sfilename, createtime) values (?, ?)", {file, kMoment}));
        if (hereToo) listedFile(AppDir() + stored);
        if (hereToo) QVERIFY(Db().exec("delete from databaklist where sfilename=?", {AppDir() + stored}));
        QVERIFY(acc.open());
        QCOMPARE(Db().scalar("select sfilename from databaklist order by id desc limit 1").toString(), place(stored));
        // Made into a folder outside the data folder: absolute.
        setSys("BakPath", elsewhere);
        clock.advance(31 * 60);
        QVERIFY(Backup::autoBackupTick());
        QCOMPARE(Db().scalar("select sfilename from databaklist order by id desc limit 1").toString(),
                 elsewhere + "1213224630_work.lmz");
    }

    // A relative BakPath is a folder inside the program's data folder, for
    // the backup, the settings and the settings dialog alike, whatever the
    // working folder is.
    void relativeBakPathIsInsideTheDataFolder()
    {
        setSys("BakPath", "备份副本");
        QTemporaryDir elsewhere;
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        const QString expected = AppDir() + "备份副本/";
        QCOMPARE(Backup::backupFolderFor("备份副本"), expected);
        QCOMPARE(Backup::backupFolderFor("备份副本\\"), expected);
        QCOMPARE(Backup::resolveBackupDir(), expected);
        Settings().load();
        QCOMPARE(Settings().backupDir, expected);
        SysSettings dialogValues = SysSettings::read();
        QCOMPARE(dialogValues.resolvedBackupFolder(), expected);
        QVERIFY(!QFileInfo::exists(elsewhere.path() + "/备份副本"));
        QDir::setCurrent(cwd);
    }

    // The unfinished copies a killed backup left go at the next backup: only
    // those of this program's naming for this account, and only old ones.
    void staleCopiesOfAKilledBackupAreRemoved()
    {
        FixedClock clock(kMoment);
        TestAccount acc("work");
        const QString dir = Backup::resolveBackupDir();
        const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
        auto part = [&](const QString& name, const QDateTime& modified) {
            QFile f(dir + name);
            if (!f.open(QIODevice::WriteOnly)) return false;
            f.write("half a copy");
            f.close();
            return f.open(QIODevice::ReadOnly) && f.setFileTime(modified, QFileDevice::FileModificationTime);
        };
        QVERIFY(part("1201080000_work.lmz.part", hourAgo));
        QVERIFY(part("1201090000_restore_work.lmz.part", hourAgo));
        QVERIFY(part("1201080000_other.lmz.part", hourAgo));   // another account's
        QVERIFY(part("mine.lmz.part", hourAgo));               // not our naming
        QVERIFY(part("1213221000_work.lmz.part", QDateTime::currentDateTime())); // being written
        QVERIFY(Backup::autoBackupTick());
        QVERIFY(!QFileInfo::exists(dir + "1201080000_work.lmz.part"));
        QVERIFY(!QFileInfo::exists(dir + "1201090000_restore_work.lmz.part"));
        QVERIFY(QFileInfo::exists(dir + "1201080000_other.lmz.part"));
        QVERIFY(QFileInfo::exists(dir + "mine.lmz.part"));
        QVERIFY(QFileInfo::exists(dir + "1213221000_work.lmz.part"));
        QVERIFY(QFileInfo::exists(dir + "1213221530_work.lmz"));
    }

    // Accounts and every copy of them are the user's alone, whatever the umask.
    void copiesAreReadableByTheirOwnerOnly()
    {
        const mode_t umaskBefore = ::umask(0);
        FixedClock clock(kMoment);
        TestAccount acc("work");
        QCOMPARE(modeOf(acc.path()), kPrivateFile);
        QCOMPARE(modeOf(AppDir() + "data"), kPrivateFolder);
        QVERIFY(Backup::autoBackupTick());
        QCOMPARE(modeOf(Backup::defaultBackupDir()), kPrivateFolder);
        QCOMPARE(modeOf(Backup::defaultBackupDir() + "1213221530_work.lmz"), kPrivateFile);
        QVERIFY(Backup::copyOpenAccount(AppDir() + "manual.lmz"));
        QCOMPARE(modeOf(AppDir() + "manual.lmz"), kPrivateFile);
        MsgBoxAnswerer boxes;
        clock.advance(60);
        QCOMPARE(Backup::restoreFrom(Backup::defaultBackupDir() + "1213221530_work.lmz", acc.ui),
                 Backup::RestoreResult::Restored);
        QCOMPARE(modeOf(acc.path()), kPrivateFile);
        QCOMPARE(modeOf(Backup::lastRestoreKeptCopy()), kPrivateFile);
        {
            IniFile ini(ConfigIniPath());
            ini.writeString("SYS", "ROWH", "21");
        }
        QCOMPARE(modeOf(ConfigIniPath()), kPrivateFile);
        ::umask(umaskBefore);
    }

    // A copy holds what the account's file says of itself beside its rows,
    // the version mark of the account's upgrade, so a restored copy opens as
    // up to date: the automatic and the manual copy, and both again once
    // 密码保护 re-keyed them.
    void copiesKeepTheAccountsVersionMark()
    {
        FixedClock clock(kMoment);
        TestAccount acc("work");
        const int version = Db().scalar("pragma user_version").toInt();
        QVERIFY(version >= 1);
        const auto versionOf = [](const QString& path, const QByteArray& key) {
            Database db;
            return db.open(path, key, Database::Mode::ReadOnly) ? db.scalar("pragma user_version").toInt() : -1;
        };
        QVERIFY(Backup::autoBackupTick());
        const QString copies[] = {Backup::defaultBackupDir() + "1213221530_work.lmz", AppDir() + "20241213work.lmz"};
        QVERIFY(Backup::copyOpenAccount(copies[1]));
        for (const QString& copy : copies) QCOMPARE(versionOf(copy, DbPassword()), version);
        QVERIFY(AccountService::setAccountPassword("pw"));
        QVERIFY(AccountKey::lastUnprotectedCopies().isEmpty());
        QCOMPARE(Db().scalar("pragma user_version").toInt(), version);
        for (const QString& copy : copies) QCOMPARE(versionOf(copy, "pw"), version);
    }

    void oldCopiesArePrunedAfterTheNewOne_data()
    {
        QTest::addColumn<QString>("bakCount");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("pruned");
        QTest::newRow("3 of 5") << "3" << 5 << 2;
        QTest::newRow("0 acts as 5") << "0" << 7 << 2;
        QTest::newRow("2 acts as 5") << "2" << 5 << 0;
        QTest::newRow("3 of 3") << "3" << 3 << 0;
    }
    void oldCopiesArePrunedAfterTheNewOne()
    {
        QFETCH(QString, bakCount);
        QFETCH(int, before);
        QFETCH(int, pruned);
        setSys("BakCount", bakCount);
        FixedClock clock(kMoment);
        TestAccount acc("work");
        QStringList old;
        for (int i = 0; i < before; ++i) {
            old << Backup::defaultBackupDir() + QStringLiteral("12010000%1_work.lmz").arg(i, 2, 10, QLatin1Char('0'));
            listedFile(old.last());
        }
        QVERIFY(Backup::autoBackupTick());
        for (int i = 0; i < before; ++i) QCOMPARE(QFileInfo::exists(old[i]), i >= pruned);
        QStringList expected;
        for (int i = pruned; i < before; ++i) expected << QFileInfo(old[i]).fileName();
        expected << "1213221530_work.lmz";
        QCOMPARE(listedNames(), expected);
    }

    void pruningDeletesOnlyItsOwnCopies()
    {
        setSys("BakCount", "3");
        FixedClock clock(kMoment);
        TestAccount acc("work");
        const QString dir = Backup::defaultBackupDir();
        const QStringList strangers = {
            dir + "notes.txt",                      // not a backup name
            dir + "1201000000_other.lmz",           // another account's name
            AppDir() + "elsewhere/1201000000_work.lmz", // outside the backup folders
            AppDir() + "data/work.lmz.keep",        // anything else
            dir + "120100000_work.lmz",             // nine digits
        };
        for (const QString& f : strangers) listedFile(f);
        QVERIFY(Backup::autoBackupTick());
        for (const QString& f : strangers) QVERIFY2(QFileInfo::exists(f), qPrintable(f));
        // The rows beyond the count go all the same.
        QCOMPARE(listedNames().size(), 4);
        QVERIFY(listedNames().contains("1213221530_work.lmz"));
        QVERIFY(QFileInfo::exists(acc.path()));
    }

    void aFailedBackupCostsNoGoodOne()
    {
        setSys("BakCount", "3");
        FixedClock clock(kMoment);
        TestAccount acc("work");
        QStringList old;
        for (int i = 0; i < 5; ++i) {
            old << Backup::defaultBackupDir() + QStringLiteral("12010000%1_work.lmz").arg(i, 2, 10, QLatin1Char('0'));
            listedFile(old.last());
        }
        // A folder where the copy should go: the copy cannot be put in place.
        QVERIFY(QDir().mkpath(Backup::defaultBackupDir() + "1213221530_work.lmz/inside"));
        QVERIFY(!Backup::autoBackupTick());
        for (const QString& f : old) QVERIFY(QFileInfo::exists(f));
        QCOMPARE(listedNames().size(), 5);
        QVERIFY(!QFileInfo::exists(Backup::defaultBackupDir() + "1213221530_work.lmz.part"));
    }

    // A tick while the account is being written (an import's transaction,
    // its pages already written to the file) makes no copy and says no
    // failure; the next tick after the commit copies the rows it wrote.
    void backupWaitsUntilTheAccountIsWritten_data()
    {
        QTest::addColumn<bool>("pagesWritten");
        QTest::newRow("pages in memory") << false;
        QTest::newRow("pages written to the file") << true;
    }

    void backupWaitsUntilTheAccountIsWritten()
    {
        QFETCH(bool, pagesWritten);
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addName("committed");
        const int committed = rowsOf(Db(), "moneyuser");
        QSignalSpy failed(acc.data(), &DataModule::autoBackupFailed);
        {
            Transaction t(Db());
            QVERIFY(t.isActive());
            addName("in flight");
            if (pagesWritten) QVERIFY(WriteDirtyPages(Db()));
            QVERIFY(!Backup::autoBackupTick());
            QVERIFY(!QFileInfo::exists(Backup::defaultBackupDir() + "1213221530_work.lmz"));
            QVERIFY(t.commit());
        }
        QCOMPARE(failed.count(), 0);
        QVERIFY(Backup::autoBackupTick());
        Database copy;
        QVERIFY(copy.open(Backup::defaultBackupDir() + "1213221530_work.lmz", DbPassword()));
        QCOMPARE(rowsOf(copy, "moneyuser"), committed + 1);
        QCOMPARE(countIn(copy, "select count(*) from moneyuser where xmname=?", {QStringLiteral("in flight")}), 1);
        QCOMPARE(listedNames(), QStringList{"1213221530_work.lmz"});
    }

    void copyOfTheOpenFileOntoItselfIsRefused()
    {
        TestAccount acc("work");
        QString why;
        QVERIFY(!Backup::copyOpenAccount(acc.path(), &why));
        QVERIFY(Db().isOpen());
        Database again;
        QVERIFY(again.open(acc.path(), DbPassword()));
    }

    void testOpenBackup_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("account") << "account" << true;
        QTest::newRow("blank") << "blank" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("text") << "text" << false;
        QTest::newRow("other key") << "otherkey" << false;
        QTest::newRow("empty database") << "emptydb" << false;
        QTest::newRow("two tables only") << "twotables" << false;
        QTest::newRow("damaged page") << "damaged" << false;
        QTest::newRow("older account") << "older" << true;
    }
    void testOpenBackup()
    {
        QFETCH(QString, what);
        QFETCH(bool, accepted);
        TestAccount acc("work");
        QString path = AppDir() + "probe.lmz";
        if (what == "account") path = acc.path();
        else if (what == "blank") path = "  ";
        else if (what == "text") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("just some text, no database");
        } else if (what == "otherkey" || what == "emptydb") {
            Database db;
            QVERIFY(db.open(path, what == "otherkey" ? QByteArray("another") : DbPassword(),
                            Database::Mode::CreateIfMissing));
            QVERIFY(db.exec(what == "otherkey" ? "create table usermsg (id integer)" : "create table t (id integer)"));
        } else if (what == "twotables") {
            // Keyed, with the two tables a quick look would check: still no account.
            Database db;
            QVERIFY(db.open(path, DbPassword(), Database::Mode::CreateIfMissing));
            QVERIFY(db.exec("create table usermsg (id integer primary key autoincrement, field1 text)"));
            QVERIFY(db.exec("create table databaklist (id integer primary key autoincrement, sfilename text)"));
        } else if (what == "damaged" || what == "older") {
            QVERIFY(Backup::copyOpenAccount(path));
            if (what == "older") {
                // A file of an older version, before the upgrade added its tables.
                Database db;
                QVERIFY(db.open(path, DbPassword()));
                QVERIFY(db.exec("drop table target"));
                QVERIFY(db.exec("drop table moneylist"));
            } else {
                damagePage(path);
            }
        }
        QCOMPARE(Backup::testOpenBackup(path), accepted);
    }

    void restorePutsTheCopyInPlaceAndKeepsTheCurrentOne()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addName("in the copy");
        QVERIFY(Backup::autoBackupTick());
        const QString copy = Backup::defaultBackupDir() + "1213221530_work.lmz";
        addName("only current");
        const int current = rowsOf(Db(), "moneyuser");

        QCOMPARE(Backup::restoreFrom(copy, acc.ui), Backup::RestoreResult::Restored);
        QVERIFY(Db().isOpen());
        QVERIFY(Account().accountOpen);
        QCOMPARE(Db().path(), acc.path());
        QCOMPARE(rowsOf(Db(), "moneyuser"), current - 1);
        QCOMPARE(countIn(Db(), "select count(*) from moneyuser where xmname=?", {QStringLiteral("only current")}), 0);

        const QString kept = Backup::lastRestoreKeptCopy();
        QCOMPARE(kept, Backup::defaultBackupDir() + "1213221530_restore_work.lmz");
        Database before;
        QVERIFY(before.open(kept, DbPassword()));
        QCOMPARE(rowsOf(before, "moneyuser"), current);
        QVERIFY(QFileInfo::exists(copy));
    }

    // A restore may stop while the chosen copy is checked and the current
    // account kept: nothing has changed then and nothing is left behind.
    // Once the account is being replaced it runs to its end whatever the
    // answer.
    void restoreStopsOnlyBeforeTheAccountChanges_data()
    {
        QTest::addColumn<bool>("stopWhileSafe");
        QTest::addColumn<int>("result");
        QTest::newRow("stopped while safe") << true << int(Backup::RestoreResult::Cancelled);
        QTest::newRow("stop asked too late") << false << int(Backup::RestoreResult::Restored);
    }
    void restoreStopsOnlyBeforeTheAccountChanges()
    {
        QFETCH(bool, stopWhileSafe);
        QFETCH(int, result);
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addManyNames();
        QVERIFY(Backup::autoBackupTick());
        const QString copy = Backup::defaultBackupDir() + "1213221530_work.lmz";
        addName("only current");
        clock.set(kMoment.addSecs(60));

        int safeAsks = 0, lateAsks = 0;
        const auto got = Backup::restoreFrom(copy, acc.ui, QString(), [&](bool canStop) {
            (canStop ? safeAsks : lateAsks)++;
            return canStop ? !stopWhileSafe : false;
        });
        QCOMPARE(int(got), result);
        QVERIFY(safeAsks > 0);
        QVERIFY(Db().isOpen());
        QVERIFY(Account().accountOpen);
        const int current = countIn(Db(), "select count(*) from moneyuser where xmname=?", {QStringLiteral("only current")});
        const QString kept = Backup::defaultBackupDir() + "1213221630_restore_work.lmz";
        if (stopWhileSafe) {
            QCOMPARE(lateAsks, 0);
            QCOMPARE(current, 1);
            QVERIFY(!QFileInfo::exists(kept));
            QVERIFY(!QFileInfo::exists(kept + ".part"));
        } else {
            QVERIFY(lateAsks > 0);
            QCOMPARE(current, 0);
            QVERIFY(QFileInfo::exists(kept));
        }
        QCOMPARE(countIn(Db(), "select count(*) from moneyuser where xmname=?", {QStringLiteral("名字2999")}), 1);
    }

    // An automatic backup that is stopped leaves no file, reports no failure
    // and is due again only after the interval.
    void stoppedAutomaticBackupLeavesNothing()
    {
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addManyNames();
        QSignalSpy failed(acc.data(), &DataModule::autoBackupFailed);
        int asks = 0;
        QVERIFY(!Backup::autoBackupTick([&asks] { return ++asks < 3; }));
        QCOMPARE(asks, 3);
        QCOMPARE(failed.count(), 0);
        QVERIFY(QDir(Backup::defaultBackupDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(listedNames().isEmpty());
        clock.set(kMoment.addSecs(60));
        QVERIFY(!Backup::autoBackupTick());
        clock.set(kMoment.addSecs(31 * 60));
        QVERIFY(Backup::autoBackupTick());
    }

    // A copy that cannot be listed in databaklist (another program holds the
    // account's write lock) would never be pruned: it goes, and the backup
    // tries again at the next ticks; only when the account stayed busy
    // through them is it said as failed, as busy. The copies made before
    // stay, and the next tick after the lock works.
    void unlistedCopyIsAFailedBackup()
    {
        FixedClock clock(kMoment);
        TestAccount acc("work");
        addName("before");
        QVERIFY(Backup::autoBackupTick());
        const QStringList before = listedNames();
        QCOMPARE(before, QStringList{"1213221530_work.lmz"});
        QSignalSpy failed(acc.data(), &DataModule::autoBackupFailed);
        QSignalSpy made(acc.data(), &DataModule::autoBackupMade);

        Database writer;
        QVERIFY(writer.open(acc.path(), DbPassword()));
        QVERIFY(writer.exec("begin immediate"));
        Db().setBusyTimeout(50);
        clock.set(kMoment.addSecs(31 * 60));
        for (int tick = 1; tick < Backup::kBusyTicks; ++tick) {
            QVERIFY(!Backup::autoBackupTick());
            QCOMPARE(failed.count(), 0);
            clock.advance(60);
        }
        QVERIFY(!Backup::autoBackupTick());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(2).toBool(), true);
        QVERIFY(failed.first().at(1).toString().contains("database is locked"));
        QCOMPARE(made.count(), 0);
        QVERIFY(!QFileInfo::exists(Backup::defaultBackupDir() + "1213224630_work.lmz"));
        QCOMPARE(QDir(Backup::defaultBackupDir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"1213221530_work.lmz"});
        QVERIFY(writer.exec("rollback"));
        writer.close();

        // The next copy is due an interval after the last try.
        clock.advance(31 * 60);
        QVERIFY(Backup::autoBackupTick());
        QCOMPARE(made.count(), 1);
        QCOMPARE(listedNames(), (QStringList{"1213221530_work.lmz", "1213231930_work.lmz"}));
    }

    void restoreRefusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("result");
        QTest::newRow("open file") << "self" << int(Backup::RestoreResult::SameFile);
        QTest::newRow("no account") << "text" << int(Backup::RestoreResult::NotAnAccount);
        QTest::newRow("missing") << "missing" << int(Backup::RestoreResult::NotAnAccount);
    }
    void restoreRefusals()
    {
        QFETCH(QString, what);
        QFETCH(int, result);
        TestAccount acc("work");
        addName("stays");
        const int rows = rowsOf(Db(), "moneyuser");
        QString path = AppDir() + "nothing.lmz";
        if (what == "self") path = acc.path();
        if (what == "text") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no database");
        }
        QCOMPARE(int(Backup::restoreFrom(path, acc.ui)), result);
        QVERIFY(Db().isOpen());
        QCOMPARE(rowsOf(Db(), "moneyuser"), rows);
        // Nothing was kept: nothing was about to be overwritten.
        QVERIFY(QDir(Backup::defaultBackupDir()).entryList(QDir::Files).isEmpty());
    }

    void restoreThatDoesNotOpenBringsTheOriginalBack()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kMoment);
        TestAccount acc("work");
        // A copy whose password the user cannot give (of an account made
        // before passwords keyed the file, so it reads with the default key).
        QVERIFY(AccountService::storeAccountPasswordValue(MakePasswordDigest("secret")));
        QVERIFY(Backup::autoBackupTick());
        const QString copy = Backup::defaultBackupDir() + "1213221530_work.lmz";
        QVERIFY(AccountService::removeAccountPassword());
        addName("original");
        const int rows = rowsOf(Db(), "moneyuser");

        acc.ui.passwords.clear(); // the prompt is cancelled
        QCOMPARE(Backup::restoreFrom(copy, acc.ui), Backup::RestoreResult::OpenFailed);
        QCOMPARE(acc.ui.passwordPrompts, 1);
        QVERIFY(Db().isOpen());
        QVERIFY(Account().accountOpen);
        QCOMPARE(Account().currentDbFile, acc.path());
        QCOMPARE(rowsOf(Db(), "moneyuser"), rows);
        QCOMPARE(countIn(Db(), "select count(*) from moneyuser where xmname=?", {QStringLiteral("original")}), 1);
    }

    void compactionKeepsKeyAndRows()
    {
        TestAccount acc("work");
        for (int i = 0; i < 300; ++i) addName(QString(200, QLatin1Char('x')));
        QVERIFY(Db().exec("delete from moneyuser where xmname=?", {QString(200, QLatin1Char('x'))}));
        addName("kept");
        QMap<QString, int> before;
        for (const QString& t : Db().tables()) before[t] = rowsOf(Db(), t);
        const qint64 sizeBefore = QFileInfo(acc.path()).size();

        bool changed = false;
        connect(acc.data(), &DataModule::connectionChanged, this, [&] { changed = true; });
        QVERIFY(Backup::compact());
        QVERIFY(changed);
        QVERIFY(Db().isOpen());
        QCOMPARE(Db().path(), acc.path());
        for (const QString& t : Db().tables()) QCOMPARE(rowsOf(Db(), t), before.value(t));
        QVERIFY(QFileInfo(acc.path()).size() < sizeBefore);

        Database keyed;
        QVERIFY(keyed.open(acc.path(), DbPassword()));
        Database plain;
        QVERIFY(!plain.open(acc.path(), QByteArray()));
    }
};

QM_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
