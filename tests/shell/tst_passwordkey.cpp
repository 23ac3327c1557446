// An account with a password is encrypted with it, driven through the real
// main window: 文件 › 密码保护 and the next start, the auto-start with and
// without a kept password and the tray's 登陆, the restore of a copy made
// under another password, a change that cannot be written, and the setting
// that makes reminders wait for the password.
#include "support/FakeKeyring.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/AccountKey.h"
#include "core/AccountState.h"
#include "core/BackgroundBackup.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/RunSql.h"
#include "schedule/ReminderListModel.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderPopup.h"
#include "shell/BackupCommands.h"
#include "shell/Install.h"
#include "core/ProgramSettings.h"
#include "shell/RestoreDialog.h"
#include "core/PasswordPromptDialog.h"
#include "shell/MainWindow.h"
#include "core/NewPasswordDialog.h"
#include "shell/SettingsDialog.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <sqlite3.h>

namespace {

// Acts on the first visible dialog of type T once it shows, while the object
// lives (the dialog's own event loop runs the polling).
template <typename T>
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(T*)> act) : act_(std::move(act))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                T* t = qobject_cast<T*>(w);
                if (!t || !t->isVisible()) continue;
                timer_.stop();
                ++count_;
                act_(t);
                return;
            }
        });
        timer_.start();
    }
    int count() const { return count_; }

private:
    std::function<void(T*)> act_;
    QTimer timer_;
    int count_ = 0;
};

bool opensWith(const QString& path, const QByteArray& key)
{
    Database db;
    return db.open(path, key, Database::Mode::ReadOnly);
}

// The program ends: the account's connection closes with it. (The main
// window's own close would end the test's event loops as well.)
void endProgram()
{
    if (DataModule* d = DataModule::instance()) d->dbConnection.close();
    Account().accountOpen = false;
}

void setSys(const QString& key, bool value)
{
    IniFile ini(ConfigIniPath());
    ini.writeBool("SYS", key, value);
}

} // namespace

class TestPasswordKey : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        Backup::resetAutoBackupTime();
        Account() = AccountState();
    }
    void cleanup()
    {
        delete RestoreDialog::shared();
        ReleaseReminderPopupWindow();
        Account() = AccountState();
    }

    void setFromTheFileMenuThenStartAgain()
    {
        MsgBoxAnswerer boxes;
        DataModule data;
        QString path;
        {
            SharedServices services;
            MainWindow w;
            path = AccountService::pathForName("日常");
            QVERIFY(AccountService::createAccountFile(path));
            QVERIFY(w.openAccount(path, false));
            QVERIFY(Db().exec("insert into mytask (rctitle) values (?)", {QStringLiteral("买菜")}));

            DialogAnswer<NewPasswordDialog> setPassword([](NewPasswordDialog* d) {
                d->passwordEdit->setText(QStringLiteral("秘密1"));
                d->confirmEdit->setText(QStringLiteral("秘密1"));
                QVERIFY(TestWidgets::clickButton(d, QStringLiteral("确定")));
            });
            QVERIFY(TestWidgets::triggerAction(w.fileMenu(), QStringLiteral("密码保护")));
            QCOMPARE(setPassword.count(), 1);
            // It ends saying so.
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("密码保护设置完成！")});
            boxes.clear();
            endProgram();
        }
        QVERIFY(!Db().isOpen());
        QVERIFY(!opensWith(path, DbPassword()));
        QVERIFY(opensWith(path, QStringLiteral("秘密1").toUtf8()));

        // Started again: the password comes first, before any window.
        SharedServices services;
        MainWindow w;
        QString caption;
        bool windowShown = true;
        DialogAnswer<PasswordPromptDialog> prompt([&](PasswordPromptDialog* d) {
            caption = d->promptGroup->title();
            windowShown = w.isVisible();
            d->passwordEdit->setText(QStringLiteral("秘密1"));
            d->accept();
        });
        QCOMPARE(Account().currentDbFile, path);
        QVERIFY(w.openAccount(Account().currentDbFile, false));
        QCOMPARE(prompt.count(), 1);
        QCOMPARE(caption, QStringLiteral("选择账户:日常.lmz"));
        QVERIFY(!windowShown);
        QVERIFY(w.isVisible());
        QCOMPARE(Db().scalar("select rctitle from mytask").toString(), QStringLiteral("买菜"));
        QVERIFY(boxes.texts().isEmpty());
        endProgram();
    }

    void autoStartWithAndWithoutTheKeptPassword()
    {
        MsgBoxAnswerer boxes;
        FakeKeyring keyring;
        const QDateTime start(QDate(2026, 3, 2), QTime(8, 0, 5));
        FixedClock clock(start);
        setSys("SysPsdOff", false);
        DataModule data;
        InstallReminderPolls(&data);
        const QString path = AccountService::pathForName("auto");
        {
            SharedServices services;
            MainWindow w;
            QVERIFY(AccountService::createAccountFile(path));
            QVERIFY(w.openAccount(path, false));
            QVERIFY(AccountService::setAccountPassword("pw"));
            QVERIFY(Db().exec("insert into rwtable (rctitle,alarmdate,rwjindw,gqwtx,groupid,isalarm) values (?,?,0,0,7,1)",
                              {QStringLiteral("交房租"), start.addSecs(60)}));
            endProgram();
        }

        // No kept password: the auto-start opens nothing and asks nothing.
        {
            SharedServices services;
            MainWindow w;
            DialogAnswer<PasswordPromptDialog> prompt([](PasswordPromptDialog* d) {
                QTest::keyClicks(d->passwordEdit, "pw");
                d->accept();
            });
            QVERIFY(!w.openAccount(path, true));
            QVERIFY(!Account().accountOpen);
            QVERIFY(!w.isVisible());
            QCOMPARE(prompt.count(), 0);
            // The tray offers 登陆, which asks the password and opens it.
            QAction* login = TestWidgets::findByText<QAction>(w.trayLoginMenu(), QStringLiteral("登陆"));
            QVERIFY(login);
            login->trigger();
            QCOMPARE(prompt.count(), 1);
            QVERIFY(Account().accountOpen);
            QVERIFY(w.isVisible());
            QCOMPARE(keyring.entries.size(), 1);
            endProgram();
        }

        // With it: the account opens unseen, reminders run, the window stays locked.
        {
            SharedServices services;
            MainWindow w;
            DialogAnswer<PasswordPromptDialog> prompt([](PasswordPromptDialog* d) { d->reject(); });
            QVERIFY(w.openAccount(path, true));
            QVERIFY(Account().accountOpen);
            QVERIFY(Account().windowLocked);
            QVERIFY(!w.isVisible());
            QCOMPARE(prompt.count(), 0);
            clock.advance(60);
            data.alarmTimerTimer();
            ReminderPopup* pop = ReminderPopupWindow(false);
            QVERIFY(pop);
            QVERIFY(pop->isVisible());
            QCOMPARE(pop->model()->entry(0).caption, QStringLiteral("交房租"));
            // Showing the window asks for the password first.
            w.toggleMainWindow();
            QCOMPARE(prompt.count(), 1);
            QVERIFY(!w.isVisible());
            ReleaseReminderPopupWindow();
            endProgram();
        }
        QVERIFY(boxes.texts().isEmpty());
    }

    void reminderSettingForgetsTheKeptPassword()
    {
        MsgBoxAnswerer boxes;
        FakeKeyring keyring;
        setSys("SysPsdOff", false);
        TestAccount acc("kept");
        QVERIFY(AccountService::setAccountPassword("pw"));
        acc.ui.passwords = QStringList{"pw"};
        QVERIFY(acc.open());
        QCOMPARE(keyring.entries.size(), 1);
        Settings().load();

        SettingsDialog dlg;
        QVERIFY(!dlg.cbRemindAfterPassword->isChecked());
        dlg.cbRemindAfterPassword->setChecked(true);
        QVERIFY(TestWidgets::clickButton(&dlg, QStringLiteral("应用")));
        QVERIFY(keyring.entries.isEmpty());
        QVERIFY(boxes.texts().isEmpty());
    }

    // Every kind of copy the program makes before 密码保护 (the automatic
    // backup, 备份数据库 and 选项 › 数据备份 › 马上备份 under their proposed
    // names, the copy a restore keeps, and a copy of the file the user made
    // by hand under a name of their own) is re-keyed by it, whatever its
    // name: no file under the home opens with the installation's key
    // afterwards, and every copy restores with the password.
    void everyCopyIsKeyedWhenTheAccountIsProtected()
    {
        InstallModules();
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
        DataModule data;
        InstallDataModule(data);
        SharedServices services;
        MainWindow w;
        const QString path = AccountService::pathForName(QStringLiteral("家庭"));
        QVERIFY(AccountService::createAccountFile(path));
        QVERIFY(w.openAccount(path, false));
        // Another account of the same home is not this one's to re-key.
        const QString other = AccountService::pathForName(QStringLiteral("别人"));
        QVERIFY(AccountService::createAccountFile(other));
        QVERIFY(Db().exec("insert into mytask (rctitle) values (?)", {QStringLiteral("最早")}));

        // 自动备份, by the data module's timer, in the background.
        DataModule::instance()->dbbakTimerTimer();
        QVERIFY(data.findChild<BackgroundBackup*>()->waitUntilDone(60000));
        // 备份数据库 and 马上备份, each under the name it proposes.
        BackupFileDialogs::save = [](QWidget*, const QString&, const QString&, const QString& proposed) { return proposed; };
        QVERIFY(TestWidgets::triggerAction(w.fileMenu(), QStringLiteral("备份数据库")));
        DialogAnswer<SettingsDialog> settings([](SettingsDialog* d) {
            QVERIFY(d->selectNode(QStringLiteral("数据备份")));
            d->btBackupNow->click();
            d->btCancel->click();
        });
        QVERIFY(TestWidgets::triggerAction(w.toolsMenu(), QStringLiteral("选项")));
        QCOMPARE(settings.count(), 1);
        BackupFileDialogs::reset();
        // 恢复数据库 of the automatic copy keeps the account first.
        clock.advance(60);
        DialogAnswer<RestoreDialog> restore([](RestoreDialog* d) {
            d->selectEntry(QStringLiteral("0304102030_家庭"));
            QVERIFY(TestWidgets::clickButton(d, QStringLiteral("恢复")));
        });
        QVERIFY(TestWidgets::triggerAction(w.fileMenu(), QStringLiteral("恢复数据库")));
        QCOMPARE(restore.count(), 1);
        // A copy by hand, named as the user liked.
        QVERIFY(QDir().mkpath(AppDir() + "data/old"));
        QVERIFY(QFile::copy(Backup::defaultBackupDir() + "0304102030_家庭.lmz", AppDir() + "data/old/留底.lmz"));

        const QStringList copies = {Backup::defaultBackupDir() + "0304102030_家庭.lmz", AppDir() + "20260304家庭.lmz",
                                    AppDir() + "20260304bak.lmz", Backup::defaultBackupDir() + "0304102130_restore_家庭.lmz",
                                    AppDir() + "data/old/留底.lmz"};
        for (const QString& copy : copies) QVERIFY2(opensWith(copy, DbPassword()), qPrintable(copy));

        DialogAnswer<NewPasswordDialog> setPassword([](NewPasswordDialog* d) {
            d->passwordEdit->setText(QStringLiteral("秘密2"));
            d->confirmEdit->setText(QStringLiteral("秘密2"));
            QVERIFY(TestWidgets::clickButton(d, QStringLiteral("确定")));
        });
        QVERIFY(TestWidgets::triggerAction(w.fileMenu(), QStringLiteral("密码保护")));
        QCOMPARE(setPassword.count(), 1);

        QStringList open;
        QDirIterator it(TestHome::path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            Database db;
            if (file != other && db.open(file, DbPassword(), Database::Mode::ReadOnly) &&
                db.scalar("select count(*) from sqlite_master").toInt() > 0)
                open << file;
        }
        QVERIFY2(open.isEmpty(), qPrintable(open.join(", ")));
        QVERIFY(opensWith(other, DbPassword()));
        QVERIFY(boxes.texts().contains(QStringLiteral("数据恢复完成！")));
        endProgram();

        // Each copy restores with the password.
        TestAccountUi ui;
        QVERIFY(AccountService::openAccount(path, false, ui, QStringLiteral("秘密2")));
        for (const QString& copy : copies) {
            clock.advance(60);
            QString password;
            ui.passwords = QStringList{QStringLiteral("秘密2")};
            QCOMPARE(AccountKey::unlockBackup(copy, ui, password), AccountKey::BackupAccess::Readable);
            QCOMPARE(Backup::restoreFrom(copy, ui, password), Backup::RestoreResult::Restored);
            QCOMPARE(Db().scalar("select rctitle from mytask").toString(), QStringLiteral("最早"));
        }
        endProgram();
    }

    void restoringACopyMadeUnderAnotherPassword()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10)));
        TestAccount acc("work");
        QVERIFY(AccountService::setAccountPassword("A"));
        QVERIFY(Db().exec("insert into mytask (rctitle) values ('in the copy')"));
        QVERIFY(Backup::autoBackupTick());
        clock.advance(60);
        QVERIFY(AccountService::setAccountPassword("B"));

        auto restore = [&](const QStringList& passwords) {
            acc.ui.passwords = passwords;
            bool driven = false;
            QTimer::singleShot(0, [&] {
                RestoreDialog* dlg = RestoreDialog::shared();
                driven = true;
                dlg->selectEntry("0607080910_work");
                QVERIFY(TestWidgets::clickButton(dlg, QStringLiteral("恢复")));
                if (dlg->isVisible()) dlg->reject();
            });
            RestoreAccountCommand(nullptr, acc.ui);
            QVERIFY(driven);
        };

        // The password of now does not open it.
        restore({"B"});
        QCOMPARE(boxes.texts(), QStringList{"无法打开该帐户!"});
        QCOMPARE(acc.ui.promptCaptions, QStringList{"选择账户:0607080910_work.lmz"});
        QVERIFY(opensWith(acc.path(), "B"));
        // Cancel asks nothing more.
        boxes.clear();
        restore({});
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(opensWith(acc.path(), "B"));

        // Its own password does, once: the restored account opens with it.
        restore({"A"});
        QCOMPARE(boxes.texts(), (QStringList{"软件将关闭当前账户并恢复备份，\n当前账户将被覆盖，继续吗？", "数据恢复完成！"}));
        QCOMPARE(acc.ui.passwordPrompts, 3);
        QVERIFY(Account().accountOpen);
        QVERIFY(opensWith(acc.path(), "A"));
        QVERIFY(VerifyPassword("A", Account().accountPasswordDigest));
        QCOMPARE(Db().scalar("select count(*) from mytask where rctitle='in the copy'").toInt(), 1);
    }

    void aChangeThatCannotBeWrittenIsReported()
    {
        MsgBoxAnswerer boxes;
        TestAccount acc("held");
        QVERIFY(AccountService::setAccountPassword("A"));
        // Another reader holds the file, so the new key cannot be committed.
        Database reader;
        QVERIFY(reader.open(acc.path(), "A"));
        sqlite3_stmt* reading = reader.prepare("select * from usermsg", {});
        QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
        Db().setBusyTimeout(50);

        bool stayedOpen = false;
        DialogAnswer<NewPasswordDialog> setPassword([&](NewPasswordDialog* d) {
            d->passwordEdit->setText("B");
            d->confirmEdit->setText("B");
            d->okButton->click();
            stayedOpen = d->isVisible();
            d->cancelButton->click();
        });
        NewPasswordDialog::run(nullptr);
        QCOMPARE(setPassword.count(), 1);
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().startsWith(QStringLiteral("密码保存失败！")) && boxes.last().contains(QStringLiteral("账户正忙")),
                 qPrintable(boxes.last()));
        QVERIFY(stayedOpen);
        reader.release(reading);
        reader.close();
        QVERIFY(opensWith(acc.path(), "A"));
        QVERIFY(!opensWith(acc.path(), "B"));
        QVERIFY(VerifyPassword("A", Account().accountPasswordDigest));
        QVERIFY(Db().exec("insert into mytask (rctitle) values ('still working')"));
    }
};

QM_TEST_MAIN(TestPasswordKey)
#include "tst_passwordkey.moc"
