#pragma once
// The module views and their factories. Each module that has a view adds
// one line to RegisterModuleViews() (ModuleRegistry.cpp); a view whose
// module is not built has no factory, so its navigation button and menu item
// stay hidden.
#include "shell/ModuleView.h"

#include <functional>

using ModuleViewFactory = std::function<ModuleView*(QWidget* parent)>;

class ModuleRegistry {
public:
    static void setFactory(ViewKind kind, ModuleViewFactory factory);
    static bool has(ViewKind kind);
    static ModuleView* create(ViewKind kind, QWidget* parent);
};

// Fills the registry with the views of the modules that exist.
void RegisterModuleViews();
