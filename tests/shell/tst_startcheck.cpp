// The account opened at program start is checked for damage beside the first
// paint (a read of the whole file in a worker thread) instead of before it:
// a sound file stays the account once the check has passed; a damaged one
// is closed again with the format message and left exactly as it was.
#include "shell/Install.h"
#include "support/DamagedFile.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestMain.h"
#include "support/TestAccount.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/ModuleView.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderListModel.h"
#include "schedule/ReminderPopup.h"
#include "shell/MainWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

class TestStartCheck : public QObject {
    Q_OBJECT
private:
    // An account of rows enough to span many pages (or of rows given),
    // opened once by this version (as the account of the last run is) and
    // closed again.
    static QString makeFilledAccount(const QString& name, int rows = 300)
    {
        TestAccount made(name, false);
        {
            Database db;
            if (!db.open(made.path(), DbPassword())) return QString();
            for (int i = 0; i < rows; ++i)
                if (!db.exec("insert into mytask (rctitle, text1) values (?, ?)",
                             {QStringLiteral("任务%1").arg(i), QString(200, QLatin1Char('x'))}))
                    return QString();
        }
        if (!made.open()) return QString();
        DataModule::instance()->dbConnection.close();
        Account().accountOpen = false;
        return made.path();
    }

private Q_SLOTS:
    void initTestCase() { InstallModules(); }

    void soundFileStaysTheAccountAfterItsCheck()
    {
        MsgBoxAnswerer boxes;
        DataModule data;
        SharedServices services;
        MainWindow w;
        const QString path = makeFilledAccount("sound");
        QVERIFY(!path.isEmpty());
        QVERIFY(AccountService::openAccountAtStart(path, w));
        QVERIFY(Account().accountOpen);
        Backup::waitForBackgroundChecks();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(Account().accountOpen);
        QCOMPARE(Account().currentDbFile, path);
        QVERIFY(Db().isOpen());
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(w.showView(ViewKind::Task));
        w.releaseModuleViews();
    }

    // A contact's birthday of today pops up at start once the main window
    // has painted, never before it: its window and sound do not hold up the
    // first paint.
    void birthdayOfTodayPopsUpOnceTheWindowHasPainted()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2031, 7, 15), QTime(9, 0)));
        DataModule data;
        SharedServices services;
        InstallReminderPolls(&data);
        MainWindow w;
        const QString path = makeFilledAccount("birthday", 0);
        QVERIFY(!path.isEmpty());
        {
            Database db;
            QVERIFY(db.open(path, DbPassword()));
            QVERIFY(db.exec("insert into userinfo (uname,kzfield2,udtfmt,srtxsj,glrq,nodetype) "
                            "values ('李四','2','阳历',0,'1990-07-15 00:00:00',2)"));
        }
        ReleaseReminderPopupWindow();
        QVERIFY(AccountService::openAccountAtStart(path, w));
        QVERIFY(w.isVisible());
        QVERIFY(!ReminderPopupWindow(false));
        QTRY_VERIFY(ReminderPopupWindow(false) && ReminderPopupWindow(false)->isVisible());
        QCOMPARE(ReminderPopupWindow(false)->model()->rowCount(), 1);
        QCOMPARE(ReminderPopupWindow(false)->model()->entry(0).caption, QStringLiteral("李四-今日阳历生日"));
        ReleaseReminderPopupWindow();
        Backup::waitForBackgroundChecks();
        w.releaseModuleViews();
    }

    void damagedFileIsClosedAfterItsCheckUntouched()
    {
        MsgBoxAnswerer boxes;
        DataModule data;
        SharedServices services;
        MainWindow w;
        const QString path = makeFilledAccount("damaged");
        QVERIFY(!path.isEmpty());
        const QByteArray bytes = DamageMiddleOfFile(path);
        QVERIFY(!bytes.isEmpty());
        // The opening itself does not read the whole file: it succeeds, and
        // the check's answer comes through the event loop. A file of an older
        // version (written at its opening) is checked before, as ever.
        QVERIFY(AccountService::openAccountAtStart(path, w));
        auto* book = w.findChild<QWidget*>(QStringLiteral("accountBookButton"));
        QVERIFY(book);
        QVERIFY(book->isVisibleTo(&w));
        QTRY_COMPARE(boxes.texts(), QStringList{"登陆失败,数据格式错误！"});
        QVERIFY(!Account().accountOpen);
        // The window offers nothing of the account any more.
        QVERIFY(!book->isVisibleTo(&w));
        QVERIFY(!Db().isOpen());
        QVERIFY(!w.view(ViewKind::Task));
        QVERIFY(!w.showView(ViewKind::Task));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        QVERIFY(!QFileInfo::exists(path + "-journal"));
    }

    // A file that its opening would write to (not yet of this version) is
    // checked before it opens, and refused there.
    void olderFileIsCheckedBeforeItOpens()
    {
        MsgBoxAnswerer boxes;
        DataModule data;
        SharedServices services;
        MainWindow w;
        const QString path = makeFilledAccount("older");
        QVERIFY(!path.isEmpty());
        {
            Database db;
            QVERIFY(db.open(path, DbPassword()));
            QVERIFY(db.exec("update usermsg set field1=?", {QStringLiteral("470")}));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek((f.size() / 2 / 1024) * 1024 + 100);
        f.write(QByteArray(600, '\x5a'));
        f.close();
        QVERIFY(!AccountService::openAccountAtStart(path, w));
        QCOMPARE(boxes.texts(), QStringList{"登陆失败,数据格式错误！"});
        QVERIFY(!Account().accountOpen);
    }

    // The check of a window that is gone by its answer does nothing.
    void answerAfterTheWindowWentIsDropped()
    {
        MsgBoxAnswerer boxes;
        DataModule data;
        SharedServices services;
        const QString path = makeFilledAccount("gone");
        QVERIFY(!path.isEmpty());
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek((f.size() / 2 / 1024) * 1024 + 100);
            f.write(QByteArray(600, '\x5a'));
        }
        {
            MainWindow w;
            QVERIFY(AccountService::openAccountAtStart(path, w));
            w.releaseModuleViews();
        }
        Backup::waitForBackgroundChecks();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(boxes.texts().isEmpty());
    }
};

QM_TEST_MAIN(TestStartCheck)
#include "tst_startcheck.moc"
