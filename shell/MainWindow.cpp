#include "shell/MainWindow.h"

#include "documents/WebViewWindow.h"
#include "core/WindowTexts.h"
#include "core/AccountState.h"
#include "core/BackgroundBackup.h"
#include "core/ChangeNotices.h"
#include "core/EditorRegistry.h"
#include "core/FileRoutines.h"
#include "core/Help.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "core/UnsavedDrafts.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/MsgBox.h"
#include "platform/SafeWrite.h"
#include "platform/Shell.h"
#include "platform/TempDir.h"
#include "platform/WindowPlacement.h"
#include "core/ModuleRegistry.h"
#include "core/PasswordCommands.h"
#include "core/ProgramSettings.h"
#include "core/PasswordPromptDialog.h"
#include "shell/AccountDialog.h"
#include "core/WebAddresses.h"
#include "shell/BackupCommands.h"
#include "shell/SettingsDialog.h"
#include "core/SettingsEvents.h"
#include "core/SysSettings.h"
#include "core/GlobalSearch.h"
#include "shell/StatusTicker.h"
#include "shell/GlobalSearchWindow.h"
#include "shell/TimedShutdownDialog.h"
#include "shell/UpdateCheck.h"
#include "schedule/Schedule.h"
#include "core/DocPassword.h"
#include "core/HotKeyTable.h"
#include "shell/ShortcutDispatcher.h"
#include "platform/GlobalHotKeys.h"
#include "contacts/Contacts.h"
#include "tasks/Tasks.h"
#include "gtd/Gtd.h"
#include "records/Records.h"
#include "exchange/AccessExport.h"
#include "exchange/CsvExport.h"
#include "exchange/VcardExportWizard.h"
#include "exchange/VcardImportDialog.h"
#include "exchange/AccessImportWizard.h"
#include "exchange/CsvImportWizard.h"
#include "exchange/SyncWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <QStandardPaths>
#include <QMenuBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWindowStateChangeEvent>

namespace {
MainWindow* g_main = nullptr;

struct NavInfo {
    const char* name;
    ViewKind kind;
};
// The eight navigation buttons by their fixed number (toolbar0N is index
// N-1, the name config.ini keeps their order and visibility by); each shows
// its view's caption.
const NavInfo kNav[8] = {
    {"toolbar01", ViewKind::Today},    {"toolbar02", ViewKind::InBasket}, {"toolbar03", ViewKind::Goal},
    {"toolbar04", ViewKind::Schedule}, {"toolbar05", ViewKind::Task},  {"toolbar06", ViewKind::Contact},
    {"toolbar07", ViewKind::Document}, {"toolbar08", ViewKind::Memo},
};

bool navButtonVisible(const QString& name, const void* context)
{
    auto* self = static_cast<const MainWindow*>(context);
    QToolButton* b = self->findNavButton(name);
    return b && !b->isHidden();
}
} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    if (!g_main) {
        g_main = this;
        SetPlacementAnchor(this);
    }
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(QStringLiteral("墨舟"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    // The documents page's preview is a web view: the window is made for
    // one from the start, so it never has to be made anew when one joins.
    Documents::PrepareWindowForWebViews(this);
    // The pages that hold records take part in the ways out themselves; the
    // window's own fields look things up.
    WindowTexts::leaveToParts(this);
    formCreate();
}

MainWindow::~MainWindow()
{
    if (g_main == this) g_main = nullptr;
}

MainWindow* MainWindow::instance() { return g_main; }

// ---------------------------------------------------------------- creation

void MainWindow::prepareFolders()
{
    const QString app = AppDir();
    for (const char* sub : {"res/image/", "res/style/", "res/skins/", "template.files/"})
        SafeWrite::makeFolder(app + QLatin1String(sub));
    // The user's data and its copies are the user's alone.
    SafeWrite::makeFolder(app + QStringLiteral("data/backup/"));
    TempDir();
    SafeWrite::makeFolder(Settings().backupDir);
    // Calendar-type icons, written again at every start until they exist.
    const QDir styles(QStringLiteral(":/style"));
    for (const QString& f : styles.entryList(QDir::Files)) {
        const QString target = app + QStringLiteral("res/style/") + f;
        if (!QFileInfo::exists(target)) SaveResourceToFile(QStringLiteral(":/style/") + f, target);
    }
}

void MainWindow::formCreate()
{
    ProgramSettings& s = Settings();
    s.load();
    prepareFolders();
    Account().currentDbFile = s.currentDbFile;
    Account().windowLocked = s.openPsd;

    buildMenus();
    buildNavBar();
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    client_ = new QStackedWidget(central);
    emptyClient_ = new QWidget(client_);
    client_->addWidget(emptyClient_);
    layout->addWidget(navScroll_);
    layout->addWidget(client_, 1);
    // While the window is locked its content is never shown: the locked
    // panel takes the whole window until the password is given.
    mainArea_ = central;
    buildLockPanel();
    outer_ = new QStackedWidget(this);
    outer_->addWidget(mainArea_);
    outer_->addWidget(lockPanel_);
    outer_->setCurrentWidget(mainArea_);
    setCentralWidget(outer_);
    buildStatusLine();

    // Navigation buttons: visibility, order.
    navOrder_ = NavOrder::parse(s.navOrder);
    for (int i = 0; i < 8; ++i)
        navButtons_[i]->setHidden(!s.navVisible[i] || !ModuleRegistry::has(kNav[i].kind));
    layoutNavBar();

    resize(s.formWidth, s.formHeight);
    move(s.formLeft, s.formTop);
    if (s.mainFormState == QLatin1String("Maximized")) setWindowState(windowState() | Qt::WindowMaximized);

    if (DataModule* d = DataModule::instance()) d->setAutoBackup(s.autoBackupOn);
    globalKeys_ = new GlobalHotKeys(this);
    connect(globalKeys_, &GlobalHotKeys::activated, this, &MainWindow::handleHotKey);
    dispatcher_ = new ShortcutDispatcher(this, {fileMenu_, operationMenu_, viewMenu_, toolsMenu_, helpMenu_, shortcutMenu_}, this);
    // The program-wide commands (the hot keys of the group 全局) keep their
    // keys while a collector has the focus.
    dispatcher_->setOutsideWindows(
        [](QWidget* window) {
            SharedServices* f = SharedServices::instance();
            return f && f->collectors().contains(window);
        },
        [this](QAction* command) { return programWideCommands_.contains(command); });
    registerHotKeys();
    ticker_->setRunning(s.showStatusInfo);
    SettingsEvents* events = SettingsEvents::instance();
    connect(events, &SettingsEvents::applied, this, [this](const SysSettings& now, const SysSettings&) {
        // The navigation bar's colour follows at once; the task lists take
        // their colours from the values of this run.
        if (QWidget* bar = navScroll_->widget()) {
            QPalette pal = bar->palette();
            pal.setColor(QPalette::Window, Settings().navBarColor);
            bar->setPalette(pal);
        }
        if (ModuleView* tasks = view(ViewKind::Task)) tasks->perSwitch();
        ticker_->setRunning(now.showStatusInfo);
    });
    connect(events, &SettingsEvents::taskListValueRemoved, this, [](int list, const QString&) {
        if (list == 0) Tasks::LoadEnvironmentFilter();
        else if (list == 1) Tasks::LoadTimeFilter();
        else if (list == 2) Tasks::LoadEnergyFilter();
    });
    // The views hold rows of the open account: they go before it closes, and
    // the one on show comes back, loaded from the next account.
    connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, this, [this] {
        reopenView_.reset();
        for (const auto& [kind, v] : views_)
            if (v && v == visibleView()) reopenView_ = kind;
        releaseModuleViews();
        // The book's ids belong to the account that closes.
        Records::CloseAccountBook();
    });
    connect(ChangeNotices::instance(), &ChangeNotices::accountOpened, this, [this] {
        // However the account was opened (here, by a restore): its commands are offered.
        updateAccountCommands();
        const std::optional<ViewKind> kind = std::exchange(reopenView_, std::nullopt);
        if (!kind || !Account().accountOpen) return;
        showView(*kind);
    });
    if (SharedServices* f = SharedServices::instance()) {
        connect(f, &SharedServices::trayLeftClicked, this, &MainWindow::onTrayLeftClick);
        connect(f, &SharedServices::trayRightClicked, this, &MainWindow::onTrayRightClick);
    }
    updateAccountCommands();
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    fileMenu_ = bar->addMenu(QStringLiteral("文件(&F)"));
    operationMenu_ = bar->addMenu(QStringLiteral("操作(&O)"));
    viewMenu_ = bar->addMenu(QStringLiteral("视图(&V)"));
    toolsMenu_ = bar->addMenu(QStringLiteral(" 工具(&T) "));
    helpMenu_ = bar->addMenu(QStringLiteral(" 帮助(&H) "));
    shortcutMenu_ = new QMenu(QStringLiteral("快捷键"), this);
    QAction* refresh = buildFileMenu();
    buildOperationMenu();
    buildViewMenu();
    buildToolsMenu();
    buildHelpMenu();
    buildShortcutMenu(refresh);
    buildTrayMenus();
}

// 文件: accounts, backups, imports and exports, protection, print, exit.
// Returns 刷新数据, which only the hidden shortcut menu holds.
QAction* MainWindow::buildFileMenu()
{
    QAction* openAccount = fileMenu_->addAction(QStringLiteral("新建/打开帐户"), this,
                                                [this] { AccountDialog::showShared(*this, this); });
    openAccount->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    fileMenu_->addSeparator();
    backup_ = fileMenu_->addAction(QStringLiteral("备份数据库"), this, [this] { BackupAccountCommand(this); });
    restore_ = fileMenu_->addAction(QStringLiteral("恢复数据库"), this, [this] { RestoreAccountCommand(this, *this); });
    fileMenu_->addAction(QStringLiteral("压缩数据"), this, [this] { CompactAccountCommand(this); });
    fileMenu_->addSeparator();
    buildExchangeMenus();
    buildSyncMenu();
    fileMenu_->addSeparator();
    QAction* refresh = fileMenu_->addAction(QStringLiteral("刷新数据"), this, [this] {
        if (!Account().accountOpen) return;
        releaseModuleViews();
        toolbar01Click(nullptr);
    });
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setObjectName(QStringLiteral("refreshData"));
    fileMenu_->removeAction(refresh); // no menu shows it; its key works (hidden menu below)
    protect_ = fileMenu_->addAction(QStringLiteral("密码保护"), this, [this] { ProtectWithPassword(this); });
    unprotect_ = fileMenu_->addAction(QStringLiteral("取消密码保护"), this, [this] { RemovePasswordProtection(this); });
    printPreview_ = addViewCommand(nullptr, QStringLiteral("打印预览"), ViewCommand::PrintPreview);
    printPreview_->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    // 打印: the shown view's report straight to a printer; offered where the
    // shown view prints.
    addViewCommand(fileMenu_, QStringLiteral("打印"), ViewCommand::Print)->setObjectName(QStringLiteral("printCommand"));

    fileMenu_->addSeparator();
    QAction* quit = fileMenu_->addAction(QStringLiteral("退出"), this, &MainWindow::quitProgram);
    quit->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
    return refresh;
}

// 操作: the new records, selection and delete, search, to today.
void MainWindow::buildOperationMenu()
{
    QAction* newMessage = operationMenu_->addAction(QStringLiteral("新信息"), this, [] {
        if (Account().accountOpen) Gtd::ShowFirstCollector();
    });
    newMessage->setObjectName(QStringLiteral("newMessage"));
    newMessage->setShortcut(QKeySequence(Qt::Key_F9));
    // The new records: caption and key from the hot-key table.
    addKeyedCommand(operationMenu_, HotKeyCommand::NewTask, [] {
        if (Account().accountOpen) Tasks::NewTask();
    });
    addKeyedCommand(operationMenu_, HotKeyCommand::NewSchedule, [] {
        if (Account().accountOpen) NewScheduleItem();
    });
    newContact_ = addKeyedCommand(operationMenu_, HotKeyCommand::NewContact, [] {
        if (Account().accountOpen) Contacts::OpenContactEditor(0);
    });
    newContact_->setObjectName(QStringLiteral("op2"));
    QAction* newGoal = addKeyedCommand(operationMenu_, HotKeyCommand::NewGoal, [] {
        if (Account().accountOpen) Gtd::NewGoalEditor(0);
    });
    newGoal->setObjectName(QStringLiteral("newGoal"));
    newGoal->setVisible(ModuleRegistry::has(ViewKind::Goal));
    QAction* newArticle = addKeyedCommand(operationMenu_, HotKeyCommand::NewArticle, [] {
        if (Account().accountOpen) ModuleRegistry::runTool(ModuleTool::ArticleEditor);
    });
    newArticle->setObjectName(QStringLiteral("newArticle"));
    newArticle->setVisible(ModuleRegistry::hasTool(ModuleTool::ArticleEditor));
    QAction* newMemo = addKeyedCommand(operationMenu_, HotKeyCommand::NewMemo, [] {
        if (Account().accountOpen) Records::NewMemo();
    });
    newMemo->setObjectName(QStringLiteral("newMemo"));
    newMemo->setVisible(ModuleRegistry::has(ViewKind::Memo));
    operationMenu_->addSeparator();
    addViewCommand(operationMenu_, QStringLiteral("全选"), ViewCommand::SelectAll)->setObjectName(QStringLiteral("selectAll"));
    addViewCommand(operationMenu_, QStringLiteral("反向选择"), ViewCommand::InvertSelection);
    addViewCommand(operationMenu_, QStringLiteral("删除"), ViewCommand::Delete);
    operationMenu_->addAction(QStringLiteral("综合搜索"), this, [] {
        if (Account().accountOpen) GlobalSearchWindow::showShared();
    })->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    addViewCommand(operationMenu_, QStringLiteral("到今天"), ViewCommand::GoToday)->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
}

// 视图: one item per start view, in the order of their numbers, shown while
// its module exists; the keys come from the hot-key table.
void MainWindow::buildViewMenu()
{
    for (ViewKind kind : ModuleRegistry::startViews()) {
        QAction* a = viewMenu_->addAction(ModuleRegistry::caption(kind), this, [this, kind] { showView(kind); });
        a->setVisible(ModuleRegistry::has(kind));
        viewActions_[kind] = a;
    }
}

QAction* MainWindow::addViewCommand(QMenu* menu, const QString& caption, ViewCommand command)
{
    auto* a = new QAction(caption, this);
    a->setEnabled(false); // until a view that supports it shows
    connect(a, &QAction::triggered, this, [this, command] { runViewCommand(command); });
    if (menu) menu->addAction(a);
    viewCommands_.push_back({command, a});
    return a;
}

QList<QAction*> MainWindow::viewCommandActions(ViewCommand command) const
{
    QList<QAction*> out;
    for (const auto& [c, a] : viewCommands_)
        if (c == command) out << a;
    return out;
}

QAction* MainWindow::addKeyedCommand(QMenu* menu, HotKeyCommand command, std::function<void()> run)
{
    const HotKeyEntry* entry = HotKeyTable::entryOf(command);
    QAction* a = menu->addAction(entry ? entry->name : QString(), this, std::move(run));
    keyedCommands_[command] = a;
    return a;
}

// 工具: the safe, timed shutdown, the account book, a calculator, the
// stopwatch, the information view and the options.
void MainWindow::buildToolsMenu()
{
    safeAction_ = toolsMenu_->addAction(QStringLiteral("密码箱"), this, [this] { Records::OpenPasswordSafe(this); });
    safeAction_->setObjectName(QStringLiteral("safeAction"));
    safeAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+8")));
    toolsMenu_->addAction(QStringLiteral("定时关机"), this, [] { TimedShutdownDialog::showShared(); });
    accountBook_ = toolsMenu_->addAction(QStringLiteral("墨舟记帐本"), this, [this] { Records::OpenAccountBook(this); });
    for (const char* calc : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(calc));
        if (path.isEmpty()) continue;
        toolsMenu_->addAction(QStringLiteral("计算器"), this, [path] { QProcess::startDetached(path, {}); });
        break;
    }
    if (ModuleRegistry::hasTool(ModuleTool::Stopwatch))
        addKeyedCommand(toolsMenu_, HotKeyCommand::Stopwatch, [] { ModuleRegistry::runTool(ModuleTool::Stopwatch); });
    sayingsAction_ = toolsMenu_->addAction(ModuleRegistry::caption(ViewKind::Sayings), this, [this] { showView(ViewKind::Sayings); });
    sayingsAction_->setObjectName(QStringLiteral("infoAction"));
    sayingsAction_->setVisible(ModuleRegistry::has(ViewKind::Sayings));
    viewActions_[ViewKind::Sayings] = sayingsAction_;
    toolsMenu_->addAction(QStringLiteral("选项"), this, [this] { ShowSettingsDialog(this); });
}

// 帮助: contents, online help, and the commands that lead to an address or
// to the update program, offered while those exist.
void MainWindow::buildHelpMenu()
{
    QAction* helpContents = helpMenu_->addAction(QStringLiteral("帮助目录"), this, [this] {
        if (!Help::ShowContents(this)) MsgBox::info(this, QStringLiteral("文件已经不存在！"));
    });
    helpContents->setShortcut(QKeySequence(Qt::Key_F1));
    // Without an address of its own, 在线帮助 opens our help.
    helpMenu_->addAction(QStringLiteral("在线帮助"), this, [this] {
        const QString address = WebAddresses::onlineHelp();
        if (!address.isEmpty()) OpenUrl(address);
        else if (!Help::ShowContents(this)) MsgBox::info(this, QStringLiteral("文件已经不存在！"));
    });
    // Commands that lead to an address are offered only while one is set,
    // and 自动升级 only while the update program is installed.
    QAction* feedback = helpMenu_->addAction(QStringLiteral("反馈和建议"), this, [] { OpenUrl(WebAddresses::feedback()); });
    QAction* update = helpMenu_->addAction(QStringLiteral("自动升级"), this, [] { UpdateCheck::startUpdater(); });
    QAction* home = helpMenu_->addAction(QStringLiteral("官方网站"), this, [] { OpenUrl(WebAddresses::home()); });
    auto offerHelpCommands = [feedback, update, home] {
        feedback->setVisible(!WebAddresses::feedback().isEmpty());
        update->setVisible(UpdateCheck::updaterInstalled());
        home->setVisible(!WebAddresses::home().isEmpty());
    };
    offerHelpCommands();
    connect(helpMenu_, &QMenu::aboutToShow, this, offerHelpCommands);
}

// The hidden shortcut menu (never shown; a hidden action would lose its
// key): File's 刷新数据 and 打印预览, keys that act on the visible view, and
// the program-wide keys of the group 全局.
void MainWindow::buildShortcutMenu(QAction* refresh)
{
    shortcutMenu_->addAction(refresh);
    shortcutMenu_->addAction(printPreview_);
    struct Key { const char* seq; ViewCommand cmd; };
    for (const Key& k : {Key{"Ctrl+Alt+Right", ViewCommand::MoveIn}, Key{"Ctrl+Alt+Left", ViewCommand::MoveOut},
                         Key{"Ctrl+Alt+Up", ViewCommand::MoveUp}, Key{"Ctrl+Alt+Down", ViewCommand::MoveDown},
                         Key{"Ctrl+N", ViewCommand::NewItem}, Key{"Ins", ViewCommand::NewItem},
                         Key{"Ctrl+G", ViewCommand::NewGroup}}) {
        addViewCommand(shortcutMenu_, QString(), k.cmd)->setShortcut(QKeySequence(QLatin1String(k.seq)));
    }

    globalMenu_ = shortcutMenu_->addMenu(QStringLiteral("全局"));
    auto taskPage = [this](Tasks::TaskPage page) {
        if (Account().accountOpen && visibleView() && visibleView() == view(ViewKind::Task)) Tasks::ShowTaskPage(page);
    };
    addKeyedCommand(globalMenu_, HotKeyCommand::TaskTree, [taskPage] { taskPage(Tasks::TaskPage::Tree); });
    addKeyedCommand(globalMenu_, HotKeyCommand::TodoList, [taskPage] { taskPage(Tasks::TaskPage::Todo); });
    auto onTaskView = [this](const std::function<void()>& fn) {
        if (Account().accountOpen && visibleView() && visibleView() == view(ViewKind::Task)) fn();
    };
    addKeyedCommand(globalMenu_, HotKeyCommand::TaskSearch, [onTaskView] { onTaskView([] { Tasks::ShowTaskSearch(); }); });
    addKeyedCommand(globalMenu_, HotKeyCommand::ToggleDone,
                    [onTaskView] { onTaskView([] { Tasks::ToggleShowCompletedTasks(); }); });
    addKeyedCommand(globalMenu_, HotKeyCommand::NewSubtask, [onTaskView] { onTaskView([] { Tasks::PressNewSubtask(); }); });
    if (ModuleRegistry::has(ViewKind::Schedule)) {
        // The schedule view's keys act while it is on show.
        auto onSchedule = [this](ScheduleViewCommand command) {
            if (Account().accountOpen && visibleView() && visibleView() == view(ViewKind::Schedule))
                RunScheduleViewCommand(command);
        };
        const struct { HotKeyCommand key; ScheduleViewCommand command; } scheduleKeys[] = {
            {HotKeyCommand::DayView, ScheduleViewCommand::DayView},
            {HotKeyCommand::WeekView, ScheduleViewCommand::WeekView},
            {HotKeyCommand::MonthView, ScheduleViewCommand::MonthView},
            {HotKeyCommand::ScheduleToday, ScheduleViewCommand::GoToday},
            {HotKeyCommand::GoToDate, ScheduleViewCommand::GoToDate},
            {HotKeyCommand::SearchView, ScheduleViewCommand::SearchView}};
        for (const auto& k : scheduleKeys) addKeyedCommand(globalMenu_, k.key, [onSchedule, c = k.command] { onSchedule(c); });
    }
}

// The tray's menus: the one of the running program and the one shown while
// no account is open (登陆).
void MainWindow::buildTrayMenus()
{
    icoPopupMenu_ = new QMenu(this);
    trayToggleMain_ = icoPopupMenu_->addAction(QStringLiteral("最小化/还原主窗口"), this, [this] { handleHotKey(HotKeySysMin); });
    trayLock_ = icoPopupMenu_->addAction(QStringLiteral("锁定/解锁主窗口"), this, [this] { handleHotKey(HotKeySysClose); });
    QAction* trayNewTask = new QAction(QStringLiteral("新建任务"), this);
    connect(trayNewTask, &QAction::triggered, this, [] {
        if (Account().accountOpen) Tasks::NewTask();
    });
    QAction* trayNewMessage = new QAction(QStringLiteral("新信息"), this);
    connect(trayNewMessage, &QAction::triggered, this, [] {
        if (Account().accountOpen) Gtd::ShowAllCollectors();
    });
    icoPopupMenu_->insertAction(trayToggleMain_, trayNewMessage);
    icoPopupMenu_->insertAction(trayToggleMain_, trayNewTask);
    QAction* trayNewSchedule = new QAction(QStringLiteral("新建日程"), this);
    connect(trayNewSchedule, &QAction::triggered, this, [] {
        if (Account().accountOpen) NewScheduleItem();
    });
    icoPopupMenu_->insertAction(trayToggleMain_, trayNewSchedule);
    trayNewContact_ = new QAction(QStringLiteral("新建人脉"), this);
    connect(trayNewContact_, &QAction::triggered, this, [] {
        if (Account().accountOpen) Contacts::OpenContactEditor(0);
    });
    icoPopupMenu_->insertAction(trayToggleMain_, trayNewContact_);
    icoPopupMenu_->insertSeparator(trayToggleMain_);
    trayToggleCollectors_ = new QAction(QStringLiteral("显示/隐藏GTD收集器"), this);
    connect(trayToggleCollectors_, &QAction::triggered, this, [this] { toggleCollectors(); });
    icoPopupMenu_->insertAction(trayToggleMain_, trayToggleCollectors_);
    trayToggleCollectors_->setShortcutContext(Qt::WidgetShortcut);
    trayToggleMain_->setShortcut(QKeySequence(QStringLiteral("Alt+Z")));
    trayLock_->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    trayToggleMain_->setShortcutContext(Qt::WidgetShortcut);
    trayLock_->setShortcutContext(Qt::WidgetShortcut);
    icoPopupMenu_->addAction(QStringLiteral("打开主窗口"), this, [this] {
        if (Account().windowLocked && !Account().accountPasswordDigest.isEmpty() && !isShowing()) {
            if (!unlockWithPassword()) return;
            showMain();
            showMaximized();
            return;
        }
        showMain();
    });
    icoPopupMenu_->addSeparator();
    icoPopupMenu_->addAction(QStringLiteral("选项"), this, [this] { ShowSettingsDialog(nullptr); });
    icoPopupMenu_->addSeparator();
    icoPopupMenu_->addAction(QStringLiteral("退出"), this, &MainWindow::quitProgram);

    trayLoginMenu_ = new QMenu(this);
    loginAction_ = trayLoginMenu_->addAction(QStringLiteral("登陆"), this, [this] {
        const QString path = Account().currentDbFile;
        if (!Account().accountOpen && QFileInfo::exists(path)) {
            if (openAccount(path, false)) showMain();
            return;
        }
        if (unlockWithPassword()) {
            showMain();
            showMaximized();
        }
    });
    trayLoginMenu_->addAction(QStringLiteral("新建/打开帐户"), this, [this] { AccountDialog::showShared(*this, this); });
    trayLoginMenu_->addSeparator();
    trayLoginMenu_->addAction(QStringLiteral("退出"), this, &MainWindow::quitProgram);
}

void MainWindow::buildNavBar()
{
    navScroll_ = new QScrollArea(this);
    navScroll_->setObjectName(QStringLiteral("navBar"));
    navScroll_->setFixedWidth(84);
    navScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navScroll_->setFrameShape(QFrame::NoFrame);
    navBar_ = new QWidget;
    QPalette pal = navBar_->palette();
    pal.setColor(QPalette::Window, Settings().navBarColor);
    navBar_->setPalette(pal);
    navBar_->setAutoFillBackground(true);
    navBar_->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int i = 0; i < 8; ++i) {
        auto* b = new QToolButton(navBar_);
        b->setObjectName(QLatin1String(kNav[i].name));
        b->setText(ModuleRegistry::caption(kNav[i].kind));
        b->setIcon(QIcon(QStringLiteral(":/icons/nav0%1.svg").arg(i + 1)));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFixedSize(65, 61);
        connect(b, &QToolButton::clicked, this, [this, b] { toolbar01Click(b); });
        navButtons_[i] = b;
    }
    connect(navBar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        for (int i = 0; i < 8; ++i) {
            if (!ModuleRegistry::has(kNav[i].kind)) continue;
            QMenu* sub = menu.addMenu(navButtons_[i]->text());
            QAction* show = sub->addAction(QStringLiteral("显示"));
            show->setCheckable(true);
            show->setChecked(!navButtons_[i]->isHidden());
            connect(show, &QAction::triggered, this, [this, i](bool on) { setNavButtonVisible(i + 1, on); });
            sub->addAction(QStringLiteral("上移"), this, [this, i] { moveNavButtonUp(i + 1); });
            sub->addAction(QStringLiteral("下移"), this, [this, i] { moveNavButtonDown(i + 1); });
        }
        menu.exec(navBar_->mapToGlobal(pos));
    });
    navScroll_->setWidget(navBar_);
    navScroll_->setWidgetResizable(true); // the bar's colour fills the whole height
}

void MainWindow::buildStatusLine()
{
    statusInfo_ = new QLabel(this);
    statusInfo_->setObjectName(QStringLiteral("lb1"));
    statusBar()->addWidget(statusInfo_, 1);
    ticker_ = new StatusTicker(statusInfo_, this);
    updateCheck_ = new UpdateCheck(this, this);
    // Shown while the automatic backup copies in the background. It comes
    // first of the widgets on the right: when it shows, the text at the
    // left gives it room and no button beside it moves.
    auto* backupSign = new QLabel(QStringLiteral("正在自动备份数据..."), this);
    backupSign->setObjectName(QStringLiteral("autoBackupSign"));
    backupSign->hide();
    statusBar()->addPermanentWidget(backupSign);
    // The feedback button and our web address show only while an address is set.
    auto* feedback = new QToolButton(this);
    feedback->setObjectName(QStringLiteral("SpeedButton1"));
    feedback->setText(QStringLiteral("我要提建议"));
    feedback->setToolTip(QStringLiteral("我要提建议"));
    feedback->setAutoRaise(true);
    connect(feedback, &QToolButton::clicked, this, [] { OpenUrl(WebAddresses::feedback()); });
    statusBar()->addPermanentWidget(feedback);
    if (ModuleRegistry::hasTool(ModuleTool::Stopwatch)) {
        // The stopwatch, also on the status line.
        auto* stopwatch = new QToolButton(this);
        stopwatch->setObjectName(QStringLiteral("stopwatchButton"));
        stopwatch->setText(QStringLiteral("计时器"));
        stopwatch->setToolTip(QStringLiteral("计时器"));
        stopwatch->setAutoRaise(true);
        connect(stopwatch, &QToolButton::clicked, this, [] { ModuleRegistry::runTool(ModuleTool::Stopwatch); });
        statusBar()->addPermanentWidget(stopwatch);
    }
    feedback->setVisible(!WebAddresses::feedback().isEmpty());
    // The account book, also on the status line.
    auto* book = new QToolButton(this);
    accountBookButton_ = book;
    book->setObjectName(QStringLiteral("accountBookButton"));
    book->setText(QStringLiteral("墨舟记账本"));
    book->setToolTip(QStringLiteral("墨舟记账本"));
    book->setAutoRaise(true);
    connect(book, &QToolButton::clicked, this, [this] { Records::OpenAccountBook(this); });
    statusBar()->addPermanentWidget(book);
    // The sayings and articles and the password safe, also on the status line.
    auto* info = sayingsButton_ = new QToolButton(this);
    info->setObjectName(QStringLiteral("infoButton"));
    info->setText(QStringLiteral("墨舟资讯"));
    info->setToolTip(QStringLiteral("墨舟资讯"));
    info->setAutoRaise(true);
    info->setVisible(ModuleRegistry::has(ViewKind::Sayings));
    connect(info, &QToolButton::clicked, this, [this] { showView(ViewKind::Sayings); });
    statusBar()->addPermanentWidget(info);
    auto* safe = safeButton_ = new QToolButton(this);
    safe->setObjectName(QStringLiteral("safeButton"));
    safe->setText(QStringLiteral("密码箱"));
    safe->setToolTip(QStringLiteral("密码箱"));
    safe->setAutoRaise(true);
    connect(safe, &QToolButton::clicked, this, [this] { Records::OpenPasswordSafe(this); });
    statusBar()->addPermanentWidget(safe);
    const QString homeAddress = WebAddresses::home();
    auto* web = new QLabel(QStringLiteral("<a href=\"home\">%1</a>").arg(homeAddress.toHtmlEscaped()), this);
    web->setObjectName(QStringLiteral("Label9"));
    connect(web, &QLabel::linkActivated, this, [] { OpenUrl(WebAddresses::home()); });
    statusBar()->addPermanentWidget(web);
    web->setVisible(!homeAddress.isEmpty());
}

// ---------------------------------------------------------------- accounts

bool MainWindow::openAccount(const QString& path, bool silent)
{
    return AccountService::openAccount(path, silent, *this);
}

bool MainWindow::askPassword(const QString& groupCaption, QString& entry)
{
    return PasswordPromptDialog::ask(this, groupCaption, entry);
}

// The caption names the open account, so the user always sees which one it is.
void MainWindow::setStartCaption()
{
    QString caption = QStringLiteral("墨舟 专业时间管理软件");
    if (Account().accountOpen && !Account().currentDbFile.isEmpty())
        caption += QStringLiteral(" - ") + QFileInfo(Account().currentDbFile).completeBaseName();
    setWindowTitle(caption);
}

void MainWindow::closeMainWindow() { hideMain(); }

void MainWindow::accountConnected()
{
    updateAccountCommands();
    if (DataModule* d = DataModule::instance()) {
        connect(d, &DataModule::autoBackupFailed, this, &MainWindow::onAutoBackupFailed, Qt::UniqueConnection);
        connect(d, &DataModule::autoBackupMade, this, &MainWindow::onAutoBackupMade, Qt::UniqueConnection);
        auto* sign = findChild<QLabel*>(QStringLiteral("autoBackupSign"));
        if (auto* background = d->findChild<BackgroundBackup*>()) {
            connect(background, &BackgroundBackup::runningChanged, sign, &QWidget::setVisible, Qt::UniqueConnection);
            connect(background, &BackgroundBackup::overdue, this, &MainWindow::onAutoBackupOverdue, Qt::UniqueConnection);
        }
    }
}

void MainWindow::onAutoBackupOverdue(int minutes)
{
    // A failure already said stays on the line; it says more.
    if (backupFailureOnStatusLine_) return;
    statusBar()->showMessage(
        QStringLiteral("已有%1分钟没能完成自动备份，程序会继续尝试。原有的备份都已保留。").arg(minutes));
    backupFailureOnStatusLine_ = true;
}

void MainWindow::onAutoBackupFailed(const QString& folder, const QString&, bool busy)
{
    const QString text =
        busy ? QStringLiteral("自动备份失败：账户正忙（另一个程序正在写入账户），等待后重试仍未成功，稍后将再试。原有的备份都已保留。")
             : QStringLiteral("自动备份失败：无法写入备份文件夹“%1”（磁盘已满或没有写入权限），原有的备份都已保留。")
                   .arg(QDir::toNativeSeparators(folder));
    statusBar()->showMessage(text);
    backupFailureOnStatusLine_ = true;
    if (backupFailureBoxShown_) return;
    backupFailureBoxShown_ = true;
    // After the timer's tick is over, so the backup never waits for the box.
    QTimer::singleShot(0, this, [this, text] { MsgBox::warn(isShowing() ? this : nullptr, text); });
}

void MainWindow::onAutoBackupMade()
{
    if (!backupFailureOnStatusLine_) return;
    backupFailureOnStatusLine_ = false;
    statusBar()->clearMessage();
}

void MainWindow::freeCollector() { Gtd::CloseCollectors(); }

void MainWindow::showStartupCollector()
{
    if (Settings().showTopCollector && !Gtd::HasCollectors()) Gtd::NewCollector();
}

void MainWindow::accountOpened()
{
    // An account opened silently behind its password stays locked; any other
    // open was unlocked by its own password prompt.
    if (lockedWithPassword()) lockContent();
    else unlockContent();
    setStartCaption();
    updateAccountCommands();
    // A shown window checks once it has painted (showEvent).
    if (!birthdayCheckPending_) CheckBirthdays();
    // Text kept when the program last ended unasked is offered back.
    QTimer::singleShot(0, this, [this] {
        if (Account().accountOpen && !contentLocked_) UnsavedDrafts::offerBack(isShowing() ? this : nullptr);
    });
}

// The status line's buttons that work on the open account.
void MainWindow::updateStatusButtons(bool open)
{
    safeButton_->setVisible(open);
    sayingsButton_->setVisible(open && ModuleRegistry::has(ViewKind::Sayings));
}

void MainWindow::startUpdateCheck() { updateCheck_->startDelayedCheck(); }

void MainWindow::buildExchangeMenus()
{
    importMenu_ = fileMenu_->addMenu(QStringLiteral("导入"));
    importMenu_->setObjectName(QStringLiteral("importMenu"));
    exportMenu_ = fileMenu_->addMenu(QStringLiteral("导出"));
    exportMenu_->setObjectName(QStringLiteral("exportMenu"));
    struct Sub { QMenu* parent; const char* caption; const char* name; void (MainWindow::*fill)(QMenu*); };
    for (const Sub& s : {Sub{importMenu_, "人脉", "importContacts", &MainWindow::fillContactImports},
                         Sub{importMenu_, "任务", "importTasks", &MainWindow::fillTaskImports},
                         Sub{importMenu_, "日程", "importSchedule", &MainWindow::fillScheduleImports},
                         Sub{exportMenu_, "人脉", "exportContacts", &MainWindow::fillContactExports},
                         Sub{exportMenu_, "任务", "exportTasks", &MainWindow::fillTaskExports},
                         Sub{exportMenu_, "日程", "exportSchedule", &MainWindow::fillScheduleExports}}) {
        QMenu* sub = s.parent->addMenu(QString::fromUtf8(s.caption));
        sub->setObjectName(QLatin1String(s.name));
        (this->*s.fill)(sub);
        addFileFormatItems(sub);
        // A submenu without commands is not offered.
        sub->menuAction()->setVisible(!sub->isEmpty());
    }
    for (QMenu* m : {importMenu_, exportMenu_}) {
        bool any = false;
        for (QAction* a : m->actions()) any = any || a->isVisible();
        m->menuAction()->setVisible(any);
        m->menuAction()->setEnabled(false); // until an account is open
    }
}

// Contacts come into the group selected on the contacts page (the group
// of a selected contact), else at the top level.
static qint64 MainMenuImportGroup()
{
    const std::optional<ContactPlacement> place = Contacts::NewContactPlacement();
    return place ? place->parent : 0;
}

void MainWindow::fillContactImports(QMenu* menu)
{
    menu->addAction(QStringLiteral("CSV"), this, [this] { CsvImportWizard::run(this, ImportMode::Contacts, MainMenuImportGroup()); });
    // The item store's contacts, at the top level.
    menu->addAction(QStringLiteral("OutLook联系人"), this, [this] { SyncWindow::importContacts(this, 0, true); });
}

void MainWindow::buildSyncMenu()
{
    // File › OutLook同步: each kind (and all four) in three directions,
    // exchanged with the item store's vdir folder.
    syncMenu_ = fileMenu_->addMenu(QStringLiteral("OutLook同步"));
    syncMenu_->setObjectName(QStringLiteral("syncMenu"));
    struct Kind { const char* caption; SyncKind kind; };
    struct Direction { const char* caption; int tag; };
    for (const Kind& k : {Kind{"人脉", SyncKind::Contacts}, Kind{"任务", SyncKind::Tasks},
                          Kind{"日程", SyncKind::Calendar}, Kind{"便签", SyncKind::Notes},
                          Kind{"以上全部", SyncKind::All}}) {
        QMenu* sub = syncMenu_->addMenu(QString::fromUtf8(k.caption));
        for (const Direction& d : {Direction{"从outlook同步到墨舟", 2}, Direction{"从墨舟同步到outlook", 1},
                                   Direction{"双向同步", 3}}) {
            QAction* a = sub->addAction(QString::fromUtf8(d.caption), this,
                                        [this, kind = k.kind, tag = d.tag] { SyncWindow::runCommand(this, kind, tag); });
            a->setData(d.tag);
        }
    }
    syncMenu_->menuAction()->setEnabled(false); // until an account is open
}

void MainWindow::fillTaskImports(QMenu* menu)
{
    menu->addAction(QStringLiteral("CSV"), this, [this] { CsvImportWizard::run(this, ImportMode::Tasks); });
}

void MainWindow::fillScheduleImports(QMenu* menu)
{
    menu->addAction(QStringLiteral("CSV"), this, [this] { CsvImportWizard::run(this, ImportMode::Schedule); });
}

void MainWindow::fillContactExports(QMenu* menu)
{
    menu->addAction(QStringLiteral("CSV"), this, [this] { CsvExport::run(this, ImportMode::Contacts); });
}

void MainWindow::fillTaskExports(QMenu* menu)
{
    menu->addAction(QStringLiteral("CSV"), this, [this] { CsvExport::run(this, ImportMode::Tasks); });
}

void MainWindow::fillScheduleExports(QMenu* menu)
{
    menu->addAction(QStringLiteral("CSV"), this, [this] { CsvExport::run(this, ImportMode::Schedule); });
}

// The vCard, iCalendar and database file items of the 导入 and 导出 submenus,
// after the CSV ones.
void MainWindow::addFileFormatItems(QMenu* sub)
{
    const QString name = sub->objectName();
    const ImportMode kind = name.endsWith(QLatin1String("Contacts")) ? ImportMode::Contacts
                            : name.endsWith(QLatin1String("Tasks"))  ? ImportMode::Tasks
                                                                     : ImportMode::Schedule;
    if (name == QLatin1String("importContacts")) {
        sub->addAction(QStringLiteral("vCard(名片)"), this, [this] { VcardImportDialog::run(this); })
            ->setObjectName(QStringLiteral("importContactsVCard"));
    } else if (name == QLatin1String("exportContacts")) {
        sub->addAction(QStringLiteral("vCard(名片)"), this,
                       [this] { VcardExportWizard::run(this, VcardExportWizard::Contacts, VcardExportWizard::VCard); })
            ->setObjectName(QStringLiteral("exportContactsVCard"));
    } else if (name == QLatin1String("exportSchedule")) {
        sub->addAction(QStringLiteral("ICalendar"), this,
                       [this] { VcardExportWizard::run(this, VcardExportWizard::Schedule, VcardExportWizard::ICalendar); })
            ->setObjectName(QStringLiteral("exportScheduleICalendar"));
    }
    if (name.startsWith(QLatin1String("import")))
        sub->addAction(QStringLiteral("Access文件"), this,
                       [this, kind] {
                           AccessImportWizard::run(this, kind, kind == ImportMode::Contacts ? MainMenuImportGroup() : 0);
                       })
            ->setObjectName(name + QStringLiteral("Access"));
    if (name.startsWith(QLatin1String("export")))
        sub->addAction(QStringLiteral("数据库文件"), this, [this, kind] { AccessExport::run(this, kind); })
            ->setObjectName(name + QStringLiteral("Database"));
}

void MainWindow::updateAccountCommands()
{
    const bool open = Account().accountOpen || (DataModule::instance() && DataModule::instance()->isConnected());
    operationMenu_->menuAction()->setVisible(open);
    viewMenu_->menuAction()->setVisible(open);
    bool anyTool = false;
    for (QAction* a : toolsMenu_->actions()) anyTool = anyTool || a->isVisible();
    toolsMenu_->menuAction()->setVisible(open && anyTool);
    protect_->setEnabled(open);
    unprotect_->setEnabled(open);
    importMenu_->menuAction()->setEnabled(open);
    exportMenu_->menuAction()->setEnabled(open);
    syncMenu_->menuAction()->setEnabled(open);
    newContact_->setVisible(Contacts::HasContactEditor());
    trayNewContact_->setVisible(Contacts::HasContactEditor());
    backup_->setVisible(open);
    if (accountBookButton_) accountBookButton_->setVisible(open);
    restore_->setVisible(open);
    updateStatusButtons(open);
    navScroll_->setVisible(open);
}

// ---------------------------------------------------------------- views

ModuleView* MainWindow::view(ViewKind kind) const
{
    const auto it = views_.find(kind);
    return it == views_.end() ? nullptr : it->second.data();
}

ModuleView* MainWindow::visibleView() const
{
    for (const auto& [kind, v] : views_)
        if (v && client_->currentWidget() == v) return v;
    return nullptr;
}

// Every command that acts on the shown view is offered as it answers
// supports(); 删除 is not even shown where the view deletes nothing.
void MainWindow::updateViewCommands(const ModuleView& v)
{
    for (const auto& [command, a] : viewCommands_) {
        const bool supported = v.supports(command);
        // Shown first: a hidden action stays disabled whatever it is told.
        if (command == ViewCommand::Delete) a->setVisible(supported);
        a->setEnabled(supported);
    }
}

bool MainWindow::showView(ViewKind kind)
{
    if (!Account().accountOpen) return false;
    if (!ModuleRegistry::has(kind)) return false;
    if (kind == ViewKind::Document && Account().docNeedsPassword) {
        QString entry;
        if (!PasswordPromptDialog::ask(this, QStringLiteral("当前打开账户:") + QFileInfo(Account().currentDbFile).fileName(), entry))
            return false;
        if (!VerifyDocPassword(entry)) {
            MsgBox::warn(this, QStringLiteral("密码不正确！"));
            return false;
        }
    }
    // The today page borrows the task view's lists only on its 待办 and
    // 委托 tabs: it asks for the task view there (prepareView).
    ModuleView* v = makeView(kind);
    if (!v) return false;
    client_->setCurrentWidget(v);
    markNavButton(kind);
    updateViewCommands(*v);
    v->perSwitch();
    if (kind == ViewKind::Task) {
        Tasks::ReturnListPanels(); // the today page may have borrowed them
        if (const auto page = Tasks::TaskPageOfShowMode(Settings().showModeIndex)) Tasks::ShowTaskPage(*page);
    }
    return true;
}

ModuleView* MainWindow::prepareView(ViewKind kind)
{
    // The documents' password is asked where the view is shown, never here.
    if (kind == ViewKind::Document && Account().docNeedsPassword && !view(kind)) return nullptr;
    return makeView(kind);
}

ModuleView* MainWindow::makeView(ViewKind kind)
{
    if (!Account().accountOpen || !ModuleRegistry::has(kind)) return nullptr;
    ModuleView* v = view(kind);
    if (v) return v;
    v = ModuleRegistry::create(kind, client_);
    if (!v) return nullptr;
    views_[kind] = v;
    client_->addWidget(v);
    v->firstLoad();
    return v;
}

// The navigation bar always shows the view on screen, however it was reached
// (a button, 视图, its key, a link, a search hit).
void MainWindow::markNavButton(ViewKind kind)
{
    for (int i = 0; i < 8; ++i) navButtons_[i]->setChecked(kNav[i].kind == kind);
}

void MainWindow::markVisibleView()
{
    const ModuleView* v = visibleView();
    for (int i = 0; i < 8; ++i) navButtons_[i]->setChecked(v && view(kNav[i].kind) == v);
}

void MainWindow::releaseModuleViews()
{
    client_->setCurrentWidget(emptyClient_);
    const std::map<ViewKind, QPointer<ModuleView>> views = std::exchange(views_, {});
    // Every view closes while the others are still there (the today page
    // gives the task view's lists back), then they all go.
    for (const auto& [kind, v] : views) {
        if (!v) continue;
        try {
            v->closeView();
        } catch (...) {
            // a view that fails to close does not keep the others
        }
    }
    for (const auto& [kind, v] : views) {
        if (!v) continue;
        client_->removeWidget(v);
        delete v.data();
    }
    for (QToolButton* b : navButtons_) b->setChecked(false);
}

void MainWindow::toolbar01Click(QToolButton* button)
{
    if (!isVisible()) return;
    openNavTarget(button);
    // A click toggles the button itself: whatever opened (or did not, as a
    // refused password), the bar shows the view that is on screen.
    markVisibleView();
}

void MainWindow::openNavTarget(QToolButton* button)
{
    // The clicked button's view, or the start view config.ini names.
    std::optional<ViewKind> target = Settings().startView;
    if (button)
        for (int i = 0; i < 8; ++i)
            if (navButtons_[i] == button) target = kNav[i].kind;
    bool onBar = false;
    for (int i = 0; target && i < 8; ++i) {
        if (kNav[i].kind != *target) continue;
        onBar = true;
        if (navButtons_[i]->isHidden()) {
            // A view whose module this build lacks falls back to the first
            // button that has one; a button the user hid opens nothing.
            if (ModuleRegistry::has(kNav[i].kind) || button) return;
            break;
        }
        showView(kNav[i].kind);
        return;
    }
    // A start view without a button of its own opens all the same.
    if (target && !onBar && ModuleRegistry::has(*target)) {
        showView(*target);
        return;
    }
    if (!navButtons_[0]->isHidden()) {
        showView(ViewKind::Today);
        return;
    }
    if (ModuleRegistry::has(ViewKind::Today)) return; // today hidden by the user
    for (int p = 1; p <= 8; ++p) {
        QToolButton* b = findNavButton(navOrder_.at(p));
        if (!b || b->isHidden()) continue;
        for (int i = 0; i < 8; ++i)
            if (navButtons_[i] == b) showView(kNav[i].kind);
        return;
    }
}

void MainWindow::runViewCommand(ViewCommand command)
{
    if (!Account().accountOpen) return;
    ModuleView* v = visibleView();
    if (command == ViewCommand::Delete && v && v == view(ViewKind::Today)) v = view(ViewKind::Task);
    if (v && v->supports(command)) v->runCommand(command);
}

// ---------------------------------------------------------------- navigation bar

QToolButton* MainWindow::findNavButton(const QString& name) const
{
    if (name.isEmpty()) return nullptr;
    for (QToolButton* b : navButtons_)
        if (b->objectName().compare(name, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

void MainWindow::layoutNavBar()
{
    int top = 4;
    for (int p = 1; p <= 8; ++p) {
        QToolButton* b = findNavButton(navOrder_.at(p));
        if (!b || b->isHidden()) continue;
        b->move(8, top);
        top += 64;
    }
    navBar_->setMinimumHeight(top);
}

void MainWindow::setNavButtonVisible(int number, bool visible)
{
    if (number < 1 || number > 8) return;
    navButtons_[number - 1]->setHidden(!visible);
    IniFile ini(ConfigIniPath());
    ini.writeBool(QStringLiteral("FormMain"), QStringLiteral("ToolBar0%1").arg(number), visible);
    Settings().navVisible[number - 1] = visible;
    layoutNavBar();
}

void MainWindow::moveNavButtonDown(int number)
{
    if (number < 1 || number > 8) return;
    if (!navOrder_.moveDown(QLatin1String(kNav[number - 1].name), navButtonVisible, this)) return;
    IniFile ini(ConfigIniPath());
    ini.writeString(QStringLiteral("FormMain"), QStringLiteral("ToolBarPos"), navOrder_.text());
    layoutNavBar();
}

void MainWindow::moveNavButtonUp(int number)
{
    if (number < 1 || number > 8) return;
    if (!navOrder_.moveUp(QLatin1String(kNav[number - 1].name), navButtonVisible, this)) return;
    IniFile ini(ConfigIniPath());
    ini.writeString(QStringLiteral("FormMain"), QStringLiteral("ToolBarPos"), navOrder_.text());
    layoutNavBar();
}

// ---------------------------------------------------------------- hot keys

QAction* MainWindow::keyedAction(const HotKeyEntry& entry) const
{
    switch (entry.command) {
    case HotKeyCommand::ShowHideMain: return trayToggleMain_;
    case HotKeyCommand::LockHideMain: return trayLock_;
    case HotKeyCommand::ShowHideCollectors: return trayToggleCollectors_;
    case HotKeyCommand::ShowView: {
        const auto it = entry.view ? viewActions_.find(*entry.view) : viewActions_.end();
        return it == viewActions_.end() ? nullptr : it->second;
    }
    default: {
        const auto it = keyedCommands_.find(entry.command);
        return it == keyedCommands_.end() ? nullptr : it->second;
    }
    }
}

void MainWindow::registerHotKeys()
{
    unregisterHotKeys();
    // Every row of the table gives its command the key it stores: the menu
    // items carry exactly the keys 选项 › 快捷键 lists (an empty text, no key).
    programWideCommands_.clear();
    const QString programWide = HotKeyTable::groups().value(0);
    const QVector<HotKeyEntry>& entries = HotKeyTable::entries();
    const QStringList texts = HotKeyTable::storedTexts();
    for (int i = 0; i < entries.size(); ++i) {
        const HotKeyEntry& e = entries[i];
        QAction* a = keyedAction(e);
        if (!a) continue;
        if (HotKeyTable::isGlobal(e)) continue;
        a->setShortcut(HotKeyTable::parse(texts.value(i)));
        if (e.group == programWide) programWideCommands_.insert(a);
    }
    dispatcher_->takeOver();
    // The three global hot keys; an empty or unreadable text keeps the tray
    // item's own shortcut and grabs nothing.
    struct Global { HotKeyCommand command; int id; };
    for (const Global& g : {Global{HotKeyCommand::ShowHideMain, HotKeySysMin}, Global{HotKeyCommand::LockHideMain, HotKeySysClose},
                            Global{HotKeyCommand::ShowHideCollectors, HotKeyShowHide}}) {
        const HotKeyEntry* e = HotKeyTable::entryOf(g.command);
        QAction* trayItem = e ? keyedAction(*e) : nullptr;
        Qt::KeyboardModifiers mods;
        Qt::Key key;
        if (!e || !HotKeyTable::parseGlobal(texts.value(int(e - entries.data())), mods, key)) continue;
        if (trayItem) {
            trayItem->setShortcut(QKeySequence(QKeyCombination(mods, key)));
            trayItem->setShortcutContext(Qt::WidgetShortcut);
        }
        globalKeys_->registerKey(g.id, mods, key);
    }
}

void MainWindow::unregisterHotKeys()
{
    if (globalKeys_) globalKeys_->unregisterAll();
}

void MainWindow::hideToTray()
{
    if (SharedServices* f = SharedServices::instance())
        for (QWidget* c : f->collectors()) c->hide();
    Gtd::HideCollectors();
    hideMain();
}

void MainWindow::showAfterHotKey()
{
    showMain();
    Account().windowLocked = false;
    if (SharedServices* f = SharedServices::instance()) f->reshowCollectors();
}

void MainWindow::handleHotKey(int id)
{
    AccountState& acc = Account();
    if (!acc.accountOpen) return;
    if (id == HotKeyShowHide) {
        toggleCollectors();
        return;
    }
    const bool showing = isShowing();
    if (!acc.accountPasswordDigest.isEmpty() && !showing && acc.windowLocked) {
        if (!unlockWithPassword()) return;
        showAfterHotKey();
        return;
    }
    if (showing) {
        if (id == HotKeySysClose) acc.windowLocked = true;
        hideToTray();
        return;
    }
    showAfterHotKey();
}

void MainWindow::toggleCollectors()
{
    const AccountState& acc = Account();
    if (!acc.accountOpen) return;
    // Without a tray the locked window is minimised, not hidden: the same holds.
    if (!isShowing() && acc.windowLocked && !acc.accountPasswordDigest.isEmpty()) {
        // A prompt already open is brought to the front; a right password
        // shows the collectors but leaves the main window locked.
        if (PasswordPromptDialog* prompt = PasswordPromptDialog::shared(); prompt && prompt->isVisible()) {
            prompt->raise();
            prompt->activateWindow();
            return;
        }
        if (!AskAccountPassword(nullptr)) return;
    }
    Gtd::ToggleCollectors();
}

// ---------------------------------------------------------------- showing and hiding

void MainWindow::showMain()
{
    if (!isVisible() && SharedServices::instance()) SharedServices::instance()->reshowCollectors();
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::hideMain()
{
    // A window locked with the account password shows nothing of the account
    // from here on, wherever it is shown again from.
    if (lockedWithPassword()) lockContent();
    // Without a tray the window only minimises, so the program stays reachable.
    if (SharedServices::instance() && SharedServices::instance()->hasTray()) hide();
    else showMinimized();
}

bool MainWindow::lockedWithPassword() const
{
    return Account().accountOpen && Account().windowLocked && !Account().accountPasswordDigest.isEmpty();
}

void MainWindow::buildLockPanel()
{
    lockPanel_ = new QWidget(this);
    lockPanel_->setObjectName(QStringLiteral("lockPanel"));
    auto* label = new QLabel(QStringLiteral("墨舟已锁定，输入账户密码后才能使用。"), lockPanel_);
    label->setAlignment(Qt::AlignCenter);
    auto* unlock = new QPushButton(QStringLiteral("解锁..."), lockPanel_);
    unlock->setObjectName(QStringLiteral("unlockButton"));
    connect(unlock, &QPushButton::clicked, this, [this] {
        if (unlockWithPassword()) showMain();
    });
    auto* layout = new QVBoxLayout(lockPanel_);
    layout->addStretch(1);
    layout->addWidget(label);
    layout->addWidget(unlock, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void MainWindow::lockContent()
{
    if (contentLocked_) return;
    contentLocked_ = true;
    outer_->setCurrentWidget(lockPanel_);
    menuBar()->setEnabled(false);
    menuBar()->hide();
    statusBar()->hide();
    dispatcher_->setSuspended(true);
}

void MainWindow::unlockContent()
{
    if (!contentLocked_) return;
    contentLocked_ = false;
    outer_->setCurrentWidget(mainArea_);
    menuBar()->setEnabled(true);
    menuBar()->show();
    statusBar()->show();
    dispatcher_->setSuspended(false);
    runWhenShownOpen();
}

void MainWindow::whenShownOpen(std::function<void()> work)
{
    whenShownOpen_ = std::move(work);
    runWhenShownOpen();
}

void MainWindow::runWhenShownOpen()
{
    if (!whenShownOpen_ || !isShowing() || contentLocked_) return;
    // After the event that showed or opened the window, once.
    QTimer::singleShot(0, this, [this] {
        if (!whenShownOpen_ || !isShowing() || contentLocked_) return;
        const std::function<void()> work = std::move(whenShownOpen_);
        whenShownOpen_ = nullptr;
        work();
    });
}

bool MainWindow::unlockWithPassword()
{
    if (!AskAccountPassword(nullptr)) return false;
    unlockContent();
    return true;
}

void MainWindow::askUnlockOnShow()
{
    if (!contentLocked_ || unlockAsking_ || !isVisible() || isMinimized()) return;
    if (!lockedWithPassword()) {
        unlockContent();
        return;
    }
    unlockAsking_ = true;
    const bool unlocked = unlockWithPassword();
    unlockAsking_ = false;
    // Cancel or a wrong password: the window goes back behind its lock.
    if (!unlocked) hideMain();
}

void MainWindow::showAfterAutoStart()
{
    // Hidden in the tray; without a tray the window is there, minimised (and
    // locked when the account has a password), so the program stays reachable.
    if (SharedServices::instance() && SharedServices::instance()->hasTray()) {
        if (lockedWithPassword()) lockContent();
        return;
    }
    hideMain();
}

void MainWindow::toggleMainWindow()
{
    const bool locked = Account().windowLocked && !Account().accountPasswordDigest.isEmpty();
    if (locked && !isShowing()) {
        if (!unlockWithPassword()) return;
        showMain();
        return;
    }
    if (isShowing()) {
        hideToTray();
        return;
    }
    showMain();
}

void MainWindow::bringToFront()
{
    if (lockedWithPassword() && !isShowing() && !unlockWithPassword()) return;
    showMain();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (contentLocked_) QTimer::singleShot(0, this, &MainWindow::askUnlockOnShow);
    runWhenShownOpen();
    if (!wasShownOnce_ && Account().accountOpen && !visibleView()) {
        wasShownOnce_ = true;
        toolbar01Click(nullptr);
    }
    // The contacts' dates of today pop up (a window of their own and a
    // sound) once this window has painted: they never hold up its first
    // paint. A window never painted (minimised at once) checks all the same.
    if (Account().accountOpen && !birthdayCheckPending_) {
        birthdayCheckPending_ = true;
        QTimer::singleShot(2000, this, &MainWindow::runPendingBirthdayCheck);
    }
    layoutNavBar();
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (birthdayCheckPending_) QTimer::singleShot(0, this, &MainWindow::runPendingBirthdayCheck);
}

void MainWindow::runPendingBirthdayCheck()
{
    if (!birthdayCheckPending_) return;
    birthdayCheckPending_ = false;
    if (Account().accountOpen) CheckBirthdays();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Minimised while locked: the content goes behind the lock; brought
        // back (from the taskbar or the window manager): the password first.
        if (isMinimized() && lockedWithPassword()) lockContent();
        else if (!isMinimized() && contentLocked_) QTimer::singleShot(0, this, &MainWindow::askUnlockOnShow);
        else runWhenShownOpen();
    }
    if (event->type() == QEvent::WindowStateChange && isMinimized()) updateCheck_->startDelayedCheck();
    if (event->type() == QEvent::WindowStateChange && isMinimized() && Settings().minimizeToTray && SharedServices::instance() &&
        SharedServices::instance()->hasTray()) {
        // Minimised into the tray.
        QMetaObject::invokeMethod(this, [this] { hide(); }, Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------- tray

void MainWindow::onTrayLeftClick()
{
    AccountState& acc = Account();
    if (!acc.accountOpen) {
        if (QFileInfo::exists(acc.currentDbFile)) {
            if (openAccount(acc.currentDbFile, false)) showMain();
        } else {
            AccountDialog::showShared(*this, nullptr);
        }
        return;
    }
    if (acc.windowLocked && !acc.accountPasswordDigest.isEmpty() && !isShowing()) {
        if (!unlockWithPassword()) return;
        showMain();
        showMaximized();
        return;
    }
    showMain();
}

void MainWindow::onTrayRightClick()
{
    AccountState& acc = Account();
    const bool locked = acc.windowLocked && !acc.accountPasswordDigest.isEmpty();
    if (!acc.accountOpen || locked) {
        loginAction_->setVisible(QFileInfo::exists(acc.currentDbFile));
        trayLoginMenu_->popup(QCursor::pos());
        return;
    }
    icoPopupMenu_->popup(QCursor::pos());
}
