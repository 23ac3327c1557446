#pragma once
// The main window: menu bar, navigation bar, the area of the module views and
// the status line. It opens accounts (it is the windows' side of opening
// one), switches and frees the views, answers the tray and the request of a
// second copy, and saves its layout when it closes.
#include "core/AccountService.h"
#include "core/HotKeyTable.h"
#include "core/ModuleView.h"
#include "core/WorkSettler.h"
#include "shell/NavOrder.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class GlobalHotKeys;
class StatusTicker;
class UpdateCheck;
class ShortcutDispatcher;
class QAction;
class QMenu;
class QStackedWidget;
class QToolButton;
class QScrollArea;
class QLabel;

class MainWindow : public QMainWindow, public AccountUi {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
    static MainWindow* instance();

    // --- accounts (the windows' side)
    bool openAccount(const QString& path, bool silent);
    QWidget* messageParent() override { return this; }
    bool askPassword(const QString& groupCaption, QString& entry) override;
    void setStartCaption() override;
    void showMainWindow() override { showMain(); }
    void closeMainWindow() override;
    void accountConnected() override;
    void freeCollector() override;
    void showStartupCollector() override;
    void accountOpened() override;
    void freeModuleViews() override { releaseModuleViews(); }
    void openStartView() override { toolbar01Click(nullptr); }
    void startUpdateCheck() override;

    // --- views (any view the module registry has)
    bool showView(ViewKind kind);
    // The view made and loaded when it is not there yet, not shown; null
    // when no account is open or the module is missing.
    ModuleView* prepareView(ViewKind kind);
    // Frees every view there is: each closes first (a view that borrowed
    // another's parts gives them back), then all go.
    void releaseModuleViews();
    ModuleView* view(ViewKind kind) const;
    ModuleView* visibleView() const;
    // The navigation click; a null button opens the start view.
    void toolbar01Click(QToolButton* button);

    // --- navigation bar
    QToolButton* findNavButton(const QString& name) const;
    void layoutNavBar();
    void setNavButtonVisible(int number, bool visible); // 显示
    void moveNavButtonUp(int number);                    // 上移
    void moveNavButtonDown(int number);                  // 下移
    const NavOrder& navOrder() const { return navOrder_; }

    // --- hot keys: reads [HotKey], gives each command of the hot-key table
    // its key (HotKeyTable), grabs the global keys
    void registerHotKeys();
    // The menu or tray item a row of the hot-key table runs; null when the
    // window has none (its module is not built).
    QAction* keyedAction(const HotKeyEntry& entry) const;
    void unregisterHotKeys();
    // A global hot key arrived (1 show/hide, 2 lock and hide, 3 collectors).
    void handleHotKey(int id);
    enum HotKeyId { HotKeySysMin = 1, HotKeySysClose = 2, HotKeyShowHide = 3 };
    GlobalHotKeys* globalHotKeys() const { return globalKeys_; }
    ShortcutDispatcher* shortcutDispatcher() const { return dispatcher_; }
    QMenu* globalMenu() const { return globalMenu_; }

    // --- showing, hiding, the second copy's request
    void showMain();
    void hideMain();
    // Shown on the screen: visible and not minimised.
    bool isShowing() const { return isVisible() && !isMinimized(); }
    void toggleMainWindow();
    // A second start of the program: the window comes to the front (after
    // the password when it is locked and hidden); it never hides.
    void bringToFront();
    // After a start by auto-start: hidden in the tray, or minimised where
    // there is none.
    void showAfterAutoStart();
    // The window shows the locked panel instead of its content.
    bool isContentLocked() const { return contentLocked_; }
    void whenShownOpen(std::function<void()> work) override;
    QWidget* lockPanel() const { return lockPanel_; }
    QWidget* mainArea() const { return mainArea_; }
    // The collector toggle (hot key, tray 显示/隐藏GTD收集器): asks for the
    // account password while the main window is locked and hidden.
    void toggleCollectors();
    // Closes everything and ends the program (File › 退出, ✕, tray 退出, the
    // update program's "quit"); false when the user kept it open at an
    // unsaved window, the window then shown. While one asks, another quit
    // is not taken (false).
    bool quitProgram();
    // The program ends where no one can answer (SIGTERM, the session's
    // end): unsaved work is saved, or kept for the next start.
    void endSession();
    // Ends the program after savePendingWork() already ran (the session is ending).
    void quitAfterSaving();
    // Saves what editors, dialogs and views hold while the account stays
    // open; false when the user cancelled at a window's question.
    bool savePendingWork(WorkSettler::Mode mode = WorkSettler::Mode::Ask);

    // The menus, for modules that add their commands.
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* operationMenu() const { return operationMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }
    QMenu* toolsMenu() const { return toolsMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }
    QMenu* importMenu() const { return importMenu_; } // 文件 › 导入
    QMenu* exportMenu() const { return exportMenu_; } // 文件 › 导出
    QMenu* syncMenu() const { return syncMenu_; }     // 文件 › OutLook同步
    QMenu* icoPopupMenu() const { return icoPopupMenu_; }
    QMenu* trayLoginMenu() const { return trayLoginMenu_; }
    QAction* printPreviewAction() const { return printPreview_; }
    // The menu items and keys that run a command of the shown view (made
    // with addViewCommand): enabled while the shown view supports() it.
    QList<QAction*> viewCommandActions(ViewCommand command) const;
    StatusTicker* ticker() const { return ticker_; }
    UpdateCheck* updateCheck() const { return updateCheck_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ModuleView* makeView(ViewKind kind);
    void formCreate();
    void buildMenus();
    // The menus, one function each, in the order buildMenus makes them.
    QAction* buildFileMenu();
    void buildOperationMenu();
    void buildViewMenu();
    void buildToolsMenu();
    void buildHelpMenu();
    void buildShortcutMenu(QAction* refresh);
    void buildTrayMenus();
    // File › 导入 and 导出: one function per submenu, each adding that kind's
    // commands (a format is one line there).
    void buildExchangeMenus();
    void buildSyncMenu();
    void fillContactImports(QMenu* menu);
    void fillTaskImports(QMenu* menu);
    void fillScheduleImports(QMenu* menu);
    void fillContactExports(QMenu* menu);
    void fillTaskExports(QMenu* menu);
    void fillScheduleExports(QMenu* menu);
    void addFileFormatItems(QMenu* sub);
    void buildNavBar();
    void buildStatusLine();
    void prepareFolders();
    void updateAccountCommands();
    void updateViewCommands(const ModuleView& view);
    void markNavButton(ViewKind kind);
    void markVisibleView();
    void openNavTarget(QToolButton* button);
    // The closing steps; false when the user cancelled at a window's question.
    bool formCloseQuery(WorkSettler::Mode mode);
    // The views, the account connection and the working files go.
    void releaseAccount();
    void finishQuit();
    void runViewCommand(ViewCommand command);
    void onTrayLeftClick();
    void onTrayRightClick();
    void saveWindowLayout();
    // A background backup failed: the status line says so, and a box once a run.
    void onAutoBackupFailed(const QString& folder, const QString& why, bool busy);
    void onAutoBackupMade();
    void onAutoBackupOverdue(int minutes);

    std::map<ViewKind, QPointer<ModuleView>> views_;
    // A menu item whose caption and key come from the hot-key table.
    QAction* addKeyedCommand(QMenu* menu, HotKeyCommand command, std::function<void()> run);
    std::map<HotKeyCommand, QAction*> keyedCommands_;
    // A menu item (or, in the hidden shortcut menu, a key) that runs a
    // command of the shown view; a null menu adds it to none.
    QAction* addViewCommand(QMenu* menu, const QString& caption, ViewCommand command);
    std::vector<std::pair<ViewCommand, QAction*>> viewCommands_;
    std::array<QToolButton*, 8> navButtons_{};
    QScrollArea* navScroll_ = nullptr;
    QWidget* navBar_ = nullptr;
    QStackedWidget* client_ = nullptr;
    QWidget* emptyClient_ = nullptr;
    NavOrder navOrder_;
    QLabel* statusInfo_ = nullptr;

    QMenu* fileMenu_ = nullptr;
    QMenu* operationMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* shortcutMenu_ = nullptr;
    QMenu* globalMenu_ = nullptr;
    QAction* trayToggleMain_ = nullptr;
    QAction* trayLock_ = nullptr;
    QAction* trayToggleCollectors_ = nullptr;
    GlobalHotKeys* globalKeys_ = nullptr;
    StatusTicker* ticker_ = nullptr;
    UpdateCheck* updateCheck_ = nullptr;
    ShortcutDispatcher* dispatcher_ = nullptr;
    QSet<QAction*> programWideCommands_; // keys that work in the collectors too
    void hideToTray();
    bool lockedWithPassword() const;
    void buildLockPanel();
    void lockContent();
    void unlockContent();
    // Asks the account password; the content shows again after the right one.
    bool unlockWithPassword();
    // Shown (restored) while locked: asks the password, else back behind the lock.
    void askUnlockOnShow();
    QStackedWidget* outer_ = nullptr;
    QWidget* mainArea_ = nullptr;
    QWidget* lockPanel_ = nullptr;
    bool contentLocked_ = false;
    // Work that waits for the window on screen and unlocked (whenShownOpen).
    std::function<void()> whenShownOpen_;
    void runWhenShownOpen();
    bool unlockAsking_ = false;
    void showAfterHotKey();
    QMenu* icoPopupMenu_ = nullptr;
    QMenu* trayLoginMenu_ = nullptr;
    QAction* loginAction_ = nullptr;
    QAction* printPreview_ = nullptr;
    QAction* accountBook_ = nullptr;   // 工具 › 墨舟记帐本
    QAction* safeAction_ = nullptr;    // 工具 › 密码箱
    QAction* sayingsAction_ = nullptr; // 工具 › 墨舟资讯
    QToolButton* safeButton_ = nullptr; // status line 密码箱
    void updateStatusButtons(bool open);
    QToolButton* sayingsButton_ = nullptr; // status line 墨舟资讯
    QToolButton* accountBookButton_ = nullptr; // the status line's 墨舟记账本, shown while an account is open
    QAction* newContact_ = nullptr;     // 操作 › 新建人脉
    QAction* trayNewContact_ = nullptr; // the tray's 新建人脉
    QAction* protect_ = nullptr;
    QAction* unprotect_ = nullptr;
    QAction* backup_ = nullptr;
    QAction* restore_ = nullptr;
    QMenu* importMenu_ = nullptr; // 文件 › 导入 › 人脉, 任务, 日程
    QMenu* exportMenu_ = nullptr; // 文件 › 导出 › 人脉, 任务, 日程
    QMenu* syncMenu_ = nullptr;   // 文件 › OutLook同步
    std::map<ViewKind, QAction*> viewActions_; // 视图's items and 工具 › 墨舟资讯
    bool closing_ = false;
    bool closeConfirmed_ = false;
    bool quitAsking_ = false; // a quit asks about unsaved work
    bool endPending_ = false; // the session ends once that quit has stopped
    bool wasShownOnce_ = false;
    // The contacts' dates of today are checked once the shown window has
    // painted (runPendingBirthdayCheck).
    bool birthdayCheckPending_ = false;
    void runPendingBirthdayCheck();
    bool backupFailureBoxShown_ = false;
    std::optional<ViewKind> reopenView_; // the view on show when the account closed
    bool backupFailureOnStatusLine_ = false;
};
