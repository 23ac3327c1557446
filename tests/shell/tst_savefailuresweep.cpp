// Every place of the program that stores what the user typed and says when
// that failed (SaveSite, enumerated from the program, so a place added later
// is swept too), reached as the user reaches it while another program
// holds the account's write lock: each says that the save failed because
// the account is busy, in the one form every such message has, never as a
// full or read-only disk, and the typed text stays in its window.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"
#include "support/Typing.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"
#include "contacts/ContactRows.h"
#include "documents/BlankNewDocuments.h"
#include "gtd/GoalRows.h"
#include "gtd/GtdRows.h"
#include "tasks/TaskRows.h"

#include "contacts/ContactDetailPane.h"
#include "contacts/ContactRecordDialog.h"
#include "contacts/ContactRecordsPage.h"
#include "contacts/ContactsPage.h"
#include "core/ChangeNotices.h"
#include "core/DataModule.h"
#include "core/LinkTextEdit.h"
#include "core/SaveFailureCause.h"
#include "core/SharedServices.h"
#include "core/WorkSettler.h"
#include "documents/ArticleEditor.h"
#include "gtd/CollectorWindow.h"
#include "gtd/GoalsPage.h"
#include "gtd/Gtd.h"
#include "gtd/InBasketPage.h"
#include "gtd/MindSweepWindow.h"
#include "platform/Database.h"
#include "records/AccountBookMainWindow.h"
#include "records/BookItemDialog.h"
#include "records/BookRecordDialog.h"
#include "records/MemoEditor.h"
#include "records/SafeEntryEditor.h"
#include "records/SafeWindow.h"
#include "shell/MainWindow.h"
#include "tasks/TaskDetailsPanel.h"
#include "tasks/TaskEditor.h"
#include "tasks/TaskListPages.h"
#include "tasks/Tasks.h"

#include <QStandardItem>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <map>
#include <memory>

namespace {

void keysInto(QWidget* w, const QString& s)
{
    for (QChar c : s) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void clickIndex(QTreeView* t, const QModelIndex& i)
{
    t->scrollTo(i);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
}

} // namespace

class TestSaveFailureSweep : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;
    // Another program's connection, holding the account's write lock.
    Database other_;
    // What the place said while the account was held, and the one text it
    // is to say.
    QStringList said_;
    QString expected_;

    // Another program takes the account's write lock: the account reads,
    // but no save of the program can commit. The program's own wait for a
    // lock is cut short, so each failure comes at once.
    void hold()
    {
        QVERIFY(other_.open(account_->path(), DbPassword()));
        QVERIFY(other_.exec("begin immediate"));
        Db().setBusyTimeout(50);
        boxes_->clear();
    }
    // Lets the account go, keeping what was said meanwhile and the text the
    // place is to say (its cause read as the failure left it).
    void release(SaveSite site, const QString& subject = QString())
    {
        said_ = boxes_->texts();
        expected_ = SaveFailedText(site, subject);
        if (other_.isOpen()) {
            other_.exec("rollback");
            other_.close();
        }
        Db().setBusyTimeout(Database::kDefaultBusyTimeoutMs);
    }

    // Each place reached as the user reaches it: its window up with typed
    // text, then its save, with the account held around the save only.
    std::map<SaveSite, std::function<void()>> places()
    {
        std::map<SaveSite, std::function<void()>> out;
        out[SaveSite::Collector] = [this] {
            // 操作 › 新信息, a note typed, 保存并关闭.
            TestWidgets::menuEntry(main_->operationMenu(), "新信息")->trigger();
            CollectorWindow* c = CollectorWindow::first();
            QVERIFY(c && c->isVisible());
            TestWidgets::typeText(c->notetext, "忙时记下的");
            hold();
            c->saveAndCloseAction->trigger();
            release(SaveSite::Collector);
            QVERIFY(c->isVisible());
            QCOMPARE(c->notetext->toPlainText(), QStringLiteral("忙时记下的"));
            QVERIFY2(c->saveFailedMark->isVisible() && c->saveFailedMark->toolTip().startsWith(expected_),
                     qPrintable(c->saveFailedMark->toolTip()));
        };
        out[SaveSite::InBasketDetail] = [this] {
            // 工作篮: an item chosen, its text typed on, the panel's 保存.
            GtdRows::addItem(1, QStringLiteral("第一条"));
            main_->findNavButton(QStringLiteral("toolbar02"))->click();
            auto* page = qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket));
            QVERIFY(page);
            clickIndex(page->vtNote, page->findItemNode(1));
            page->notetext->setFocus();
            page->notetext->moveCursor(QTextCursor::End);
            keysInto(page->notetext, QStringLiteral("，再加一句"));
            hold();
            page->saveAction->trigger();
            release(SaveSite::InBasketDetail);
            QCOMPARE(page->notetext->toPlainText(), QStringLiteral("第一条，再加一句"));
        };
        out[SaveSite::GoalReview] = [this] {
            // 目标: 量化分析 typed for a goal, then another goal clicked.
            GoalRows::addGoal(1, 0, QStringLiteral("甲"), 0, 0);
            GoalRows::addGoal(2, 0, QStringLiteral("乙"), 1, 0);
            main_->findNavButton(QStringLiteral("toolbar03"))->click();
            auto* page = qobject_cast<GoalsPage*>(main_->view(ViewKind::Goal));
            QVERIFY(page);
            clickIndex(page->tree, page->findGoalNode(1));
            page->analysis->setFocus();
            keysInto(page->analysis, QStringLiteral("每周三次"));
            hold();
            clickIndex(page->tree, page->findGoalNode(2));
            QCoreApplication::processEvents();
            release(SaveSite::GoalReview);
            QCOMPARE(page->analysis->toPlainText(), QStringLiteral("每周三次"));
        };
        out[SaveSite::MindSweep] = [this] {
            // 工作篮 › 大脑清理器: an entry typed under a trigger, 添加.
            main_->findNavButton(QStringLiteral("toolbar02"))->click();
            auto* inbox = qobject_cast<InBasketPage*>(main_->view(ViewKind::InBasket));
            QVERIFY(inbox && TestWidgets::triggerAction(inbox->toolbar, "大脑清理器"));
            MindSweepWindow* w = MindSweepWindow::instance();
            QVERIFY(w && QTest::qWaitForWindowExposed(w));
            QStandardItem* trigger = w->triggerItem(2);
            QVERIFY(trigger);
            w->tabs->setCurrentIndex(trigger->model() == w->personalModel ? 1 : 0);
            w->activeTree()->setCurrentIndex(trigger->index());
            w->contentEdit->setPlainText(QStringLiteral("写下来的事"));
            hold();
            QVERIFY(TestWidgets::clickButton(w, "btn2"));
            release(SaveSite::MindSweep);
            QCOMPARE(w->contentEdit->toPlainText(), QStringLiteral("写下来的事"));
        };
        out[SaveSite::TaskDetails] = [this] {
            // 任务: the details panel of a task, its subject changed.
            const int id = TaskRows::add(QStringLiteral("忙时的任务"));
            QVERIFY(main_->showView(ViewKind::Task));
            Tasks::LoadTasks();
            TaskDetailsPanel* panel = TaskListPages::current()->details();
            panel->showTaskDetails(id);
            panel->subjectEdit()->setText(QStringLiteral("忙时的任务！"));
            hold();
            QVERIFY(!panel->saveDetails());
            release(SaveSite::TaskDetails);
            QVERIFY(panel->isModified());
        };
        out[SaveSite::SafeEntry] = [this] {
            // 工具 › 密码箱, 新建, an entry filled in, 保存.
            QAction* open = main_->findChild<QAction*>(QStringLiteral("safeAction"));
            QVERIFY(open && open->isVisible());
            open->trigger();
            SafeWindow* safe = SafeWindow::instance();
            QVERIFY(safe && safe->isVisible());
            bool stayed = false;
            WhenShown<SafeEntryEditor> editor([&](SafeEntryEditor* d) {
                d->titleEdit->setText(QStringLiteral("网银"));
                d->userBox->setEditText(QStringLiteral("我"));
                d->passwordEdit->setText(QStringLiteral("口令"));
                d->confirmEdit->setText(QStringLiteral("口令"));
                d->labelsEdit->setText(QStringLiteral("网站"));
                hold();
                QTest::mouseClick(d->saveButton, Qt::LeftButton);
                release(SaveSite::SafeEntry);
                stayed = d->isVisible() && d->titleEdit->text() == QStringLiteral("网银");
                if (d->isVisible()) QTest::mouseClick(d->cancelButton, Qt::LeftButton);
            });
            QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")), "新建"));
            QVERIFY(editor.fired());
            QVERIFY(stayed);
        };
        out[SaveSite::BookItem] = [this] {
            // 工具 › 墨舟记帐本, 收支项目, 新增收支项目.
            AccountBookMainWindow* book = openBook();
            QVERIFY(book);
            book->pages->setCurrentIndex(1);
            bool stayed = false;
            WhenShown<BookItemDialog> dialog([&](BookItemDialog* d) {
                d->nameEdit->setText(QStringLiteral("忙时项目"));
                hold();
                TestWidgets::clickButton(d, QStringLiteral("保存并关闭"));
                release(SaveSite::BookItem);
                stayed = d->isVisible();
                if (d->isVisible()) d->reject();
            });
            QVERIFY(TestWidgets::clickButton(book, QStringLiteral("新增收支项目")));
            QVERIFY(dialog.fired());
            QVERIFY(stayed);
        };
        out[SaveSite::BookRecord] = [this] {
            // 工具 › 墨舟记帐本, 新增记录.
            AccountBookMainWindow* book = openBook();
            QVERIFY(book);
            bool stayed = false;
            WhenShown<BookRecordDialog> dialog([&](BookRecordDialog* e) {
                e->expenseItems->setCurrentIndex(e->expenseItems->findText(QStringLiteral("  汽油费")));
                QTest::keyClicks(e->amountEdit, QStringLiteral("12.5"));
                hold();
                TestWidgets::clickButton(e, QStringLiteral("保存并关闭"));
                release(SaveSite::BookRecord);
                stayed = e->isVisible() && e->amountEdit->text() == QStringLiteral("12.5");
                if (e->isVisible()) e->reject();
            });
            QVERIFY(TestWidgets::clickButton(book, QStringLiteral("新增记录")));
            QVERIFY(dialog.fired());
            QVERIFY(stayed);
        };
        out[SaveSite::Memo] = [this] {
            // 操作 › 新建备忘录, typed, closed with 是 to 保存.
            QAction* open = main_->findChild<QAction*>(QStringLiteral("newMemo"));
            QVERIFY(open && open->isVisible());
            open->trigger();
            MemoEditor* memo = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<MemoEditor*>(w); m && m->isVisible()) memo = m;
            QVERIFY(memo);
            memo->subjectEdit->setFocus();
            memo->subjectEdit->setText(QStringLiteral("忙时的备忘"));
            Q_EMIT memo->subjectEdit->textEdited(memo->subjectEdit->text());
            memo->notetext->setPlainText(QStringLiteral("账户忙时写下"));
            hold();
            boxes_->queue(QMessageBox::Yes);
            memo->actClose->trigger();
            release(SaveSite::Memo);
            QVERIFY(memo->isVisible());
            QCOMPARE(memo->notetext->toPlainText(), QStringLiteral("账户忙时写下"));
            memo->modified = false;
            memo->close();
        };
        out[SaveSite::ContactRecord] = [this] {
            // 人脉: a contact's 联系记录 added from its pop-up menu.
            const qint64 k = ContactRows::addContact(QStringLiteral("甲"));
            main_->findNavButton(QStringLiteral("toolbar06"))->click();
            auto* page = qobject_cast<ContactsPage*>(main_->view(ViewKind::Contact));
            QVERIFY(page);
            ContactDetailPane* pane = page->detailPane();
            pane->showContactDetail(QString::number(k));
            bool stayed = false;
            WhenShown<ContactRecordDialog> dialog([&](ContactRecordDialog* d) {
                d->noteEdit->setPlainText(QStringLiteral("电话"));
                hold();
                d->saveButton->click();
                release(SaveSite::ContactRecord);
                stayed = d->isVisible();
                if (d->isVisible()) d->reject();
            });
            pane->setCurrentIndex(ContactDetailPane::Records);
            TestWidgets::menuEntry(pane->recordsPage()->popupMenu(), "联系记录")->trigger();
            QVERIFY(dialog.fired());
            QVERIFY(stayed);
        };
        out[SaveSite::Article] = [this] {
            // 操作 › 新建文章 (set to start blank): a title typed and saved
            // once, then changed.
            newDocumentsStartBlank();
            QAction* open = TestWidgets::menuEntry(main_->operationMenu(), "新建文章");
            QVERIFY(open && open->isVisible());
            open->trigger();
            QVERIFY(!ArticleEditor::openEditors().isEmpty());
            ArticleEditor* e = ArticleEditor::openEditors().last();
            e->dytitle->setText(QStringLiteral("忙时的资料"));
            QVERIFY(e->saveDocument(0));
            e->dytitle->setText(QStringLiteral("忙时的资料（改）"));
            e->setModified(true);
            hold();
            QVERIFY(!e->saveDocument(0));
            release(SaveSite::Article);
            QVERIFY(e->isVisible());
            QCOMPARE(e->dytitle->text(), QStringLiteral("忙时的资料（改）"));
            e->setModified(false);
            e->close();
        };
        out[SaveSite::SettledEditor] = [this] {
            // A task typed in its editor when the account is to close: its
            // own save says why it failed and the way out stops (取消);
            // when the account closes all the same, the text can be neither
            // saved nor kept as a draft while the account is held.
            Tasks::NewTask();
            QPointer<TaskEditor> e = TaskEditor::sharedEditor(false);
            QVERIFY(e);
            e->subjectEdit->setText(QStringLiteral("忙时的任务"));
            hold();
            QVERIFY(!WorkSettler::settle(main_.get(), WorkSettler::Mode::SaveUnasked));
            const QStringList settling = boxes_->texts();
            ChangeNotices::announceAccountClosing();
            release(SaveSite::SettledEditor, e->editorCaption());
            // The editor's own save said so first, in its words; then the
            // question whether to throw the text away.
            QVERIFY2(settling.size() == 2 && settling.first().contains(QStringLiteral("账户正忙")),
                     qPrintable(settling.join('|')));
        };
        return out;
    }

    AccountBookMainWindow* openBook()
    {
        if (!TestWidgets::triggerAction(main_.get(), QStringLiteral("墨舟记帐本"))) return nullptr;
        AccountBookMainWindow* w = AccountBookMainWindow::instance();
        return w && w->isVisible() ? w : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2026, 5, 20), QTime(10, 0)));
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>(QStringLiteral("busy"));
        main_->resize(1200, 800);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        said_.clear();
        expected_.clear();
    }
    void cleanup()
    {
        if (other_.isOpen()) {
            other_.exec("rollback");
            other_.close();
        }
        Gtd::CloseCollectors();
        if (AccountBookMainWindow* w = AccountBookMainWindow::instance()) delete w;
        if (SafeWindow* w = SafeWindow::instance()) delete w;
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }

    void everyPlaceSaysTheAccountIsBusy_data()
    {
        QTest::addColumn<int>("site");
        for (int i = 0; i < int(SaveSite::Count); ++i)
            QTest::newRow(qPrintable(SaveSiteName(SaveSite(i)))) << i;
    }
    void everyPlaceSaysTheAccountIsBusy()
    {
        QFETCH(int, site);
        const auto all = places();
        const auto place = all.find(SaveSite(site));
        QVERIFY2(place != all.end(), qPrintable(QStringLiteral("no way to reach the place ") + SaveSiteName(SaveSite(site))));
        place->second();
        if (QTest::currentTestFailed()) return;
        QVERIFY2(expected_.startsWith(QStringLiteral("保存失败！")) && expected_.contains(QStringLiteral("（账户正忙）")),
                 qPrintable(expected_));
        QVERIFY2(said_.contains(expected_), qPrintable(said_.join(QLatin1Char('|')) + " / " + expected_));
        for (const QString& text : std::as_const(said_))
            QVERIFY2(!text.contains(QStringLiteral("磁盘已满")) && !text.contains(QStringLiteral("不可写")), qPrintable(text));
    }
};

QM_TEST_MAIN(TestSaveFailureSweep)
#include "tst_savefailuresweep.moc"
