// File › OutLook同步 and the two imports of store contacts in the running
// main window: the menu and when it is offered, the sync window "同步" and
// the messages, the contacts page reloading, and the imports' targets.
// The store here is one in memory behind the store interface; the vdir
// folder itself is driven in tst_syncvdir.
#include "MemoryItemStore.h"
#include "contacts/ContactRows.h"
#include "SyncMainWindow.h"
#include "support/FixedClock.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "exchange/SyncWindow.h"
#include "platform/DbTime.h"
#include "platform/SqlQuery.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace ContactRows;

namespace {

// Looks only at the menu's direct actions and needs the exact title. The result is null when no
// entry with that text opens a submenu, so callers check it before use.
QMenu* submenu(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

// Reads a time written in the database's own text form. The text goes through Latin-1, so it must
// be plain ASCII, such as 2008-04-01 00:00:00.
QDateTime at(const char* text)
{
    return DbTime::fromDb(QString::fromLatin1(text));
}

// Runs on whatever account database is open at the moment, so a test must open its program first.
// A null or non-numeric result reads as 0.
int count(const QString& sql, const QVariantList& params = {})
{
    return Db().scalar(sql, params).toInt();
}

} // namespace

// The main window, account, services and message box answerer come from the base. The store and
// the clock are held here and rebuilt for each test, so no item or time carries over.
class TestSyncWindow : public QObject, protected SyncMainWindow {
    Q_OBJECT
    std::unique_ptr<MemoryItemStore> store_;
    // Pins the time to 10:00 on 20 April 2008. The rows and items below are stamped earlier than
    // that, and the appointments lie on the following day.
    std::unique_ptr<FixedClock> clock_;

    // Removes only rows of node type 2 and leaves the other nodes in place. A failing QVERIFY here
    // returns from this helper alone: the test is marked failed, but its body runs on.
    void clearContacts() { QVERIFY(Db().exec("delete from userinfo where nodetype=2")); }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2008, 4, 20), QTime(10, 0)));
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        store_ = std::make_unique<MemoryItemStore>();
        // The lambda looks up store_ when it is called, and each handle it makes works on that one
        // store. Items sent by one run are therefore still there for the next run and for the
        // test's own checks.
        SyncWindow::setStoreFactory([this] { return std::make_unique<MemoryStoreHandle>(*store_); });
    }
    void cleanup()
    {
        // The factory goes first because its lambda dereferences store_, which is freed further
        // down. The window goes before the account and the services, and the clock stays until the
        // end.
        SyncWindow::setStoreFactory({});
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        store_.reset();
        clock_.reset();
        // Objects given to deleteLater are normally freed only when control returns to the event
        // loop. Flushing them here keeps them from living on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void menuOfferedWhileAnAccountIsOpen()
    {
        // The program is put together by hand so that the main window exists before an account is
        // opened. That gives the test the moment when the menu must still be disabled.
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>(QStringLiteral("menu"), false);
        QMenu* sync = main_->syncMenu();
        QVERIFY(sync);
        QVERIFY(main_->fileMenu()->actions().contains(sync->menuAction()));
        QCOMPARE(sync->title(), QStringLiteral("OutLook同步"));
        QVERIFY(!sync->menuAction()->isEnabled());
        QStringList kinds;
        for (QAction* a : sync->actions()) {
            kinds << a->text();
            QStringList directions;
            QList<int> tags;
            for (QAction* d : a->menu()->actions()) {
                directions << d->text();
                tags << d->data().toInt();
            }
            QCOMPARE(directions, (QStringList{"从outlook同步到墨舟", "从墨舟同步到outlook", "双向同步"}));
            // The tag is the direction a sync runs in: 2 brings items from the store into the
            // program, 1 sends them the other way, and 3, the sum of both, does the two together.
            QCOMPARE(tags, (QList<int>{2, 1, 3}));
        }
        QCOMPARE(kinds, (QStringList{"人脉", "任务", "日程", "便签", "以上全部"}));
        QVERIFY(main_->openAccount(account_->path(), false));
        QVERIFY(sync->menuAction()->isEnabled());
        // 导入 › 人脉 offers the store's contacts.
        QMenu* contacts = submenu(main_->importMenu(), QStringLiteral("人脉"));
        QVERIFY(contacts);
        QVERIFY(TestWidgets::findByText<QAction>(contacts, QStringLiteral("OutLook联系人")));
    }

    void contactsFromStoreReloadTheOpenPage()
    {
        QVERIFY(openProgram("fromstore", true));
        clearContacts();
        // The rows were deleted behind the page's back, so the tree is read again. Contacts found
        // in it later can then only have come from the reload after the sync.
        page()->loadGroupTree();
        store_->contacts.make({{"Subject", "张三丰"}, {"MobileTelephoneNumber", "139"},
                               {"LastModificationTime", at("2008-04-01 00:00:00")}});
        store_->contacts.make({{"Subject", "李四"}, {"LastModificationTime", at("2008-04-01 00:00:00")}});
        QVERIFY(runSync("人脉", "从outlook同步到墨舟"));
        // A one-way run reports only the direction it ran in, here two contacts written to the
        // program.
        QCOMPARE(boxes_->texts(), QStringList{"同步人脉完成。\n写入墨舟 2 条。"});
        QCOMPARE(boxes_->requests().last().icon, QMessageBox::Information);
        QCOMPARE(count("select count(*) from userinfo where nodetype=2 and nodeparentkey=0 and nodelevel=1"), 2);
        // The page's tree holds both without being told by the test.
        const qint64 a = Db().scalar("select keyid from userinfo where uname=?", {"张三丰"}).toLongLong();
        const qint64 b = Db().scalar("select keyid from userinfo where uname=?", {"李四"}).toLongLong();
        // The reload may need turns of the event loop, so this check is retried until it holds or
        // times out. The second contact is then expected at once, in the same reload.
        QTRY_VERIFY(page()->treeModel()->indexOfKey(a).isValid());
        QVERIFY(page()->treeModel()->indexOfKey(b).isValid());
        // The window was shown with the kind's text and is hidden again.
        SyncWindow* w = SyncWindow::existing();
        QVERIFY(w);
        QVERIFY(!w->isVisible());
        // The window object outlives the run and is only hidden, so its last step text can still
        // be read after runSync returns.
        QCOMPARE(w->stepLabel->text(), QStringLiteral("正在同步人脉..."));
    }

    void everyKindMessageAndFailure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("contacts") << "人脉" << "同步人脉完成。";
        QTest::newRow("tasks") << "任务" << "同步任务完成。";
        QTest::newRow("calendar") << "日程" << "同步日程完成。";
        QTest::newRow("notes") << "便签" << "同步便签完成。";
    }
    void everyKindMessageAndFailure()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QVERIFY(openProgram("kinds", false));
        QVERIFY(runSync(kind, "双向同步"));
        QCOMPARE(boxes_->count(), 1);
        QCOMPARE(boxes_->texts().first().section('\n', 0, 0), message);
        // Everything after the first line is the summary. The store starts empty, so nothing comes
        // into the program; the number sent depends on what the new account holds and is left
        // open.
        QVERIFY2(boxes_->texts().first().section('\n', 1).contains("写入墨舟 0 条，写入同步文件夹 "),
                 qPrintable(boxes_->texts().first()));
        // A store that cannot be reached is a failure, not a completion.
        boxes_->clear();
        store_->reachable = false;
        QVERIFY(runSync(kind, "从outlook同步到墨舟"));
        QCOMPARE(boxes_->texts(), QStringList{"同步失败！\n同步文件夹无法打开。"});
    }

    // 以上全部 keeps the window, with its 取消, through every kind.
    void allKindsToStoreKeepTheWindowThroughEveryKind()
    {
        QVERIFY(openProgram("all", false));
        clearContacts();
        addContact("甲");
        QVERIFY(Db().exec("insert into mytask (rctitle,updatetime) values ('任务甲','2008-04-10 00:00:00')"));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,updatetime) values "
                          "('日程甲','2008-04-21 09:00:00','2008-04-21 10:00:00','2008-04-10 00:00:00')"));
        QVERIFY(Db().exec("insert into usernote (keyid,nodetitle,isjm,updatedate) values (1,'便签甲','2','2008-04-10 00:00:00')"));
        QMap<QString, bool> shown;
        // The callback runs inside the pass, as an item is being added, so it sees the window as
        // it is during the run. A kind that sent nothing leaves no entry in the map, so the
        // comparison also proves that each folder received something.
        auto watch = [&shown](MemoryFolder& f, const char* name) {
            f.onAdd = [&shown, name] {
                SyncWindow* w = SyncWindow::existing();
                shown.insert(QString::fromLatin1(name), w && w->isVisible());
            };
        };
        watch(store_->contacts, "contacts");
        watch(store_->tasks, "tasks");
        watch(store_->calendar, "calendar");
        watch(store_->notes, "notes");
        QVERIFY(runSync("以上全部", "从墨舟同步到outlook"));
        QCOMPARE(shown, (QMap<QString, bool>{{"contacts", true}, {"tasks", true}, {"calendar", true}, {"notes", true}}));
        QVERIFY(!SyncWindow::existing()->isVisible());
        // One message at the end says what each kind did.
        QCOMPARE(boxes_->texts(),
                 QStringList{"同步全部信息完成。\n人脉：写入同步文件夹 1 条。\n任务：写入同步文件夹 1 条。\n"
                             "日程：写入同步文件夹 1 条。\n便签：写入同步文件夹 1 条。"});
        QCOMPARE(store_->tasks.items.size(), 1);
        QCOMPARE(store_->calendar.items.size(), 1);
        QCOMPARE(store_->notes.items.size(), 1);
    }

    // 取消 clicked while 以上全部 sends the tasks ends the tasks' pass
    // there, and the kinds after it do not run. The automatic backup waits
    // while a routine runs.
    void cancelDuringALaterKindOfAllEndsThere()
    {
        QVERIFY(openProgram("allcancel", false));
        clearContacts();
        addContact("甲");
        // Three tasks, so that stopping at the first one leaves two unsent and a pass that ran on
        // would show in the count.
        for (const char* title : {"任务甲", "任务乙", "任务丙"})
            QVERIFY(Db().exec("insert into mytask (rctitle,updatetime) values (?,'2008-04-10 00:00:00')", {title}));
        QVERIFY(Db().exec("insert into rctable (rctitle,startdate,enddate,updatetime) values "
                          "('日程甲','2008-04-21 09:00:00','2008-04-21 10:00:00','2008-04-10 00:00:00')"));
        QVERIFY(Db().exec("insert into usernote (keyid,nodetitle,isjm,updatedate) values (1,'便签甲','2','2008-04-10 00:00:00')"));
        // The automatic backup is on: it waits while the routine runs.
        DataModule* data = DataModule::instance();
        data->setAutoBackup(true);
        // Starts true and can only turn false, so one add with the timer running is enough to fail
        // the test. The item counts checked later show that both callbacks were really reached.
        bool backupWaited = true;
        store_->contacts.onAdd = [&] { backupWaited = backupWaited && !data->dbbakTimer.isActive(); };
        store_->tasks.onAdd = [&] {
            backupWaited = backupWaited && !data->dbbakTimer.isActive();
            SyncWindow* w = SyncWindow::existing();
            // This is called for each task added, and the guard clicks only while the button can
            // still take a click.
            if (w && w->isVisible() && w->cancelButton->isEnabled()) QTest::mouseClick(w->cancelButton, Qt::LeftButton);
        };
        QVERIFY(runSync("以上全部", "从墨舟同步到outlook"));
        QVERIFY(backupWaited);
        QVERIFY(data->dbbakTimer.isActive());
        QCOMPARE(store_->contacts.items.size(), 1);
        // The item being added when the click arrives is still kept and counted; the pass stops
        // before the second task.
        QCOMPARE(store_->tasks.items.size(), 1);
        QCOMPARE(store_->calendar.items.size(), 0);
        QCOMPARE(store_->notes.items.size(), 0);
        // The total of 2 is one contact plus one task. The appointments and notes never started,
        // so they have no line.
        QCOMPARE(
            boxes_->texts(),
            QStringList{"同步已取消。取消前已处理 2 条。\n人脉：写入同步文件夹 1 条。\n任务：写入同步文件夹 1 条。"});
        QVERIFY(!SyncWindow::existing()->isVisible());
        // The next run sends the rest.
        boxes_->clear();
        // With the callbacks still in place the next run would be cancelled at its first task
        // again.
        store_->contacts.onAdd = {};
        store_->tasks.onAdd = {};
        QVERIFY(runSync("以上全部", "从墨舟同步到outlook"));
        // One task was already in the store and two were left, so 3 shows that the first was not
        // sent twice.
        QCOMPARE(store_->tasks.items.size(), 3);
        QCOMPARE(store_->calendar.items.size(), 1);
        QCOMPARE(store_->notes.items.size(), 1);
    }

    void contactsPageImportFillsTheSelectedGroup()
    {
        QVERIFY(openProgram("pageimport", true));
        clearContacts();
        const qint64 g = addGroup("朋友");
        // Shares its name with one of the three cards below, so that card must not be imported
        // again.
        const qint64 member = addContact("老王", g);
        store_->contacts.make({{"Subject", "新一"}});
        store_->contacts.make({{"Subject", "老王"}});
        store_->contacts.make({{"Subject", "新二"}});
        // A contact selected: its group takes the new contacts.
        clickTree(member);
        QVERIFY(TestWidgets::triggerAction(page()->importMenu(), "OutLook联系人"));
        QCOMPARE(boxes_->texts(), QStringList{"共导入 2 条人脉记录!"});
        // Two imported contacts plus the existing member make 3. Rows inside this group have level
        // 2, while those at the top level have level 1 and parent 0.
        QCOMPARE(count("select count(*) from userinfo where nodetype=2 and nodeparentkey=? and nodelevel=2", {g}), 3);
        QCOMPARE(count("select count(*) from userinfo where uname='老王'"), 1);
        // The page reads the group again over turns of the event loop.
        QTRY_VERIFY(page()->treeModel()->indexOfKey(Db().scalar("select keyid from userinfo where uname='新一'").toLongLong()).isValid());
        // Nothing selected: the top level.
        clearContacts();
        page()->loadGroupTree();
        // Qt keeps the current index and the selection apart, so both are cleared to leave no
        // group as the target.
        page()->tree()->setCurrentIndex(QModelIndex());
        page()->tree()->clearSelection();
        boxes_->clear();
        QVERIFY(TestWidgets::triggerAction(page()->importMenu(), "OutLook联系人"));
        // The earlier contacts were wiped, so 老王 is new this time and all three cards count.
        QCOMPARE(boxes_->texts(), QStringList{"共导入 3 条人脉记录!"});
        QCOMPARE(count("select count(*) from userinfo where nodetype=2 and nodeparentkey=0 and nodelevel=1"), 3);
        // The page's import leaves this field empty, unlike the main menu's import, which fills it
        // (see mainMenuImportAtTopLevel).
        QVERIFY(Db().scalar("select kzfield1 from userinfo where uname='新一'").toString().isEmpty());
        // A store that cannot be reached says so.
        boxes_->clear();
        store_->reachable = false;
        QVERIFY(TestWidgets::triggerAction(page()->importMenu(), "OutLook联系人"));
        QCOMPARE(boxes_->texts(), QStringList{"导入失败！"});
    }

    // The import shows the window, its progress and 取消 before it reads
    // anything (the account's names take a while at 100 000); 取消 leaves
    // the account as it was and says so.
    void importShowsItsProgressAndCancelFromTheStart()
    {
        QVERIFY(openProgram("importcancel", false));
        clearContacts();
        addContact("已有");
        store_->contacts.make({{"Subject", "新一"}});
        store_->contacts.make({{"Subject", "已有"}});
        store_->contacts.make({{"Subject", "新二"}});
        QMenu* contacts = submenu(main_->importMenu(), QStringLiteral("人脉"));
        // 取消 clicked as the window first shows.
        struct ClickCancelWhenShown : QObject {
            bool offered = false;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                auto* w = qobject_cast<SyncWindow*>(o);
                if (w && e->type() == QEvent::Show && !offered) {
                    offered = w->cancelButton->isEnabled() && w->cancelButton->text() == QStringLiteral("取消") &&
                              w->isModal() && w->stepLabel->text() == QStringLiteral("正在导入人脉...");
                    QTest::mouseClick(w->cancelButton, Qt::LeftButton);
                }
                return false;
            }
        } clicker;
        qApp->installEventFilter(&clicker);
        QVERIFY(TestWidgets::triggerAction(contacts, "OutLook联系人"));
        // Removed before the next import, which has to run to its end without a click.
        qApp->removeEventFilter(&clicker);
        QVERIFY(clicker.offered);
        QCOMPARE(boxes_->texts(), QStringList{"导入已取消，没有导入任何人脉记录。"});
        // Only 已有, added by the test itself, is there.
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 1);
        SyncWindow* w = SyncWindow::existing();
        QVERIFY(w && !w->isVisible() && !w->isModal());
        // Not stopped: the window counts the cards while it is shown.
        int steps = -1;
        bool shownWhileCounting = false;
        // Values below 1 are passed over so that setting the bar back to its start does not count
        // as a step. The maximum is read while the import is moving.
        const QMetaObject::Connection counting = QObject::connect(w->progressBar, &QProgressBar::valueChanged, w, [&](int value) {
            if (value < 1) return;
            steps = w->progressBar->maximum();
            shownWhileCounting = w->isVisible();
        });
        boxes_->clear();
        QVERIFY(TestWidgets::triggerAction(contacts, "OutLook联系人"));
        QCOMPARE(boxes_->texts(), QStringList{"共导入 2 条人脉记录!"});
        // The bar counts cards read, not contacts added: three cards, of which 已有 is skipped, so
        // the message says 2.
        QCOMPARE(steps, 3);
        QVERIFY(shownWhileCounting);
        // The window stays after the import, while the lambda refers to locals of this test, so
        // the connection must not outlast them.
        QObject::disconnect(counting);
        // The one contact from before plus the two imported.
        QCOMPARE(count("select count(*) from userinfo where nodetype=2"), 3);
    }

    void mainMenuImportAtTopLevel()
    {
        QVERIFY(openProgram("mainimport", false));
        clearContacts();
        store_->contacts.make({{"Subject", "张三"}});
        store_->contacts.make({{"Subject", "Tom"}});
        QMenu* contacts = submenu(main_->importMenu(), QStringLiteral("人脉"));
        QVERIFY(main_->importMenu()->menuAction()->isEnabled());
        QVERIFY(TestWidgets::triggerAction(contacts, "OutLook联系人"));
        QCOMPARE(boxes_->texts(), QStringList{"共导入 2 条人脉记录!"});
        // This import fills the field with the initials of the name's pinyin: 张三 is Zhang San,
        // hence ZS.
        QCOMPARE(Db().scalar("select kzfield1 from userinfo where uname='张三'").toString(), QStringLiteral("ZS"));
        QCOMPARE(count("select count(*) from userinfo where nodetype=2 and nodeparentkey=0 and nodelevel=1"), 2);
    }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// after it.
QM_TEST_MAIN(TestSyncWindow)
#include "tst_syncwindow.moc"
