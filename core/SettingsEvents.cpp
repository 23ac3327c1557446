/*
 * Keeps each hook twice, the public one that is called and a private one from installHooks, so
 * that resetHooks can undo a replacement.
 */
#include "core/SettingsEvents.h"


SettingsEvents::SettingsEvents() { resetHooks(); }

SettingsEvents* SettingsEvents::instance()
{
    // Not deleted, so it outlives the static objects destroyed at exit.
    static SettingsEvents* events = new SettingsEvents;
    return events;
}

void SettingsEvents::resetHooks()
{
    registerHotKeys = installedHotKeys_;
    editCalendarTypes = installedCalendarTypes_;
}

void SettingsEvents::installHooks(std::function<void()> hotKeys, std::function<void(QWidget* parent)> calendarTypes)
{
    installedHotKeys_ = std::move(hotKeys);
    installedCalendarTypes_ = std::move(calendarTypes);
    resetHooks();
}

void SettingsEvents::runRegisterHotKeys()
{
    if (registerHotKeys) registerHotKeys();
}
