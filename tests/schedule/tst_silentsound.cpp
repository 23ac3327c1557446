// A machine where sound cannot play (the media framework finds none of its
// plugins): 试听 and a reminder coming due stay silent instead of taking the
// program down, and the reminder's pop-up still shows.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/RunSql.h"
#include "platform/SoundPlayer.h"
#include "schedule/ReminderListModel.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderActionDialog.h"
#include "schedule/ReminderPopup.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"
#include "tasks/Tasks.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>

// Drives one reminder from the task editor through to its pop-up with playback disabled from the
// outset. Qt Test calls initTestCase first and then the other slots in the order declared. The
// environment is therefore set before any player exists, and playback is shown to be impossible
// before the long scenario relies on silence. That scenario moves a fixed clock and calls the
// timer handlers by hand, so it never waits for real time to pass.
class TestSilentSound : public QObject {
    Q_OBJECT
    QTemporaryDir noPlugins_;

private Q_SLOTS:
    void initTestCase()
    {
        // Playback made impossible: the media framework looks for its plugins
        // in an empty folder only.
        QVERIFY(noPlugins_.isValid());
        qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", QFile::encodeName(noPlugins_.path()));
        qputenv("GST_PLUGIN_SYSTEM_PATH", QFile::encodeName(noPlugins_.path()));
        qputenv("GST_PLUGIN_PATH_1_0", QFile::encodeName(noPlugins_.path()));
        // GStreamer caches the plugins it has found in a registry file. A fresh one in the empty
        // folder keeps a cached list from elsewhere out of play.
        qputenv("GST_REGISTRY_1_0", QFile::encodeName(noPlugins_.path() + "/registry.bin"));
        qunsetenv("QT_MEDIA_BACKEND");
        InstallModules();
        InstallDefaultSounds();
    }

    void playbackIsKnownToBeImpossible()
    {
        QVERIFY(!SoundPlayer::playbackAvailable());
        QVERIFY(!SoundPlayer::playbackProblem().isEmpty());
        SoundPlayer p;
        QVERIFY(!p.play(AppDir() + "res/sound/DefaultAlarm.wav"));
        QVERIFY(!p.isPlaying());
    }

    void reminderStillPopsUpWithoutSound()
    {
        // Locals are destroyed in reverse order, so the box answerer outlives the account, the
        // window and the services.
        MsgBoxAnswerer boxes;
        const QDateTime start(QDate(2026, 12, 14), QTime(9, 0, 5));
        FixedClock clock(start);
        SharedServices services;
        MainWindow w;
        TestAccount acc("silent");
        InstallReminderPolls(acc.data());
        InstallModules();
        Tasks::SetReminderActionPicker([](QWidget* parent, QString& path) { return ChooseReminderAction(parent, path); });
        w.show();
        QVERIFY(w.showView(ViewKind::Task));

        Tasks::NewTask();
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e);
        // 试听 in 提醒设置 on this machine: silence, the editor stays.
        bool seen = false;
        // Queued before the link is activated, because the dialog's modal loop holds up the emit
        // below and this has to run inside that loop. If no dialog is active, seen stays false and
        // the check after the emit fails.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ReminderActionDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen = true;
            QVERIFY(TestWidgets::clickButton(dialog, "试听"));
            QVERIFY(!dialog->player().isPlaying());
            QVERIFY(TestWidgets::clickButton(dialog, "确定"));
        });
        Q_EMIT e->reminderLink->linkActivated(QStringLiteral("设置"));
        QVERIFY(seen);
        QVERIFY(e->isVisible());

        e->subjectEdit->setText(QStringLiteral("交房租"));
        e->isalarm->setChecked(true);
        const QDateTime due = start.addSecs(120);
        e->remindDateEdit->setDate(due.date());
        // Seconds are dropped: 09:00:05 plus 120 seconds is 09:02:05, entered as 09:02:00.
        // Advancing the clock by 180 seconds to 09:03:05 then puts it 65 seconds past due.
        e->remindTimeEdit->setTime(QTime(due.time().hour(), due.time().minute()));
        e->actSave->trigger();
        e->close();
        QCOMPARE(Db().scalar("select count(*) from mytask where rctitle='交房租'").toInt(), 1);

        clock.advance(180);
        acc.data()->alarmTimerTimer();
        ReminderPopup* pop = ReminderPopupWindow(false);
        QVERIFY(pop);
        QVERIFY(pop->isVisible());
        QCOMPARE(pop->model()->rowCount(), 1);
        QCOMPARE(pop->model()->entry(0).caption, QStringLiteral("交房租"));
        QVERIFY(!pop->player().isPlaying());
        QCOMPARE(Db().scalar("select gqwtx from rwtable where rctitle='交房租'").toInt(), 1);
        // Snoozing and coming back is silent too.
        pop->snoozeButtonClicked();
        // One tick short of the end, so the single call below completes the snooze: with 300
        // seconds, the count goes from 299 to 300.
        pop->snoozeTicks = pop->snoozeSeconds - 1;
        pop->snoozeTick();
        QVERIFY(pop->isVisible());
        ReleaseReminderPopupWindow();
        // Both hooks are emptied before the locals go, so a later timer tick has no poll to call
        // during teardown.
        acc.data()->onReminderPoll = nullptr;
        acc.data()->onMemoPoll = nullptr;
    }
};

QM_TEST_MAIN(TestSilentSound)
#include "tst_silentsound.moc"
