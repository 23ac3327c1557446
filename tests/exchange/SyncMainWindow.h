#pragma once
// The real main window for the OutLook同步 tests: the account opened through
// the window, as the user opens it, so the File menu's account commands are
// offered; the contacts page shown when asked.
#include "contacts/ContactsPageProgram.h"
#include "exchange/SyncPasses.h"
#include "platform/AppDir.h"
#include "schedule/ScheduleItemEditor.h"
#include "support/TestHome.h"

#include <QAction>
#include <QMenu>

class SyncMainWindow : protected ContactsPageProgram {
protected:
    // A fresh home and data folder, boxes answered (a test's init).
    void freshHome()
    {
        TestHome::reset();
        ResetAppDir();
        boxes_ = std::make_unique<MsgBoxAnswerer>();
    }
    // The window, the account and the services gone, the schedule editor
    // too (a test's cleanup).
    void closeProgram()
    {
        if (ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false)) delete e;
        main_.reset();
        account_.reset();
        services_.reset();
        boxes_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Why a pass skipped the file (empty: it did not).
    static QString skipReason(const SyncResult& r, const QString& file)
    {
        for (const auto& [name, why] : r.skippedFiles)
            if (name == file) return why;
        return {};
    }

    bool openProgram(const QString& accountName, bool withContactsPage)
    {
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        main_->resize(1000, 760);
        account_ = std::make_unique<TestAccount>(accountName, false);
        if (!main_->openAccount(account_->path(), false)) return false;
        if (withContactsPage) return showPage();
        main_->show();
        return QTest::qWaitForWindowExposed(main_.get());
    }
    // File › OutLook同步 › kind › direction, as the user picks it; false when
    // a step is not offered.
    bool runSync(const QString& kind, const QString& direction)
    {
        QMenu* sync = main_->syncMenu();
        if (!sync || !sync->menuAction()->isEnabled() || !sync->menuAction()->isVisible()) return false;
        for (QAction* a : sync->actions())
            if (a->menu() && a->text() == kind && a->isEnabled()) {
                for (QAction* d : a->menu()->actions())
                    if (d->text() == direction && d->isEnabled()) {
                        d->trigger();
                        return true;
                    }
            }
        return false;
    }
};
