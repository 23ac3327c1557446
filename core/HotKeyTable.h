#pragma once
// The table of keyboard commands whose keys the user may change: each row
// is one command (what it runs, the caption 选项 › 快捷键 shows), the key
// under which config.ini [HotKey] keeps its shortcut text, its default and
// the group the settings dialog lists it under. The texts are shortcut
// texts such as "Ctrl+Shift+N", "Alt+F9" or "F5". Three of the commands are
// global hot keys; the main window binds every other row to the menu item
// that runs its command (MainWindow::registerHotKeys), so the keys the list
// shows are the keys that work.
#include "core/ModuleRegistry.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// What a row of the table runs.
enum class HotKeyCommand {
    ShowHideMain,       // global: show or hide the main window (tray 最小化/还原主窗口)
    LockHideMain,       // global: lock and hide it (tray 锁定/解锁主窗口)
    ShowHideCollectors, // global: the collectors (tray 显示/隐藏GTD收集器)
    NewSchedule,        // 操作 › 新建日程
    NewTask,            // 操作 › 新建任务
    NewContact,         // 操作 › 新建人脉
    NewArticle,         // 操作 › 新建文章
    NewMemo,            // 操作 › 新建备忘录
    NewGoal,            // 操作 › 新建目标
    ShowView,           // the row's view: its 视图 item (墨舟资讯: its 工具 item)
    DayView,            // the schedule page's keys (the hidden menu 全局)
    WeekView,
    MonthView,
    SearchView,
    ScheduleToday,
    GoToDate,
    TaskTree,           // the task page's keys (全局)
    TodoList,
    TaskSearch,
    ToggleDone,
    NewSubtask,
    Stopwatch,          // 工具 › 计时器
};

struct HotKeyEntry {
    HotKeyCommand command;
    QString name;       // the caption: the command's menu item (the global keys: their own names)
    QString key;        // [HotKey] key
    QString defaultText;
    // The group 选项 › 快捷键 lists the row under. 全局 (the first row's) is
    // the program-wide group: its keys act in every window of the program;
    // 模块间切换 holds the views' keys; a page's own keys have the page's
    // caption as their group. A new group is listed where its first row is.
    QString group;
    // The module the command belongs to: a view, a tool, or neither (the
    // main window's own commands, always offered). A ShowView row's view
    // is the view it shows.
    std::optional<ViewKind> view;
    std::optional<ModuleTool> tool;
    // A default an earlier version stored that never reached its command
    // (it was another command's key): a stored text equal to it reads as
    // today's default.
    QString formerDefault;
};

class HotKeyTable {
public:
    // The rows in their fixed order.
    static const QVector<HotKeyEntry>& entries();
    // The groups in the order the settings dialog shows them: the order
    // of their first rows in the table.
    static QStringList groups();
    // Whether the program has the command: its module is built (the one
    // availability test, ModuleRegistry). The settings dialog lists only
    // these.
    static bool offered(const HotKeyEntry& entry);
    // One of the three global hot keys (the others are menu keys).
    static bool isGlobal(const HotKeyEntry& entry);
    // The entry of that name; nullptr when there is none.
    static const HotKeyEntry* find(const QString& name);
    // The entry of a command (a ShowView row: of that view); nullptr when there is none.
    static const HotKeyEntry* entryOf(HotKeyCommand command, std::optional<ViewKind> view = std::nullopt);
    // The stored text of the entry ([HotKey] <key>, the default when the key
    // is missing or holds the former default; an empty stored text means
    // no shortcut).
    static QString storedText(const HotKeyEntry& entry);
    // The stored texts of all entries, trimmed, in the order of entries()
    // (config.ini read once).
    static QStringList storedTexts();

    // A key text as the settings store it ("Ctrl+Shift+N", "f9", "Alt+F9").
    static QKeySequence parse(const QString& text);
    // A stored key text in the one form every list shows ("f9" as "F9",
    // "ctrl+shift+n" as "Ctrl+Shift+N"); a text that names no key as it is.
    static QString shownText(const QString& text);
    // The modifiers and the key a text names; false when the text is shorter
    // than two characters or names no key.
    static bool parseGlobal(const QString& text, Qt::KeyboardModifiers& modifiers, Qt::Key& key);
};
