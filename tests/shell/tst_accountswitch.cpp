// Nothing of one account acts on another: switching accounts in the account
// dialog drops the reminder pop-up's entries of the old account, saves an
// editor's unsaved task into the old account and closes the editor,
// empties the global search's hits, and frees every page it showed.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/ProgressWatch.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"
#include "tasks/TaskRows.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/InstallSettings.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "schedule/ReminderListModel.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderPopup.h"
#include "core/ModuleRegistry.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"
#include "shell/MainWindow.h"
#include "shell/AccountDialog.h"
#include "shell/RestoreDialog.h"
#include "records/SafeEntryEditor.h"
#include "records/SafeWindow.h"
#include "tasks/TaskEditor.h"
#include "tasks/Tasks.h"

#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QToolBar>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {
// A page added to the program later: registered through the registry like
// the others; it counts its closings.
class AddedPage : public ModuleView {
public:
    AddedPage(QWidget* parent, int* closed) : ModuleView(parent), closed_(closed) {}
    void closeView() override { ++*closed_; }

private:
    int* closed_;
};

QVariant valueIn(const QString& file, const QString& sql)
{
    Database db;
    if (!db.open(file, DbPassword(), Database::Mode::ReadOnly)) return QVariant();
    return db.scalar(sql);
}
} // namespace

class TestAccountSwitch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { InstallModules(); }

    void switchingLeavesNothingOfTheOldAccount()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 30)));
        DataModule data;
        SharedServices services;
        MainWindow w;
        InstallReminderPolls(&data);
        InstallModules();
        SetReminderOpener(1, [](const QString& id) { Tasks::OpenTaskEditor(id.toInt(), 0); });
        const QString a = AccountService::pathForName("甲");
        const QString b = AccountService::pathForName("乙");
        QVERIFY(AccountService::createAccountFile(a));
        QVERIFY(AccountService::createAccountFile(b));

        // B's task number 1.
        QVERIFY(w.openAccount(b, false));
        QCOMPARE(TaskRows::add("乙的任务"), 1);
        // A's task number 1, with a reminder that has come due.
        QVERIFY(w.openAccount(a, false));
        QCOMPARE(TaskRows::add("甲的任务"), 1);
        QVERIFY(Db().exec("insert into rwtable (rctitle,alarmdate,rwjindw,gqwtx,groupid,isalarm) "
                          "values ('甲的任务','2026-03-02 09:00:00',0,0,1,1)"));
        data.alarmTimerTimer();
        ReminderPopup* pop = ReminderPopupWindow(false);
        QVERIFY(pop && pop->isVisible());
        QCOMPARE(pop->model()->rowCount(), 1);

        // An editor holds an unsaved change of A's task; the search lists A's hits.
        Tasks::OpenTaskEditor(1, 0);
        QPointer<TaskEditor> editor = TaskEditor::sharedEditor(false);
        QVERIFY(editor);
        QCOMPARE(editor->subjectEdit->text(), QStringLiteral("甲的任务"));
        editor->subjectEdit->setText(QStringLiteral("甲的任务（改）"));
        QVERIFY(editor->isModified());
        GlobalSearchWindow* search = GlobalSearchWindow::showShared();
        if (!search->allKindsCheck->isChecked()) search->allKindsCheck->click(); // 全选
        search->searchEdit->setText(QStringLiteral("甲"));
        search->runSearch();
        QVERIFY(search->results()->rowCount() > 0);

        // 新建/打开帐户: B from the list, 打开.
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<AccountDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            const auto items = dialog->accountList->findItems(QStringLiteral("乙"), Qt::MatchExactly);
            if (items.isEmpty()) return;
            dialog->accountList->setCurrentItem(items.first());
            opened = TestWidgets::clickButton(dialog, "打开");
        });
        AccountDialog::showShared(w, &w);
        QVERIFY(opened);
        QVERIFY(AccountService::samePath(Account().currentDbFile, b));

        // The pop-up holds nothing of A: no 标记完成, no 打开项目 on B's task 1.
        QCOMPARE(pop->model()->rowCount(), 0);
        QVERIFY(!pop->isVisible());
        pop->selectRow(0);
        pop->doneButtonClicked();
        pop->openSelectedEntry();
        QCOMPARE(TaskRows::field(1, "rctitle").toString(), QStringLiteral("乙的任务"));
        QCOMPARE(TaskRows::field(1, "progress").toInt(), 0);
        // The editor saved A's change into A and went.
        QTRY_VERIFY(!editor || !editor->isVisible());
        QCOMPARE(valueIn(a, "select rctitle from mytask where id=1").toString(), QStringLiteral("甲的任务（改）"));
        QCOMPARE(TaskRows::field(1, "rctitle").toString(), QStringLiteral("乙的任务"));
        // The search's hits of A are gone.
        QCOMPARE(search->results()->rowCount(), 0);

        delete search;
        ReleaseReminderPopupWindow();
        data.onReminderPoll = nullptr;
        data.onMemoPoll = nullptr;
    }

    // A new safe entry typed in its dialog (modal above the safe, the main
    // window free) when the user opens another account: the entry is saved
    // into its own account first, or, when it cannot be stored as it stands
    // (no label yet), kept there as a draft without a question, and the
    // other account opens.
    void typedSafeEntrySettlesBeforeTheSwitch_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::newRow("a complete entry: saved into its account") << true;
        QTest::newRow("without a label: kept in its account, the switch goes on") << false;
    }
    void typedSafeEntrySettlesBeforeTheSwitch()
    {
        QFETCH(bool, complete);
        MsgBoxAnswerer boxes;
        DataModule data;
        SharedServices services;
        MainWindow w;
        InstallModules();
        const QString a = AccountService::pathForName(complete ? "丙" : "丁");
        const QString b = AccountService::pathForName(complete ? "戊" : "己");
        QVERIFY(AccountService::createAccountFile(a));
        QVERIFY(AccountService::createAccountFile(b));
        QVERIFY(w.openAccount(a, false));
        w.show();
        QAction* safeCommand = w.findChild<QAction*>(QStringLiteral("safeAction"));
        QVERIFY(safeCommand);
        safeCommand->trigger();
        SafeWindow* safe = SafeWindow::instance();
        QVERIFY(safe && safe->isVisible());

        bool stayed = false;
        WhenShown<SafeEntryEditor> entry([&](SafeEntryEditor* d) {
            d->titleEdit->setText(QStringLiteral("网上银行"));
            d->userBox->setEditText(QStringLiteral("me"));
            d->passwordEdit->setText(QStringLiteral("pw"));
            d->confirmEdit->setText(QStringLiteral("pw"));
            if (complete) d->labelsEdit->setText(QStringLiteral("银行"));
            // 文件 › 新建/打开帐户: the other account from the list, 打开.
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<AccountDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                const auto items = dialog->accountList->findItems(QFileInfo(b).completeBaseName(), Qt::MatchExactly);
                if (items.isEmpty()) return;
                dialog->accountList->setCurrentItem(items.first());
                TestWidgets::clickButton(dialog, "打开");
                if (dialog->isVisible()) dialog->reject();
            });
            AccountDialog::showShared(w, &w);
            stayed = d->isVisible();
            if (stayed) d->reject();
        });
        QVERIFY(TestWidgets::triggerAction(safe->findChild<QToolBar*>(QStringLiteral("ToolBar1")),
                                           QStringLiteral("新建")));
        QVERIFY(entry.fired());
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(!stayed);
        QCOMPARE(AccountService::samePath(Account().currentDbFile, b), true);
        QCOMPARE(valueIn(a, "select count(*) from psdbox").toInt(), complete ? 1 : 0);
        QCOMPARE(valueIn(a, "select count(*) from unsaveddraft where kind='safeentry'").toInt(), complete ? 0 : 1);
        QCOMPARE(valueIn(b, "select count(*) from psdbox").toInt(), 0);
        delete safe;
        data.dbConnection.close();
    }

    // 打开 of another account checks the whole file beside the window under
    // its progress with 取消: 取消 leaves the account that was open, and the
    // window answers as before; let run, the other account opens.
    void openingCheckRunsBesideTheWindow_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("取消") << true;
        QTest::newRow("checked") << false;
    }
    void openingCheckRunsBesideTheWindow()
    {
        QFETCH(bool, cancel);
        MsgBoxAnswerer boxes;
        DataModule data;
        SharedServices services;
        MainWindow w;
        const QString a = AccountService::pathForName("壬");
        const QString b = AccountService::pathForName("癸");
        QVERIFY(AccountService::createAccountFile(a));
        QVERIFY(AccountService::createAccountFile(b));
        {
            Database db;
            QVERIFY(db.open(b, DbPassword()));
            QVERIFY(db.exec("insert into mytask (rctitle) values ('癸的任务')"));
        }
        QVERIFY(w.openAccount(a, false));
        w.show();
        ProgressWatch watch;
        watch.restart(cancel);
        watch.cancelLabel = QStringLiteral("正在检查账户文件...");
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<AccountDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            const auto items = dialog->accountList->findItems(QFileInfo(b).completeBaseName(), Qt::MatchExactly);
            if (items.isEmpty()) return;
            dialog->accountList->setCurrentItem(items.first());
            clicked = TestWidgets::clickButton(dialog, "打开");
            if (dialog->isVisible()) dialog->reject();
        });
        AccountDialog::showShared(w, &w);
        QVERIFY(clicked);
        QVERIFY(watch.sawDialog);
        QVERIFY(watch.modal);
        QCOMPARE(watch.cancelText, QStringLiteral("取消"));
        QVERIFY(watch.labels.contains(QStringLiteral("正在检查账户文件...")));
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(Account().accountOpen);
        QVERIFY(AccountService::samePath(Account().currentDbFile, cancel ? a : b));
        QCOMPARE(TaskRows::field(1, "rctitle").toString(), cancel ? QString() : QStringLiteral("癸的任务"));
        // The window goes on as before: its pages open on the account shown.
        QVERIFY(w.showView(ViewKind::Task));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        w.releaseModuleViews();
        data.dbConnection.close();
    }

    // Every view there is goes with the account it showed, a page added
    // later included: each closes, none stays for the next account, and the
    // next one makes its own. The same for a restore.
    void everyViewGoesWithItsAccount_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("新建/打开帐户") << false;
        QTest::newRow("恢复数据库") << true;
    }
    void everyViewGoesWithItsAccount()
    {
        QFETCH(bool, restore);
        MsgBoxAnswerer boxes;
        DataModule data;
        SharedServices services;
        MainWindow w;
        const ViewKind added = ViewKind(int(ViewKind::Count) + 1);
        int closed = 0;
        ModuleRegistry::setFactory(added, [&closed](QWidget* p) { return new AddedPage(p, &closed); });
        const QString a = AccountService::pathForName("庚");
        const QString b = AccountService::pathForName("辛");
        QVERIFY(AccountService::createAccountFile(a));
        QVERIFY(AccountService::createAccountFile(b));
        QVERIFY(w.openAccount(a, false));
        if (restore) QVERIFY(Backup::autoBackupTick());
        w.show();
        QMap<ViewKind, QPointer<ModuleView>> shown;
        for (ViewKind k : ModuleRegistry::views()) {
            QVERIFY2(w.showView(k), qPrintable(QString::number(int(k))));
            shown[k] = w.view(k);
        }
        QVERIFY(shown.contains(added) && shown.value(added));

        if (restore) {
            QTimer::singleShot(0, [&] {
                RestoreDialog* dlg = RestoreDialog::shared();
                if (!dlg || dlg->entries().isEmpty()) return;
                dlg->selectEntry(dlg->entries().first());
                TestWidgets::clickButton(dlg, "恢复");
                if (dlg->isVisible()) dlg->reject();
            });
            QVERIFY(TestWidgets::triggerAction(w.fileMenu(), QStringLiteral("恢复数据库")));
            QVERIFY(boxes.texts().contains(QStringLiteral("数据恢复完成！")));
        } else {
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<AccountDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                const auto items = dialog->accountList->findItems(QFileInfo(b).completeBaseName(), Qt::MatchExactly);
                if (!items.isEmpty()) dialog->accountList->setCurrentItem(items.first());
                TestWidgets::clickButton(dialog, "打开");
                if (dialog->isVisible()) dialog->reject();
            });
            AccountDialog::showShared(w, &w);
            QVERIFY(AccountService::samePath(Account().currentDbFile, b));
        }
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            QVERIFY2(!it.value(), qPrintable(QStringLiteral("view %1 stayed").arg(int(it.key()))));
        QCOMPARE(closed, 1);
        // The page on show when the account closed comes back, made anew.
        QVERIFY(w.visibleView());
        QVERIFY(w.showView(added));
        QVERIFY(w.view(added));
        ModuleRegistry::setFactory(added, nullptr);
        delete RestoreDialog::shared();
        data.dbConnection.close();
    }
};

QM_TEST_MAIN(TestAccountSwitch)
#include "tst_accountswitch.moc"
