// The shell's installation routine is the one place that connects the
// modules: before it nothing is connected, after it every hook the modules
// offer each other is set.
#include "shell/Install.h"
#include "support/TestMain.h"

#include "contacts/Contacts.h"
#include "core/GlobalSearch.h"
#include "core/MainWindow.h"
#include "core/ModuleRegistry.h"
#include "core/SettingsEvents.h"
#include "core/TForm1.h"
#include "gtd/Gtd.h"
#include "schedule/Schedule.h"
#include "tasks/Tasks.h"

#include <QTest>
#include <functional>
#include <memory>

using HookCheck = std::function<bool()>;
Q_DECLARE_METATYPE(HookCheck)

namespace {
TForm1* services() { return TForm1::instance(); }
} // namespace

class TestInstall : public QObject {
    Q_OBJECT
    std::unique_ptr<TForm1> services_;

    void hookTable()
    {
        QTest::addColumn<HookCheck>("isSet");
        auto view = [](const char* name, ViewKind kind) {
            QTest::newRow(name) << HookCheck([kind] { return ModuleRegistry::has(kind); });
        };
        view("view Today", ViewKind::Today);
        view("view Inbox", ViewKind::Inbox);
        view("view Goal", ViewKind::Goal);
        view("view Schedule", ViewKind::Schedule);
        view("view Task", ViewKind::Task);
        view("view Contact", ViewKind::Contact);
        QTest::newRow("tool stopwatch") << HookCheck([] { return ModuleRegistry::hasTool(ModuleTool::Stopwatch); });
        QTest::newRow("tool collector") << HookCheck([] { return ModuleRegistry::hasTool(ModuleTool::Collector); });

        auto search = [](const char* name, SearchTarget target) {
            QTest::newRow(name) << HookCheck([target] { return bool(GlobalSearch::opener(target)); });
        };
        search("search Task", SearchTarget::Task);
        search("search ScheduleOccurrence", SearchTarget::ScheduleOccurrence);
        search("search ScheduleItem", SearchTarget::ScheduleItem);
        search("search Contact", SearchTarget::Contact);
        search("search Inbox", SearchTarget::Inbox);
        search("search Goal", SearchTarget::Goal);

        for (int kind : {1, 2, 3, 5})
            QTest::newRow(qPrintable(QStringLiteral("reminder %1").arg(kind)))
                << HookCheck([kind] { return bool(ReminderOpenerFor(kind)); });

        for (const char* kind : {"task", "schedule", "contact", "goal"})
            QTest::newRow(qPrintable(QStringLiteral("link %1").arg(QLatin1String(kind))))
                << HookCheck([kind] { return services()->hasLinkOpener(QLatin1String(kind)); });

        QTest::newRow("task editor opener") << HookCheck([] { return Tasks::HasTaskEditor(); });
        QTest::newRow("task contact picker") << HookCheck([] { return Tasks::HasContactPicker(); });
        QTest::newRow("task goal picker") << HookCheck([] { return Tasks::HasGoalPicker(); });
        QTest::newRow("task reminder action picker") << HookCheck([] { return bool(Tasks::GetReminderActionPicker()); });
        QTest::newRow("task calendar types") << HookCheck([] { return bool(Tasks::GetCalendarTypesEditor()); });
        QTest::newRow("schedule goal picker") << HookCheck([] { return bool(GetScheduleGoalPicker()); });
        QTest::newRow("contact editor opener") << HookCheck([] { return Contacts::HasContactEditor(); });
        QTest::newRow("contact date dialog") << HookCheck([] { return bool(Contacts::GetContactDateDialog()); });
        QTest::newRow("contact reminder dialogs")
            << HookCheck([] { return bool(Contacts::GetPersonReminderDialogs().edit); });
        QTest::newRow("hand-off task") << HookCheck([] { return Gtd::CanHandOff(Gtd::Outcome::Task); });
        QTest::newRow("hand-off schedule") << HookCheck([] { return Gtd::CanHandOff(Gtd::Outcome::Schedule); });
        QTest::newRow("settings hot keys") << HookCheck([] { return bool(SettingsEvents::instance()->registerHotKeys); });
        QTest::newRow("settings calendar types")
            << HookCheck([] { return bool(SettingsEvents::instance()->editCalendarTypes); });
        QTest::newRow("main window search") << HookCheck([] { return MainWindow::hasSearchWindow(); });
        QTest::newRow("main window views") << HookCheck([] { return bool(MainWindow::commands().showView); });
        QTest::newRow("main window collectors")
            << HookCheck([] { return bool(MainWindow::commands().toggleCollectors); });
    }

private Q_SLOTS:
    void initTestCase() { services_ = std::make_unique<TForm1>(); }

    // Nothing connects itself: a module built into the program stays apart
    // until the routine runs.
    void nothingIsConnectedBeforeTheRoutine_data() { hookTable(); }
    void nothingIsConnectedBeforeTheRoutine()
    {
        QFETCH(HookCheck, isSet);
        QVERIFY(!isSet());
    }

    void theRoutineSetsEveryHook_data() { hookTable(); }
    void theRoutineSetsEveryHook()
    {
        static bool installed = false;
        if (!installed) {
            InstallModules();
            installed = true;
        }
        QFETCH(HookCheck, isSet);
        QVERIFY(isSet());
    }
};

QM_TEST_MAIN(TestInstall)
#include "tst_install.moc"
