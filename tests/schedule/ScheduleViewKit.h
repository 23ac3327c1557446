#pragma once
// The running program's main window with an account and its schedule view
// on show (日程表 of the 视图 menu), for the tests of the schedule view.
#include "shell/Install.h"
#include "support/FixedClock.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "ScheduleTestKit.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/DbTime.h"
#include "platform/IniFile.h"
#include "schedule/Schedule.h"
#include "schedule/DayPlanner.h"
#include "schedule/MonthPlanner.h"
#include "schedule/ScheduleItemSource.h"
#include "schedule/SchedulePage.h"
#include "core/ModuleRegistry.h"
#include "core/ProgramSettings.h"
#include "shell/MainWindow.h"
#include "tasks/Tasks.h"

#include <QMenuBar>
#include <memory>

namespace ScheduleViewKit {

// The item of a menu of the menu bar.
inline QAction* menuItem(QMainWindow& w, const QString& menuTitle, const QString& item)
{
    for (QAction* top : w.menuBar()->actions()) {
        if (!top->menu() || !top->text().contains(menuTitle)) continue;
        for (QAction* a : top->menu()->actions())
            if (a->text() == item) return a;
    }
    return nullptr;
}

// An action of a menu by its text, searched in sub-menus too.
inline QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* s = action(a->menu(), text)) return s;
    }
    return nullptr;
}

inline void writeConfig(const QList<std::tuple<QString, QString, QString>>& keys)
{
    IniFile ini(ConfigIniPath());
    for (const auto& [section, key, value] : keys) ini.writeString(section, key, value);
}

// Adds an occurrence row (and, with series true, its series row).
inline qint64 addOccurrence(const QString& title, const QDateTime& start, const QDateTime& end, qint64 series = 0,
                            bool allDay = false, int activelevel = 0)
{
    return ScheduleTestKit::insert(
        "insert into rctable (rctitle,startdate,enddate,groupid,isqtsj,activelevel,rwjindw,tasklevel,isgroup) "
        "values (?,?,?,?,?,?,0,-1,?)",
        {title, DbTime::toDb(start), DbTime::toDb(end), series, allDay, activelevel, series > 0});
}

inline qint64 addSeries(const QString& title, const QDateTime& start, const QDateTime& end, int activelevel = 0)
{
    return ScheduleTestKit::insert(
        "insert into rcmytask (rctitle,startdtime,enddtime,startdate,enddate,activelevel,progress) values (?,?,?,?,?,?,0)",
        {title, DbTime::toDb(start), DbTime::toDb(end), start.date(), end.date(), activelevel});
}

// The program's main window on the schedule view of a fresh account, the
// clock fixed at now.
class Program {
public:
    explicit Program(const QDateTime& now, const QString& account = QString())
        : clock(now)
    {
        InstallModules();
        services = std::make_unique<SharedServices>();
        main = std::make_unique<MainWindow>();
        static int serial = 0;
        acc = std::make_unique<TestAccount>(account.isEmpty() ? QStringLiteral("sched%1").arg(++serial) : account);
        InstallModules();
        main->resize(1100, 760);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    ~Program()
    {
        main->releaseModuleViews();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        acc.reset();
        main.reset();
        services.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // 视图 › 日程表.
    SchedulePage* showSchedule()
    {
        QAction* a = menuItem(*main, "视图", "日程表");
        if (!a) return nullptr;
        a->trigger();
        // Rows the test wrote straight into the account come in as after an editor's save.
        RefreshScheduleViews();
        QCoreApplication::processEvents();
        return qobject_cast<SchedulePage*>(main->view(ViewKind::Schedule));
    }

    MsgBoxAnswerer boxes;
    FixedClock clock;
    std::unique_ptr<SharedServices> services;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<TestAccount> acc;
};

// The planner items of the view's source with that caption.
inline QList<PlannerItem*> itemsNamed(SchedulePage* v, const QString& caption)
{
    QList<PlannerItem*> out;
    for (int i = 0; i < v->plannerSource()->count(); ++i)
        if (v->plannerSource()->getItem(i)->caption() == caption) out << v->plannerSource()->getItem(i);
    return out;
}

} // namespace ScheduleViewKit
