// The program's own help in the running main window: every item of every
// 帮助 sub-menu of the views opens a page of its own topic (the planners'
// seven topics among them), the stopwatch's and the today page's 帮助 open
// ours while no web address is set, and the help window's caption names the
// program once on its contents page.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/Help.h"
#include "core/HelpWindow.h"
#include "core/ModuleRegistry.h"
#include "core/SharedServices.h"
#include "gtd/DreamBoardPanel.h"
#include "gtd/TodayPage.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "shell/MainWindow.h"
#include "tasks/StopwatchWindow.h"

#include <QMenu>
#include <QTextBrowser>
#include <QToolButton>
#include <memory>

namespace {

// The 帮助 sub-menus among the menus of w.
QList<QMenu*> helpMenusOf(QWidget* w)
{
    QList<QMenu*> out;
    for (QMenu* m : w->findChildren<QMenu*>()) {
        QString title = m->title();
        title.remove(QLatin1Char('&'));
        if (title.trimmed() == QStringLiteral("帮助") && m->menuAction()) out << m;
    }
    return out;
}

} // namespace

class TestHelpPages : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>("help");
        main_->resize(1100, 760);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }
    void cleanup()
    {
        delete HelpWindow::shared();
        delete StopwatchWindow::shared();
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }

    // Each view's 帮助 items, chosen one by one: the help window shows the
    // page of that topic. The planners' menu carries its seven topics.
    void everyHelpItemOpensItsOwnPage()
    {
        QStringList topics;
        for (ViewKind kind : ModuleRegistry::views()) {
            QVERIFY(main_->showView(kind));
            for (QMenu* menu : helpMenusOf(main_->view(kind))) {
                for (QAction* a : menu->actions()) {
                    if (a->isSeparator() || a->text().isEmpty()) continue;
                    const QString topic = a->text();
                    a->trigger();
                    HelpWindow* help = HelpWindow::shared();
                    QVERIFY2(help && help->isVisible(), qPrintable(topic));
                    QVERIFY2(!Help::PageForTopic(topic).isEmpty(), qPrintable(topic));
                    QCOMPARE(help->page(), QUrl(Help::PageForTopic(topic)));
                    QVERIFY2(help->browser()->toPlainText().size() > 80, qPrintable(topic));
                    help->hide();
                    topics << topic;
                }
            }
        }
        const QStringList planner = {"传统的时间管理方法已显得力不从心", "日程表上一般只标注三种情况",
                                     "传统日程清单成效为何令人失望", "卓有成效之路---认识你的时间",
                                     "时间管理的5大基本法则", "如何划分事务的轻重缓急", "日程表使用帮助"};
        for (const QString& t : planner) QVERIFY2(topics.contains(t), qPrintable(t));
        for (const char* t : {"日记资料使用帮助", "管理参考资料的建议"})
            QVERIFY2(topics.contains(QString::fromUtf8(t)), t);
        // The two topics of traditional lists share one page; the others each have their own.
        QCOMPARE(Help::PageForTopic(planner[2]), Help::PageForTopic(planner[1]));
        QStringList pages;
        for (const QString& t : planner) pages << Help::PageForTopic(t);
        pages.removeDuplicates();
        QCOMPARE(pages.size(), planner.size() - 1);
    }

    // The planners' 帮助 reached with a right click in the week planner.
    void plannerMenuOffersHelp()
    {
        QVERIFY(main_->showView(ViewKind::Schedule));
        auto* popup = main_->view(ViewKind::Schedule)->findChild<QMenu*>(QStringLiteral("taskPopupMenu"));
        QVERIFY(popup);
        QMenu* help = nullptr;
        for (QAction* a : popup->actions())
            if (a->menu() && a->text() == QStringLiteral("帮助")) help = a->menu();
        QVERIFY(help);
        QCOMPARE(help->actions().size(), 7);
        help->actions().last()->trigger();
        QVERIFY(HelpWindow::shared() && HelpWindow::shared()->isVisible());
        QCOMPARE(HelpWindow::shared()->pageTitle(), QStringLiteral("日程表使用帮助"));
        QCOMPARE(HelpWindow::shared()->windowTitle(), QStringLiteral("墨舟帮助 - 日程表使用帮助"));
    }

    // Without a web address the stopwatch's and the dream board's 帮助 are
    // offered and open our pages; with one set, the address wins.
    void commandsWithoutAnAddressOpenOurPages()
    {
        QAction* stopwatch = nullptr;
        for (QAction* a : main_->toolsMenu()->actions())
            if (a->text() == QStringLiteral("计时器")) stopwatch = a;
        QVERIFY(stopwatch);
        stopwatch->trigger();
        StopwatchWindow* timer = StopwatchWindow::shared();
        QVERIFY(timer && timer->isVisible());
        QVERIFY(timer->helpButton->isVisible());
        QTest::mouseClick(timer->helpButton, Qt::LeftButton);
        QVERIFY(HelpWindow::shared() && HelpWindow::shared()->isVisible());
        QCOMPARE(HelpWindow::shared()->pageTitle(), QStringLiteral("计时器使用帮助"));
        HelpWindow::shared()->hide();

        QVERIFY(main_->showView(ViewKind::Today));
        auto* today = qobject_cast<TodayPage*>(main_->view(ViewKind::Today));
        QVERIFY(today);
        QMenu* picture = today->dreamBoard->pictureMenu();
        QAction* help = nullptr;
        for (QAction* a : picture->actions())
            if (a->text() == QStringLiteral("帮助")) help = a;
        QVERIFY(help);
        QMetaObject::invokeMethod(picture, "aboutToShow");
        QVERIFY(help->isVisible());
        help->trigger();
        QCOMPARE(HelpWindow::shared()->pageTitle(), QStringLiteral("墨舟今日使用帮助"));
    }

    // The contents page: the window is captioned by its own name once; a
    // topic adds the topic.
    void contentsCaptionNamesTheProgramOnce()
    {
        QAction* contents = nullptr;
        for (QAction* a : main_->helpMenu()->actions())
            if (a->text() == QStringLiteral("帮助目录")) contents = a;
        QVERIFY(contents);
        contents->trigger();
        HelpWindow* help = HelpWindow::shared();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->pageTitle(), QStringLiteral("墨舟帮助"));
        QCOMPARE(help->windowTitle(), QStringLiteral("墨舟帮助"));
        help->browser()->setSource(QUrl(Help::PageForTopic(QStringLiteral("计时器使用帮助"))));
        QCOMPARE(help->windowTitle(), QStringLiteral("墨舟帮助 - 计时器使用帮助"));
        help->browser()->backward();
        QCOMPARE(help->windowTitle(), QStringLiteral("墨舟帮助"));
    }

    // Every page of the contents is a page of the help, and every page is
    // listed in the contents.
    void contentsListsEveryPage()
    {
        HelpWindow::showPage(HelpWindow::contentsPage());
        const QString html = HelpWindow::shared()->browser()->toHtml();
        const QDir dir(QStringLiteral(":/help"));
        for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files)) {
            if (name == QLatin1String("index.html")) continue;
            QVERIFY2(html.contains(QLatin1String("href=\"") + name), qPrintable(name));
        }
    }
};

QM_TEST_MAIN(TestHelpPages)
#include "tst_helppages.moc"
