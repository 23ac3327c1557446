// The schedule item editor and the calendar types in the running program's
// main window: 操作 › 新建日程 and the tray's 新建日程 open the editor; an item
// saved with a reminder two minutes ahead pops up at its minute through the
// data module's timer and 打开项目 opens that occurrence; a clicked schedule
// link and a search hit open it; 工具 › 选项 › 日程表 › 设置日历类型 opens the
// calendar types dialog.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "ScheduleTestKit.h"

#include "core/AccountState.h"
#include "core/InternalLink.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "schedule/ReminderListModel.h"
#include "schedule/CalendarTypeModel.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderPopup.h"
#include "schedule/CalendarTypesDialog.h"
#include "schedule/ScheduleItemEditor.h"
#include "core/GlobalSearch.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "shell/SettingsDialog.h"
#include "tasks/TaskEditor.h"
#include "tasks/Tasks.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>

using namespace ScheduleTestKit;

namespace {

// The item of a menu of the menu bar.
QAction* menuItem(QMainWindow& w, const QString& menuTitle, const QString& item)
{
    // A menu's title need only contain the given text, while the item's text has to match exactly.
    // Null comes back when either is missing, so callers check the result before they use it.
    for (QAction* top : w.menuBar()->actions()) {
        if (!top->menu() || !top->text().contains(menuTitle)) continue;
        for (QAction* a : top->menu()->actions())
            if (a->text() == item) return a;
    }
    return nullptr;
}

void flushDeletes()
{
    // processEvents() alone leaves deleteLater() deletions pending, so they are delivered
    // explicitly, for all receivers. Called after an editor closes, this lets a QPointer to it go
    // null and keeps the next look-up from finding the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// One test runs the whole story in order: later steps reuse the occurrence and series ids of the
// item saved first, and each schedule editor is closed and flushed before the next one opens.
class TestScheduleMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editorAndReminderInTheProgram()
    {
        InstallModules();
        MsgBoxAnswerer boxes;
        // Five seconds past the minute keep the clock's 15-second steps off the full minute, so
        // the reminder has to fire on the first tick after its time and not on an exact match.
        const QDateTime start(QDate(2026, 12, 14), QTime(9, 0, 5));
        FixedClock clock(start);
        SharedServices services;
        MainWindow w;
        TestAccount acc("e2e");
        InstallReminderPolls(acc.data());
        InstallModules();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // 操作 › 新建日程, with its key.
        QAction* newItem = menuItem(w, "操作", "新建日程");
        QVERIFY(newItem);
        QCOMPARE(newItem->shortcut(), QKeySequence("Ctrl+Shift+A"));
        newItem->trigger();
        QPointer<ScheduleItemEditor> e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e);
        QVERIFY(e->isVisible());
        QVERIFY(e->subjectEdit->text().isEmpty());
        QCOMPARE(e->windowTitle(), QString("日程"));

        // An item at 09:30 reminding at its time point two minutes ahead.
        const QDateTime due = start.addSecs(120);
        e->subjectEdit->setText("去机场接人");
        e->startdate->setDate(start.date());
        e->starttime->setTime(QTime(9, 30));
        e->endtime->setTime(QTime(10, 30));
        e->isalarm->setChecked(true);
        e->remindAtRadio->setChecked(true);
        e->remindDateEdit->setDate(due.date());
        // The seconds are dropped here: due is 09:02:05 and the field gets 09:02, the moment the
        // loop below waits for.
        e->remindTimeEdit->setTime(QTime(due.time().hour(), due.time().minute()));
        e->actSaveClose->trigger();
        flushDeletes();
        QVERIFY(!e);
        // A missing row would read as 0 through toLongLong(), which the check on both ids rejects.
        const qint64 occurrence = scalar("select id from rctable where rctitle='去机场接人'").toLongLong();
        const qint64 series = scalar("select groupid from rctable where id=?", {occurrence}).toLongLong();
        QVERIFY(occurrence > 0 && series > 0);

        // The data module's timer: nothing before the minute, the pop-up at it.
        int ticks = 0;
        // From 09:00:05 in steps of 15 seconds the loop ticks eight times, the last at 09:01:50,
        // and leaves the clock at 09:02:05.
        while (Clock::now() < QDateTime(due.date(), QTime(due.time().hour(), due.time().minute()))) {
            acc.data()->alarmTimerTimer();
            // No window yet and a window with an empty list both count as nothing popped up.
            QVERIFY(!ReminderPopupWindow(false) || ReminderPopupWindow(false)->model()->rowCount() == 0);
            clock.advance(15);
            ++ticks;
        }
        // Guards against a loop that ended early and so checked too few ticks before the minute.
        QVERIFY(ticks >= 7);
        acc.data()->alarmTimerTimer();
        ReminderPopup* pop = ReminderPopupWindow(false);
        QVERIFY(pop);
        QVERIFY(pop->isVisible());
        QCOMPARE(pop->model()->rowCount(), 1);
        QCOMPARE(pop->model()->entry(0).caption, QString("去机场接人"));
        // The pop-up also leaves its mark in the occurrence's row, where gqwtx now reads 1.
        QCOMPARE(scalar("select gqwtx from rctable where id=?", {occurrence}).toInt(), 1);

        // 打开项目 opens that occurrence.
        pop->selectRow(0);
        QVERIFY(testWidgetsClick(pop, "打开项目"));
        // The first editor is gone and e went null with it, so the shared editor is looked up
        // again.
        e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        QVERIFY(e->singleOccurrence());
        QCOMPARE(e->occurrenceId(), occurrence);
        QCOMPARE(e->subjectEdit->text(), QString("去机场接人"));
        QCOMPARE(e->starttime->time(), QTime(9, 30));
        e->actClose->trigger();
        flushDeletes();
        ReleaseReminderPopupWindow();

        // A schedule link clicked in the notes of the task editor (操作 ›
        // 新建任务) opens the occurrence alone.
        QAction* newTask = menuItem(w, "操作", "新建任务");
        QVERIFY(newTask);
        newTask->trigger();
        QPointer<TaskEditor> task;
        // Triggering the action hands back no editor, so the visible TaskEditor is picked out of
        // the top-level windows.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<TaskEditor*>(top); t && t->isVisible()) task = t;
        QVERIFY(task);
        // The click below is aimed through cursorRect(), so the window has to be on screen and
        // laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(task));
        task->taskremark->setPlainText("见 " + InternalLink::token("Schedule", occurrence) + " 。");
        task->taskremark->setURLDetect(true);
        QTextCursor c(task->taskremark->document());
        // 见 and a space take positions 0 and 1, so the token starts at 2 and position 5 lies
        // inside it, where a click hits the link.
        c.setPosition(5);
        QTest::mouseClick(task->taskremark->viewport(), Qt::LeftButton, {}, task->taskremark->cursorRect(c).center());
        e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        QCOMPARE(e->occurrenceId(), occurrence);
        // The link loads the occurrence without its series: curid() is empty, isxhalarm is
        // unchecked and the second tab is hidden.
        QVERIFY(e->curid().isEmpty());
        QVERIFY(!e->isxhalarm->isChecked());
        QVERIFY(!e->pageTabs->isTabVisible(1));
        e->actClose->trigger();
        // The answer is queued ahead because the question comes up during close().
        boxes.queue(QMessageBox::No);  // the task typed into is not kept
        task->close();
        flushDeletes();

        // Search hits: an occurrence, and a series (its attachment).
        GlobalSearch::opener(SearchTarget::ScheduleItem)(series);
        e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        // This search target takes the series id, and the editor reports the same id through
        // curid().
        QCOMPARE(e->curid(), QString::number(series));
        e->actClose->trigger();
        flushDeletes();
        GlobalSearch::opener(SearchTarget::ScheduleOccurrence)(occurrence);
        e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->singleOccurrence());
        // Unlike the link in the notes, a search hit on an occurrence keeps the second tab
        // visible.
        QVERIFY(e->pageTabs->isTabVisible(1));
        e->actClose->trigger();
        flushDeletes();

        // The tray's 新建日程.
        QAction* trayItem = nullptr;
        for (QAction* a : w.icoPopupMenu()->actions())
            if (a->text() == "新建日程") trayItem = a;
        QVERIFY(trayItem);
        trayItem->trigger();
        e = ScheduleItemEditor::sharedEditor(false);
        QVERIFY(e && e->isVisible());
        e->actClose->trigger();
        flushDeletes();

        // 工具 › 选项 › 日程表 › 设置日历类型.
        QAction* options = menuItem(w, "工具", "选项");
        QVERIFY(options);
        QString typesTitle;
        // No row count can be -1, so the last check fails if the types dialog did not open.
        int typeRows = -1;
        // The handler is registered before options->trigger(), since the dialog is worked and
        // closed during that call. It writes to locals captured by reference, which are still
        // alive then.
        whenShown("SettingsDialog", [&](QWidget* dlgWidget) {
            auto* dlg = static_cast<SettingsDialog*>(dlgWidget);
            auto* model = static_cast<QStandardItemModel*>(dlg->pageTree->model());
            const QList<QStandardItem*> found = model->findItems("日程表", Qt::MatchRecursive);
            if (!found.isEmpty()) dlg->pageTree->setCurrentIndex(found.first()->index());
            QPushButton* button = dlg->btCalendarTypes;
            // isVisibleTo() tells whether the selected page shows the button. If it does not,
            // nothing is clicked, typesTitle stays empty and the comparison at the end fails.
            if (button->isVisibleTo(dlg) && button->isEnabled()) {
                // Registered before click() for the same reason: the inner dialog opens and is
                // rejected during the click.
                whenShown("CalendarTypesDialog", [&](QWidget* types) {
                    typesTitle = types->windowTitle();
                    typeRows = static_cast<CalendarTypesDialog*>(types)->model->rowCount();
                    static_cast<CalendarTypesDialog*>(types)->reject();
                });
                button->click();
            }
            // The settings are closed whether or not the button was usable, so that trigger() can
            // return.
            dlg->reject();
        });
        options->trigger();
        QCOMPARE(typesTitle, QString("日历类型"));
        QCOMPARE(typeRows, count("select count(*) from daystyle"));
    }

private:
    static bool testWidgetsClick(QWidget* parent, const QString& text)
    {
        // The text has to match exactly and the button has to be enabled; false tells the caller
        // that nothing was clicked.
        for (QPushButton* b : parent->findChildren<QPushButton*>())
            if (b->text() == text && b->isEnabled()) {
                b->click();
                return true;
            }
        return false;
    }
};

QM_TEST_MAIN(TestScheduleMainWindow)
#include "tst_schedulemainwindow.moc"
