#pragma once
// The real main window with a GTD page, as the GTD page tests start it: a
// fixed clock, answered message boxes, the services and a test account;
// the page reached by its navigation button; menu items found by caption.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestHome.h"
#include "core/SharedServices.h"
#include "core/ModuleRegistry.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

class GtdPageProgram {
protected:
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<MsgBoxAnswerer> boxes_;
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<TestAccount> account_;

    // A fresh home at now; installs run after the services, before the
    // main window is made.
    void startProgram(const QDateTime& now, const QString& accountName, const QSize& size,
                      const std::function<void()>& installs = {})
    {
        TestHome::reset();
        InstallModules();
        clock_ = std::make_unique<FixedClock>(now);
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        if (installs) installs();
        main_ = std::make_unique<MainWindow>();
        account_ = std::make_unique<TestAccount>(accountName);
        main_->resize(size);
    }
    void stopProgram()
    {
        main_.reset();
        flushDeletes();
        account_.reset();
        services_.reset();
        boxes_.reset();
        clock_.reset();
    }
    // The navigation bar's button navName: false when it is missing or the
    // window did not show.
    bool clickNavButton(const QString& navName)
    {
        main_->show();
        QToolButton* nav = main_->findNavButton(navName);
        if (!nav || nav->isHidden()) return false;
        nav->click();
        if (!QTest::qWaitForWindowExposed(main_.get())) return false;
        QApplication::setActiveWindow(main_.get());
        QApplication::processEvents();
        return true;
    }
    // The shared task editor, if open, closed without its edits.
    static void dropTaskEditor()
    {
        if (TaskEditor* e = TaskEditor::sharedEditor(false)) {
            e->discardWork();
            delete e;
        }
    }
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // The item of menu or its sub-menus captioned text (without "&").
    static QAction* menuAction(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                if (QAction* inner = menuAction(a->menu(), text)) return inner;
            QString t = a->text();
            t.remove(QLatin1Char('&'));
            if (t == text) return a;
        }
        return nullptr;
    }
};
