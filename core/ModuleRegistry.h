#pragma once
// The module views and their factories. Each module that has a view adds
// one line to InstallModules() (shell/Install.cpp); a view whose
// module is not built has no factory, so its navigation button and menu item
// stay hidden.
#include "core/ModuleView.h"

#include <functional>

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

    static void setTool(ModuleTool tool, std::function<void()> run);
    static bool hasTool(ModuleTool tool);
    // Runs the tool; nothing when it is not registered.
    static void runTool(ModuleTool tool);
};

