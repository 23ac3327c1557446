// What key opens an account file: an account with a password is encrypted
// with that password, in place and in every copy made while it had it; one
// without is keyed with the installation's key. Changing the key keeps a
// verified copy first and survives the program being killed halfway; so
// does 压缩数据.
#include "support/FakeKeyring.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestHome.h"

#include "core/AccountKey.h"
#include "core/AccountRebuild.h"
#include "core/AccountState.h"
#include "core/AccountUpgrade.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/RememberedPassword.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/FileLinks.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <sqlite3.h>
#include <unistd.h>

namespace {

const QString kEncrypted = QStringLiteral("file is encrypted or is not a database");

bool opensWith(const QString& path, const QByteArray& key)
{
    Database db;
    return db.open(path, key, Database::Mode::ReadOnly);
}

QByteArray keyOf(const QString& password) { return password.toUtf8(); }

// Every table except usermsg (whose password changes) with its rows, as text.
QString rowsOf(Database& db)
{
    QString out;
    for (const QString& t : db.tables()) {
        if (t == QLatin1String("usermsg")) continue;
        out += t + ":" + db.columns(t).join(',') + "\n";
        SqlQuery q(&db);
        RunSql(q, "select * from [" + t + "]");
        for (; !q.eof(); q.next()) {
            for (int i = 0; i < q.fieldCount(); ++i) out += q.value(i).toString() + "|";
            out += "\n";
        }
    }
    return out;
}

QString rowsOfFile(const QString& path, const QByteArray& key)
{
    Database db;
    return db.open(path, key, Database::Mode::ReadOnly) ? rowsOf(db) : QString();
}

QString storedPasswordOf(const QString& path, const QByteArray& key)
{
    Database db;
    if (!db.open(path, key, Database::Mode::ReadOnly)) return QString();
    return db.scalar("select password from usermsg order by id limit 1").toString();
}

void addTask(const QString& title)
{
    QVERIFY(Db().exec("insert into mytask (rctitle) values (?)", {title}));
}

void setSysPsdOff(bool on)
{
    IniFile ini(ConfigIniPath());
    ini.writeBool("SYS", "SysPsdOff", on);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the sqlcipher shell on path with the key and one statement; its
// standard output and error together.
QString sqlcipherShell(const QString& path, const QString& key, const QString& statement)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable("sqlcipher"), {path});
    if (!p.waitForStarted()) return QString();
    QString quoted = key;
    quoted.replace("'", "''");
    p.write(("PRAGMA key='" + quoted + "';\n" + statement + ";\n").toUtf8());
    p.closeWriteChannel();
    p.waitForFinished();
    return QString::fromUtf8(p.readAll());
}

// Forgets the open account as the end of the program does.
void endProgram()
{
    Db().close();
    Account() = AccountState();
}

QStringList keptCopies(const QString& accountFile)
{
    return QDir(Backup::resolveBackupDir()).entryList({"*_password_" + accountFile}, QDir::Files, QDir::Name);
}

// The child program of the kill test: opens the account with its password
// and changes it, ending at once (as a killed program does) at the stage
// it was given.
int runKeyChangeChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    MsgBoxAnswerer boxes;
    FakeKeyring keyring;
    keyring.available = false;
    DataModule data;
    TestAccountUi ui;
    const QString path = qEnvironmentVariable("QM_KEY_CHANGE_PATH");
    ui.passwords = QStringList{qEnvironmentVariable("QM_KEY_CHANGE_OLD")};
    if (!AccountService::openAccount(path, false, ui)) return 2;
    if (qEnvironmentVariableIsSet("QM_COMPACT_STEP")) {
        // 压缩数据, ended at the start of a step.
        const int stopAtStep = qEnvironmentVariableIntValue("QM_COMPACT_STEP");
        Backup::compact([stopAtStep](AccountRebuild::Step step, qint64, qint64) {
            if (int(step) == stopAtStep) ::_exit(9);
            return true;
        });
        return 3;
    }
    const int stopAt = qEnvironmentVariableIntValue("QM_KEY_CHANGE_STAGE");
    AccountKey::onStage = [stopAt](AccountKey::Stage stage) {
        if (int(stage) == stopAt) ::_exit(9);
    };
    // Or at the start of a step of writing the account anew.
    bool byStep = false;
    const int stopAtStep = qEnvironmentVariableIntValue("QM_KEY_CHANGE_STEP", &byStep);
    AccountRebuild::Progress progress;
    if (byStep) {
        AccountKey::onStage = nullptr;
        progress = [stopAtStep](AccountRebuild::Step step, qint64, qint64) {
            if (int(step) == stopAtStep) ::_exit(9);
            return true;
        };
    }
    AccountService::setAccountPassword(qEnvironmentVariable("QM_KEY_CHANGE_NEW"), progress);
    return 3;
}

} // namespace

class TestAccountKey : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        Backup::resetAutoBackupTime();
    }

    void passwordKeysTheFileAndItsBackups()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("secret");
        addTask("年度计划");
        const QString before = rowsOf(Db());
        QVERIFY(AccountService::setAccountPassword("秘密1"));
        QVERIFY(boxes.texts().isEmpty());

        Database withDefault;
        QVERIFY(!withDefault.open(acc.path(), DbPassword()));
        QCOMPARE(withDefault.lastError(), kEncrypted);
        QCOMPARE(rowsOfFile(acc.path(), keyOf("秘密1")), before);
        // The database's own shell says the same.
        QVERIFY(sqlcipherShell(acc.path(), QString::fromUtf8(DbPassword()), "select count(*) from mytask")
                    .contains(kEncrypted));
        QCOMPARE(sqlcipherShell(acc.path(), "秘密1", "select count(*) from mytask").trimmed(), QStringLiteral("1"));

        // The account goes on working on the same connection.
        addTask("第二个");
        QCOMPARE(Db().scalar("select count(*) from mytask").toInt(), 2);

        // Automatic and manual copies are keyed like the account.
        const QString beforeAutoCopy = rowsOf(Db());
        QVERIFY(Backup::autoBackupTick());
        const QString autoCopy = QDir(Backup::resolveBackupDir())
                                     .entryInfoList({"??????????_secret.lmz"}, QDir::Files)
                                     .value(0)
                                     .absoluteFilePath();
        QVERIFY(!autoCopy.isEmpty());
        const QString manual = AppDir() + "manual.lmz";
        QVERIFY(Backup::copyOpenAccount(manual));
        QVERIFY(!opensWith(autoCopy, DbPassword()));
        QCOMPARE(rowsOfFile(autoCopy, keyOf("秘密1")), beforeAutoCopy);
        QVERIFY(!opensWith(manual, DbPassword()));
        QCOMPARE(rowsOfFile(manual, keyOf("秘密1")), rowsOf(Db()));

        // The copy kept during the change went once the new key was proven:
        // it would open with the installation's key.
        QVERIFY(AccountKey::lastKeptCopy().endsWith("_password_secret.lmz"));
        QVERIFY(!QFileInfo::exists(AccountKey::lastKeptCopy()));
        QVERIFY(keptCopies("secret.lmz").isEmpty());

        // Compaction keeps the key.
        QVERIFY(Backup::compact());
        QVERIFY(!opensWith(acc.path(), DbPassword()));
        QCOMPARE(Db().scalar("select count(*) from mytask").toInt(), 2);
    }

    void removingThePasswordKeysWithTheDefaultAgain()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("plain");
        QVERIFY(AccountService::setAccountPassword("A"));
        addTask("while protected");
        const QString before = rowsOf(Db());
        QVERIFY(AccountService::removeAccountPassword());
        QVERIFY(Account().accountPasswordDigest.isEmpty());
        QVERIFY(!opensWith(acc.path(), keyOf("A")));
        QCOMPARE(rowsOfFile(acc.path(), DbPassword()), before);
        QCOMPARE(storedPasswordOf(acc.path(), DbPassword()), QStringLiteral(" "));
        // The copy kept during the change went once the new key was proven.
        QVERIFY(!QFileInfo::exists(AccountKey::lastKeptCopy()));
        QVERIFY(keptCopies("plain.lmz").isEmpty());

        endProgram();
        QVERIFY(acc.open());
        QCOMPARE(acc.ui.passwordPrompts, 0);
        QVERIFY(boxes.texts().isEmpty());
    }

    void changingThePassword()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("change");
        QVERIFY(AccountService::setAccountPassword("A"));
        addTask("made under A");
        QVERIFY(Backup::autoBackupTick());
        const QString madeBefore =
            QDir(Backup::resolveBackupDir()).entryInfoList({"??????????_change.lmz"}, QDir::Files).value(0).absoluteFilePath();
        QVERIFY(!madeBefore.isEmpty());

        QVERIFY(AccountService::setAccountPassword("B"));
        QVERIFY(VerifyPassword("B", Account().accountPasswordDigest));
        QVERIFY(opensWith(acc.path(), keyOf("B")));
        QVERIFY(!opensWith(acc.path(), keyOf("A")));
        QVERIFY(!opensWith(acc.path(), DbPassword()));
        // An earlier copy keeps the password it was made with; the copy kept
        // during the change is gone.
        QVERIFY(opensWith(madeBefore, keyOf("A")));
        QVERIFY(!opensWith(madeBefore, keyOf("B")));
        QVERIFY(!opensWith(madeBefore, DbPassword()));
        QVERIFY(!QFileInfo::exists(AccountKey::lastKeptCopy()));

        // Restoring the older copy asks for its password, once.
        QString password;
        acc.ui.passwords = QStringList{"B"};
        QCOMPARE(AccountKey::unlockBackup(madeBefore, acc.ui, password), AccountKey::BackupAccess::Refused);
        QCOMPARE(acc.ui.promptCaptions.last(), "选择账户:" + QFileInfo(madeBefore).fileName());
        QCOMPARE(AccountKey::unlockBackup(madeBefore, acc.ui, password), AccountKey::BackupAccess::Cancelled);
        acc.ui.passwords = QStringList{"A"};
        QCOMPARE(AccountKey::unlockBackup(madeBefore, acc.ui, password), AccountKey::BackupAccess::Readable);
        QCOMPARE(password, QStringLiteral("A"));
        const int prompts = acc.ui.passwordPrompts;
        QCOMPARE(Backup::restoreFrom(madeBefore, acc.ui, password), Backup::RestoreResult::Restored);
        QCOMPARE(acc.ui.passwordPrompts, prompts);
        QVERIFY(Account().accountOpen);
        QVERIFY(opensWith(acc.path(), keyOf("A")));
        QVERIFY(VerifyPassword("A", Account().accountPasswordDigest));
        QCOMPARE(Db().scalar("select count(*) from mytask where rctitle='made under A'").toInt(), 1);
        // The account kept before the restore keeps its own key.
        QVERIFY(opensWith(Backup::lastRestoreKeptCopy(), keyOf("B")));
        QVERIFY(boxes.texts().isEmpty());
    }

    void changesWithinOneSecondKeepEveryCopy()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
        TestAccount acc("quick");
        addTask("unprotected");
        QVERIFY(AccountService::setAccountPassword("A"));
        const QString first = AccountKey::lastKeptCopy();
        // A change that fails after its copy was kept leaves that copy
        // where the next change within the same second would write its own.
        addTask("under A");
        const QString underA = rowsOf(Db());
        QVERIFY(QFile::copy(acc.path(), first));
        QVERIFY(AccountService::setAccountPassword("B"));
        const QString second = AccountKey::lastKeptCopy();
        QVERIFY(first != second);
        QVERIFY(QFileInfo::exists(first));
        QVERIFY(!QFileInfo::exists(second));
        QCOMPARE(rowsOfFile(first, keyOf("A")), underA);
        QVERIFY(boxes.texts().isEmpty());
    }

    // Protecting an account leaves nothing under the data folder that opens
    // with the installation's key: the copy kept during the change goes, and
    // every earlier copy of the account (automatic, kept by a restore,
    // manual under the proposed name, listed in an older backup folder) is
    // re-keyed with the password and still restores with it. The database's
    // own shell is the judge.
    void protectingKeysEveryEarlierCopy()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
        TestAccount acc("guarded");
        addTask("最早");
        QVERIFY(Backup::autoBackupTick());
        const QString autoCopy = Backup::defaultBackupDir() + "0304102030_guarded.lmz";
        QVERIFY(QFileInfo::exists(autoCopy));
        // A restore keeps the account first.
        QCOMPARE(Backup::restoreFrom(autoCopy, acc.ui), Backup::RestoreResult::Restored);
        const QString restoreKept = Backup::lastRestoreKeptCopy();
        QVERIFY(QFileInfo::exists(restoreKept));
        // An automatic copy made while BakPath named another folder.
        const QString olderFolder = AppDir() + "older-backups/";
        {
            IniFile ini(ConfigIniPath());
            ini.writeString("SYS", "BakPath", olderFolder);
        }
        clock.advance(31 * 60);
        addTask("其次");
        QVERIFY(Backup::autoBackupTick());
        const QString listedElsewhere = olderFolder + "0304105130_guarded.lmz";
        QVERIFY(QFileInfo::exists(listedElsewhere));
        {
            IniFile ini(ConfigIniPath());
            ini.writeString("SYS", "BakPath", "");
        }
        const QString manual = AppDir() + "20260304guarded.lmz";
        QVERIFY(Backup::copyOpenAccount(manual));
        // A copy a file manager made, under a name of the user's: found by
        // what it holds. A large file of something else beside it is left
        // as it is.
        const QString userCopy = AppDir() + "data/keep/manual-copy.dat";
        QVERIFY(QDir().mkpath(AppDir() + "data/keep"));
        QVERIFY(QFile::copy(manual, userCopy));
        const QString notACopy = AppDir() + "data/keep/film.bin";
        QByteArray noise(4 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) >> 3);
        {
            QFile f(notACopy);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(noise), noise.size());
        }
        // Another account's copy is not this account's to re-key, even under
        // this program's naming: it carries the other account's identity.
        const QString othersCopy = Backup::defaultBackupDir() + "0304102030_other.lmz";
        QVERIFY(AccountService::createAccountFile(othersCopy));
        {
            Database other;
            QVERIFY(other.open(othersCopy, DbPassword()));
            UpgradeAccount(other, "520");
            QVERIFY(!AccountMarkOf(other).isEmpty());
            QVERIFY(AccountMarkOf(other) != AccountMarkOf(Db()));
        }
        const QStringList copies = {autoCopy, listedElsewhere, restoreKept, manual, userCopy};
        const QString sqlcipherDefault = QString::fromUtf8(DbPassword());
        QList<QDateTime> made;
        for (const QString& copy : copies) {
            QCOMPARE(sqlcipherShell(copy, sqlcipherDefault, "select count(*) from usermsg").trimmed(), QStringLiteral("1"));
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadWrite));
            made << QDateTime(QDate(2026, 3, 1), QTime(8, 0, made.size()));
            QVERIFY(f.setFileTime(made.last(), QFileDevice::FileModificationTime));
        }

        QVERIFY(AccountService::setAccountPassword("秘密1"));
        QVERIFY(AccountKey::lastUnprotectedCopies().isEmpty());
        QVERIFY(boxes.texts().isEmpty());

        QDirIterator it(AppDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList openWithDefault;
        while (it.hasNext()) {
            const QString file = it.next();
            if (file == othersCopy || file == notACopy) continue;
            if (!sqlcipherShell(file, sqlcipherDefault, "select count(*) from sqlite_master").contains(kEncrypted))
                openWithDefault << file;
        }
        QVERIFY2(openWithDefault.isEmpty(), qPrintable(openWithDefault.join(", ")));
        QVERIFY(!sqlcipherShell(othersCopy, sqlcipherDefault, "select count(*) from sqlite_master").contains(kEncrypted));
        for (const QString& copy : copies) {
            QVERIFY2(QFileInfo::exists(copy), qPrintable(copy));
            // Still listed by the moment it was made.
            QCOMPARE(QFileInfo(copy).lastModified(), made.at(copies.indexOf(copy)));
            QVERIFY(!QFileInfo::exists(copy + ".part"));
            QCOMPARE(sqlcipherShell(copy, "秘密1", "select count(*) from usermsg").trimmed(), QStringLiteral("1"));
        }
        {
            QFile f(notACopy);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == noise);
        }
        // Each restores with the password.
        const int rowsNow = Db().scalar("select count(*) from mytask").toInt();
        QCOMPARE(rowsNow, 2);
        for (const QString& copy : {userCopy, listedElsewhere, restoreKept, manual, autoCopy}) {
            clock.advance(60); // each restore keeps the account under a name of its own
            QString password;
            acc.ui.passwords = QStringList{"秘密1"};
            QCOMPARE(AccountKey::unlockBackup(copy, acc.ui, password), AccountKey::BackupAccess::Readable);
            QCOMPARE(Backup::restoreFrom(copy, acc.ui, password), Backup::RestoreResult::Restored);
            QVERIFY(opensWith(acc.path(), keyOf("秘密1")));
        }
        QCOMPARE(Db().scalar("select count(*) from mytask").toInt(), 1);
    }

    // Leftovers of a killed copy (".part" and its journal) of this account's
    // own naming go when the account opens next; others' files stay.
    void leftoverPartsGoAtTheNextOpen()
    {
        TestAccount acc("tidy");
        endProgram();
        auto touch = [](const QString& path) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        };
        const QString backups = Backup::defaultBackupDir();
        const QStringList ours = {backups + "0304102030_tidy.lmz.part",
                                  backups + "0304102030_tidy.lmz.part-journal",
                                  backups + "0304102030_password_tidy.lmz.part",
                                  backups + "0304102030-2_password_tidy.lmz.part-journal",
                                  backups + "0304102030_restore_tidy.lmz.part",
                                  AppDir() + "20260304tidy.lmz.part",
                                  acc.path() + ".part",
                                  acc.path() + ".part-journal"};
        const QStringList theirs = {backups + "0304102030_other.lmz.part", backups + "mine.lmz.part",
                                    backups + "0304102030_tidy.lmz", AccountService::accountFolder() + "other.lmz.part"};
        for (const QString& f : ours + theirs) touch(f);
        QVERIFY(acc.open());
        for (const QString& f : ours) QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        for (const QString& f : theirs) QVERIFY2(QFileInfo::exists(f), qPrintable(f));
    }

    // A file written by a newer version of the program is refused with a
    // message and left as it is; older versions are upgraded.
    void aNewerDataVersionIsRefused_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("opens");
        QTest::newRow("current") << "520" << true;
        QTest::newRow("older") << "480" << true;
        QTest::newRow("one newer") << "521" << false;
        QTest::newRow("much newer") << " 600 " << false;
    }
    void aNewerDataVersionIsRefused()
    {
        QFETCH(QString, version);
        QFETCH(bool, opens);
        MsgBoxAnswerer boxes;
        TestAccount acc("versioned");
        QVERIFY(Db().exec("update usermsg set field1=?", {version}));
        endProgram();
        const QByteArray before = bytesOf(acc.path());
        QCOMPARE(acc.open(), opens);
        if (opens) {
            QVERIFY(boxes.texts().isEmpty());
            QCOMPARE(Db().scalar("select field1 from usermsg").toString(), QStringLiteral("520"));
            return;
        }
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().contains(QStringLiteral("更高版本")));
        QVERIFY(!Account().accountOpen);
        QCOMPARE(bytesOf(acc.path()), before);
        QVERIFY(!QFile::exists(acc.path() + "-journal"));
    }

    // A protected file cut short is said to be damaged; no password is asked.
    void aFileCutShortIsDamagedNotLocked_data()
    {
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 1;
        QTest::newRow("two pages") << 2;
    }
    void aFileCutShortIsDamagedNotLocked()
    {
        QFETCH(int, pages);
        MsgBoxAnswerer boxes;
        TestAccount acc("cut");
        QVERIFY(AccountService::setAccountPassword("秘密1"));
        endProgram();
        QVERIFY(QFile::resize(acc.path(), 1024 * pages));
        acc.ui.passwords = QStringList{"秘密1"};
        QVERIFY(!acc.open());
        QCOMPARE(acc.ui.passwordPrompts, 0);
        QCOMPARE(boxes.texts(), QStringList{"登陆失败,数据格式错误！"});
        QString password;
        QCOMPARE(AccountKey::unlockBackup(acc.path(), acc.ui, password), AccountKey::BackupAccess::Refused);
        QCOMPARE(acc.ui.passwordPrompts, 0);
    }

    void aCopyWithAnUnknownKeyIsRefused()
    {
        TestAccount acc("here");
        QString password;
        // Something that cannot be an encrypted account asks nothing.
        QFile junk(AppDir() + "junk.lmz");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not an account at all");
        junk.close();
        QCOMPARE(AccountKey::unlockBackup(junk.fileName(), acc.ui, password), AccountKey::BackupAccess::Refused);
        QCOMPARE(acc.ui.passwordPrompts, 0);
        // A plain database of another program neither.
        {
            Database plain;
            QVERIFY(plain.open(AppDir() + "plain.lmz", QByteArray(), Database::Mode::CreateIfMissing));
            QVERIFY(plain.exec("create table t (x)"));
        }
        QCOMPARE(AccountKey::unlockBackup(AppDir() + "plain.lmz", acc.ui, password), AccountKey::BackupAccess::Refused);
        QCOMPARE(acc.ui.passwordPrompts, 0);
    }

    void wrongPasswordThreeTimesChangesNothing()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("locked");
        QVERIFY(AccountService::setAccountPassword("秘密1"));
        endProgram();
        {
            IniFile ini(ConfigIniPath());
            ini.writeString("SYS", "dbfile", acc.path());
        }
        const QByteArray file = bytesOf(acc.path());
        const QByteArray config = bytesOf(ConfigIniPath());

        acc.ui.passwords = QStringList{"秘密", "秘密1 ", "default"};
        QVERIFY(!acc.open());
        QCOMPARE(boxes.texts(), QStringList({"密码错误,登陆失败！", "密码错误,登陆失败！", "密码错误,登陆失败！"}));
        QCOMPARE(acc.ui.promptCaptions, QStringList(3, "选择账户:locked.lmz"));
        QVERIFY(!Account().accountOpen);
        QVERIFY(!Db().isOpen());
        QCOMPARE(bytesOf(acc.path()), file);
        QCOMPARE(bytesOf(ConfigIniPath()), config);
        QVERIFY(!QFile::exists(acc.path() + "-journal"));

        // Cancel ends it without a word; the right password opens it.
        boxes.clear();
        QVERIFY(!acc.open());
        QVERIFY(boxes.texts().isEmpty());
        acc.ui.passwords = QStringList{"x", "秘密1"};
        QVERIFY(acc.open());
        QCOMPARE(boxes.texts(), QStringList{"密码错误,登陆失败！"});
        QVERIFY(Account().accountOpen);
        QCOMPARE(Db().key(), keyOf("秘密1"));
    }

    void silentOpenTakesThePasswordFromTheKeyring()
    {
        MsgBoxAnswerer boxes;
        FakeKeyring keyring;
        TestAccount acc("quiet");
        QVERIFY(AccountService::setAccountPassword("pw"));
        setSysPsdOff(false);
        // Setting it keeps nothing: only opening with it does.
        QVERIFY(keyring.entries.isEmpty());
        endProgram();
        QVERIFY(!AccountService::openAccount(acc.path(), true, acc.ui));
        QVERIFY(!Account().accountOpen);
        QCOMPARE(acc.ui.passwordPrompts, 0);

        acc.ui.passwords = QStringList{"pw"};
        QVERIFY(acc.open());
        QCOMPARE(keyring.entries.size(), 1);
        QVERIFY(!keyring.entries.first().contains("pbkdf2"));
        endProgram();
        QVERIFY(AccountService::openAccount(acc.path(), true, acc.ui));
        QVERIFY(Account().accountOpen);
        QVERIFY(Account().windowLocked);
        QVERIFY(acc.data()->alarmTimer.isActive());
        QCOMPARE(acc.ui.passwordPrompts, 1);

        // A new password follows into the keyring; removing it forgets it.
        QVERIFY(AccountService::setAccountPassword("pw2"));
        endProgram();
        QVERIFY(AccountService::openAccount(acc.path(), true, acc.ui));
        QVERIFY(AccountService::removeAccountPassword());
        QVERIFY(keyring.entries.isEmpty());
        QVERIFY(AccountService::setAccountPassword("pw3"));
        QVERIFY(keyring.entries.isEmpty());

        // No keyring service: nothing opens without the password.
        acc.ui.passwords = QStringList{"pw3"};
        endProgram();
        QVERIFY(acc.open());
        endProgram();
        keyring.available = false;
        QVERIFY(!AccountService::openAccount(acc.path(), true, acc.ui));
        keyring.available = true;
        QVERIFY(AccountService::openAccount(acc.path(), true, acc.ui));

        // Reminders wait for the password: the keyring is not asked and not filled.
        endProgram();
        setSysPsdOff(true);
        QVERIFY(!AccountService::openAccount(acc.path(), true, acc.ui));
        keyring.entries.clear();
        acc.ui.passwords = QStringList{"pw3"};
        QVERIFY(acc.open());
        QVERIFY(keyring.entries.isEmpty());
        QVERIFY(boxes.texts().isEmpty());
    }

    void anotherAccountsKeptPasswordOpensNothing()
    {
        FakeKeyring keyring;
        TestAccount first("first");
        QVERIFY(AccountService::setAccountPassword("one"));
        TestAccount second("second", false);
        QVERIFY(AccountService::openAccount(second.path(), false, second.ui));
        QVERIFY(AccountService::setAccountPassword("two"));
        endProgram();
        first.ui.passwords = QStringList{"one"};
        QVERIFY(first.open());
        endProgram();
        QVERIFY(!AccountService::openAccount(second.path(), true, second.ui));
        QVERIFY(AccountService::openAccount(first.path(), true, first.ui));
        // Deleting an account's file drops what was kept for it.
        RememberedPassword::forget(second.path());
        QCOMPARE(keyring.entries.size(), 1);
        RememberedPassword::forget(first.path());
        QVERIFY(keyring.entries.isEmpty());
    }

    void anAccountMadeBeforeIsKeyedWhenItsPasswordChanges()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("older");
        // An account of an earlier version: a password digest, the default key.
        QVERIFY(AccountService::storeAccountPasswordValue(MakePasswordDigest("old")));
        endProgram();
        acc.ui.passwords = QStringList{"old"};
        QVERIFY(acc.open());
        QCOMPARE(acc.ui.passwordPrompts, 1);
        QVERIFY(opensWith(acc.path(), DbPassword()));
        // It still opens at auto-start and stays locked, without a keyring.
        endProgram();
        setSysPsdOff(false);
        QVERIFY(AccountService::openAccount(acc.path(), true, acc.ui));
        QVERIFY(Account().windowLocked);

        QVERIFY(AccountService::setAccountPassword("new"));
        QVERIFY(!opensWith(acc.path(), DbPassword()));
        QVERIFY(opensWith(acc.path(), keyOf("new")));
        QVERIFY(keptCopies("older.lmz").isEmpty());
        endProgram();
        acc.ui.passwords = QStringList{"new"};
        QVERIFY(acc.open());

        // Removing the password of such an account needs no new key.
        TestAccount other("older2");
        QVERIFY(AccountService::storeAccountPasswordValue(MakePasswordDigest("old")));
        endProgram();
        other.ui.passwords = QStringList{"old"};
        QVERIFY(other.open());
        QVERIFY(AccountService::removeAccountPassword());
        QVERIFY(Account().accountPasswordDigest.isEmpty());
        QCOMPARE(storedPasswordOf(other.path(), DbPassword()), QStringLiteral(" "));
        QVERIFY(keptCopies("older2.lmz").isEmpty());
        QVERIFY(boxes.texts().isEmpty());
    }

    void aFailedChangeLeavesTheAccountAsItWas()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("busy");
        QVERIFY(AccountService::setAccountPassword("A"));
        const QString digest = Account().accountPasswordDigest;
        addTask("kept");
        const QString before = rowsOf(Db());
        // Another reader holds the file, so the new key cannot be committed.
        Database reader;
        QVERIFY(reader.open(acc.path(), keyOf("A")));
        sqlite3_stmt* reading = reader.prepare("select * from mytask", {});
        QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
        Db().setBusyTimeout(50);
        QString why;
        QVERIFY(!AccountKey::change("B", &why));
        QVERIFY(!why.isEmpty());
        reader.release(reading);
        reader.close();

        QCOMPARE(Account().accountPasswordDigest, digest);
        QVERIFY(!opensWith(acc.path(), keyOf("B")));
        QCOMPARE(rowsOfFile(acc.path(), keyOf("A")), before);
        QCOMPARE(storedPasswordOf(acc.path(), keyOf("A")), digest);
        // The account goes on with its old key.
        QCOMPARE(Db().key(), keyOf("A"));
        addTask("after");
        QCOMPARE(Db().scalar("select count(*) from mytask").toInt(), 2);
        QVERIFY(AccountService::setAccountPassword("B"));
        QVERIFY(opensWith(acc.path(), keyOf("B")));
    }

    void noCopyNoChange()
    {
        FixedClock clock(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        TestAccount acc("nocopy");
        // A file stands where the backup folder would go: no copy can be made.
        const QString folder = Backup::resolveBackupDir();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder.chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString why;
        QVERIFY(!AccountKey::change("A", &why));
        QVERIFY(why.contains("kept"));
        QVERIFY(Account().accountPasswordDigest.isEmpty());
        QVERIFY(opensWith(acc.path(), DbPassword()));
        QCOMPARE(storedPasswordOf(acc.path(), DbPassword()).trimmed(), QString());
        QCOMPARE(Db().key(), DbPassword());
    }

    void killedDuringTheChange_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("survivor");
        QTest::addColumn<QString>("lost");
        QTest::newRow("after the copy, before the new key") << int(AccountKey::Stage::CopyKept) << "旧A" << "新B";
        QTest::newRow("new key written, before the end") << int(AccountKey::Stage::NewKeyWritten) << "新B" << "旧A";
    }
    void killedDuringTheChange()
    {
        QFETCH(int, stage);
        QFETCH(QString, survivor);
        QFETCH(QString, lost);
        TestAccount acc("killed");
        QVERIFY(AccountService::setAccountPassword("旧A"));
        for (int i = 0; i < 200; ++i) addTask(QString("任务 %1").arg(i));
        const QString before = rowsOf(Db());
        const QStringList copiesBefore = keptCopies("killed.lmz");
        endProgram();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QM_KEY_CHANGE_CHILD", "1");
        env.insert("QM_KEY_CHANGE_PATH", acc.path());
        env.insert("QM_KEY_CHANGE_OLD", "旧A");
        env.insert("QM_KEY_CHANGE_NEW", "新B");
        env.insert("QM_KEY_CHANGE_STAGE", QString::number(stage));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 9);

        QCOMPARE(rowsOfFile(acc.path(), keyOf(survivor)), before);
        QVERIFY(!opensWith(acc.path(), keyOf(lost)));
        QVERIFY(VerifyPassword(survivor, storedPasswordOf(acc.path(), keyOf(survivor))));
        // The verified copy made first is there, with the old key.
        const QStringList copies = keptCopies("killed.lmz");
        QCOMPARE(copies.size(), copiesBefore.size() + 1);
        QString newCopy;
        for (const QString& c : copies)
            if (!copiesBefore.contains(c)) newCopy = Backup::resolveBackupDir() + c;
        QCOMPARE(rowsOfFile(newCopy, keyOf("旧A")), before);

        // The program started again opens it with that password. A kept
        // copy that is still a second name of the account (the new file had
        // not taken its place) is no copy: it goes.
        const bool keptIsTheAccount = IsSameFile(newCopy, acc.path());
        QCOMPARE(keptIsTheAccount, stage == int(AccountKey::Stage::CopyKept));
        MsgBoxAnswerer boxes;
        acc.ui.passwords = QStringList{survivor};
        QVERIFY(acc.open());
        QCOMPARE(Db().scalar("select count(*) from mytask").toInt(), 200);
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(QFileInfo::exists(newCopy), !keptIsTheAccount);
        for (const QString& c : keptCopies("killed.lmz"))
            QVERIFY2(!IsSameFile(Backup::resolveBackupDir() + c, acc.path()), qPrintable(c));
        QVERIFY(!QFileInfo::exists(acc.path() + ".part"));
    }

    // The program killed while the account is written anew, before the new
    // file is proved or before the account is kept: the account is as it
    // was, under its old password with its rows; no copy was kept, and the
    // unfinished new file goes at the next open.
    void killedWhileTheNewFileIsWritten_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("oldPassword");
        QTest::newRow("written, not yet checked") << int(AccountRebuild::Step::Check) << "旧A";
        QTest::newRow("checked, account not yet kept") << int(AccountRebuild::Step::Keep) << "旧A";
        QTest::newRow("protecting, written, not yet checked") << int(AccountRebuild::Step::Check) << "";
    }
    void killedWhileTheNewFileIsWritten()
    {
        QFETCH(int, step);
        QFETCH(QString, oldPassword);
        TestAccount acc("cut");
        if (!oldPassword.isEmpty()) QVERIFY(AccountService::setAccountPassword(oldPassword));
        for (int i = 0; i < 200; ++i) addTask(QString("任务 %1").arg(i));
        const QString before = rowsOf(Db());
        const QStringList copiesBefore = keptCopies("cut.lmz");
        endProgram();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QM_KEY_CHANGE_CHILD", "1");
        env.insert("QM_KEY_CHANGE_PATH", acc.path());
        env.insert("QM_KEY_CHANGE_OLD", oldPassword);
        env.insert("QM_KEY_CHANGE_NEW", "新B");
        env.insert("QM_KEY_CHANGE_STEP", QString::number(step));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 9);
        // The new file stands unfinished beside the account, which is whole.
        QVERIFY(QFileInfo::exists(acc.path() + ".part"));
        QCOMPARE(rowsOfFile(acc.path(), AccountKey::forPassword(oldPassword)), before);
        QVERIFY(!opensWith(acc.path(), keyOf("新B")));
        QCOMPARE(keptCopies("cut.lmz"), copiesBefore);

        MsgBoxAnswerer boxes;
        acc.ui.passwords = oldPassword.isEmpty() ? QStringList{} : QStringList{oldPassword};
        QVERIFY(acc.open());
        QCOMPARE(Db().key(), AccountKey::forPassword(oldPassword));
        QCOMPARE(rowsOf(Db()), before);
        QVERIFY(!QFileInfo::exists(acc.path() + ".part"));
        QCOMPARE(keptCopies("cut.lmz"), copiesBefore);
        QVERIFY(boxes.texts().isEmpty());
    }

    // 压缩数据 with the program killed once the new file is written, and once
    // it is proved: the account is as it was, and the unfinished new file
    // goes at the next open.
    void killedWhileCompacting_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("password");
        QTest::newRow("written, not yet checked") << int(AccountRebuild::Step::Check) << "";
        QTest::newRow("proved, not yet in place") << int(AccountRebuild::Step::PutInPlace) << "密";
    }
    void killedWhileCompacting()
    {
        QFETCH(int, step);
        QFETCH(QString, password);
        TestAccount acc("packed");
        if (!password.isEmpty()) QVERIFY(AccountService::setAccountPassword(password));
        for (int i = 0; i < 200; ++i) addTask(QString("任务 %1").arg(i));
        QVERIFY(Db().exec("delete from mytask where id % 2 = 0"));
        const QString before = rowsOf(Db());
        const QByteArray bytes = bytesOf(acc.path());
        endProgram();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QM_KEY_CHANGE_CHILD", "1");
        env.insert("QM_KEY_CHANGE_PATH", acc.path());
        env.insert("QM_KEY_CHANGE_OLD", password);
        env.insert("QM_COMPACT_STEP", QString::number(step));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 9);
        QVERIFY(QFileInfo::exists(acc.path() + ".part"));
        QCOMPARE(bytesOf(acc.path()), bytes);

        MsgBoxAnswerer boxes;
        acc.ui.passwords = password.isEmpty() ? QStringList{} : QStringList{password};
        QVERIFY(acc.open());
        QCOMPARE(rowsOf(Db()), before);
        QVERIFY(!QFileInfo::exists(acc.path() + ".part"));
        QVERIFY(boxes.texts().isEmpty());
    }

    // 密码保护 of an account without a password, the program killed at each
    // step: the next open leaves no copy kept under the installation's key,
    // and once the new key is in the file, no earlier copy that opens with
    // it either (as the sqlcipher shell sees them); each copy opens with the
    // password.
    void killedWhileProtecting_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("keyed");
        QTest::newRow("copy kept") << int(AccountKey::Stage::CopyKept) << false;
        QTest::newRow("new key written") << int(AccountKey::Stage::NewKeyWritten) << true;
        QTest::newRow("key proven") << int(AccountKey::Stage::KeyProven) << true;
        QTest::newRow("copies protected") << int(AccountKey::Stage::CopiesProtected) << true;
    }
    void killedWhileProtecting()
    {
        QFETCH(int, stage);
        QFETCH(bool, keyed);
        TestAccount acc("shield");
        for (int i = 0; i < 50; ++i) addTask(QString("任务 %1").arg(i));
        QVERIFY(Backup::autoBackupTick());
        const QString earlier = QDir(Backup::resolveBackupDir())
                                    .entryInfoList({"??????????_shield.lmz"}, QDir::Files)
                                    .value(0)
                                    .absoluteFilePath();
        QVERIFY(!earlier.isEmpty());
        const QString before = rowsOf(Db());
        endProgram();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QM_KEY_CHANGE_CHILD", "1");
        env.insert("QM_KEY_CHANGE_PATH", acc.path());
        env.insert("QM_KEY_CHANGE_OLD", "");
        env.insert("QM_KEY_CHANGE_NEW", "护卫A");
        env.insert("QM_KEY_CHANGE_STAGE", QString::number(stage));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 9);
        // The kill left the copy kept under the installation's key.
        const QStringList left = keptCopies("shield.lmz");
        QCOMPARE(left.size(), 1);
        QVERIFY(opensWith(Backup::resolveBackupDir() + left.first(), DbPassword()));

        // The program started again.
        MsgBoxAnswerer boxes;
        acc.ui.passwords = keyed ? QStringList{"护卫A"} : QStringList{};
        QVERIFY(acc.open());
        QCOMPARE(rowsOf(Db()), before);
        QVERIFY(keptCopies("shield.lmz").isEmpty());
        const QString sqlcipherDefault = QString::fromUtf8(DbPassword());
        if (keyed) {
            QDirIterator files(AppDir(), QDir::Files, QDirIterator::Subdirectories);
            int databases = 0;
            while (files.hasNext()) {
                const QString f = files.next();
                if (f.endsWith(".lmz")) ++databases;
                bool opened = false;
                sqlcipherShell(f, sqlcipherDefault, "select count(*) from usermsg").trimmed().toInt(&opened);
                QVERIFY2(!opened, qPrintable(f));
            }
            QCOMPARE(databases, 2); // the account and its earlier copy
            QCOMPARE(sqlcipherShell(acc.path(), sqlcipherDefault, "select count(*) from mytask").contains(kEncrypted), true);
            QCOMPARE(sqlcipherShell(earlier, "护卫A", "select count(*) from mytask").trimmed(), QStringLiteral("50"));
        } else {
            // Not protected yet: the account and its copy stay as they were.
            QCOMPARE(sqlcipherShell(earlier, sqlcipherDefault, "select count(*) from mytask").trimmed(), QStringLiteral("50"));
            QVERIFY(opensWith(acc.path(), DbPassword()));
        }
        QVERIFY(boxes.texts().isEmpty());
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QM_KEY_CHANGE_CHILD")) return runKeyChangeChild(argc, argv);
    TestHome::prepareEnvironment();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TestAccountKey tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_accountkey.moc"
