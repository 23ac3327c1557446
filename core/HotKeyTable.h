#pragma once
// The table of keyboard commands whose keys the user may change: each
// command's name (the caption of the menu command it belongs to), the key
// under which config.ini [HotKey] keeps its shortcut text, its default and
// the group the settings dialog lists it under. The texts are shortcut
// texts such as "Ctrl+Shift+N", "Alt+F9" or "F5". Three of the commands are
// global hot keys; the others become the shortcuts of the menu commands with
// the same caption.
#include "core/ModuleRegistry.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

struct HotKeyEntry {
    QString name;
    QString key;        // [HotKey] key
    QString defaultText;
    QString group;      // 全局, 模块间切换, 日程表, 任务
    // The module the command belongs to: a view, a tool, or neither (the
    // main window's own commands, always offered).
    std::optional<ViewKind> view;
    std::optional<ModuleTool> tool;
};

class HotKeyTable {
public:
    // The 29 entries in their fixed order.
    static const QVector<HotKeyEntry>& entries();
    // The groups in the order the settings dialog shows them.
    static QStringList groups();
    // Whether the program has the command: its module is built (the one
    // availability test, ModuleRegistry). The settings dialog lists only
    // these.
    static bool offered(const HotKeyEntry& entry);
    // The entry of that name; nullptr when there is none.
    static const HotKeyEntry* find(const QString& name);
    // The stored text of the entry ([HotKey] <key>, the default when the key
    // is missing; an empty stored text means no shortcut).
    static QString storedText(const HotKeyEntry& entry);
    // name=text for every entry whose stored text is not empty, in order.
    static QVector<QPair<QString, QString>> effective();

    // A key text as the settings store it ("Ctrl+Shift+N", "f9", "Alt+F9").
    static QKeySequence parse(const QString& text);
    // The modifiers and the key a text names; false when the text is shorter
    // than two characters or names no key.
    static bool parseGlobal(const QString& text, Qt::KeyboardModifiers& modifiers, Qt::Key& key);

    static constexpr const char* ShowHideMain = "打开/隐藏主窗口";
    static constexpr const char* LockHideMain = "加密隐藏主窗口";
    static constexpr const char* ShowHideCollector = "显示/隐藏收集器";
};
