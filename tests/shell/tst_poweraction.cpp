// 定时关机 in the running program: the program's pending work is saved before
// the system is asked, but the account and the views stay until the system
// takes the request. A refusal leaves everything working and says so.
#include "shell/Install.h"
#include "support/FakePower.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/AccountState.h"
#include "core/InstallSettings.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/Database.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "shell/TimedShutdownDialog.h"
#include "tasks/TaskEditor.h"
#include "tasks/Tasks.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimeEdit>

namespace {
// Each test pins the clock to this moment and armShutdown sets the dialog to the same time of day,
// so the shutdown is due at once and no test has to wait for it.
const QDateTime kEvening(QDate(2026, 5, 6), QTime(22, 0, 0));

// Counts through a second, read-only connection, so a title still sitting in an editor is not
// counted, and the check works after the program has closed its own connection. A file that will
// not open gives -1, which cannot be mistaken for "no such task" (0).
int tasksInFile(const QString& file, const QString& title)
{
    Database db;
    if (!db.open(file, DbPassword(), Database::Mode::ReadOnly)) return -1;
    return db.scalar("select count(*) from mytask where rctitle=?", {title}).toInt();
}

// Opens 工具 › 定时关机 and arms it for now.
TimedShutdownDialog* armShutdown(MainWindow& w)
{
    QAction* item = nullptr;
    for (QAction* a : w.toolsMenu()->actions())
        if (a->text() == QStringLiteral("定时关机")) item = a;
    if (!item) return nullptr;
    item->trigger();
    TimedShutdownDialog* d = TimedShutdownDialog::shared();
    if (!d) return nullptr;
    d->timeEdit->setTime(kEvening.time());
    TestWidgets::clickButton(d, "启动");
    return d;
}
} // namespace

class TestPowerAction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { InstallModules(); }
    void init() { TestHome::reset(); }

    void refusedShutdownLeavesTheProgramWorking()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kEvening);
        FakePower power;
        power.accept = false;
        SharedServices services;
        MainWindow w;
        TestAccount acc("power");
        InstallModules();
        w.show();
        QVERIFY(w.showView(ViewKind::Task));
        TimedShutdownDialog* d = armShutdown(w);
        QVERIFY(d && d->isArmed());

        // The timer's handler is called directly, so the whole request has run by the next line.
        d->timercloseTimer();
        QCOMPARE(power.requests, QList<Power::Action>{Power::Action::Shutdown});
        QCOMPARE(boxes.last(), QStringLiteral("系统拒绝了关机请求，计算机没有关闭，墨舟继续运行。"));
        QVERIFY(acc.data()->isConnected());
        QVERIFY(w.view(ViewKind::Task));
        QVERIFY(!SharedServices::quitRequested());

        // A task saved afterwards is in the account file.
        Tasks::NewTask();
        // QPointer turns null if the editor is destroyed, for instance on closing, instead of
        // dangling.
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e);
        e->subjectEdit->setText(QStringLiteral("关机失败后保存"));
        e->actSave->trigger();
        e->close();
        QCOMPARE(tasksInFile(acc.path(), QStringLiteral("关机失败后保存")), 1);
        delete d;
    }

    void acceptedShutdownSavesThenCloses()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(kEvening);
        SharedServices services;
        MainWindow w;
        TestAccount acc("power2");
        InstallModules();
        w.show();
        Tasks::NewTask();
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e);
        e->subjectEdit->setText(QStringLiteral("关机前未保存"));
        bool connectedAtRequest = false;
        // Samples the connection from inside the request. Once timercloseTimer() returns the
        // account is already closed, so only a reading taken here can show that it was still open
        // when the system was asked.
        struct WatchingPower : FakePower {
            bool* connected = nullptr;
            Answer shutdown() override
            {
                *connected = DataModule::instance()->isConnected();
                return FakePower::shutdown();
            }
        };
        TimedShutdownDialog* d = armShutdown(w);
        QVERIFY(d);
        {
            WatchingPower watching;
            watching.connected = &connectedAtRequest;
            // Queued beforehand because the question is put while timercloseTimer() runs; Yes is
            // what gets the open editor's task into the file.
            boxes.queue(QMessageBox::Yes); // 是否保存资料
            d->timercloseTimer();
            QCOMPARE(watching.requests, QList<Power::Action>{Power::Action::Shutdown});
        }
        // Together with the isConnected() check below this fixes the order: open at the request,
        // closed after it was accepted.
        QVERIFY(connectedAtRequest);
        QCOMPARE(tasksInFile(acc.path(), QStringLiteral("关机前未保存")), 1);
        QVERIFY(!acc.data()->isConnected());
        QVERIFY(SharedServices::quitRequested());
        delete d;
    }
};

QM_TEST_MAIN(TestPowerAction)
#include "tst_poweraction.moc"
