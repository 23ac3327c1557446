#pragma once
// The module views and their factories. Each module that has a view adds
// one line to installViews() (shell/Install.cpp); a view whose module is
// not built has no factory, so its navigation button and menu item stay
// hidden. The views' table (their captions and the number the stored start
// view keeps for each) lives here too, so every window that lists the views
// reads one table.
#include "core/ModuleView.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

using ModuleViewFactory = std::function<ModuleView*(QWidget* parent)>;

// Commands of a module that are no view of their own (the task module's
// stopwatch, the GTD folder's collector windows): offered, with their menu
// item and hot key, once InstallModules() registers how to run them.
// The collector brings the in-basket items along:
// their search kind and the in-basket's settings page come with it.
// The article editor brings the documents' records along (their search kind
// and the new-document command) before the documents view exists.
enum class ModuleTool { Stopwatch = 0, Collector, ArticleEditor, Count };

class ModuleRegistry {
public:
    // Registers the view's factory (an empty one takes the view away).
    static void setFactory(ViewKind kind, ModuleViewFactory factory);
    // Whether the module of that view is built into this program.
    //
    // This is the one availability test of the program: the navigation bar,
    // the 视图 menu, the start view and its choices in the settings dialog,
    // the settings dialog's module pages, the hot-key list (HotKeyTable::
    // offered) and the kinds of the global search all ask it. A module that
    // is registered by InstallModules() therefore brings back its
    // page, its keys, its start-view choice and its search kind with no
    // further edit.
    static bool has(ViewKind kind);
    static ModuleView* create(ViewKind kind, QWidget* parent);
    // The views registered, in the order they were first registered: what
    // the main window makes, switches to and frees.
    static QList<ViewKind> views();

    // The view's caption: its navigation button, its 视图 (or 工具) item,
    // its key in 选项 › 快捷键 and its start-view choice. Empty for a kind
    // the table lacks.
    static QString caption(ViewKind kind);
    // The start view by the number [MainWindow] WinViewIndex stores (0
    // 墨舟今日, 1 工作篮, 2 日程表, 3 任务, 4 人脉, 5 日记资料, 6 备忘录,
    // 7 目标); none for any other number. The 视图 menu and the settings
    // dialog's choices list the views in the order of these numbers.
    static std::optional<ViewKind> startViewOfNumber(int number);
    // The number a view keeps as the start view; -1 for a view that is no start view.
    static int startNumberOf(ViewKind kind);
    // The start views in the order of their numbers.
    static QList<ViewKind> startViews();

    static void setTool(ModuleTool tool, std::function<void()> run);
    static bool hasTool(ModuleTool tool);
    // Runs the tool; nothing when it is not registered.
    static void runTool(ModuleTool tool);
};
