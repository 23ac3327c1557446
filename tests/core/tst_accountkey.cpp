// What key opens an account file: an account with a password is encrypted
// with that password, in place and in every copy made while it had it; one
// without is keyed with the installation's key. Changing the key keeps a
// verified copy first and survives the program being killed halfway.
#include "support/FakeKeyring.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestHome.h"

#include "core/AccountKey.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/RememberedPassword.h"
#include "core/TCustomerData.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"

#include <QApplication>
#include <QDir>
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
    return QDir(Backup::ResolveBackupDir()).entryList({"*_password_" + accountFile}, QDir::Files, QDir::Name);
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
    TCustomerData data;
    TestAccountUi ui;
    const QString path = qEnvironmentVariable("QM_KEY_CHANGE_PATH");
    ui.passwords = QStringList{qEnvironmentVariable("QM_KEY_CHANGE_OLD")};
    if (!AccountService::OpenAccount(path, false, ui)) return 2;
    const int stopAt = qEnvironmentVariableIntValue("QM_KEY_CHANGE_STAGE");
    AccountKey::onStage = [stopAt](AccountKey::Stage stage) {
        if (int(stage) == stopAt) ::_exit(9);
    };
    AccountService::SetAccountPassword(qEnvironmentVariable("QM_KEY_CHANGE_NEW"));
    return 3;
}

} // namespace

class TestAccountKey : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        Backup::ResetAutoBackupTime();
    }

    void passwordKeysTheFileAndItsBackups()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("secret");
        addTask("年度计划");
        const QString before = rowsOf(Db());
        QVERIFY(AccountService::SetAccountPassword("秘密1"));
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
        QVERIFY(Backup::AutoBackupTick());
        const QString autoCopy = QDir(Backup::ResolveBackupDir())
                                     .entryInfoList({"??????????_secret.lmz"}, QDir::Files)
                                     .value(0)
                                     .absoluteFilePath();
        QVERIFY(!autoCopy.isEmpty());
        const QString manual = AppDir() + "manual.lmz";
        QVERIFY(Backup::CopyOpenAccount(manual));
        QVERIFY(!opensWith(autoCopy, DbPassword()));
        QCOMPARE(rowsOfFile(autoCopy, keyOf("秘密1")), beforeAutoCopy);
        QVERIFY(!opensWith(manual, DbPassword()));
        QCOMPARE(rowsOfFile(manual, keyOf("秘密1")), rowsOf(Db()));

        // The copy kept before the change has the key the account had then.
        QCOMPARE(keptCopies("secret.lmz").size(), 1);
        const QString kept = AccountKey::LastKeptCopy();
        QVERIFY(kept.endsWith("_password_secret.lmz"));
        QCOMPARE(rowsOfFile(kept, DbPassword()), before);
        QVERIFY(!opensWith(kept, keyOf("秘密1")));

        // Compaction keeps the key.
        QVERIFY(Backup::Compact());
        QVERIFY(!opensWith(acc.path(), DbPassword()));
        QCOMPARE(Db().scalar("select count(*) from mytask").toInt(), 2);
    }

    void removingThePasswordKeysWithTheDefaultAgain()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("plain");
        QVERIFY(AccountService::SetAccountPassword("A"));
        addTask("while protected");
        const QString before = rowsOf(Db());
        QVERIFY(AccountService::RemoveAccountPassword());
        QVERIFY(Account().AccountPasswordDigest.isEmpty());
        QVERIFY(!opensWith(acc.path(), keyOf("A")));
        QCOMPARE(rowsOfFile(acc.path(), DbPassword()), before);
        QCOMPARE(storedPasswordOf(acc.path(), DbPassword()), QStringLiteral(" "));
        // The copy kept before it needs the password it was made with.
        QVERIFY(opensWith(AccountKey::LastKeptCopy(), keyOf("A")));

        endProgram();
        QVERIFY(acc.open());
        QCOMPARE(acc.ui.passwordPrompts, 0);
        QVERIFY(boxes.texts().isEmpty());
    }

    void changingThePassword()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("change");
        QVERIFY(AccountService::SetAccountPassword("A"));
        addTask("made under A");
        QVERIFY(Backup::AutoBackupTick());
        const QString madeBefore =
            QDir(Backup::ResolveBackupDir()).entryInfoList({"??????????_change.lmz"}, QDir::Files).value(0).absoluteFilePath();
        QVERIFY(!madeBefore.isEmpty());

        QVERIFY(AccountService::SetAccountPassword("B"));
        QVERIFY(VerifyPassword("B", Account().AccountPasswordDigest));
        QVERIFY(opensWith(acc.path(), keyOf("B")));
        QVERIFY(!opensWith(acc.path(), keyOf("A")));
        QVERIFY(!opensWith(acc.path(), DbPassword()));
        for (const QString& copy : {madeBefore, AccountKey::LastKeptCopy()}) {
            QVERIFY(opensWith(copy, keyOf("A")));
            QVERIFY(!opensWith(copy, keyOf("B")));
            QVERIFY(!opensWith(copy, DbPassword()));
        }

        // Restoring the older copy asks for its password, once.
        QString password;
        acc.ui.passwords = QStringList{"B"};
        QCOMPARE(AccountKey::UnlockBackup(madeBefore, acc.ui, password), AccountKey::BackupAccess::Refused);
        QCOMPARE(acc.ui.promptCaptions.last(), "选择账户:" + QFileInfo(madeBefore).fileName());
        QCOMPARE(AccountKey::UnlockBackup(madeBefore, acc.ui, password), AccountKey::BackupAccess::Cancelled);
        acc.ui.passwords = QStringList{"A"};
        QCOMPARE(AccountKey::UnlockBackup(madeBefore, acc.ui, password), AccountKey::BackupAccess::Readable);
        QCOMPARE(password, QStringLiteral("A"));
        const int prompts = acc.ui.passwordPrompts;
        QCOMPARE(Backup::RestoreFrom(madeBefore, acc.ui, password), Backup::RestoreResult::Restored);
        QCOMPARE(acc.ui.passwordPrompts, prompts);
        QVERIFY(Account().AccountOpen);
        QVERIFY(opensWith(acc.path(), keyOf("A")));
        QVERIFY(VerifyPassword("A", Account().AccountPasswordDigest));
        QCOMPARE(Db().scalar("select count(*) from mytask where rctitle='made under A'").toInt(), 1);
        // The account kept before the restore keeps its own key.
        QVERIFY(opensWith(Backup::LastRestoreKeptCopy(), keyOf("B")));
        QVERIFY(boxes.texts().isEmpty());
    }

    void changesWithinOneSecondKeepEveryCopy()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
        TestAccount acc("quick");
        addTask("unprotected");
        const QString plain = rowsOf(Db());
        QVERIFY(AccountService::SetAccountPassword("A"));
        const QString first = AccountKey::LastKeptCopy();
        addTask("under A");
        const QString underA = rowsOf(Db());
        QVERIFY(AccountService::SetAccountPassword("B"));
        const QString second = AccountKey::LastKeptCopy();
        QVERIFY(first != second);
        QCOMPARE(keptCopies("quick.lmz").size(), 2);
        QCOMPARE(rowsOfFile(first, DbPassword()), plain);
        QCOMPARE(rowsOfFile(second, keyOf("A")), underA);
        QVERIFY(boxes.texts().isEmpty());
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
        QCOMPARE(AccountKey::UnlockBackup(junk.fileName(), acc.ui, password), AccountKey::BackupAccess::Refused);
        QCOMPARE(acc.ui.passwordPrompts, 0);
        // A plain database of another program neither.
        {
            Database plain;
            QVERIFY(plain.open(AppDir() + "plain.lmz", QByteArray(), Database::Mode::CreateIfMissing));
            QVERIFY(plain.exec("create table t (x)"));
        }
        QCOMPARE(AccountKey::UnlockBackup(AppDir() + "plain.lmz", acc.ui, password), AccountKey::BackupAccess::Refused);
        QCOMPARE(acc.ui.passwordPrompts, 0);
    }

    void wrongPasswordThreeTimesChangesNothing()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("locked");
        QVERIFY(AccountService::SetAccountPassword("秘密1"));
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
        QVERIFY(!Account().AccountOpen);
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
        QVERIFY(Account().AccountOpen);
        QCOMPARE(Db().key(), keyOf("秘密1"));
    }

    void silentOpenTakesThePasswordFromTheKeyring()
    {
        MsgBoxAnswerer boxes;
        FakeKeyring keyring;
        TestAccount acc("quiet");
        QVERIFY(AccountService::SetAccountPassword("pw"));
        setSysPsdOff(false);
        // Setting it keeps nothing: only opening with it does.
        QVERIFY(keyring.entries.isEmpty());
        endProgram();
        QVERIFY(!AccountService::OpenAccount(acc.path(), true, acc.ui));
        QVERIFY(!Account().AccountOpen);
        QCOMPARE(acc.ui.passwordPrompts, 0);

        acc.ui.passwords = QStringList{"pw"};
        QVERIFY(acc.open());
        QCOMPARE(keyring.entries.size(), 1);
        QVERIFY(!keyring.entries.first().contains("pbkdf2"));
        endProgram();
        QVERIFY(AccountService::OpenAccount(acc.path(), true, acc.ui));
        QVERIFY(Account().AccountOpen);
        QVERIFY(Account().WindowLocked);
        QVERIFY(acc.data()->alarmTimer.isActive());
        QCOMPARE(acc.ui.passwordPrompts, 1);

        // A new password follows into the keyring; removing it forgets it.
        QVERIFY(AccountService::SetAccountPassword("pw2"));
        endProgram();
        QVERIFY(AccountService::OpenAccount(acc.path(), true, acc.ui));
        QVERIFY(AccountService::RemoveAccountPassword());
        QVERIFY(keyring.entries.isEmpty());
        QVERIFY(AccountService::SetAccountPassword("pw3"));
        QVERIFY(keyring.entries.isEmpty());

        // No keyring service: nothing opens without the password.
        acc.ui.passwords = QStringList{"pw3"};
        endProgram();
        QVERIFY(acc.open());
        endProgram();
        keyring.available = false;
        QVERIFY(!AccountService::OpenAccount(acc.path(), true, acc.ui));
        keyring.available = true;
        QVERIFY(AccountService::OpenAccount(acc.path(), true, acc.ui));

        // Reminders wait for the password: the keyring is not asked and not filled.
        endProgram();
        setSysPsdOff(true);
        QVERIFY(!AccountService::OpenAccount(acc.path(), true, acc.ui));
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
        QVERIFY(AccountService::SetAccountPassword("one"));
        TestAccount second("second", false);
        QVERIFY(AccountService::OpenAccount(second.path(), false, second.ui));
        QVERIFY(AccountService::SetAccountPassword("two"));
        endProgram();
        first.ui.passwords = QStringList{"one"};
        QVERIFY(first.open());
        endProgram();
        QVERIFY(!AccountService::OpenAccount(second.path(), true, second.ui));
        QVERIFY(AccountService::OpenAccount(first.path(), true, first.ui));
        // Deleting an account's file drops what was kept for it.
        RememberedPassword::Forget(second.path());
        QCOMPARE(keyring.entries.size(), 1);
        RememberedPassword::Forget(first.path());
        QVERIFY(keyring.entries.isEmpty());
    }

    void anAccountMadeBeforeIsKeyedWhenItsPasswordChanges()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("older");
        // An account of an earlier version: a password digest, the default key.
        QVERIFY(AccountService::StoreAccountPasswordValue(MakePasswordDigest("old")));
        endProgram();
        acc.ui.passwords = QStringList{"old"};
        QVERIFY(acc.open());
        QCOMPARE(acc.ui.passwordPrompts, 1);
        QVERIFY(opensWith(acc.path(), DbPassword()));
        // It still opens at auto-start and stays locked, without a keyring.
        endProgram();
        setSysPsdOff(false);
        QVERIFY(AccountService::OpenAccount(acc.path(), true, acc.ui));
        QVERIFY(Account().WindowLocked);

        QVERIFY(AccountService::SetAccountPassword("new"));
        QVERIFY(!opensWith(acc.path(), DbPassword()));
        QVERIFY(opensWith(acc.path(), keyOf("new")));
        QCOMPARE(keptCopies("older.lmz").size(), 1);
        endProgram();
        acc.ui.passwords = QStringList{"new"};
        QVERIFY(acc.open());

        // Removing the password of such an account needs no new key.
        TestAccount other("older2");
        QVERIFY(AccountService::StoreAccountPasswordValue(MakePasswordDigest("old")));
        endProgram();
        other.ui.passwords = QStringList{"old"};
        QVERIFY(other.open());
        QVERIFY(AccountService::RemoveAccountPassword());
        QVERIFY(Account().AccountPasswordDigest.isEmpty());
        QCOMPARE(storedPasswordOf(other.path(), DbPassword()), QStringLiteral(" "));
        QVERIFY(keptCopies("older2.lmz").isEmpty());
        QVERIFY(boxes.texts().isEmpty());
    }

    void aFailedChangeLeavesTheAccountAsItWas()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("busy");
        QVERIFY(AccountService::SetAccountPassword("A"));
        const QString digest = Account().AccountPasswordDigest;
        addTask("kept");
        const QString before = rowsOf(Db());
        // Another reader holds the file, so the new key cannot be committed.
        Database reader;
        QVERIFY(reader.open(acc.path(), keyOf("A")));
        sqlite3_stmt* reading = reader.prepare("select * from mytask", {});
        QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
        sqlite3_busy_timeout(Db().handle(), 50);
        QString why;
        QVERIFY(!AccountKey::Change("B", &why));
        QVERIFY(!why.isEmpty());
        reader.release(reading);
        reader.close();

        QCOMPARE(Account().AccountPasswordDigest, digest);
        QVERIFY(!opensWith(acc.path(), keyOf("B")));
        QCOMPARE(rowsOfFile(acc.path(), keyOf("A")), before);
        QCOMPARE(storedPasswordOf(acc.path(), keyOf("A")), digest);
        // The account goes on with its old key.
        QCOMPARE(Db().key(), keyOf("A"));
        addTask("after");
        QCOMPARE(Db().scalar("select count(*) from mytask").toInt(), 2);
        QVERIFY(AccountService::SetAccountPassword("B"));
        QVERIFY(opensWith(acc.path(), keyOf("B")));
    }

    void noCopyNoChange()
    {
        FixedClock clock(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        TestAccount acc("nocopy");
        // A file stands where the backup folder would go: no copy can be made.
        const QString folder = Backup::ResolveBackupDir();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder.chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString why;
        QVERIFY(!AccountKey::Change("A", &why));
        QVERIFY(why.contains("kept"));
        QVERIFY(Account().AccountPasswordDigest.isEmpty());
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
        QVERIFY(AccountService::SetAccountPassword("旧A"));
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
            if (!copiesBefore.contains(c)) newCopy = Backup::ResolveBackupDir() + c;
        QCOMPARE(rowsOfFile(newCopy, keyOf("旧A")), before);

        // The program started again opens it with that password.
        MsgBoxAnswerer boxes;
        acc.ui.passwords = QStringList{survivor};
        QVERIFY(acc.open());
        QCOMPARE(Db().scalar("select count(*) from mytask").toInt(), 200);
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
