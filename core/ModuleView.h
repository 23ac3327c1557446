#pragma once
// A module view shown in the main window's client area (today page, in-basket,
// goals, schedule, tasks, contacts, documents, memos, sayings and articles).
//
// The main window creates a view the first time it is shown (through the
// factory InstallModules() registers), keeps it while the
// account stays open and frees it when another account opens. The commands
// of the main window's menus reach the visible view through the virtual
// functions below; a view answers supports() for the ones it has, and the
// main window hides or disables the rest.
#include <QWidget>

enum class ViewKind { Today = 0, InBasket, Goal, Schedule, Task, Contact, Document, Memo, Sayings, Count };

enum class ViewCommand {
    NewItem,      // 新建 of the view's own kind
    NewGroup,     // 新组
    Delete,       // 删除
    MoveIn,       // 移入  Ctrl+Alt+Right
    MoveOut,      // 移出  Ctrl+Alt+Left
    MoveUp,       // 上移  Ctrl+Alt+Up
    MoveDown,     // 下移  Ctrl+Alt+Down
    SelectAll,    // 全选
    InvertSelection, // 反向选择
    GoToday,      // 到今天
    PrintPreview, // 打印预览
    Print,        // 打印 (without preview)
    Count         // the number of commands, none itself
};

class ModuleView : public QWidget {
    Q_OBJECT
public:
    explicit ModuleView(QWidget* parent = nullptr) : QWidget(parent) {}

    // Runs once, right after the view was created.
    virtual void firstLoad() {}
    // Whether the view is still reading what it shows: a view that reads
    // much at its first open reads over turns of the event loop, showing
    // its busy sign meanwhile, and fills in once it has read it all.
    virtual bool loading() const { return false; }
    // Runs every time the view is switched to (after it became visible).
    virtual void perSwitch() {}
    // The main window closes: write the view's layout keys to config.ini.
    virtual void saveLayout() {}
    // The view is about to be freed (account switch, program end): save what
    // is pending. A view that throws or fails here does not stop the others.
    virtual void closeView() {}

    virtual bool supports(ViewCommand) const { return false; }
    virtual void runCommand(ViewCommand) {}
};
