#include "shell/Install.h"

#include "contacts/Contacts.h"
#include "core/AccountState.h"
#include "core/AccountFollowResume.h"
#include "core/DocumentsFollowResume.h"
#include "core/BackgroundBackup.h"
#include "core/InstanceGuard.h"
#include "core/DataModule.h"
#include "core/EditorKinds.h"
#include "core/EditorRegistry.h"
#include "core/GlobalSearch.h"
#include "core/MainWindowCommands.h"
#include "core/ModuleRegistry.h"
#include "core/SettingsEvents.h"
#include "core/SharedServices.h"
#include "core/UnsavedDrafts.h"
#include "core/WindowTexts.h"
#include "documents/Documents.h"
#include "exchange/VcardImportDialog.h"
#include "exchange/CsvImportWizard.h"
#include "exchange/SyncWindow.h"
#include "gtd/Gtd.h"
#include "records/Records.h"
#include "records/SafeFollowResume.h"
#include "records/SafeWindow.h"
#include "records/SafeLabelDialog.h"
#include "schedule/Schedule.h"
#include "shell/IdleStart.h"
#include "shell/GlobalSearchWindow.h"
#include "shell/TimedShutdownDialog.h"
#include "shell/EncryptionHintDialog.h"
#include "shell/MainWindow.h"
#include "tasks/Tasks.h"

namespace {

// An id text of a reminder entry; nothing happens for one that is no number.
template <typename Open>
void withReminderId(const QString& id, Open open)
{
    bool ok = false;
    const qint64 key = id.trimmed().toLongLong(&ok);
    if (ok) open(key);
}

// A saying (kind 5) or article (kind 4) in the sayings and articles view.
void showSayingsNode(qint64 key, int kind)
{
    if (MainWindowCommands::showView(ViewKind::Sayings)) Records::SelectSayingsNode(key, kind);
}

void installViews()
{
    ModuleRegistry::setFactory(ViewKind::Today, [](QWidget* p) { return Gtd::CreateTodayView(p); });
    ModuleRegistry::setFactory(ViewKind::InBasket, [](QWidget* p) { return Gtd::CreateInBasketView(p); });
    ModuleRegistry::setFactory(ViewKind::Goal, [](QWidget* p) { return Gtd::CreateGoalView(p); });
    ModuleRegistry::setFactory(ViewKind::Schedule, [](QWidget* p) { return CreateScheduleView(p); });
    ModuleRegistry::setFactory(ViewKind::Task, [](QWidget* p) { return Tasks::CreateTaskView(p); });
    ModuleRegistry::setFactory(ViewKind::Contact, [](QWidget* p) { return Contacts::CreateContactView(p); });
    ModuleRegistry::setFactory(ViewKind::Document, [](QWidget* p) { return Documents::CreateDocumentView(p); });
    ModuleRegistry::setFactory(ViewKind::Memo, [](QWidget* p) { return Records::CreateMemoView(p); });
    ModuleRegistry::setFactory(ViewKind::Sayings, [](QWidget* p) { return Records::CreateSayingsView(p); });
    ModuleRegistry::setTool(ModuleTool::Stopwatch, [] { Tasks::ShowStopwatch(); });
    ModuleRegistry::setTool(ModuleTool::Collector, [] { Gtd::ShowFirstCollector(); });
    ModuleRegistry::setTool(ModuleTool::ArticleEditor, [] { Documents::NewReferenceDocument(); });
}

void installMainWindowCommands()
{
    MainWindowCommands::Commands c;
    c.exists = [] { return MainWindow::instance() != nullptr; };
    c.isShowing = [] { return MainWindow::instance() && MainWindow::instance()->isShowing(); };
    c.show = [] {
        if (MainWindow* m = MainWindow::instance()) m->showMain();
    };
    c.showView = [](ViewKind kind) {
        MainWindow* m = MainWindow::instance();
        return m && m->showView(kind);
    };
    c.prepareView = [](ViewKind kind) {
        MainWindow* m = MainWindow::instance();
        return m && m->prepareView(kind);
    };
    c.showSearchWindow = [] { GlobalSearchWindow::showShared(); };
    c.toggleCollectors = [] {
        if (MainWindow* m = MainWindow::instance()) m->toggleCollectors();
    };
    MainWindowCommands::install(std::move(c));

    SettingsEvents::instance()->installHooks(
        [] {
            if (MainWindow* m = MainWindow::instance()) m->registerHotKeys();
        },
        [](QWidget* parent) { EditCalendarTypes(parent); });

    // Timed shutdown: pending work is saved before the system is asked; the
    // account closes only once the system accepted the request.
    TimedShutdownDialog::beforePowerAction = [] {
        MainWindow* m = MainWindow::instance();
        return !m || m->savePendingWork();
    };
    TimedShutdownDialog::afterPowerAccepted = [] {
        if (MainWindow* m = MainWindow::instance()) m->quitAfterSaving();
    };
}

// Internal links ("\\Quillmarch:<kind>_<id>") of the services window.
void installLinkOpeners()
{
    SharedServices* f = SharedServices::instance();
    if (!f) return;
    f->setLinkOpener(QStringLiteral("task"), [](qint64 id) { Tasks::OpenTaskEditor(id); });
    f->setLinkOpener(QStringLiteral("schedule"), [](qint64 id) { OpenScheduleOccurrenceAlone(id); });
    f->setLinkOpener(QStringLiteral("contact"), [](qint64 id) { Contacts::ShowContactEditor(id); });
    f->setLinkOpener(QStringLiteral("goal"), [](qint64 id) { Gtd::OpenGoalEditor(id); });
    f->setLinkOpener(QStringLiteral("note"), [](qint64 id) { Records::OpenMemo(id); });
    // Documents open after their protection check.
    for (const char* kind : {"references", "diary"})
        f->setLinkOpener(QLatin1String(kind), [](qint64 id) { Documents::OpenDocumentEditor(id); });
}

void installSearchOpeners()
{
    GlobalSearch::setOpener(SearchTarget::Task, [](qint64 id) { Tasks::OpenTaskEditor(id); });
    GlobalSearch::setOpener(SearchTarget::ScheduleOccurrence, [](qint64 id) { OpenScheduleItem(-1, id); });
    GlobalSearch::setOpener(SearchTarget::ScheduleItem, [](qint64 id) { OpenScheduleItem(id, -1); });
    GlobalSearch::setOpener(SearchTarget::Contact, [](qint64 id) { Contacts::OpenContactEditor(id); });
    GlobalSearch::setOpener(SearchTarget::InBasket, [](qint64 id) { Gtd::OpenInBasketItem(id); });
    GlobalSearch::setOpener(SearchTarget::Goal, [](qint64 id) { Gtd::OpenGoalEditor(id); });
    GlobalSearch::setOpener(SearchTarget::Memo, [](qint64 id) { Records::OpenMemo(id); });
    GlobalSearch::setOpener(SearchTarget::Saying, [](qint64 id) { showSayingsNode(id, 5); });
    GlobalSearch::setOpener(SearchTarget::Recommended, [](qint64 id) { showSayingsNode(id, 4); });
    Gtd::SetQuoteOpener([](qint64 key, int kind) { showSayingsNode(key, kind); });
    // The search window has made the protection check.
    GlobalSearch::setOpener(SearchTarget::Document, [](qint64 id) { Documents::OpenCheckedDocumentEditor(id); });
}

void installReminderOpeners()
{
    SetReminderOpener(1, [](const QString& id) { withReminderId(id, [](qint64 k) { Tasks::OpenTaskEditor(k); }); });
    SetReminderOpener(2, [](const QString& id) { withReminderId(id, [](qint64 k) { OpenScheduleItem(-1, k); }); });
    SetReminderOpener(3, [](const QString& id) {
        withReminderId(id, [](qint64 k) { Contacts::ShowContactEditor(k); });
    });
    SetReminderOpener(4, [](const QString& id) {
        withReminderId(id, [](qint64 k) {
            if (Account().accountOpen) Records::OpenMemo(k);
        });
    });
    SetReminderOpener(5, [](const QString& id) {
        withReminderId(id, [](qint64 k) {
            if (Account().accountOpen) Gtd::OpenInBasketItem(k);
        });
    });
    // 标记完成 in the pop-up: the task's row in the task view and the today
    // page's lists; the schedule views with their day trees and the today page.
    OnReminderTaskDone() = [](qint64 taskId) {
        Tasks::RefreshTask(int(taskId));
        Gtd::RefreshCurrentTab();
    };
    OnReminderOccurrenceDone() = [](qint64) { RefreshScheduleViews(); };
}

// The editors each module offers the others, and the pickers they ask for.
void installEditorsAndPickers()
{
    Tasks::SetTaskEditorOpener([](int taskId, int parentTaskId) {
        if (taskId > 0) Tasks::OpenTaskEditor(qint64(taskId));
        else Tasks::NewTask(parentTaskId);
    });
    SetTaskLabelsChangedHandler([] { Tasks::LoadLabelFilter(); });
    Tasks::SetReminderActionPicker([](QWidget* parent, QString& path) { return ChooseReminderAction(parent, path); });
    Tasks::SetCalendarTypesEditor([](QWidget* parent) { EditCalendarTypes(parent); });
    Tasks::SetGoalPicker([](QWidget* parent, qint64& goalId, QString& goalPath) {
        return Gtd::PickGoal(parent, goalId, goalPath);
    });
    Tasks::SetContactPicker([](QWidget* parent, QVector<Tasks::PickedContact>& chosen) {
        QVector<PickerContact> contacts;
        for (const Tasks::PickedContact& c : std::as_const(chosen)) contacts.append({c.key, c.name, c.icon});
        if (!Contacts::ChooseContacts(parent, contacts)) return false;
        chosen.clear();
        for (const PickerContact& c : std::as_const(contacts)) chosen.append({c.keyid, c.name, c.image});
        return true;
    });

    SetScheduleGoalPicker([](QWidget* parent, qint64& goalId, QString& goalPath) {
        return Gtd::PickGoal(parent, goalId, goalPath);
    });
    Documents::SetGoalPicker([](QWidget* parent, qint64& goalId, QString& goalText) {
        return Gtd::PickGoal(parent, goalId, goalText);
    });
    Documents::SetProtectionHint([](QWidget* parent) { EncryptionHintDialog::showUnlessDismissed(parent); });

    Gtd::SetMoneyRecordEditor([](QWidget* parent, qint64 recordId, qint64 goalId, const QString& goalText) {
        return Records::EditMoneyRecord(parent, recordId, goalId, goalText);
    });

    Contacts::SetContactEditorOpener([](qint64 keyid) { Contacts::ShowContactEditor(keyid); });
    Records::SetGoalPicker([](QWidget* parent, qint64& goalId, QString& goalText) {
        return Gtd::PickGoal(parent, goalId, goalText);
    });
    Contacts::SetContactDateDialog(RunBirthdayDialog);
    Contacts::SetPersonReminderDialogs({EditContactReminder, GenerateContactReminders});
    // 导入人脉到此组 › CSV: the CSV import wizard into the group.
    Contacts::SetContactCsvImporter(
        [](QWidget* parent, qint64 group) { CsvImportWizard::run(parent, ImportMode::Contacts, group); });
    // 导入人脉到此组 › OutLook联系人: the item store's contacts into the group.
    Contacts::SetOutlookContactImporter(
        [](QWidget* parent, qint64 group) { SyncWindow::importContacts(parent, group, false); });

    // The password safe's label manager changed the labels: the safe's
    // window, while on screen, reloads its label list.
    SafeLabelDialog::setLabelsChangedHandler([] {
        if (SafeWindow* w = SafeWindow::instance(); w && w->isVisible()) w->refreshLabels(true);
    });
}

// What a receiving editor is handed of an item turned into its record: an
// in-basket item (Gtd::HandOffItem) or a memo (Records::MemoHandOff). The
// in-basket item's key goes along, so the editor deletes it after its save.
template <typename Presets, typename Item>
void fillHandOff(Presets& p, const Item& item)
{
    p.labels = item.labels;
    p.attachments = item.attachments;
    p.afterSave = item.afterSave;
    if constexpr (requires { item.inBasketItemKey; }) p.inBasketItemKey = item.inBasketItemKey;
}

// A task or schedule item editor's presets: subject and notes too.
template <typename Presets, typename Item>
Presets editorPresets(const Item& item)
{
    Presets p;
    p.subject = item.subject;
    p.notes = item.text;
    fillHandOff(p, item);
    return p;
}

// A new reference document from the page the item names.
template <typename Item>
void newReferenceFrom(const Item& item, const QString& page)
{
    Documents::NewDocumentPresets p;
    p.startPage = page;
    fillHandOff(p, item);
    Documents::NewDocumentWith(p);
}

// The in-basket's hand-off: the editors that take an item.
void installHandOffReceivers()
{
    Gtd::SetReceiver(Gtd::Outcome::Task, [](const Gtd::HandOffItem& item) {
        Tasks::NewTaskWith(editorPresets<Tasks::TaskEditorPresets>(item));
    });
    // The schedule item editor asks about its own unsaved item first and
    // then starts a new one.
    Gtd::SetReceiver(Gtd::Outcome::Schedule, [](const Gtd::HandOffItem& item) {
        NewScheduleItemWith(editorPresets<ScheduleEditorPresets>(item));
    });
    Gtd::SetReceiver(Gtd::Outcome::Reference,
                     [](const Gtd::HandOffItem& item) { newReferenceFrom(item, item.referencePage); });
    Gtd::SetReceiver(Gtd::Outcome::Memo, [](const Gtd::HandOffItem& item) {
        Records::NewMemoPresets p;
        p.subject = item.subject;
        p.text = item.text;
        fillHandOff(p, item);
        Records::NewMemo(p);
    });

    // A memo turned into a task, a schedule item or a reference document: the
    // memo goes after the receiving editor's save.
    Records::SetMemoReceiver(Records::MemoOutcome::Task, [](const Records::MemoHandOff& item) {
        Tasks::NewTaskWith(editorPresets<Tasks::TaskEditorPresets>(item));
    });
    Records::SetMemoReceiver(Records::MemoOutcome::Schedule, [](const Records::MemoHandOff& item) {
        NewScheduleItemWith(editorPresets<ScheduleEditorPresets>(item));
    });
    Records::SetMemoReceiver(Records::MemoOutcome::Reference,
                             [](const Records::MemoHandOff& item) { newReferenceFrom(item, item.page); });
}

// The documents folder's editors for the GTD windows: the today page's
// 新建资料/新日记 and the goal editor's 日记&&资料 tab.
void installGtdDocumentOpeners()
{
    Gtd::DocumentOpeners docs;
    docs.newReference = [] { Documents::NewReferenceDocument(); };
    docs.newDiary = [] { Documents::NewDiaryEntry(); };
    docs.newForGoal = [](int docMode, qint64 goalId, const QString& goalText, Gtd::DocumentOpeners::Saved onSaved) {
        Documents::NewDocumentPresets p;
        p.docMode = docMode;
        p.goalId = goalId;
        p.goalText = goalText;
        p.onSaved = std::move(onSaved);
        Documents::NewDocumentWith(p);
    };
    docs.open = [](qint64 id, QWidget* parent) { Documents::OpenDocumentEditor(id, parent); };
    Gtd::SetDocumentOpeners(std::move(docs));
}

// The contacts page's 导入人脉到此组 › vCard(名片): the vCard import dialog,
// bringing the contacts into the page's target group.
void installCardImport()
{
    Contacts::SetContactVCardImporter([](QWidget* parent, qint64 group) { VcardImportDialog::run(parent, group); });
}

// Follows of the account's copies that the end of the program cut off are
// finished at the next open, by the module that owns each secret.
void installFollowResumes()
{
    PendingFollow::setResume(PendingFollow::kSafe, SafeFollowResume());
    PendingFollow::setResume(PendingFollow::kDocuments, DocumentsFollowResume());
    PendingFollow::setResume(PendingFollow::kAccount, AccountFollowResume());
}

// The kinds of editor, each with the way a new one opens: kept text goes
// back into a new editor of its kind. A kind whose editor runs modally, or
// whose text needs a key first, takes its drafts through an opener of its
// own; a kind without either shows its text to copy from.
void installEditorKinds()
{
    EditorRegistry::setKindOpener(EditorKinds::task(), [](QWidget*) { Tasks::NewTask(0); });
    EditorRegistry::setKindOpener(EditorKinds::scheduleItem(), [](QWidget*) { NewScheduleItem(); });
    EditorRegistry::setKindOpener(EditorKinds::goal(), [](QWidget*) { Gtd::NewGoalEditor(); });
    EditorRegistry::setKindOpener(EditorKinds::memo(), [](QWidget*) { Records::NewMemo(); });
    EditorRegistry::setKindOpener(EditorKinds::contact(), [](QWidget*) { Contacts::ShowContactEditor(0); });
    EditorRegistry::setKindOpener(EditorKinds::document(), [](QWidget*) { Documents::NewDocumentFrom(0, QString()); });
    EditorRegistry::setKindOpener(EditorKinds::collector(), [](QWidget*) { Gtd::NewCollector(); });
    EditorRegistry::setKindOpener(EditorKinds::mindSweep(), [](QWidget*) { Gtd::ShowMindSweep(); });
    EditorRegistry::setKindOpener(EditorKinds::safeEntry(), &Records::NewSafeEntry, true);
    EditorRegistry::setKindOpener(
        EditorKinds::moneyRecord(), [](QWidget* parent) { Records::EditMoneyRecord(parent, 0, 0, QString()); }, true);
    EditorRegistry::setKindOpener(EditorKinds::moneyItem(), &Records::NewMoneyItem, true);

    UnsavedDrafts::setOpener(EditorKinds::safeEntry(), &Records::OpenSafeEntryDraft);
    UnsavedDrafts::setOpener(EditorKinds::document(), &Documents::OpenDocumentDraft);
    // Windows of which the program has one (or one on something of its own)
    // take their drafts back themselves; the sweeps over the windows cover them.
    UnsavedDrafts::setOpener(EditorKinds::templateManager(), &Documents::OpenTemplateDraft);
    UnsavedDrafts::setOpener(EditorKinds::processing(), &Gtd::OpenProcessingDraft);
    UnsavedDrafts::setOpener(EditorKinds::stopwatch(), &Tasks::OpenStopwatchDraft);
    // Every window's typed text is watched, so the ways out settle the
    // windows that hold some whether or not they registered.
    WindowTexts::watch();
}

} // namespace

void InstallModules()
{
    installViews();
    installMainWindowCommands();
    installLinkOpeners();
    installSearchOpeners();
    installReminderOpeners();
    installEditorsAndPickers();
    installHandOffReceivers();
    installGtdDocumentOpeners();
    installCardImport();
    installFollowResumes();
    installEditorKinds();
}

void InstallDataModule(DataModule& data)
{
    InstallReminderPolls(&data);
    // The automatic backup copies in the background: the windows stay the
    // user's while it runs.
    BackgroundBackup* background = data.findChild<BackgroundBackup*>();
    if (!background) background = new BackgroundBackup(data);
    data.onAutoBackup = [background] { background->tick(); };
}

void ConnectInstanceGuard(InstanceGuard& guard, MainWindow& main)
{
    QObject::connect(&guard, &InstanceGuard::showRequested, &main, &MainWindow::bringToFront);
    QObject::connect(&guard, &InstanceGuard::toggleRequested, &main, &MainWindow::toggleMainWindow);
    // The update program asks over the guard's socket: the normal exit.
    guard.setQuitHandler([&main] { return main.quitProgram(); });
}

void InstallIdleWork(QWidget* mainWindow)
{
    // Half a second without input after the first paint.
    new IdleStart(mainWindow, [] { Documents::WarmEditors(); }, 500);
}
