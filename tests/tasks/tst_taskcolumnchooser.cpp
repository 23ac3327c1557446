// 定制列表头 of the task lists in the running main window: the header's popup
// opens the field chooser with the list's columns in their shown order;
// after 确定 the columns take the chosen places and visibility, which the
// next task view keeps.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "contacts/FieldChooserDialog.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "tasks/ReviewPage.h"
#include "tasks/TaskListPages.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskTreeView.h"
#include "tasks/TasksPage.h"
#include "tasks/TodoListPage.h"
#include "tasks/TodoListView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

// Acts on the chooser as soon as it shows (its own event loop runs the polling).
class WhenChooserShown {
public:
    explicit WhenChooserShown(std::function<void(FieldChooserDialog*)> act) : act_(std::move(act))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dlg = qobject_cast<FieldChooserDialog*>(w);
                if (!dlg || !dlg->isVisible()) continue;
                timer_.stop();
                fired_ = true;
                act_(dlg);
                return;
            }
        });
        timer_.start();
    }
    bool fired() const { return fired_; }

private:
    std::function<void(FieldChooserDialog*)> act_;
    QTimer timer_;
    bool fired_ = false;
};

// A right click on the view's header; the popup's item 定制列表头.
QAction* headerPopupItem(QTreeView* view)
{
    QHeaderView* header = view->header();
    const QPoint pos(10, header->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, header->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(header->viewport(), &event);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu || !menu->isVisible() || menu->objectName() != QLatin1String("pmPopupMenu")) continue;
        const QList<QAction*> actions = menu->actions();
        if (actions.size() == 1 && actions.first()->text() == QStringLiteral("定制列表头")) {
            menu->hide();
            return actions.first();
        }
    }
    return nullptr;
}

int entryOf(FieldChooserDialog* dlg, int column)
{
    for (int i = 0; i < dlg->entryCount(); ++i)
        if (dlg->entryKey(i) == QString::number(column)) return i;
    return -1;
}

} // namespace

class TestTaskColumnChooser : public QObject {
    Q_OBJECT

    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    TasksPage* taskView() const { return qobject_cast<TasksPage*>(main_->view(ViewKind::Task)); }

    // As the user quits (the main window saves its views' layouts and
    // closes the account) and starts the program again: a new main window
    // on the same home opens the same account and shows the task view.
    void restart()
    {
        const QString account = account_->path();
        main_->quitProgram();
        QVERIFY(!Db().isOpen());
        // The program's end asked the application's event loop to end; a
        // new start runs a loop of its own (and frees what the end left).
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        main_.reset();
        services_.reset();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        QVERIFY(main_->openAccount(account, false));
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        QVERIFY(main_->showView(ViewKind::Task));
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("columns");
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        QVERIFY(main_->showView(ViewKind::Task));
    }
    void cleanup()
    {
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
    }

    void treeColumnsChosenAndKeptAfterRestart()
    {
        QTreeView* tree = taskView()->tree();
        QAction* choose = headerPopupItem(tree);
        QVERIFY(choose);
        QStringList captions;
        {
            WhenChooserShown act([&](FieldChooserDialog* dlg) {
                QCOMPARE(dlg->windowTitle(), QStringLiteral("自定义"));
                for (int i = 0; i < dlg->entryCount(); ++i) captions << dlg->entryCaption(i);
                // 截止日期 hidden, 完成率 one place up.
                dlg->fieldList->item(entryOf(dlg, TaskRowRules::Due))->setCheckState(Qt::Unchecked);
                dlg->fieldList->setCurrentRow(entryOf(dlg, TaskRowRules::Progress));
                dlg->btnUp->click();
                dlg->btnOK->click();
            });
            choose->trigger();
            QVERIFY(act.fired());
        }
        // Every column but the hidden order column, hints where the header shows none.
        QCOMPARE(captions.size(), int(TaskRowRules::Order));
        QCOMPARE(captions.mid(0, 5), QStringList({"主题", "截止日期", "重要性", "完成率", "委派人"}));
        QVERIFY(!captions.contains("排序"));
        QVERIFY(tree->isColumnHidden(TaskRowRules::Due));
        QCOMPARE(tree->header()->visualIndex(TaskRowRules::Progress), 2);
        QCOMPARE(tree->header()->visualIndex(TaskRowRules::Importance), 3);

        // Cancel changes nothing.
        {
            WhenChooserShown act([&](FieldChooserDialog* dlg) {
                for (int i = 0; i < dlg->entryCount(); ++i) dlg->fieldList->item(i)->setCheckState(Qt::Checked);
                dlg->btnCancel->click();
            });
            headerPopupItem(tree)->trigger();
            QVERIFY(act.fired());
        }
        QVERIFY(tree->isColumnHidden(TaskRowRules::Due));

        // The program ends and starts again on the same home and account:
        // its task view keeps the hidden column and the order.
        restart();
        tree = taskView()->tree();
        QVERIFY(tree->isColumnHidden(TaskRowRules::Due));
        QVERIFY(!tree->isColumnHidden(TaskRowRules::Subject));
        QCOMPARE(tree->header()->visualIndex(TaskRowRules::Progress), 2);
    }

    void noListLosesEveryColumn()
    {
        QTreeView* review = taskView()->reviewPage()->list();
        QAction* choose = headerPopupItem(review);
        QVERIFY(choose);
        {
            WhenChooserShown act([&](FieldChooserDialog* dlg) {
                for (int i = 0; i < dlg->entryCount(); ++i) dlg->fieldList->item(i)->setCheckState(Qt::Unchecked);
                dlg->btnOK->click();
            });
            choose->trigger();
            QVERIFY(act.fired());
        }
        int shown = 0;
        for (int c = 0; c < review->model()->columnCount(); ++c) shown += review->isColumnHidden(c) ? 0 : 1;
        QCOMPARE(shown, 1);
        QVERIFY(!review->isColumnHidden(0));
    }

    void todoListHasTheChooser()
    {
        QWidget* page = taskView()->findChild<TodoListPage*>();
        QVERIFY(page);
        TodoListView* todo = static_cast<TodoListPage*>(page)->list();
        QAction* choose = headerPopupItem(todo);
        QVERIFY(choose);
        {
            WhenChooserShown act([&](FieldChooserDialog* dlg) {
                QCOMPARE(dlg->entryCount(), todo->model()->columnCount());
                dlg->fieldList->item(0)->setCheckState(Qt::Unchecked);
                dlg->btnOK->click();
            });
            choose->trigger();
            QVERIFY(act.fired());
        }
        QVERIFY(todo->isColumnHidden(0));
    }
};

QM_TEST_MAIN(TestTaskColumnChooser)
#include "tst_taskcolumnchooser.moc"
