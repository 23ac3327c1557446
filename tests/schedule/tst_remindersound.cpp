// Reminder sounds through the real player of the media framework, as the
// set-up command installs it: 试听 in 提醒设置 plays the file to its end,
// and a task reminder coming due shows its pop-up and plays its sound, with
// the program still running afterwards.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/ReminderProgram.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QTimer>

class TestReminderSound : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        InstallModules();
        InstallDefaultSounds();
    }

    void playbackWorksOnAMachineSetUpByTheReadme()
    {
        // setup.sh installs the media framework's plugins and audio outputs.
        QVERIFY2(SoundPlayer::playbackAvailable(), qPrintable(SoundPlayer::playbackProblem()));
    }

    void listenPlaysTheFileToItsEnd()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("listen");
        InstallModules();
        Tasks::SetReminderActionPicker([](QWidget* parent, QString& path) { return ChooseReminderAction(parent, path); });
        w.show();
        Tasks::NewTask();
        QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
        QVERIFY(e);

        // 设置 beside the reminder opens 提醒设置 with the default sound; 试听 plays it.
        bool seen = false, played = false, ended = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ReminderActionDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen = true;
            QCOMPARE(dialog->soundEdit->text(), AppDir() + "res/sound/DefaultAlarm.wav");
            QSignalSpy finished(&dialog->player(), &SoundPlayer::finished);
            QVERIFY(TestWidgets::clickButton(dialog, "试听"));
            played = dialog->player().isPlaying();
            ended = finished.wait(15000) || finished.count() == 1;
            QVERIFY(TestWidgets::clickButton(dialog, "确定"));
        });
        Q_EMIT e->reminderLink->linkActivated(QStringLiteral("设置"));
        QVERIFY(seen);
        QVERIFY(played);
        QVERIFY(ended);
        QVERIFY(e->isVisible()); // the unsaved task is still there
        e->subjectEdit->setText(QStringLiteral("听过了"));
        QVERIFY(e->saveRecord());
        QCOMPARE(Db().scalar("select count(*) from mytask where rctitle='听过了'").toInt(), 1);
        e->close();
    }

    void dueReminderShowsItsPopUpAndPlaysItsSound()
    {
        const QDateTime start(QDate(2026, 12, 14), QTime(9, 0, 5));
        ReminderProgram p(start, "sound");
        QVERIFY(p.main.showView(ViewKind::Task));

        QPointer<TaskEditor> e = p.saveTaskWithReminder(QStringLiteral("取快递"), start.addSecs(120));
        QVERIFY(e);
        e->close();

        p.clock.advance(180);
        p.account.data()->alarmTimerTimer();
        ReminderPopup* pop = ReminderPopupWindow(false);
        QVERIFY(pop);
        QVERIFY(pop->isVisible());
        QCOMPARE(pop->model()->rowCount(), 1);
        QCOMPARE(pop->soundPath, AppDir() + "res/sound/DefaultAlarm.wav");
        QSignalSpy finished(&pop->player(), &SoundPlayer::finished);
        QVERIFY(pop->player().isPlaying() || finished.count() == 1);
        QVERIFY(finished.count() == 1 || finished.wait(15000));
        // The program goes on: the row is fired once, the account still works.
        QCOMPARE(Db().scalar("select gqwtx from rwtable where rctitle='取快递'").toInt(), 1);
        QVERIFY(pop->isVisible());
        ReleaseReminderPopupWindow();
        p.account.data()->onReminderPoll = nullptr;
        p.account.data()->onMemoPoll = nullptr;
    }
};

QM_TEST_MAIN(TestReminderSound)
#include "tst_remindersound.moc"
