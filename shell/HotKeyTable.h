#pragma once
// The hot key table: 29 commands, the [HotKey] key that stores each one's key
// text and its default. Three of them are global hot keys; the others become
// the shortcuts of the menu commands with the same caption.
#include <QKeySequence>
#include <QString>
#include <QVector>

struct HotKeyEntry {
    QString name;    // caption of the command
    QString key;     // [HotKey] key
    QString defaultText;
};

class HotKeyTable {
public:
    static const QVector<HotKeyEntry>& entries();
    // The effective text of each entry ([HotKey] value or its default);
    // entries whose text is empty are left out. Pairs name -> text, in order.
    static QVector<QPair<QString, QString>> effective();
    // A key text as the settings store it ("Ctrl+Shift+N", "f9", "Alt+F9").
    static QKeySequence parse(const QString& text);
    // The global hot key's modifiers and key for a text; false when the text
    // is shorter than two characters or names no key.
    static bool parseGlobal(const QString& text, Qt::KeyboardModifiers& modifiers, Qt::Key& key);

    static constexpr const char* ShowHideMain = "打开/隐藏主窗口";
    static constexpr const char* LockHideMain = "加密隐藏主窗口";
    static constexpr const char* ShowHideCollector = "显示/隐藏收集器";
};
