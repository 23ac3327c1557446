/*
 * Passes requests on to callbacks kept in one shared set, which install replaces as a whole. Each
 * callback is tested before its call, since calling an empty std::function throws. Requests to the
 * main window also need exists() to be true; the search window does not.
 */
#include "core/MainWindowCommands.h"

namespace MainWindowCommands {

namespace {
// A function-local static is built on first use, so install works however early it is called.
Commands& slot()
{
    static Commands c;
    return c;
}
} // namespace

void install(Commands commands) { slot() = std::move(commands); }

const Commands& commands() { return slot(); }

bool exists() { return slot().exists && slot().exists(); }

bool isShowing() { return exists() && slot().isShowing && slot().isShowing(); }

void show()
{
    if (exists() && slot().show) slot().show();
}

bool showView(ViewKind kind) { return exists() && slot().showView && slot().showView(kind); }

bool prepareView(ViewKind kind) { return exists() && slot().prepareView && slot().prepareView(kind); }

bool hasSearchWindow() { return bool(slot().showSearchWindow); }

void showSearchWindow()
{
    if (slot().showSearchWindow) slot().showSearchWindow();
}

bool toggleCollectors()
{
    if (!exists() || !slot().toggleCollectors) return false;
    slot().toggleCollectors();
    return true;
}

} // namespace MainWindowCommands
