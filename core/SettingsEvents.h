#pragma once
// What the settings dialog tells the modules that are not its own. A module
// connects while its windows exist and applies what concerns it; a module
// that does not exist yet reads the keys from config.ini when it is created.
#include "core/SysSettings.h"

#include <QObject>
#include <QTime>
#include <functional>

class QWidget;

class SettingsEvents : public QObject {
    Q_OBJECT
public:
    static SettingsEvents* instance();

    // Re-registers the hot keys after [HotKey] was written: the main
    // window's registerHotKeys, set by the shell's installation routine.
    std::function<void()> registerHotKeys;
    // The calendar types dialog of the schedule module, run modally above
    // parent (set by the shell's installation routine). Unset: the dialog's
    // 设置日历类型 is disabled.
    std::function<void(QWidget* parent)> editCalendarTypes;

    // Runs registerHotKeys.
    void runRegisterHotKeys();
    // Sets both hooks (the shell's installation routine) and keeps them as
    // the ones resetHooks() brings back.
    void installHooks(std::function<void()> hotKeys, std::function<void(QWidget* parent)> calendarTypes);
    void resetHooks();

Q_SIGNALS:
    // The dialog's values were stored and the program's own values set.
    // Modules apply: the collectors' information bars (showInfoGrid), the
    // in-basket and first collector font (inboxFont*), the schedule view's
    // planners and calendar (showChinaDate, scheduleBgColor, workWeek,
    // dayStart/dayEnd, weekStart), the week start of the today page and of
    // the documents and memo calendars, the task module's print option and
    // the status-line ticker (showStatusInfo).
    void applied(const SysSettings& now, const SysSettings& before);
    // show1 or show2 changed: the schedule view reloads (refreshSchedule(true)).
    void scheduleReloadNeeded();
    // At once, while the dialog is open.
    void chinaDateShown(bool on);                          // 显示农历 clicked
    void activeDayChanged(const QTime& start, const QTime& end); // a day time picker changed
    // A value was blanked in every task by the list maintenance (0 环境
    // gzhj, 1 耗时 sytime, 2 精力 xqjl): the task module reloads that filter menu.
    void taskListValueRemoved(int list, const QString& value);

private:
    SettingsEvents();
    std::function<void()> installedHotKeys_;
    std::function<void(QWidget* parent)> installedCalendarTypes_;
};
