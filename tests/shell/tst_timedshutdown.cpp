// The timed shutdown: the half-second check against the clock, the two
// modes, the countdown box and the program's own close before the session
// ends. The power layer is a fake; nothing real is shut down.
#include "support/FakePower.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "shell/ShutdownCountdownBox.h"
#include "shell/TimedShutdownDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <memory>

// Drives the shutdown dialog by hand: the tests arm it, call timercloseTimer() for the half-second
// tick and read what reached the fake power layer in power_->requests. The clock is set to kTen
// and moves when a test advances it; the dialog's time starts at the same 10:00:00, so one tick
// after arming is already due. The static callback beforePowerAction runs ahead of the request and
// can stop it, while afterPowerAccepted follows a request that went through. The countdown box
// blocks the tick that opens it, so its answer has to be scheduled before that tick.
Q_DECLARE_METATYPE(Power::Action)

namespace {

const QDateTime kTen(QDate(2024, 5, 6), QTime(10, 0, 0));

using Actions = QList<Power::Action>;

// Answers the countdown box once it is up: drive() gets it.
void onCountdownBox(std::function<void(ShutdownCountdownBox*)> drive, bool* seen)
{
    // The zero timer needs an event loop to fire, and the next one to run is the modal box's own.
    // So this must be called before the tick that opens the box, and whatever drive and seen refer
    // to must live until that tick returns.
    QTimer::singleShot(0, [drive = std::move(drive), seen] {
        auto* box = qobject_cast<ShutdownCountdownBox*>(QApplication::activeModalWidget());
        // With no countdown box up, *seen stays false and the caller's QVERIFY(seen) reports it.
        if (!box) return;
        *seen = true;
        drive(box);
    });
}

} // namespace

class TestTimedShutdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The clock comes before the dialog, which takes its starting time of 10:00:00 from it.
        clock_ = std::make_unique<FixedClock>(kTen);
        power_ = std::make_unique<FakePower>();
        TimedShutdownDialog::beforePowerAction = nullptr;
        TimedShutdownDialog::afterPowerAccepted = nullptr;
        w_ = std::make_unique<TimedShutdownDialog>();
    }
    void cleanup()
    {
        // The dialog goes first, so that it does not outlive the clock and the power layer it
        // works with.
        w_.reset();
        power_.reset();
        clock_.reset();
        // The callback is static and the tests' lambdas hold references to their locals, so it
        // must not stay set once a test has returned.
        TimedShutdownDialog::beforePowerAction = nullptr;
    }

    void startsWithTheDefaults()
    {
        QCOMPARE(w_->windowTitle(), QStringLiteral("定时关机"));
        QVERIFY(w_->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(w_->windowFlags() & Qt::WindowMinimizeButtonHint));
        QCOMPARE(w_->timeEdit->time(), QTime(10, 0, 0));
        QVERIFY(w_->shutdownRadio->isChecked());
        QVERIFY(w_->noPromptRadio->isChecked());
        QVERIFY(!w_->isArmed());
        QCOMPARE(w_->closeTimer.interval(), 500);
    }

    void actsAtTheNextOccurrenceOfTheTime()
    {
        int closes = 0;
        TimedShutdownDialog::beforePowerAction = [&] {
            ++closes;
            return true;
        };
        w_->show();
        // One second before the clock's 10:00:00, so the next occurrence is tomorrow, 86399
        // seconds ahead.
        w_->timeEdit->setTime(QTime(9, 59, 59));
        QVERIFY(TestWidgets::clickButton(w_.get(), "启动"));
        QVERIFY(w_->isArmed());
        QVERIFY(!w_->isVisible());
        // Two ticks a second for a whole day, up to the chosen second.
        const QDateTime due(QDate(2024, 5, 7), QTime(9, 59, 59));
        // Each second gets two ticks before the clock moves, as the 500 ms timer would give it. A
        // request that comes too early breaks the loop and fails the check below; otherwise the
        // loop ends at the due second with no tick spent in it.
        while (Clock::now() < due) {
            w_->timercloseTimer();
            w_->timercloseTimer();
            if (!power_->requests.isEmpty()) break;
            clock_->advance(1);
        }
        QVERIFY(power_->requests.isEmpty());
        QCOMPARE(Clock::now(), due);
        w_->timercloseTimer();
        QCOMPARE(power_->requests, Actions{Power::Action::Shutdown});
        QCOMPARE(closes, 1);
        // The session is ending: the second tick of that second asks nothing more.
        QVERIFY(!w_->isArmed());
        w_->timercloseTimer();
        QCOMPARE(power_->requests.size(), 1);
    }

    void actionOfEachButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Power::Action>("action");
        QTest::addColumn<QString>("question");
        // Each row holds the radio button to choose, the action it must request and the question
        // its countdown box must show.
        QTest::newRow("关机") << "关机" << Power::Action::Shutdown << "确定关闭计算机吗？";
        QTest::newRow("重起") << "重起" << Power::Action::Restart << "确定重起计算机吗？";
        QTest::newRow("注销") << "注销" << Power::Action::LogOff << "确定注销计算机吗？";
    }
    void actionOfEachButton()
    {
        QFETCH(QString, button);
        QFETCH(Power::Action, action);
        QFETCH(QString, question);
        QVERIFY(TestWidgets::clickButton(w_.get(), button));
        // The time is left at 10:00:00 and no prompt is the default mode, so the next tick sends
        // the request straight away.
        w_->startButtonClicked();
        w_->timercloseTimer();
        QCOMPARE(power_->requests, Actions{action});

        // With the countdown: the box asks the action's question.
        power_->requests.clear();
        QVERIFY(TestWidgets::clickButton(w_.get(), "提示1分钟后，自动执行"));
        // The clock has not moved since the first request; arming again makes the same second
        // count once more.
        w_->startButtonClicked();
        bool seen = false;
        QString asked;
        // The text is copied while the box is up. Capturing locals by reference works because
        // timercloseTimer() does not return before the box is answered.
        onCountdownBox([&](ShutdownCountdownBox* box) {
            asked = box->messageLabel->text();
            box->okButton->click();
        }, &seen);
        w_->timercloseTimer();
        QVERIFY(seen);
        QCOMPARE(asked, question);
        QCOMPARE(power_->requests, Actions{action});
    }

    void cancelledCountdownDisarms()
    {
        w_->promptFirstRadio->setChecked(true);
        w_->startButtonClicked();
        bool seen = false;
        onCountdownBox([](ShutdownCountdownBox* box) { QVERIFY(TestWidgets::clickButton(box, "取消")); }, &seen);
        w_->timercloseTimer();
        QVERIFY(seen);
        QVERIFY(power_->requests.isEmpty());
        QVERIFY(!w_->isArmed());
        // The next day at that time nothing happens either: 启动 is needed again.
        clock_->advance(24 * 3600);
        w_->timercloseTimer();
        QVERIFY(power_->requests.isEmpty());
    }

    void unansweredCountdownConfirmsItself()
    {
        w_->promptFirstRadio->setChecked(true);
        w_->startButtonClicked();
        bool seen = false;
        int ticks = 0;
        onCountdownBox([&](ShutdownCountdownBox* box) {
            // The limit of 100 ends the loop if the box never closes by itself; the count of ticks
            // is then wrong and the test fails.
            while (box->isVisible() && ticks < 100) {
                box->countDown();
                ++ticks;
            }
        }, &seen);
        w_->timercloseTimer();
        QVERIFY(seen);
        // 61 calls show the numbers 60 down to 0, and the 62nd accepts the box, as countdownBox()
        // checks step by step.
        QCOMPARE(ticks, 62);
        QCOMPARE(power_->requests, Actions{Power::Action::Shutdown});
    }

    void countdownBox()
    {
        ShutdownCountdownBox box(QStringLiteral("确定关闭计算机吗？"));
        QCOMPARE(box.windowTitle(), QStringLiteral("墨舟"));
        QCOMPARE(box.okButton->text(), QStringLiteral("确定"));
        // The timer already runs when the box is built, but no event loop runs in this test, so
        // the count moves by the direct calls alone.
        QVERIFY(box.countdownTimer.isActive());
        QCOMPARE(box.countdownTimer.interval(), 1000);
        box.show();
        // The first call puts 60 on the button, which had no number until then. At 0 the box is
        // still open; it takes one more call to accept it.
        for (int n = 60; n >= 0; --n) {
            box.countDown();
            QCOMPARE(box.okButton->text(), QStringLiteral("确定(%1)").arg(n));
            QVERIFY(box.isVisible());
        }
        box.countDown();
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
        QVERIFY(!box.countdownTimer.isActive());
    }

    void countdownButtonsStopTheTimer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("确定") << "确定" << int(QDialog::Accepted);
        QTest::newRow("取消") << "取消" << int(QDialog::Rejected);
    }
    void countdownButtonsStopTheTimer()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        ShutdownCountdownBox box(QStringLiteral("?"));
        box.show();
        // The box has not counted yet, so its button still reads 确定 without a number.
        QVERIFY(TestWidgets::clickButton(&box, button));
        QCOMPARE(box.result(), result);
        QVERIFY(!box.countdownTimer.isActive());
    }

    void programCloseComesFirst_data()
    {
        QTest::addColumn<bool>("closes");
        // The value is what beforePowerAction returns: true lets the log-off go ahead, false stops
        // it before any request is made.
        QTest::newRow("closed") << true;
        QTest::newRow("kept open") << false;
    }
    void programCloseComesFirst()
    {
        QFETCH(bool, closes);
        Actions seenAtClose;
        TimedShutdownDialog::beforePowerAction = [&] {
            // The list is copied at the moment of the callback; a request made before it would
            // show up in the copy.
            seenAtClose = power_->requests;
            return closes;
        };
        w_->logOffRadio->setChecked(true);
        w_->startButtonClicked();
        w_->timercloseTimer();
        QVERIFY(seenAtClose.isEmpty());
        QCOMPARE(power_->requests, closes ? Actions{Power::Action::LogOff} : Actions{});
        // A close the user stopped gives up the shutdown.
        QVERIFY(!w_->isArmed());
    }

    // A refusal is said once and leaves the timer armed: the same time of
    // the next day asks again.
    void refusedRequestIsSaidAndTriedTheNextDay()
    {
        MsgBoxAnswerer boxes;
        int closes = 0;
        TimedShutdownDialog::afterPowerAccepted = [&] { ++closes; };
        power_->accept = false;
        w_->startButtonClicked();
        // Two ticks fall in the due second, but the refused request is made once and its message
        // is shown once.
        w_->timercloseTimer();
        w_->timercloseTimer();
        QCOMPARE(power_->requests.size(), 1);
        QCOMPARE(boxes.texts(), QStringList{"系统拒绝了关机请求，计算机没有关闭，墨舟继续运行。"});
        QVERIFY(w_->isArmed());
        QCOMPARE(closes, 0);
        // The clock now reads 10:00:01, which no longer matches, although the dialog is still
        // armed.
        clock_->advance(1);
        w_->timercloseTimer();
        QCOMPARE(power_->requests.size(), 1);
        // With the second already passed this makes 24 * 3600 in all, so the clock is back at
        // 10:00:00 on the next day.
        clock_->advance(24 * 3600 - 1);
        power_->accept = true;
        w_->timercloseTimer();
        QCOMPARE(power_->requests.size(), 2);
        QCOMPARE(closes, 1);
        QVERIFY(!w_->isArmed());
        TimedShutdownDialog::afterPowerAccepted = nullptr;
    }

    // 注销 asks the session manager for a normal log-off; where none answers,
    // the forced way only after the user's explicit Yes.
    void logOffIsForcedOnlyAfterYes_data()
    {
        QTest::addColumn<bool>("sessionManager");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("forced");
        QTest::addColumn<int>("closes");
        // NoButton stands for no box at all, so nothing is queued for this row. The last two
        // columns are the expected numbers of forced log-offs and of afterPowerAccepted calls.
        QTest::newRow("session manager") << true << int(QMessageBox::NoButton) << 0 << 1;
        QTest::newRow("none, Yes") << false << int(QMessageBox::Yes) << 1 << 1;
        QTest::newRow("none, No") << false << int(QMessageBox::No) << 0 << 0;
    }
    void logOffIsForcedOnlyAfterYes()
    {
        QFETCH(bool, sessionManager);
        QFETCH(int, answer);
        QFETCH(int, forced);
        QFETCH(int, closes);
        MsgBoxAnswerer boxes;
        if (answer != QMessageBox::NoButton) boxes.queue(QMessageBox::StandardButton(answer));
        int closed = 0;
        TimedShutdownDialog::afterPowerAccepted = [&] { ++closed; };
        power_->sessionManager = sessionManager;
        w_->logOffRadio->setChecked(true);
        w_->startButtonClicked();
        w_->timercloseTimer();
        // The normal request is made first in every row; a forced log-off is counted apart from
        // it, in forcedLogOffs.
        QCOMPARE(power_->requests, Actions{Power::Action::LogOff});
        QCOMPARE(power_->forcedLogOffs, forced);
        QCOMPARE(closed, closes);
        QCOMPARE(boxes.count(), sessionManager ? 0 : 1);
        // The question has to offer No, or the user could not turn down the forced way.
        if (!sessionManager) QVERIFY(boxes.requests().first().buttons & QMessageBox::No);
        TimedShutdownDialog::afterPowerAccepted = nullptr;
    }

    void stopAndEsc()
    {
        w_->show();
        w_->startButtonClicked();
        // Arming hid the window, so it is shown again, and it must be active before it can take
        // the key.
        w_->show();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QTest::keyClick(w_->timeEdit, Qt::Key_Escape);
        QVERIFY(!w_->isVisible());
        // Esc only hides the window and the shutdown stays armed, whereas 中止 below both hides and
        // disarms it.
        QVERIFY(w_->isArmed());
        w_->show();
        QVERIFY(TestWidgets::clickButton(w_.get(), "中止"));
        QVERIFY(!w_->isArmed());
        QVERIFY(!w_->isVisible());
        // The clock still stands at the chosen 10:00:00, so this tick would send a request if the
        // dialog were armed.
        w_->timercloseTimer();
        QVERIFY(power_->requests.isEmpty());
    }

    void windowIsCreatedOnce()
    {
        TimedShutdownDialog* first = TimedShutdownDialog::showShared();
        QVERIFY(first->isVisible());
        first->restartRadio->setChecked(true);
        // Starting hides the shared window; the second showShared() must bring back the same one
        // with its choice and its armed state, not a new one with the defaults.
        first->startButtonClicked();
        TimedShutdownDialog* second = TimedShutdownDialog::showShared();
        QCOMPARE(second, first);
        QVERIFY(second->restartRadio->isChecked());
        QVERIFY(second->isArmed());
        // Deleting the window must also clear the shared pointer, or a later showShared() would
        // hand out a dead one. It also has to go before cleanup() takes the clock and the power
        // layer away.
        delete first;
        QVERIFY(!TimedShutdownDialog::shared());
    }

private:
    // Members are destroyed in reverse order, so the dialog goes first here too, as in cleanup().
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<FakePower> power_;
    std::unique_ptr<TimedShutdownDialog> w_;
};

QM_TEST_MAIN(TestTimedShutdown)
#include "tst_timedshutdown.moc"
