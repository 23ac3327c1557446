#pragma once
// The table of keyboard commands whose keys the user may change: each
// command's name (the caption of the menu command it belongs to), the key
// under which config.ini [HotKey] keeps its shortcut text, its default and
// the group the settings dialog lists it under. The texts are shortcut
// texts such as "Ctrl+Shift+N", "Alt+F9" or "F5".
#include <QString>
#include <QVector>

struct HotKeyEntry {
    QString name;
    QString key;        // [HotKey] key
    QString defaultText;
    QString group;      // 全局, 模块间切换, 日程表, 任务
};

class HotKeyTable {
public:
    // The 29 entries in their fixed order.
    static const QVector<HotKeyEntry>& entries();
    // The groups in the order the settings dialog shows them.
    static QStringList groups();
    // The entry of that name; nullptr when there is none.
    static const HotKeyEntry* find(const QString& name);
    // The stored text of the entry ([HotKey] <key>, the default when the key
    // is missing; an empty stored text means no shortcut).
    static QString storedText(const HotKeyEntry& entry);
    // name=text for every entry whose stored text is not empty, in order.
    static QVector<QPair<QString, QString>> effective();
};
