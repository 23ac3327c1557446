// End to end in the running program's parts: the main window, the task view
// and editor, the data module's reminder timer and the reminder pop-up. A task
// saved with a reminder two minutes ahead pops up at the first tick after its
// time, and 标记完成 in the pop-up completes it in the task view.
#include "shell/Install.h"
#include "support/TestMain.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/ReminderProgram.h"
#include "support/TestAccount.h"
#include "support/Widgets.h"

#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/RunSql.h"
#include "platform/SoundPlayer.h"
#include "schedule/ReminderListModel.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderPopup.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/Tasks.h"

#include <QLineEdit>
#include <QCheckBox>
#include <QDateEdit>
#include <QTimeEdit>

class TestEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void taskReminderPopsUpOnTime()
    {
        InstallModules();
        const QDateTime start(QDate(2026, 12, 14), QTime(9, 0, 5));
        ReminderProgram p(start, "e2e");
        FixedClock& clock = p.clock;
        TestAccount& acc = p.account;
        QVERIFY(p.main.showView(ViewKind::Task));

        const QDateTime due = start.addSecs(120);
        QPointer<TaskEditor> e = p.saveTaskWithReminder(QStringLiteral("给房东打电话"), due);
        QVERIFY(e);
        const qint64 id = Db().scalar("select id from mytask where rctitle='给房东打电话'").toLongLong();
        QVERIFY(id > 0);

        // Ticks every 15 seconds: nothing before the minute, the pop-up at it.
        acc.data()->alarmTimer.start();
        int ticks = 0;
        while (Clock::now() < QDateTime(due.date(), QTime(due.time().hour(), due.time().minute()))) {
            acc.data()->alarmTimerTimer();
            QVERIFY(!ReminderPopupWindow(false) || ReminderPopupWindow(false)->model()->rowCount() == 0);
            clock.advance(15);
            ++ticks;
        }
        acc.data()->alarmTimerTimer();
        ReminderPopup* pop = ReminderPopupWindow(false);
        QVERIFY(pop);
        QVERIFY(pop->isVisible());
        QCOMPARE(pop->model()->rowCount(), 1);
        QCOMPARE(pop->model()->entry(0).caption, QStringLiteral("给房东打电话"));
        QCOMPARE(pop->windowTitle(), QStringLiteral("1 个提醒"));
        // Never again.
        clock.advance(15);
        acc.data()->alarmTimerTimer();
        QCOMPARE(pop->model()->rowCount(), 1);

        // 标记完成 on the entry completes the task, in the account and in the
        // task view, and draws the entry struck out.
        pop->selectRow(0);
        QVERIFY(TestWidgets::clickButton(pop, "标记完成"));
        QCOMPARE(Db().scalar("select progress from mytask where id=?", {id}).toInt(), 100);
        QCOMPARE(Db().scalar("select txxxmsg from mytask where id=?", {id}).toString(), QStringLiteral("已完成"));
        QCOMPARE(Db().scalar("select min(rwjindw) from rwtable where groupid=?", {id}).toInt(), 100);
        QVERIFY(pop->model()->data(pop->model()->index(0, 0), Qt::FontRole).value<QFont>().strikeOut());
        auto* tree = p.main.findChild<TaskTreeModel*>();
        QVERIFY(tree);
        QVERIFY(tree->forest().task(int(id)));
        QCOMPARE(tree->forest().task(int(id))->progress, 100);
        ReleaseReminderPopupWindow();
        QVERIFY(ticks >= 7);
    }
};

QM_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
