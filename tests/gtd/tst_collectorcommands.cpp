// The collectors in the running program's parts: the main window's
// 操作 › 新信息, the tray's 新信息 and 显示/隐藏GTD收集器, the collector hot
// key (with a locked main window), the collector shown when an account
// opens, collectors closing with their account and with the program, and
// an item captured, reminded, reopened from the pop-up and found by the
// global search.
#include "shell/Install.h"
#include "support/FileSizeLimit.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "support/Typing.h"
#include "GtdRows.h"

#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/LinkTextEdit.h"
#include "gtd/CollectorDocker.h"
#include "gtd/CollectorWindow.h"
#include "schedule/ReminderListModel.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderPopup.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"
#include "core/PasswordPromptDialog.h"
#include "shell/RestoreDialog.h"
#include "shell/SettingsDialog.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>

using namespace GtdRows;

namespace {
using TestWidgets::menuEntry;
using TestWidgets::typeText;
// An object passed to deleteLater is destroyed only once a suitable event loop handles its
// DeferredDelete event, which a running test slot does not wait for. The events are therefore sent
// by hand. The second call then handles whatever the destructors posted.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Call this before the action that opens the password prompt. The zero timer fires inside the
// prompt's own event loop, while the caller is still blocked in that action. The entry is captured
// by value because the lambda runs after this function has returned.
void answerPassword(const QString& entry)
{
    QTimer::singleShot(0, [entry] {
        PasswordPromptDialog* d = PasswordPromptDialog::shared();
        QVERIFY(d && d->isVisible());
        d->passwordEdit->setText(entry);
        d->accept();
    });
}
} // namespace

// Each test builds its own MainWindow and TestAccount between init and cleanup. Collectors are
// reached through the static CollectorWindow::all() and first(), so one left over from an earlier
// test would upset the counts and the choice of the first window.
class TestCollectorCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        // Reports no cursor position, so where the real mouse happens to stand cannot influence
        // the docking while a test runs.
        CollectorDocker::setCursorSource([] { return std::optional<QPoint>(); });
    }
    void cleanup()
    {
        // Collectors go first, while the shared services still exist. The flush that follows
        // finishes pending deletions before the pop-up and the services are released.
        for (CollectorWindow* w : CollectorWindow::all()) delete w;
        flushDeletes();
        ReleaseReminderPopupWindow();
        services_.reset();
        boxes_.reset();
        CollectorDocker::setCursorSource(nullptr);
    }

    void capturedItemRemindsAndReopens()
    {
        // Time moves only through clock.advance, so the reminder below falls due at an exact poll
        // and the test does not have to wait.
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        MainWindow w;
        TestAccount acc("e2e");
        InstallReminderPolls(acc.data());
        w.show();

        QAction* newMessage = menuEntry(w.operationMenu(), "新信息");
        QVERIFY(newMessage);
        QCOMPARE(newMessage->shortcut(), QKeySequence(Qt::Key_F9));
        newMessage->trigger();
        CollectorWindow* c = CollectorWindow::first();
        QVERIFY(c && c->isVisible());
        typeText(c->notetext, "给房东打电话");
        menuEntry(c->reminderMenu, "5分钟后")->trigger();
        const qint64 key = c->itemKey().toLongLong();
        QVERIFY(key > 0);
        // The reminder time is stored as an absolute time: 09:00:00 on the fixed clock plus 5
        // minutes gives 09:05:00.
        QCOMPARE(value("select txtime from usernote where keyid=?", {key}).toString(), QString("2026-12-14 09:05:00"));

        // The poll every 15 seconds: nothing before 09:05, the pop-up then, once.
        while (Clock::now() < QDateTime(QDate(2026, 12, 14), QTime(9, 5))) {
            acc.data()->alarmTimerTimer();
            // Before the reminder is due the pop-up may be absent or present without rows, and
            // both are accepted. The loop polls 20 times, from 09:00:00 to 09:04:45, and leaves
            // the clock at exactly 09:05:00 for the poll after it.
            QVERIFY(!ReminderPopupWindow(false) || ReminderPopupWindow(false)->model()->rowCount() == 0);
            clock.advance(15);
        }
        acc.data()->alarmTimerTimer();
        ReminderPopup* pop = ReminderPopupWindow(false);
        QVERIFY(pop && pop->isVisible());
        QCOMPARE(pop->model()->rowCount(), 1);
        QCOMPARE(pop->model()->entry(0).caption, QString("给房东打电话"));
        QCOMPARE(pop->model()->entry(0).record.kind, 5);
        // A further poll at 09:05:15 must not list the same item a second time.
        clock.advance(15);
        acc.data()->alarmTimerTimer();
        QCOMPARE(pop->model()->rowCount(), 1);

        // The collector moved on; 打开项目 shows the item in it again.
        c->saveAndNewAction->trigger();
        // No save is called after this typing. Opening the older item from the pop-up replaces the
        // text, so the second item must have been stored by then; the query on key + 1 below
        // checks it.
        typeText(c->notetext, "另一条");
        pop->selectRow(0);
        pop->openSelectedEntry();
        QCOMPARE(CollectorWindow::first(), c);
        QCOMPARE(c->itemKey(), QString::number(key));
        QCOMPARE(c->notetext->toPlainText(), QString("给房东打电话"));
        QCOMPARE(value("select nodetitle from usernote where keyid=?", {key + 1}).toString(), QString("另一条"));

        // The global search lists it as 收集器 and opens it in the first collector.
        c->saveAndNewAction->trigger();
        GlobalSearchWindow* search = GlobalSearchWindow::showShared();
        search->allKindsCheck->setChecked(false);
        // setChecked does not emit clicked, so the handler is called by hand, as a user's click
        // would have done. The one wanted kind is ticked after it.
        search->allKindsCheckClicked();
        search->kindBox(SearchKind::InBasket)->setChecked(true);
        search->searchEdit->setText("房东");
        search->runSearch();
        // Stays -1 when no hit has the wanted type, which makes the check after the loop fail
        // before the row is used as an index.
        int row = -1;
        for (int r = 0; r < search->results()->rowCount(); ++r)
            if (search->results()->hit(r)->typeText() == "收集器") row = r;
        QVERIFY(row >= 0);
        QCOMPARE(search->results()->hit(row)->caption, QString("给房东打电话"));
        search->hitList->selectRow(row);
        search->openCurrentHit();
        QCOMPARE(c->itemKey(), QString::number(key));
        QCOMPARE(c->notetext->toPlainText(), QString("给房东打电话"));
        search->hide();
    }

    // A full disk: the autosave says so once (not every 30 seconds), and the
    // window's mark shows it until a save succeeds; the text stays, and
    // 保存并关闭 keeps the window.
    void fullDiskIsSaidOnceAndMarkedUntilSaved()
    {
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        MainWindow w;
        TestAccount acc("full");
        w.show();
        menuEntry(w.operationMenu(), "新信息")->trigger();
        CollectorWindow* c = CollectorWindow::first();
        QVERIFY(c && c->isVisible());
        QVERIFY(!c->saveFailedMark->isVisible());
        typeText(c->notetext, "磁盘满时记下的");
        const QString failed = QStringLiteral("保存失败！信息未能写入账户（磁盘已满或文件不可写），内容仍保留在收集器中。");
        {
            // Writes fail for as long as this object lives. The enclosing braces end it, so the
            // autosave after the block can succeed.
            FileSizeLimit full;
            // Four autosaves fall due, at 09:00:30, 09:01:00, 09:01:30 and 09:02:00. All of them
            // fail, yet the list of messages must hold a single text.
            for (int i = 0; i < 4; ++i) {
                clock.advance(30);
                c->autosaveIfDue();
            }
            QCOMPARE(boxes_->texts(), QStringList{failed});
            QVERIFY(c->saveFailedMark->isVisible());
            c->saveAndCloseAction->trigger(); // 保存并关闭
            // A save the user asks for is reported again even though the autosave has already
            // spoken, so the count goes from one to two.
            QCOMPARE(boxes_->texts(), QStringList({failed, failed}));
            QVERIFY(c->isVisible());
        }
        QCOMPARE(c->notetext->toPlainText(), QString("磁盘满时记下的"));
        // None of the failed attempts may leave a partial row behind.
        QCOMPARE(count("select count(*) from usernote"), 0);
        // Room again: the next autosave stores it and the mark goes.
        clock.advance(30);
        c->autosaveIfDue();
        QCOMPARE(value("select nodetitle from usernote").toString(), QString("磁盘满时记下的"));
        QVERIFY(!c->saveFailedMark->isVisible());
        // Still the two messages from the full disk: the successful save clears the mark without a
        // box.
        QCOMPARE(boxes_->count(), 2);
    }

    void trayAndHotKeyShowAndHideTheCollectors()
    {
        MainWindow w;
        TestAccount acc("tray");
        QMenu* tray = w.icoPopupMenu();
        QAction* newMessage = menuEntry(tray, "新信息");
        QAction* toggle = menuEntry(tray, "显示/隐藏GTD收集器");
        QVERIFY(newMessage && toggle);
        // None yet: the toggle makes one.
        toggle->trigger();
        QCOMPARE(CollectorWindow::all().size(), 1);
        CollectorWindow* first = CollectorWindow::first();
        QVERIFY(first->isVisible());
        // A second window shows that the hot key acts on all collectors together: one press hides
        // both, the next shows both.
        CollectorWindow* second = first->newWindow();
        w.handleHotKey(MainWindow::HotKeyShowHide);
        QVERIFY(first->isHidden());
        QVERIFY(second->isHidden());
        w.handleHotKey(MainWindow::HotKeyShowHide);
        QVERIFY(first->isVisible());
        QVERIFY(second->isVisible());
        // Tray 新信息: every collector shown with its top at 2.
        first->hideAtTop();
        // The two windows start from different states, one slid away at the top edge and one
        // plainly hidden. The tray command has to bring both back to y = 2.
        second->hide();
        newMessage->trigger();
        QVERIFY(second->isVisible());
        QCOMPARE(first->y(), 2);
        QCOMPARE(second->y(), 2);
        // The command reuses the existing windows and makes no third one.
        QCOMPARE(CollectorWindow::all().size(), 2);
        // 操作 › 新信息: the first, dropped down.
        first->hideAtTop();
        menuEntry(w.operationMenu(), "新信息")->trigger();
        QCOMPARE(first->y(), 2);
        QCOMPARE(CollectorWindow::all().size(), 2);
    }

    // The collectors bring their hot key, the in-basket's settings page (the
    // collector's font) and the search kind of the items they make.
    void collectorOffersItsKeyPageAndSearchKind()
    {
        QVERIFY(ModuleRegistry::hasTool(ModuleTool::Collector));
        TestAccount acc("offered");
        {
            SettingsDialog dlg;
            QVERIFY(dlg.selectNode(QStringLiteral("工作篮")));
            QCOMPARE(dlg.currentPageName(), QStringLiteral("工作蓝"));
            QStringList keys = dlg.hotKeyNodeTexts();
            // Keeps the part before the first full-width colon, so a node text such as "A：B" is
            // compared as "A" and the test does not depend on what follows the colon.
            for (QString& k : keys) k = k.section(QStringLiteral("："), 0, 0);
            QVERIFY(keys.contains(QStringLiteral("显示/隐藏收集器")));
        }
        GlobalSearchWindow search;
        QVERIFY(search.kindBox(SearchKind::InBasket));
        QVERIFY(search.kindBox(SearchKind::InBasket)->isChecked());
        QCOMPARE(search.kindBox(SearchKind::InBasket)->text(), QStringLiteral("工作篮"));
    }

    void lockedMainWindowAsksBeforeTheToggle()
    {
        MainWindow w;
        TestAccount acc("locked");
        // The cast is unchecked and relies on Gtd::NewCollector returning a CollectorWindow.
        auto* c = static_cast<CollectorWindow*>(Gtd::NewCollector());
        Account().accountPasswordDigest = MakePasswordDigest("secret");
        Account().windowLocked = true;
        // Queued before the hot key because handleHotKey does not return until the prompt has been
        // answered. A wrong entry has to leave the collector as it was.
        answerPassword("wrong");
        w.handleHotKey(MainWindow::HotKeyShowHide);
        QCOMPARE(boxes_->last(), QString("密码错误,不能取消保护!"));
        QVERIFY(c->isVisible());
        answerPassword("secret");
        w.handleHotKey(MainWindow::HotKeyShowHide);
        QVERIFY(c->isHidden());
        // The right password lets this one toggle through but does not unlock: the flag stays set
        // and the main window stays hidden.
        QVERIFY(Account().windowLocked);
        QVERIFY(!w.isVisible());
        // Digest and lock are cleared before the account and the window are destroyed at the end
        // of the test.
        Account().accountPasswordDigest.clear();
        Account().windowLocked = false;
    }

    void accountOpeningShowsACollectorAndAnotherAccountClosesIt()
    {
        MainWindow w;
        // Both accounts are prepared here and opened later through w.openAccount, because the
        // behaviour under test belongs to that call.
        TestAccount first("first", false);
        TestAccount second("second", false);
        Settings().showTopCollector = true;
        QVERIFY(w.openAccount(first.path(), false));
        QCOMPARE(CollectorWindow::all().size(), 1);
        CollectorWindow* c = CollectorWindow::first();
        QVERIFY(c->isVisible());
        typeText(c->notetext, "第一个账户的");
        // The window is expected to be destroyed by the account change. A QPointer turns null
        // then, whereas the raw pointer c would dangle.
        QPointer<CollectorWindow> guard(c);
        QVERIFY(w.openAccount(second.path(), false));
        flushDeletes();
        QVERIFY(guard.isNull());
        // This query goes to the account now open. Zero rows show that the text typed under the
        // first account did not end up in the second.
        QCOMPARE(count("select count(*) from usernote"), 0);
        QCOMPARE(CollectorWindow::all().size(), 1); // the new account's own
        // The first account is no longer the open one, so its database is read through a separate
        // connection. The text must be there although the test never called a save.
        Database old;
        QVERIFY(old.open(first.path(), DbPassword()));
        QCOMPARE(old.scalar("select nodetitle from usernote").toString(), QString("第一个账户的"));

        // Without showTopfrm no collector comes.
        for (CollectorWindow* k : CollectorWindow::all()) k->close();
        // The old collectors have to be gone before the next opening, otherwise the final count of
        // 0 would not show the effect of the setting.
        flushDeletes();
        Settings().showTopCollector = false;
        QVERIFY(w.openAccount(first.path(), false));
        QCOMPARE(CollectorWindow::all().size(), 0);
    }

    // 文件 › 恢复数据库 reopens the account: the collector is as it was
    // before, shown when it was shown, absent when it was hidden or closed.
    void restoreLeavesTheCollectorAsItWas_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("shown") << "shown";
        QTest::newRow("hidden") << "hidden";
        QTest::newRow("closed") << "closed";
    }
    void restoreLeavesTheCollectorAsItWas()
    {
        QFETCH(QString, before);
        // This time determines the name of the backup chosen below: 12-13 22:15:30 followed by the
        // account name gives "1213221530_work".
        FixedClock clock(QDateTime(QDate(2024, 12, 13), QTime(22, 15, 30)));
        MainWindow w;
        TestAccount acc("work", false);
        Settings().showTopCollector = true;
        QVERIFY(w.openAccount(acc.path(), false));
        // Makes the backup to restore from, before the collector is hidden or closed.
        QVERIFY(Backup::autoBackupTick());
        QCOMPARE(CollectorWindow::all().size(), 1);
        QVERIFY(CollectorWindow::first()->isVisible());
        // Hiding keeps the window object alive, while closing lets the flush below remove it. The
        // restore has to respect both states.
        if (before == "hidden") w.toggleCollectors();
        if (before == "closed") CollectorWindow::first()->close();
        flushDeletes();

        QAction* restore = menuEntry(w.fileMenu(), "恢复数据库");
        QVERIFY(restore && restore->isVisible());
        bool driven = false;
        // Set up before the trigger, because the dialog runs inside restore->trigger() and must be
        // operated from there. The captures by reference stay valid since the trigger returns
        // within this scope.
        QTimer::singleShot(0, [&] {
            RestoreDialog* dlg = RestoreDialog::shared();
            // A return here leaves driven false, so a dialog that did not appear is reported by
            // the check after the trigger.
            if (!dlg->isVisible()) return;
            driven = true;
            dlg->selectEntry("1213221530_work");
            QVERIFY(TestWidgets::clickButton(dlg, "恢复"));
        });
        restore->trigger();
        QVERIFY(driven);
        QCOMPARE(boxes_->last(), QString("数据恢复完成！"));
        flushDeletes();
        // Visible windows are counted instead of all windows, so a collector that is hidden and
        // one that does not exist both give 0.
        int shown = 0;
        for (CollectorWindow* k : CollectorWindow::all()) shown += k->isVisible() ? 1 : 0;
        QCOMPARE(shown, before == "shown" ? 1 : 0);
        // The dialog is shared, so it is deleted to give the next data row a fresh one.
        delete RestoreDialog::shared();
    }

    void programEndSavesTheCollectors()
    {
        MainWindow w;
        TestAccount acc("end");
        auto* c = static_cast<CollectorWindow*>(Gtd::NewCollector());
        QPointer<CollectorWindow> guard(c);
        typeText(c->notetext, "下班前记下的");
        // Nothing was saved explicitly before this call, so the text can reach the file only
        // through the closing of the program.
        w.quitProgram();
        flushDeletes();
        QVERIFY(guard.isNull());
        // The file is read through a connection of its own, independent of the program that has
        // just ended its work.
        Database db;
        QVERIFY(db.open(acc.path(), DbPassword()));
        QCOMPARE(db.scalar("select nodetitle from usernote").toString(), QString("下班前记下的"));
    }
};

QM_TEST_MAIN(TestCollectorCommands)
#include "tst_collectorcommands.moc"
