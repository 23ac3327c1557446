// The stopwatch "墨舟--计时器" of the running program: 工具 › 计时器 and the
// status line open it; its timing with pauses on the program's clock, its
// end, reset and delete, the hour wrap, a fresh window on reopening, and
// 存为日程 handing its times to a new schedule item.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/HelpWindow.h"
#include "core/SharedServices.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleItemEditor.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "tasks/Tasks.h"
#include "tasks/StopwatchWindow.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Looks only at the top-level menus whose title contains 工具, so a mnemonic mark in the title does
// no harm, while the item's own text must match in full. An item inside a submenu is not found.
// The result is null when nothing matches, so check it before use.
QAction* toolsItem(QMainWindow& w, const QString& item)
{
    for (QAction* top : w.menuBar()->actions()) {
        if (!top->menu() || !top->text().contains("工具")) continue;
        for (QAction* a : top->menu()->actions())
            if (a->text() == item) return a;
    }
    return nullptr;
}

// Windows that go through deleteLater are freed only when their DeferredDelete event is delivered,
// which processEvents alone does not do. The first call delivers it; the second handles what the
// deletion posted. QPointer checks for a closed window need this call first.
void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Moves the clock on by ms milliseconds, ticking the window's timer every 100 ms.
void run(FixedClock& clock, StopwatchWindow* w, qint64 ms)
{
    for (qint64 done = 0; done < ms; done += 100) {
        // The last step is cut to what is left, so the clock ends exactly ms later: 250 moves it
        // by 100, 100 and 50. Each tick is a direct call, so the result does not depend on real
        // time.
        clock.set(Clock::now().addMSecs(qMin<qint64>(100, ms - done)));
        w->updateDisplay();
    }
}

} // namespace

// All tests share one main window and one account, built once, while cleanup closes the stopwatch
// and the schedule editor after each test. A test therefore starts from a new stopwatch window and
// must not count on fields left by an earlier one.
class TestStopwatch : public QObject {
    Q_OBJECT
private:
    // Declared so that destruction in reverse order ends the account first, then the main window,
    // then the services, the same order cleanupTestCase uses.
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> acc_;

private Q_SLOTS:
    void initTestCase()
    {
        InstallModules();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        acc_ = std::make_unique<TestAccount>("watch");
        InstallModules();
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }
    void cleanupTestCase()
    {
        if (StopwatchWindow* w = StopwatchWindow::shared()) w->close();
        flush();
        // The module views go while the account is still there; only then are the account, the
        // window and the services taken down.
        main_->releaseModuleViews();
        acc_.reset();
        main_.reset();
        services_.reset();
    }
    void cleanup()
    {
        // The null checks cover tests that opened neither window. The flush at the end makes the
        // closed windows really go, so the next test cannot meet them again.
        if (StopwatchWindow* w = StopwatchWindow::shared()) w->close();
        if (ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false)) e->actClose->trigger();
        flush();
    }

    void opensFromToolsAndStatusLine()
    {
        QAction* item = toolsItem(*main_, "计时器");
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence("Alt+F9"));
        item->trigger();
        // A QPointer, so that the check after close() can see that the window was deleted and not
        // merely hidden.
        QPointer<StopwatchWindow> w = StopwatchWindow::shared();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QString("墨舟--计时器"));
        QVERIFY(w->isWindow());
        QVERIFY(!w->displayTimer->isActive());
        QCOMPARE(w->startPauseButton->text(), QString("开始"));
        QCOMPARE(w->startTimeEdit->text(), QString("00:00:00"));
        // Without a help address 帮助 opens the program's own page.
        QVERIFY(!w->helpButton->isHidden());
        w->helpButton->click();
        QTRY_VERIFY(HelpWindow::shared() && HelpWindow::shared()->isVisible());
        QCOMPARE(HelpWindow::shared()->pageTitle(), QStringLiteral("计时器使用帮助"));
        // The help window is a shared one too, and cleanup does not close it, so it is removed
        // here.
        delete HelpWindow::shared();
        w->subjectEdit->setText("写周报");
        // The window closes with a subject entered and the timing under way. That gives the later
        // checks for empty fields, 开始 and an idle timer something to disprove if state were
        // carried over to the new window.
        w->startPauseButton->click();
        w->close();
        flush();
        QVERIFY(!w);
        // The status line's 计时器: a fresh window with empty fields.
        auto* button = main_->statusBar()->findChild<QToolButton*>("stopwatchButton");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("计时器"));
        button->click();
        w = StopwatchWindow::shared();
        QVERIFY(w && w->isVisible());
        QVERIFY(w->subjectEdit->text().isEmpty());
        QVERIFY(w->display->text().isEmpty());
        QCOMPARE(w->startPauseButton->text(), QString("开始"));
        QVERIFY(!w->displayTimer->isActive());
    }

    // Three runs of 20 s are separated by pauses of 10, 5 and 3 s. With the last 100 ms the clock
    // has moved 60000 + 18000 + 100 = 78100 ms; less the 18000 ms paused this leaves 60100 ms,
    // shown as 00:01:00.10.
    void pausesAreSubtracted()
    {
        FixedClock clock(QDateTime(QDate(2024, 12, 16), QTime(9, 0, 0)));
        StopwatchWindow* w = StopwatchWindow::showShared();
        w->startPauseButton->click();
        QCOMPARE(w->startPauseButton->text(), QString("暂停"));
        QVERIFY(w->displayTimer->isActive());
        QCOMPARE(w->startTimeEdit->text(), QString("09:00:00"));
        const int pauses[] = {10, 5, 3};
        int pausedSoFar = 0;
        for (int p : pauses) {
            run(clock, w, 20000);
            w->startPauseButton->click(); // 暂停
            QCOMPARE(w->startPauseButton->text(), QString("开始"));
            // One second into the pause the field must go on from the earlier pauses and not from
            // zero: in the second pause it shows 10 + 1 = 11 s.
            run(clock, w, 1000);
            QCOMPARE(w->pausedTimeEdit->text(), StopwatchWindow::hms((pausedSoFar + 1) * 1000));
            // The rest of the pause, one second of it having passed already; for p = 10 this is 9
            // s.
            run(clock, w, (p - 1) * 1000);
            QCOMPARE(w->pausedTimeEdit->text(), StopwatchWindow::hms((pausedSoFar + p) * 1000));
            pausedSoFar += p;
            w->startPauseButton->click(); // resume
            QCOMPARE(w->startPauseButton->text(), QString("暂停"));
        }
        // The last pause ran the field from 00:00:15 to 00:00:18.
        QCOMPARE(w->pausedTimeEdit->text(), QString("00:00:18"));
        run(clock, w, 100);
        const qint64 elapsed = QDateTime(QDate(2024, 12, 16), QTime(9, 0, 0)).msecsTo(Clock::now());
        QCOMPARE(w->display->text(), StopwatchWindow::hmsh(elapsed - 18000));
        QCOMPARE(w->display->text(), QString("00:01:00.10"));
        QCOMPARE(w->startTimeEdit->text(), QString("09:00:00")); // the same timing
    }

    void resumeBeforeTheFirstTickStartsAnew()
    {
        FixedClock clock(QDateTime(QDate(2024, 12, 16), QTime(10, 0, 0)));
        StopwatchWindow* w = StopwatchWindow::showShared();
        w->startPauseButton->click();
        run(clock, w, 5000);
        w->startPauseButton->click(); // 暂停
        // The clock is set directly because run() would call updateDisplay, and that tick would
        // count the pause. The new start is 10:00:05.050, which the field shows as 10:00:05, and
        // the display then counts from there.
        clock.set(Clock::now().addMSecs(50));
        w->startPauseButton->click(); // within 100 ms: no tick counted the pause
        QCOMPARE(w->startTimeEdit->text(), QString("10:00:05"));
        QVERIFY(w->pausedTimeEdit->text().isEmpty());
        run(clock, w, 1000);
        QCOMPARE(w->display->text(), QString("00:00:01.00"));
    }

    // 结束 leaves the button on 暂停, so the next click counts as a pause and only the one after it
    // starts a timing. The new start is 11:00:00 plus 3 s run plus 7 s waited, 11:00:10, and the
    // old end time is cleared.
    void endThenStartPauses()
    {
        FixedClock clock(QDateTime(QDate(2024, 12, 16), QTime(11, 0, 0)));
        StopwatchWindow* w = StopwatchWindow::showShared();
        w->startPauseButton->click();
        run(clock, w, 3000);
        w->stopButton->click(); // 结束
        QCOMPARE(w->endTimeEdit->text(), QString("11:00:03"));
        QVERIFY(!w->displayTimer->isActive());
        QCOMPARE(w->startPauseButton->text(), QString("暂停"));
        w->startPauseButton->click(); // pauses without a running timer
        QCOMPARE(w->startPauseButton->text(), QString("开始"));
        QVERIFY(!w->displayTimer->isActive());
        clock.set(Clock::now().addSecs(7));
        w->startPauseButton->click(); // a new timing
        QCOMPARE(w->startTimeEdit->text(), QString("11:00:10"));
        QVERIFY(w->endTimeEdit->text().isEmpty());
        QVERIFY(w->displayTimer->isActive());
        // 重置 and 删除.
        w->subjectEdit->setText("主题");
        // 重置 clears the times and the display but keeps the subject; 删除 clears the subject as
        // well.
        w->resetButton->click();
        QVERIFY(w->display->text().isEmpty() && w->startTimeEdit->text().isEmpty() && w->endTimeEdit->text().isEmpty());
        QCOMPARE(w->subjectEdit->text(), QString("主题"));
        QCOMPARE(w->startPauseButton->text(), QString("开始"));
        QVERIFY(!w->displayTimer->isActive());
        w->deleteButton->click();
        QVERIFY(w->subjectEdit->text().isEmpty());
    }

    void hoursWrapAfterSixty_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("shown");
        // This is 215999990 ms, the last hundredth before the wrap; ten milliseconds more make the
        // 60 hours of the next row, which show as zero. In the third row 61 hours wrap to 1, and
        // the 123 s are 2 min 3 s.
        QTest::newRow("59:59:59.99") << qint64(((59 * 60 + 59) * 60 + 59) * 1000LL + 990) << "59:59:59.99";
        QTest::newRow("60 hours") << qint64(60LL * 3600 * 1000) << "00:00:00.00";
        QTest::newRow("61 h 2 min 3.45 s") << qint64((61LL * 3600 + 123) * 1000 + 450) << "01:02:03.45";
    }
    // Checks the formatting alone and then through the window. The clock jumps the whole span at
    // once with a single tick, so the display must come from the clock's difference and not from a
    // count of ticks.
    void hoursWrapAfterSixty()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, shown);
        QCOMPARE(StopwatchWindow::hmsh(ms), shown);
        FixedClock clock(QDateTime(QDate(2024, 12, 1), QTime(0, 0, 0)));
        StopwatchWindow* w = StopwatchWindow::showShared();
        w->startPauseButton->click();
        clock.set(Clock::now().addMSecs(ms));
        w->updateDisplay();
        QCOMPARE(w->display->text(), shown);
    }

    void saveAsScheduleItem()
    {
        FixedClock clock(QDateTime(QDate(2024, 12, 16), QTime(14, 20, 0)));
        StopwatchWindow* w = StopwatchWindow::showShared();
        w->subjectEdit->setText("整理合同");
        w->startPauseButton->click();
        run(clock, w, 65000);
        // Before 结束: the start is preset, the editor keeps its end.
        w->saveAsScheduleButton->click();
        QPointer<ScheduleItemEditor> e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        QCOMPARE(e->subjectEdit->text(), QString("整理合同"));
        QCOMPARE(e->startdate->date(), QDate(2024, 12, 16));
        QCOMPARE(e->starttime->time(), QTime(14, 20, 0));
        // After 65 s the clock stands at 14:21:05, so 14:21 would mean that the running time had
        // been handed over as an end. The end must therefore be some other value as long as 结束 was
        // not pressed.
        const QTime editorsEnd = e->endtime->time();
        QVERIFY(editorsEnd != QTime(14, 21));
        QVERIFY(w->displayTimer->isActive()); // still running
        // Closed and flushed, so that the second 存为日程 is checked on an editor opened anew.
        e->actClose->trigger();
        flush();
        // After 结束: both times.
        w->stopButton->click();
        w->saveAsScheduleButton->click();
        e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        QCOMPARE(e->starttime->time(), QTime(14, 20, 0));
        QCOMPARE(e->endtime->time(), QTime(14, 21)); // the editor keeps minutes
        QCOMPARE(e->enddate->date(), QDate(2024, 12, 16));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QM_TEST_MAIN(TestStopwatch)
#include "tst_stopwatch.moc"
