#pragma once
// What the modules may ask of the main window and the search window: show a
// view, show the window itself, open the global search, toggle the
// collectors. The shell's installation routine sets how each is done; before
// that (or in a program without a main window) each does nothing and
// exists() is false.
#include "core/ModuleView.h"

#include <functional>

namespace MainWindowCommands {

struct Commands {
    std::function<bool()> exists;              // a main window is there
    std::function<bool()> isShowing;           // shown and not minimised
    std::function<void()> show;                // shown, raised, restored
    std::function<bool(ViewKind)> showView;    // that view on screen
    std::function<bool(ViewKind)> prepareView; // that view made and loaded, not shown
    std::function<void()> showSearchWindow;    // "墨舟－综合搜索"
    std::function<void()> toggleCollectors;    // the main window's collector toggle
};

void install(Commands commands);
const Commands& commands();

bool exists();
bool isShowing();
void show();
// False when the view could not be shown (no main window, no such module).
bool showView(ViewKind kind);
// Makes and loads a view that is not there yet, without showing it (a page
// that borrows parts of another view asks for it when it first needs them).
// False when there is no main window or no such module.
bool prepareView(ViewKind kind);
// Whether the search window can be opened in this program.
bool hasSearchWindow();
void showSearchWindow();
// False when there is no main window to do it.
bool toggleCollectors();

} // namespace MainWindowCommands
