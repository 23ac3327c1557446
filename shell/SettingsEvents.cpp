/*
 * A single shared object holds replaceable callbacks for registering hot keys and editing calendar
 * types; resetHooks puts the default ones in place.
 */
#include "shell/SettingsEvents.h"

#include "schedule/Schedule.h"
#include "shell/Tfrmmain.h"

SettingsEvents::SettingsEvents() { resetHooks(); }

SettingsEvents* SettingsEvents::instance()
{
    static SettingsEvents* events = new SettingsEvents;
    return events;
}

void SettingsEvents::resetHooks()
{
    registerHotKeys = [] {
        // Without a main window nothing is registered.
        if (Tfrmmain* m = Tfrmmain::instance()) m->RegisterHotKeys();
    };
    editCalendarTypes = [](QWidget* parent) { EditCalendarTypes(parent); };
}

void SettingsEvents::runRegisterHotKeys()
{
    if (registerHotKeys) registerHotKeys();
}
