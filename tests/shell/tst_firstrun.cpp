// A new user's first start: Qt's own texts in Chinese, the example account
// put into the empty data folder and opened from the first dialog with a
// double-click, our own help behind every help command, no command that
// leads to an empty web address, and windows of their own centred on the
// main window.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/ExampleAccount.h"
#include "core/Help.h"
#include "core/HelpWindow.h"
#include "shell/Startup.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/RunSql.h"
#include "schedule/ReminderListModel.h"
#include "schedule/Schedule.h"
#include "schedule/ReminderPopup.h"
#include "core/ModuleRegistry.h"
#include "shell/SearchResultModel.h"
#include "shell/GlobalSearchWindow.h"
#include "shell/MainWindow.h"
#include "shell/AccountDialog.h"
#include "shell/UpdateCheck.h"
#include "tasks/Tasks.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QDir>
#include <QFileDialog>
#include <QTreeView>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

namespace {

const QDate kToday(2026, 3, 9);

QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// The centre of w's frame lies within a few pixels of the centre of anchor's.
bool centredOn(const QWidget* w, const QWidget* anchor)
{
    const QPoint d = w->frameGeometry().center() - anchor->frameGeometry().center();
    return d.manhattanLength() <= 4;
}

void writeIni(const QString& section, const QString& key, const QString& value)
{
    IniFile ini(ConfigIniPath());
    ini.writeString(section, key, value);
}

} // namespace

class TestFirstRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(SetUpApplication(*qApp), "Qt's Chinese translations are missing (qt6-translations-l10n)");
        InstallModules();
    }
    void init() { TestHome::reset(); }
    void cleanup()
    {
        delete HelpWindow::shared();
        delete GlobalSearchWindow::shared();
        Account() = AccountState();
    }

    // Standard buttons are Qt's own: they speak Chinese once its translation
    // is loaded, as the program does at start-up.
    void standardButtonsAreChinese()
    {
        QStringList texts;
        QTimer::singleShot(0, [&texts] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons()) texts << b->text();
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!MsgBox::ask(nullptr, QStringLiteral("继续吗？")));
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.contains(QStringLiteral("是(&Y)")), qPrintable(texts.join(',')));
        QVERIFY2(texts.contains(QStringLiteral("否(&N)")), qPrintable(texts.join(',')));
        // No display name: the window system would append it to every caption.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    }

    // Qt's own file dialog, reached from 文件 › 新建/打开帐户 › 打开其它账户:
    // its labels, buttons, column heads and the kind of a folder are Chinese.
    void fileDialogsAreChinese()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        DataModule data;
        MainWindow w;
        w.resize(760, 580);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(QDir().mkpath(AccountService::accountFolder() + QStringLiteral("/一个文件夹")));
        QStringList english, kinds;
        bool sawDialog = false;
        QTimer::singleShot(0, [&] {
            QWidget* accounts = TestWidgets::waitForTopLevel("AccountDialog");
            QVERIFY(accounts);
            QTimer::singleShot(0, [&, accounts] {
                auto* dlg = qobject_cast<QFileDialog*>(TestWidgets::waitForTopLevel("QFileDialog"));
                QVERIFY(dlg);
                sawDialog = true;
                QTest::qWait(300); // the folder is listed
                dlg->setViewMode(QFileDialog::Detail);
                const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{3,}"));
                auto check = [&](const QString& text) {
                    QString t = text;
                    t.remove(QStringLiteral("*.lmz")).remove(QStringLiteral("lmz"));
                    if (t.contains(latinWord)) english << text;
                };
                for (QLabel* l : dlg->findChildren<QLabel*>()) check(l->text());
                for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>()) {
                    check(b->text());
                    check(b->toolTip());
                }
                for (QTreeView* v : dlg->findChildren<QTreeView*>()) {
                    QAbstractItemModel* m = v->model();
                    for (int c = 0; c < m->columnCount(v->rootIndex()); ++c)
                        check(m->headerData(c, Qt::Horizontal).toString());
                    for (int r = 0; r < m->rowCount(v->rootIndex()); ++r) {
                        const QModelIndex name = m->index(r, 0, v->rootIndex());
                        if (name.data().toString() == QStringLiteral("一个文件夹"))
                            kinds << m->index(r, 2, v->rootIndex()).data().toString();
                    }
                }
                dlg->reject();
                QTimer::singleShot(0, accounts, [accounts] { qobject_cast<QDialog*>(accounts)->reject(); });
            });
            QVERIFY(TestWidgets::clickButton(accounts, QStringLiteral("打开其它账户")));
        });
        AccountDialog::showShared(w, &w);
        QVERIFY(sawDialog);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(" | ")));
        QCOMPARE(kinds, QStringList{QStringLiteral("文件夹")});
    }

    void exampleGoesOnlyIntoAnEmptyDataFolder()
    {
        QVERIFY(ExampleAccount::installIfNoAccount(kToday));
        const QString path = AccountService::pathForName(QStringLiteral("例子账户"));
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".part")));
        // The user's account: readable by its owner alone.
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QCOMPARE(AccountService::listAccountFiles(), QStringList{QStringLiteral("例子账户")});
        // An account exists now: nothing is put there again.
        QFile::remove(path);
        QVERIFY(AccountService::createAccountFile(AccountService::pathForName(QStringLiteral("我的"))));
        QVERIFY(!ExampleAccount::installIfNoAccount(kToday));
        QCOMPARE(AccountService::listAccountFiles(), QStringList{QStringLiteral("我的")});
    }

    // The first dialog lists the example; a double-click opens it, with its
    // tasks, labels and reminders dated from today, and the caption names it.
    void doubleClickOpensTheExample()
    {
        MsgBoxAnswerer boxes;
        FixedClock clock(QDateTime(kToday, QTime(8, 0)));
        SharedServices services;
        DataModule data;
        InstallReminderPolls(&data);
        InstallModules();
        MainWindow w;
        w.resize(760, 580);
        w.move(20, 10);
        QVERIFY(ExampleAccount::installIfNoAccount(Clock::today()));
        w.showMain();
        QString groupCaption;
        QTimer::singleShot(0, [&groupCaption] {
            auto* dlg = qobject_cast<AccountDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            groupCaption = dlg->accountGroup->title();
            QCOMPARE(dlg->accountList->count(), 1);
            QListWidgetItem* item = dlg->accountList->item(0);
            QCOMPARE(item->text(), QStringLiteral("例子账户"));
            const QPoint at = dlg->accountList->visualItemRect(item).center();
            QTest::mouseClick(dlg->accountList->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(dlg->accountList->viewport(), Qt::LeftButton, {}, at);
        });
        AccountDialog::showShared(w, &w);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(groupCaption, QStringLiteral("当前打开帐户："));
        QVERIFY(Account().accountOpen);
        QCOMPARE(QFileInfo(Account().currentDbFile).fileName(), QStringLiteral("例子账户.lmz"));
        QCOMPARE(w.windowTitle(), QStringLiteral("墨舟 专业时间管理软件 - 例子账户"));
        // The start view 墨舟今日 opens.
        QVERIFY(w.visibleView() && w.visibleView() == w.view(ViewKind::Today));

        QVERIFY(Db().scalar(QStringLiteral("select count(*) from mytask")).toInt() >= 30);
        QVERIFY(Db().scalar(QStringLiteral("select count(*) from mytask where parentid>0")).toInt() >= 20);
        QCOMPARE(Db().scalar(QStringLiteral("select count(*) from taskplaces")).toInt(), 5);
        QVERIFY(Db().scalar(QStringLiteral("select count(*) from tasklinkplace")).toInt() >= 30);
        QVERIFY(Db().scalar(QStringLiteral("select count(*) from rwtable")).toInt() >= 5);
        // Dated from today: "新建一个自己的账户" is due tomorrow, and no
        // reminder lies in the past.
        QCOMPARE(Db().scalar(QStringLiteral("select enddtime from mytask where rctitle='新建一个自己的账户'")).toString(),
                 kToday.addDays(1).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        QCOMPARE(Db().scalar(QStringLiteral("select count(*) from rwtable where alarmdate<?"),
                             {QDateTime(kToday, QTime(8, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))})
                     .toInt(),
                 0);

        // The example's first reminder pops up on time, centred on the main window.
        clock.set(QDateTime(kToday.addDays(1), QTime(9, 0, 5)));
        data.alarmTimerTimer();
        ReminderPopup* pop = ReminderPopupWindow(false);
        QVERIFY(pop && pop->isVisible());
        QCOMPARE(pop->model()->entry(0).caption, QStringLiteral("给一个任务设置提醒"));
        QVERIFY(centredOn(pop, &w));
        ReleaseReminderPopupWindow();

        // The account dialog names the open account.
        QTimer::singleShot(0, [&groupCaption] {
            auto* dlg = qobject_cast<AccountDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            groupCaption = dlg->accountGroup->title();
            dlg->reject();
        });
        AccountDialog::showShared(w, &w);
        QCOMPARE(groupCaption, QStringLiteral("当前打开帐户：例子账户.lmz"));
    }

    // F1, the first dialog's 帮助 and 在线帮助 (without an address) open our
    // help; every 帮助 item of the task module opens the page of its topic.
    void helpIsOurOwn()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        DataModule data;
        MainWindow w;
        QVERIFY(ExampleAccount::installIfNoAccount(kToday));
        QVERIFY(w.openAccount(AccountService::pathForName(QStringLiteral("例子账户")), false));
        w.resize(760, 580);
        w.move(20, 10);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        QTest::keyClick(&w, Qt::Key_F1);
        QVERIFY(HelpWindow::shared() && HelpWindow::shared()->isVisible());
        QCOMPARE(HelpWindow::shared()->pageTitle(), QStringLiteral("墨舟帮助"));
        QVERIFY(centredOn(HelpWindow::shared(), &w));
        HelpWindow::shared()->hide();

        menuAction(w.helpMenu(), QStringLiteral("在线帮助"))->trigger();
        QVERIFY(HelpWindow::shared()->isVisible());
        HelpWindow::shared()->hide();

        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<AccountDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QVERIFY(TestWidgets::clickButton(dlg, QStringLiteral("帮助")));
            dlg->reject();
        });
        AccountDialog::showShared(w, &w);
        QVERIFY(HelpWindow::shared()->isVisible());
        QCOMPARE(HelpWindow::shared()->pageTitle(), QStringLiteral("墨舟帮助"));
        QCOMPARE(boxes.count(), 0);

        // Every 帮助 sub-menu of the built module views opens the page of each
        // of its topics: the task module's tree and lists menus, and
        // those of every module that is built.
        int taskMenus = 0;
        for (int k = 0; k < int(ViewKind::Count); ++k) {
            if (!ModuleRegistry::has(ViewKind(k)) || !w.showView(ViewKind(k))) continue;
            const auto menus = w.view(ViewKind(k))->findChildren<QMenu*>(QStringLiteral("helpMenu"));
            if (ViewKind(k) == ViewKind::Task) taskMenus = int(menus.size());
            for (QMenu* help : menus) {
                for (QAction* a : help->actions()) {
                    if (a->isSeparator()) continue;
                    HelpWindow::shared()->hide();
                    a->trigger();
                    QVERIFY2(HelpWindow::shared()->isVisible(), qPrintable(a->text()));
                    // A topic is a page's title, or one of the further topics
                    // a page answers (two of the planners' topics share a page).
                    QCOMPARE(HelpWindow::shared()->page(), QUrl(Help::PageForTopic(a->text())));
                    QCOMPARE(HelpWindow::shared()->pageTitle(), Help::TitleForTopic(a->text()));
                }
            }
        }
        // The tree's menu and the list menu, which the to-do, delegated and
        // review lists share.
        QCOMPARE(taskMenus, 2);

        // A topic whose address is set opens that address instead.
        writeIni(QStringLiteral("HelpPages"), QStringLiteral("目标多杈树"), QStringLiteral("https://example.org/tree"));
        HelpWindow::shared()->hide();
        QVERIFY(Help::ShowTopic(QStringLiteral("目标多杈树")));
        QVERIFY(!HelpWindow::shared()->isVisible());
    }

    // Every link between our pages leads to a page, and every page has a title.
    void helpPagesHaveNoDeadLinks()
    {
        const QDir dir(QStringLiteral(":/help"));
        const QStringList files = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY(files.contains(QStringLiteral("index.html")));
        QCOMPARE(Help::Topics().size(), files.size());
        static const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
        for (const QString& f : files) {
            QFile file(dir.filePath(f));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            for (auto it = link.globalMatch(html); it.hasNext();) {
                const QString target = it.next().captured(1);
                QVERIFY2(files.contains(target), qPrintable(f + QStringLiteral(" → ") + target));
            }
        }
        for (const char* topic : {"开始使用", "账户和密码", "备份和恢复", "任务模块", "提醒", "锁定和快捷键", "添加附件",
                                  "人脉使用帮助"})
            QVERIFY2(!Help::PageForTopic(QString::fromUtf8(topic)).isEmpty(), topic);
    }

    // No web address is set by default: what would lead to one is not
    // offered, the ticker's tips lead nowhere, no update check runs, and
    // 自动升级 waits for the update program.
    void nothingLeadsToAnEmptyAddress()
    {
        SharedServices services;
        DataModule data;
        {
            MainWindow w;
            QVERIFY(!menuAction(w.helpMenu(), QStringLiteral("反馈和建议"))->isVisible());
            QVERIFY(!menuAction(w.helpMenu(), QStringLiteral("官方网站"))->isVisible());
            QVERIFY(!menuAction(w.helpMenu(), QStringLiteral("自动升级"))->isVisible());
            QVERIFY(menuAction(w.helpMenu(), QStringLiteral("在线帮助"))->isVisible());
            QVERIFY(w.statusBar()->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isHidden());
            QVERIFY(w.statusBar()->findChild<QLabel*>(QStringLiteral("Label9"))->isHidden());
            QVERIFY(w.findChild<QLabel*>(QStringLiteral("lb1"))->toolTip().isEmpty());
            w.updateCheck()->startDelayedCheck();
            QVERIFY(!w.updateCheck()->onlineTimer.isActive());
            w.updateCheck()->checkForUpdate();
            QVERIFY(!w.updateCheck()->isChecking());
        }
        // With the addresses and the update program, they are offered.
        writeIni(QStringLiteral("WEB"), QStringLiteral("Feedback"), QStringLiteral("https://example.org/tell-us"));
        writeIni(QStringLiteral("WEB"), QStringLiteral("Home"), QStringLiteral("https://example.org/"));
        writeIni(QStringLiteral("WEB"), QStringLiteral("Update"), QStringLiteral("http://127.0.0.1:9/"));
        // The update program stands in the program folder.
        const QString program = TestHome::path() + QStringLiteral("program/");
        QVERIFY(QDir().mkpath(program));
        UpdateCheck::setProgramFolder(program);
        const auto defaultFolder = qScopeGuard([] { UpdateCheck::setProgramFolder(QString()); });
        QFile updater(program + QStringLiteral("update"));
        QVERIFY(updater.open(QIODevice::WriteOnly));
        updater.close();
        MainWindow w;
        QVERIFY(menuAction(w.helpMenu(), QStringLiteral("反馈和建议"))->isVisible());
        QVERIFY(menuAction(w.helpMenu(), QStringLiteral("官方网站"))->isVisible());
        QVERIFY(menuAction(w.helpMenu(), QStringLiteral("自动升级"))->isVisible());
        QVERIFY(!w.statusBar()->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isHidden());
        w.updateCheck()->startDelayedCheck();
        QVERIFY(w.updateCheck()->onlineTimer.isActive());
        w.updateCheck()->onlineTimer.stop();
    }

    void searchWindowOpensCentred()
    {
        SharedServices services;
        DataModule data;
        MainWindow w;
        QVERIFY(ExampleAccount::installIfNoAccount(kToday));
        QVERIFY(w.openAccount(AccountService::pathForName(QStringLiteral("例子账户")), false));
        // Inside the offscreen screen (800 x 600): a window is kept on the screen.
        w.resize(700, 520);
        w.move(60, 40);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        menuAction(w.operationMenu(), QStringLiteral("综合搜索"))->trigger();
        GlobalSearchWindow* search = GlobalSearchWindow::shared();
        QVERIFY(search && search->isVisible());
        QVERIFY(centredOn(search, &w));
        // The kinds of the built modules, attachments and labels, all ticked.
        const SearchKinds kinds = search->checkedKinds();
        QVERIFY(kinds.testFlag(SearchKind::Task) && kinds.testFlag(SearchKind::Attachment) && kinds.testFlag(SearchKind::Label));
        QCOMPARE(kinds.testFlag(SearchKind::Schedule), ModuleRegistry::has(ViewKind::Schedule));
        QCOMPARE(kinds.testFlag(SearchKind::Memo), ModuleRegistry::has(ViewKind::Memo));
        QVERIFY(search->allKindsCheck->isChecked());
        search->searchEdit->setText(QStringLiteral("报告"));
        search->runSearch();
        QVERIFY(search->results()->rowCount() >= 4);
    }
};

QM_TEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
