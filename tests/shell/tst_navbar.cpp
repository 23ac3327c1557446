// The navigation bar in the running main window: whichever way a view comes
// on screen (its button, 视图 › (a view), the view's key, the start view), the
// bar highlights that view's button and no other; its own menu names the
// buttons as they are named.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/ModuleRegistry.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "shell/MainWindow.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QMenuBar>
#include <QToolButton>
#include <memory>

namespace {

struct NavView {
    const char* button;  // the navigation button
    const char* caption; // its 视图 item
    const char* key;     // the item's key
    ViewKind kind;
};
const NavView kViews[] = {
    {"toolbar01", "墨舟今日", "Ctrl+1", ViewKind::Today},  {"toolbar02", "工作篮", "Ctrl+2", ViewKind::InBasket},
    {"toolbar03", "目标", "Ctrl+0", ViewKind::Goal},        {"toolbar04", "日程表", "Ctrl+3", ViewKind::Schedule},
    {"toolbar05", "任务", "Ctrl+4", ViewKind::Task},        {"toolbar06", "人脉", "Ctrl+5", ViewKind::Contact},
};

} // namespace

class TestNavBar : public QObject {
    Q_OBJECT

    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    // The buttons shown pressed.
    QStringList checkedButtons() const
    {
        QStringList out;
        for (QToolButton* b : main_->findChildren<QToolButton*>())
            if (b->objectName().startsWith(QLatin1String("toolbar0")) && b->isChecked()) out << b->objectName();
        out.sort();
        return out;
    }
    QAction* viewItem(const QString& caption) const
    {
        for (QAction* a : main_->viewMenu()->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }
    // The 视图 menu opened from the menu bar, and its item chosen with the mouse.
    bool chooseFromViewMenu(const QString& caption)
    {
        QAction* item = viewItem(caption);
        if (!item || !item->isVisible()) return false;
        QMenuBar* bar = main_->menuBar();
        QAction* viewMenu = main_->viewMenu()->menuAction();
        if (!QTest::qWaitFor([bar, viewMenu] { return !bar->actionGeometry(viewMenu).isEmpty(); }, 2000)) return false;
        const QRect at = bar->actionGeometry(viewMenu);
        QTest::mouseClick(bar, Qt::LeftButton, {}, at.center());
        QMenu* menu = main_->viewMenu();
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QApplication::processEvents();
        return !menu->isVisible();
    }

private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        InstallModules();
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        main_ = std::make_unique<MainWindow>();
        // The account is opened by the main window, as the user opens it.
        account_ = std::make_unique<TestAccount>("nav", false);
        main_->resize(1100, 760);
        QVERIFY(main_->openAccount(account_->path(), true));
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        QApplication::setActiveWindow(main_.get());
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
    }
    void cleanup()
    {
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }

    void startViewIsHighlighted()
    {
        QVERIFY(main_->visibleView());
        QCOMPARE(main_->visibleView(), main_->view(ViewKind::Today));
        QCOMPARE(checkedButtons(), QStringList{"toolbar01"});
    }

    // Every view by its 视图 item, then by its key, then by its button, each
    // time coming from another view.
    void everyWayOfSwitchingMovesTheHighlight()
    {
        for (const NavView& v : kViews) {
            QVERIFY2(ModuleRegistry::has(v.kind), v.caption);
            const NavView& other = &v == &kViews[0] ? kViews[1] : kViews[0];
            const QString what = QString::fromUtf8(v.caption);

            QVERIFY(main_->showView(other.kind));
            QVERIFY2(chooseFromViewMenu(what), qPrintable(what));
            QCOMPARE(main_->visibleView(), main_->view(v.kind));
            QCOMPARE(checkedButtons(), QStringList{QString::fromLatin1(v.button)});

            QVERIFY(main_->showView(other.kind));
            QCOMPARE(checkedButtons(), QStringList{QString::fromLatin1(other.button)});
            QApplication::setActiveWindow(main_.get());
            QVERIFY(QTest::qWaitForWindowActive(main_.get()));
            QTest::keySequence(main_->focusWidget() ? main_->focusWidget() : main_.get(),
                               QKeySequence(QString::fromLatin1(v.key)));
            QCOMPARE(main_->visibleView(), main_->view(v.kind));
            QCOMPARE(checkedButtons(), QStringList{QString::fromLatin1(v.button)});

            QVERIFY(main_->showView(other.kind));
            QToolButton* b = main_->findNavButton(QString::fromLatin1(v.button));
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(main_->visibleView(), main_->view(v.kind));
            QCOMPARE(checkedButtons(), QStringList{QString::fromLatin1(v.button)});
        }
    }

    // Every start view the registry names opens when the program starts with
    // it stored, its button pressed.
    void everyStartViewOpensAtStart_data()
    {
        QTest::addColumn<int>("kind");
        for (ViewKind k : ModuleRegistry::startViews()) QTest::newRow(qPrintable(ModuleRegistry::caption(k))) << int(k);
    }
    void everyStartViewOpensAtStart()
    {
        QFETCH(int, kind);
        const ViewKind k = ViewKind(kind);
        main_.reset();
        IniFile(ConfigIniPath()).writeInteger(QStringLiteral("MainWindow"), QStringLiteral("WinViewIndex"),
                                              ModuleRegistry::startNumberOf(k));
        main_ = std::make_unique<MainWindow>();
        QVERIFY(main_->openAccount(account_->path(), true));
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        QTRY_VERIFY(main_->visibleView());
        QCOMPARE(main_->visibleView(), main_->view(k));
        QStringList pressed;
        for (QToolButton* b : main_->findChildren<QToolButton*>())
            if (b->objectName().startsWith(QLatin1String("toolbar0")) && b->text() == ModuleRegistry::caption(k))
                pressed << b->objectName();
        QCOMPARE(checkedButtons(), pressed);
    }

    // The bar's own menu names each button as the button does (the
    // in-basket is 工作篮), in the buttons' fixed order.
    void barMenuNamesTheButtons()
    {
        QWidget* bar = main_->findChild<QScrollArea*>(QStringLiteral("navBar"))->widget();
        QStringList named, shown;
        QTimer::singleShot(0, [&named] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions()) named << a->text();
            menu->close();
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(bar, &click);
        for (int i = 1; i <= 8; ++i) shown << main_->findNavButton(QStringLiteral("toolbar0%1").arg(i))->text();
        QCOMPARE(named, shown);
        QVERIFY(named.contains(QStringLiteral("工作篮")));
    }

    // A click on the button of the view already on screen keeps it pressed
    // (a checkable button would toggle itself off).
    void clickOnTheShownViewKeepsItsButton()
    {
        QToolButton* today = main_->findNavButton(QStringLiteral("toolbar01"));
        QTest::mouseClick(today, Qt::LeftButton);
        QTest::mouseClick(today, Qt::LeftButton);
        QCOMPARE(main_->visibleView(), main_->view(ViewKind::Today));
        QCOMPARE(checkedButtons(), QStringList{"toolbar01"});
    }
};

QM_TEST_MAIN(TestNavBar)
#include "tst_navbar.moc"
