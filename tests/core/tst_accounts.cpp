// Accounts: the template, opening with and without a password, the folders,
// switching and the values loaded for the whole program.
#include "support/DamagedFile.h"
#include "support/TestMain.h"
#include "support/FakeKeyring.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"

#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Gives the first column of the first row as a number. A query that fails gives -1, so it can't be
// mistaken for the 0 of an empty table. It reads through Db(), so an account has to be open first.
int count(const QString& sql)
{
    SqlQuery q(&Db());
    return RunSql(q, sql) ? q.value(0).toInt() : -1;
}
// A fresh IniFile is built on each call, so a test sees what the account code has put in the
// config by then.
QString iniValue(const QString& section, const QString& key)
{
    IniFile ini(ConfigIniPath());
    return ini.readString(section, key);
}

// Every table's columns and every row, as text: two snapshots are equal when
// nothing changed.
QString snapshot(Database& db)
{
    // The column list goes in before the rows, so an added column shows even in an empty table. A
    // table t with columns a and b and one row 1, 2 becomes "t:a,b", then "1|2|" on the next line.
    QString out;
    for (const QString& t : db.tables()) {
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
} // namespace

// Qt Test runs the private slots as test functions, except init(), which it calls before each of
// them, and accountFolders_data(), which supplies rows to accountFolders(). A TestAccount opens
// its account on construction unless its second argument is false.
class TestAccounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs again before each data row too, so no test may count on files or settings left by an
    // earlier one.
    void init() { TestHome::reset(); }

    void newAccountIsUpgradedOnceAndThenStable()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("first");
        QVERIFY(Account().accountOpen);
        for (const char* t : {"rcmytask", "mytask", "userinfo", "usernote", "newnote"})
            QVERIFY2(Db().hasColumn(t, "googleid"), t);
        // Exact counts catch an upgrade step that fills a table twice: a second run would give 166
        // here, not 83.
        QCOMPARE(count("select count(*) from gtdnotemain"), 83);
        QCOMPARE(count("select count(*) from gtdnote"), 0);
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select field1 from usermsg"));
        QCOMPARE(q.str("field1"), QStringLiteral("520"));
        QCOMPARE(count("select count(*) from mz_mrmy"), 189);
        QCOMPARE(count("select count(*) from quillmarchinfo"), 162);
        QCOMPARE(count("select count(*) from moneytype"), 41);
        // Taken after the first open, which may change the file. The second open must then add no
        // column and no row.
        const QString before = snapshot(Db());
        QVERIFY(acc.open());
        QCOMPARE(snapshot(Db()), before);
        QVERIFY(boxes.texts().isEmpty());
    }

    // A new account is the template as it is: its one usermsg row carries
    // this version's stamp before the account is first opened.
    void newAccountFileCarriesThisVersion()
    {
        const QString path = AccountService::pathForName(QStringLiteral("stamped"));
        QVERIFY(AccountService::createAccountFile(path));
        Database db;
        // The file is opened directly and not through openAccount(), so the stamp read below can't
        // come from an upgrade on opening.
        QVERIFY(db.open(path, DbPassword()));
        SqlQuery q(&db);
        QVERIFY(RunSql(q, "select field1 from usermsg"));
        QVERIFY(!q.eof());
        QCOMPARE(q.str("field1"), QLatin1String(DataVersion));
        // Stepping past the first row must reach the end, which proves there is just one.
        q.next();
        QVERIFY(q.eof());
    }

    void fileNeedsTheDatabasePassword()
    {
        TestAccount acc("keyed", false);
        Database wrong;
        QVERIFY(!wrong.open(acc.path(), "not-the-key"));
        Database none;
        QVERIFY(!none.open(acc.path(), QByteArray()));
        Database right;
        // Opening with the right key shows that the two refusals above were due to the key and not
        // to a broken file.
        QVERIFY(right.open(acc.path(), DbPassword()));
    }

    void calendarTypesAndContactColumns()
    {
        TestAccount acc("styles");
        const auto& styles = Account().calendarStyles;
        QCOMPARE(styles.size(), 9);
        QCOMPARE(styles[0].id, 1);
        QCOMPARE(styles[0].name, QStringLiteral("无"));
        QCOMPARE(styles[1].name, QStringLiteral("重要"));
        QCOMPARE(styles[1].color, QColor(0xFF, 0x80, 0x80));
        // The ids have gaps: the ninth style, at index 8, has id 12. A style's id can't be worked
        // out from its place in the list.
        QCOMPARE(styles[8].id, 12);
        QVERIFY(styles[8].shown);
        const QString cols = AccountService::getUserinfoColumns();
        QVERIFY(!cols.split(',').contains("mypic"));
        QVERIFY(cols.startsWith("keyid,nodelevel,"));
        QVERIFY(cols.endsWith(",googleid"));
    }

    void iconNamesFromTheDatabaseStayInTheStyleFolder()
    {
        TestAccount acc("icons");
        QVERIFY(Db().exec("update daystyle set myimg=?, img=? where id=2",
                          {QStringLiteral("../../evil.ico"), QByteArray(64, 'x')}));
        QVERIFY(Db().exec("update daystyle set myimg=?, img=? where id=3",
                          {QStringLiteral("good.ico"), QByteArray(64, 'y')}));
        // The styles were already loaded when the account opened, so they must be loaded again for
        // the changed rows to count.
        QVERIFY(AccountService::loadCalendarStyles());
        // Taken from res/style/, "../../evil.ico" climbs two levels and would land here. The next
        // check covers a climb of one level.
        QVERIFY(!QFileInfo::exists(AppDir() + "evil.ico"));
        QVERIFY(!QFileInfo::exists(AppDir() + "res/evil.ico"));
        // The plain name does get its file, so icons were really written and the two absences
        // above mean something.
        QVERIFY(QFileInfo::exists(AppDir() + "res/style/good.ico"));
        QCOMPARE(Account().calendarStyles.size(), 9);
    }

    void accountFolders_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("attach");
        QTest::addColumn<QString>("photo");
        QTest::newRow("named") << "a.lmz" << "data/a的附件/" << "data/a的照片/";
        // With nothing before the extension there is no account name to build on, so attachments
        // and photos share one fixed folder.
        QTest::newRow("bare extension") << ".lmz" << "data/墨舟附件文件夹/" << "data/墨舟附件文件夹/";
    }
    void accountFolders()
    {
        QFETCH(QString, file);
        QFETCH(QString, attach);
        QFETCH(QString, photo);
        // No such account file is created here: the folders follow from the path alone, and the
        // call must also create them.
        AccountService::setAccountFolders(AppDir() + "data/" + file);
        QCOMPARE(Account().attachDir, AppDir() + attach);
        QCOMPARE(Account().photoDir, AppDir() + photo);
        QVERIFY(QDir(Account().attachDir).exists());
        QVERIFY(QDir(Account().photoDir).exists());
    }

    void passwordIsAskedThreeTimesAtMost()
    {
        MsgBoxAnswerer boxes;
        TestAccount first("previous");
        TestAccount locked("locked", false);
        // setAccountPassword() takes no path and works on the open account, so the locked one has
        // to be current first.
        QVERIFY(AccountService::openAccount(locked.path(), false, locked.ui));
        QVERIFY(AccountService::setAccountPassword("s3cret "));
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select password from usermsg"));
        QVERIFY(!q.str("password").contains("s3cret"));
        // Going back to the first account gives the refused opens below something to leave in
        // place. The config holds its path relative to the program folder.
        QVERIFY(first.open());
        QCOMPARE(iniValue("SYS", "dbfile"), QStringLiteral("data/previous.lmz"));

        // All three are wrong, the last only because it lacks the trailing blank. Each one brings
        // its own message, and the third ends the attempt.
        locked.ui.passwords = QStringList{"a", "b", "s3cret"};
        QVERIFY(!AccountService::openAccount(locked.path(), false, locked.ui));
        QCOMPARE(boxes.texts(), QStringList({"密码错误,登陆失败！", "密码错误,登陆失败！", "密码错误,登陆失败！"}));
        QCOMPARE(iniValue("SYS", "dbfile"), QStringLiteral("data/previous.lmz"));
        // A refused open must leave the previous account current and open, both in memory and in
        // the config.
        QCOMPARE(Account().currentDbFile, first.path());
        QVERIFY(Account().accountOpen);

        boxes.clear();
        locked.ui.passwords = QStringList{"s3cret"}; // blanks matter
        QVERIFY(!AccountService::openAccount(locked.path(), false, locked.ui));
        locked.ui.passwords = QStringList{"s3cret "};
        QVERIFY(AccountService::openAccount(locked.path(), false, locked.ui));
        QCOMPARE(Account().currentDbFile, locked.path());
        QVERIFY(locked.ui.promptCaptions.last().startsWith("选择账户:locked.lmz"));

        // Removing it: a blank is stored and nothing is asked any more.
        QVERIFY(AccountService::removeAccountPassword());
        QVERIFY(RunSql(q, "select password from usermsg"));
        QCOMPARE(q.str("password"), QStringLiteral(" "));
        // The count so far is kept, so the next open can be shown to add no prompt.
        const int prompts = locked.ui.passwordPrompts;
        QVERIFY(AccountService::openAccount(locked.path(), false, locked.ui));
        QCOMPARE(locked.ui.passwordPrompts, prompts);
    }

    void silentOpenOfAProtectedAccount()
    {
        MsgBoxAnswerer boxes;
        FakeKeyring keyring;
        TestAccount acc("quiet");
        QVERIFY(AccountService::setAccountPassword("pw"));
        {
            // The block ends the IniFile's life before the account code reads the setting.
            IniFile ini(ConfigIniPath());
            ini.writeBool("SYS", "SysPsdOff", false);
        }
        // Opened once with its password, it is kept for the auto-start.
        acc.ui.passwords = QStringList{"pw"};
        QVERIFY(acc.open());
        QVERIFY(AccountService::openAccount(acc.path(), true, acc.ui));
        QVERIFY(Account().windowLocked);
        // The one prompt came from acc.open(). The silent open used the kept password and locked
        // the window instead of asking.
        QCOMPARE(acc.ui.passwordPrompts, 1);
        {
            IniFile ini(ConfigIniPath());
            ini.writeBool("SYS", "SysPsdOff", true);
        }
        // With SysPsdOff set, the same silent open fails, and it does so without a message box.
        QVERIFY(!AccountService::openAccount(acc.path(), true, acc.ui));
        QVERIFY(boxes.texts().isEmpty());
    }

    void olderEncipheredPasswordStillOpensAndBecomesADigest()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("legacy");
        // Writes the older, reversible form straight into the row, since setAccountPassword()
        // would not store it that way.
        QVERIFY(Db().exec("update usermsg set password=?", {encryptHexForTest("old")}));
        acc.ui.passwords = QStringList{"old"};
        QVERIFY(acc.open());
        SqlQuery q(&Db());
        QVERIFY(RunSql(q, "select password from usermsg"));
        QVERIFY(q.str("password").startsWith("pbkdf2-sha256$"));
        // The second open checks the same password against the digest that the first one stored in
        // place of the old text.
        acc.ui.passwords = QStringList{"old"};
        QVERIFY(acc.open());
    }

    void missingOrForeignFiles()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("ok");
        TestAccountUi ui;
        QVERIFY(!AccountService::openAccount(AppDir() + "data/none.lmz", false, ui));
        QCOMPARE(boxes.last(), QStringLiteral("登陆失败,打开不存在的文件！"));
        QFile junk(AppDir() + "data/junk.lmz");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("this is no database at all, not even close......");
        junk.close();
        QVERIFY(!AccountService::openAccount(junk.fileName(), false, ui));
        QCOMPARE(boxes.last(), QStringLiteral("登陆失败,数据格式错误！"));
        // Neither failure may close or replace the account that was open before.
        QCOMPARE(Account().currentDbFile, acc.path());
        QVERIFY(Db().isOpen());
    }

    // A file with a damaged page is refused before it becomes the account,
    // with the format message, and is left exactly as it was.
    void damagedFileIsRefusedUntouched()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("ok");
        const QString damaged = AppDir() + "data/damaged.lmz";
        {
            // The inner block destroys the account helper and the database before the file's bytes
            // are changed.
            TestAccount made("damaged", false);
            Database db;
            QVERIFY(db.open(made.path(), DbPassword()));
            // 300 rows of 200 characters make some 60,000 characters, enough to spread the file
            // over many pages.
            for (int i = 0; i < 300; ++i)
                QVERIFY(db.exec("insert into mytask (rctitle, text1) values (?, ?)",
                                {QStringLiteral("任务%1").arg(i), QString(200, QLatin1Char('x'))}));
        }
        // Returns the file's contents after the damage, which are compared with the file again
        // once the open is refused.
        const QByteArray bytes = DamageMiddleOfFile(damaged);
        QVERIFY(!bytes.isEmpty());
        TestAccountUi ui;
        QVERIFY(!AccountService::openAccount(damaged, false, ui));
        QCOMPARE(boxes.last(), QStringLiteral("登陆失败,数据格式错误！"));
        QCOMPARE(Account().currentDbFile, acc.path());
        QVERIFY(AccountService::samePath(Db().path(), acc.path()));
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        // A journal left beside the file would mean that a write to it had been started.
        QVERIFY(!QFileInfo::exists(damaged + "-journal"));
    }

    void creatingOverAnExistingAccountKeepsTheOldFile()
    {
        TestAccount acc("twice", false);
        {
            Database db;
            QVERIFY(db.open(acc.path(), DbPassword()));
            QVERIFY(db.exec("insert into mytask (rctitle) values ('keep me')"));
        }
        QVERIFY(AccountService::createAccountFile(acc.path()));
        QDir backups(Backup::resolveBackupDir());
        // The leading star allows for whatever the backup puts before the old file name.
        const QStringList kept = backups.entryList({"*twice.lmz"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        Database old;
        QVERIFY(old.open(backups.filePath(kept.first()), DbPassword()));
        // The row added above is found in the backup, while the new file at the old path starts
        // with an empty mytask.
        QCOMPARE(old.scalar("select count(*) from mytask").toInt(), 1);
        Database fresh;
        QVERIFY(fresh.open(acc.path(), DbPassword()));
        QCOMPARE(fresh.scalar("select count(*) from mytask").toInt(), 0);
    }

private:
    static QString encryptHexForTest(const QString& s);
};

#include "core/TextCipher.h"
// Turns text into the enciphered hex form under DesKey(), the form the older password test stores.
QString TestAccounts::encryptHexForTest(const QString& s) { return EncryptHex(s, DesKey()); }

// The .moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file.
QM_TEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
