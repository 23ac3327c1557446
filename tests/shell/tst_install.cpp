// The shell's installation routine is the one place that connects the
// program: before it nothing is connected (the main window and the data
// module made before it set nothing themselves), after it every hook the
// modules offer each other is set, and the data module's and the single-copy
// guard's handlers with them.
#include "shell/Install.h"
#include "support/TestMain.h"

#include "contacts/Contacts.h"
#include "core/GlobalSearch.h"
#include "core/InstanceGuard.h"
#include "core/MainWindowCommands.h"
#include "core/ModuleRegistry.h"
#include "core/SettingsEvents.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "documents/DocumentHooks.h"
#include "documents/Documents.h"
#include "records/Records.h"
#include "records/RecordsHooks.h"
#include "records/SafeLabelDialog.h"
#include "shell/MainWindow.h"
#include "shell/TimedShutdownDialog.h"
#include "tasks/TaskLabelDialog.h"
#include "gtd/Gtd.h"
#include "schedule/Schedule.h"
#include "tasks/Tasks.h"

#include <QTest>
#include <functional>
#include <memory>

using HookCheck = std::function<bool()>;
Q_DECLARE_METATYPE(HookCheck)

namespace {
SharedServices* services() { return SharedServices::instance(); }
InstanceGuard* g_guard = nullptr;
} // namespace

class TestInstall : public QObject {
    Q_OBJECT
    std::unique_ptr<SharedServices> services_;
    std::unique_ptr<DataModule> data_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<InstanceGuard> guard_;

    void hookTable()
    {
        QTest::addColumn<HookCheck>("isSet");
        auto row = [](const QString& name, HookCheck check) { QTest::newRow(qPrintable(name)) << check; };

        // Every view has its factory, every tool its runner, every kind of
        // search hit its opener: each kind the program declares, a row named
        // by the view's caption or the kind's number.
        for (int k = 0; k < int(ViewKind::Count); ++k)
            row(QStringLiteral("view %1 %2").arg(k).arg(ModuleRegistry::caption(ViewKind(k))),
                [k] { return ModuleRegistry::has(ViewKind(k)); });
        for (int t = 0; t < int(ModuleTool::Count); ++t)
            row(QStringLiteral("tool %1").arg(t), [t] { return ModuleRegistry::hasTool(ModuleTool(t)); });
        for (int t = 0; t < int(SearchTarget::Count); ++t)
            row(QStringLiteral("search %1").arg(t), [t] { return bool(GlobalSearch::opener(SearchTarget(t))); });
        row("quote line opener", [] { return bool(Gtd::QuoteOpener()); });

        // Reminder pop-up: 打开项目 of kinds 1 task, 2 schedule, 3 contact,
        // 4 memo, 5 in-basket; 标记完成's refreshes.
        for (int kind = 1; kind <= 5; ++kind)
            row(QStringLiteral("reminder %1").arg(kind), [kind] { return bool(ReminderOpenerFor(kind)); });
        row("reminder task done", [] { return bool(OnReminderTaskDone()); });
        row("reminder occurrence done", [] { return bool(OnReminderOccurrenceDone()); });

        // Internal links of every kind.
        for (const char* kind : {"task", "schedule", "contact", "note", "references", "diary", "goal"})
            row(QStringLiteral("link ") + QLatin1String(kind),
                [kind] { return services()->hasLinkOpener(QLatin1String(kind)); });

        // Editors, pickers and importers the modules offer each other.
        row("task editor opener", [] { return Tasks::HasTaskEditor(); });
        row("task labels changed", [] { return TaskLabelDialog::hasTaskLabelsChangedHandler(); });
        row("task contact picker", [] { return Tasks::HasContactPicker(); });
        row("task goal picker", [] { return Tasks::HasGoalPicker(); });
        row("task reminder action picker", [] { return bool(Tasks::GetReminderActionPicker()); });
        row("task calendar types", [] { return bool(Tasks::GetCalendarTypesEditor()); });
        row("schedule goal picker", [] { return bool(GetScheduleGoalPicker()); });
        row("document goal picker", [] { return Documents::Hooks::hasGoalPicker(); });
        row("document protection hint", [] { return Documents::Hooks::hasProtectionHint(); });
        row("memo goal picker", [] { return RecordsHooks::hasGoalPicker(); });
        row("goal account-book records", [] { return bool(Gtd::MoneyRecordEditorHook()); });
        row("goal and today documents", [] {
            const Gtd::DocumentOpeners& d = Gtd::CurrentDocumentOpeners();
            return d.newReference && d.newDiary && d.newForGoal && d.open;
        });
        row("contact editor opener", [] { return Contacts::HasContactEditor(); });
        row("contact date dialog", [] { return bool(Contacts::GetContactDateDialog()); });
        row("contact reminder dialogs", [] {
            const Contacts::PersonReminderDialogs& d = Contacts::GetPersonReminderDialogs();
            return d.edit && d.generate;
        });
        row("contact CSV import", [] { return bool(Contacts::GetContactCsvImporter()); });
        row("contact vCard import", [] { return bool(Contacts::GetContactVCardImporter()); });
        row("contact OutLook import", [] { return bool(Contacts::GetOutlookContactImporter()); });

        // The in-basket's hand-off and the memo's conversions.
        const QStringList outcomes{"task", "schedule", "reference", "memo"};
        const Gtd::Outcome gtd[] = {Gtd::Outcome::Task, Gtd::Outcome::Schedule, Gtd::Outcome::Reference,
                                    Gtd::Outcome::Memo};
        for (int i = 0; i < 4; ++i)
            row("hand-off " + outcomes[i], [o = gtd[i]] { return Gtd::CanHandOff(o); });
        const Records::MemoOutcome memo[] = {Records::MemoOutcome::Task, Records::MemoOutcome::Schedule,
                                             Records::MemoOutcome::Reference};
        for (int i = 0; i < 3; ++i)
            row("memo to " + outcomes[i], [o = memo[i]] { return Records::CanConvert(o); });

        // The main window's commands and the settings dialog's hooks.
        row("settings hot keys", [] { return bool(SettingsEvents::instance()->registerHotKeys); });
        row("settings calendar types", [] { return bool(SettingsEvents::instance()->editCalendarTypes); });
        row("main window search", [] { return MainWindowCommands::hasSearchWindow(); });
        row("main window views", [] { return bool(MainWindowCommands::commands().showView); });
        row("main window collectors", [] { return bool(MainWindowCommands::commands().toggleCollectors); });

        // The data module's timers, the timed shutdown's steps, the safe's
        // label manager and the update program's "quit".
        row("data module reminder poll", [] { return bool(DataModule::instance()->onReminderPoll); });
        row("data module memo poll", [] { return bool(DataModule::instance()->onMemoPoll); });
        row("data module automatic backup", [] { return bool(DataModule::instance()->onAutoBackup); });
        row("timed shutdown saves first", [] { return bool(TimedShutdownDialog::beforePowerAction); });
        row("timed shutdown closes", [] { return bool(TimedShutdownDialog::afterPowerAccepted); });
        row("safe labels changed", [] { return SafeLabelDialog::hasLabelsChangedHandler(); });
        row("single copy quit request", [] { return g_guard->hasQuitHandler(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        services_ = std::make_unique<SharedServices>();
        data_ = std::make_unique<DataModule>();
        main_ = std::make_unique<MainWindow>();
        guard_ = std::make_unique<InstanceGuard>();
        g_guard = guard_.get();
    }
    void cleanupTestCase()
    {
        g_guard = nullptr;
        guard_.reset();
        main_.reset();
        data_.reset();
        services_.reset();
    }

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
            InstallDataModule(*data_);
            ConnectInstanceGuard(*guard_, *main_);
            installed = true;
        }
        QFETCH(HookCheck, isSet);
        QVERIFY(isSet());
    }
};

QM_TEST_MAIN(TestInstall)
#include "tst_install.moc"
