/*
 * Holds the commands that can have a shortcut and turns shortcut texts into keys. entries() is the
 * fixed table of names, ini keys and defaults; effective() lays the user's settings over it;
 * parse() and parseGlobal() read one text, the first as a QKeySequence and the second as separate
 * modifiers and key. effective() does not check the texts it returns, so a bad one shows up only
 * when it is parsed.
 */
#include "shell/HotKeyTable.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"

#include <QStringList>

// The table is built on the first call and lives for the rest of the run, so the reference may be
// kept. Each setting is found by its ini key, not by its position: hotkey28 stands second and
// hotkey31 last. Changing a key would cut the command off from the user's stored setting.
const QVector<HotKeyEntry>& HotKeyTable::entries()
{
    // Four defaults differ from the old table, where 到今日 and 任务树 shared
    // Ctrl+T with 到今天, 任务搜索 shared Ctrl+E with 搜索视图 and 日期转到
    // shared Ctrl+G with 新组: a shared key can only ever run the first
    // command, so each now has a key of its own.
    static const QVector<HotKeyEntry> table = {
        {QStringLiteral("打开/隐藏主窗口"), QStringLiteral("hotkey01"), QStringLiteral("Alt+Z")},
        {QStringLiteral("加密隐藏主窗口"), QStringLiteral("hotkey28"), QStringLiteral("Alt+X")},
        {QStringLiteral("显示/隐藏收集器"), QStringLiteral("hotkey02"), QStringLiteral("f9")},
        {QStringLiteral("新建便笺"), QStringLiteral("hotkey03"), QStringLiteral("Ctrl+Shift+N")},
        {QStringLiteral("新建日程"), QStringLiteral("hotkey04"), QStringLiteral("Ctrl+Shift+A")},
        {QStringLiteral("新建任务"), QStringLiteral("hotkey05"), QStringLiteral("Ctrl+Shift+K")},
        {QStringLiteral("新建人脉"), QStringLiteral("hotkey06"), QStringLiteral("Ctrl+Shift+C")},
        {QStringLiteral("新建资料"), QStringLiteral("hotkey07"), QStringLiteral("Ctrl+Shift+J")},
        {QStringLiteral("新建备忘录"), QStringLiteral("hotkey08"), QStringLiteral("Ctrl+Shift+M")},
        {QStringLiteral("墨舟今日"), QStringLiteral("hotkey09"), QStringLiteral("Ctrl+1")},
        {QStringLiteral("工作篮"), QStringLiteral("hotkey10"), QStringLiteral("Ctrl+2")},
        {QStringLiteral("日程表"), QStringLiteral("hotkey11"), QStringLiteral("Ctrl+3")},
        {QStringLiteral("任务"), QStringLiteral("hotkey12"), QStringLiteral("Ctrl+4")},
        {QStringLiteral("人脉"), QStringLiteral("hotkey13"), QStringLiteral("Ctrl+5")},
        {QStringLiteral("日记资料"), QStringLiteral("hotkey14"), QStringLiteral("Ctrl+6")},
        {QStringLiteral("备忘录"), QStringLiteral("hotkey15"), QStringLiteral("Ctrl+7")},
        {QStringLiteral("墨舟资讯"), QStringLiteral("hotkey16"), QStringLiteral("Ctrl+8")},
        {QStringLiteral("天视图"), QStringLiteral("hotkey17"), QStringLiteral("Ctrl+D")},
        {QStringLiteral("周视图"), QStringLiteral("hotkey18"), QStringLiteral("Ctrl+W")},
        {QStringLiteral("月视图"), QStringLiteral("hotkey19"), QStringLiteral("Ctrl+M")},
        {QStringLiteral("搜索视图"), QStringLiteral("hotkey20"), QStringLiteral("Ctrl+E")},
        {QStringLiteral("到今日"), QStringLiteral("hotkey21"), QStringLiteral("Ctrl+Alt+T")},
        {QStringLiteral("日期转到"), QStringLiteral("hotkey22"), QStringLiteral("Ctrl+Shift+D")},
        {QStringLiteral("任务树"), QStringLiteral("hotkey23"), QStringLiteral("Ctrl+Shift+T")},
        {QStringLiteral("待办事项"), QStringLiteral("hotkey24"), QStringLiteral("Ctrl+L")},
        {QStringLiteral("任务搜索"), QStringLiteral("hotkey25"), QStringLiteral("Ctrl+Shift+E")},
        {QStringLiteral("隐藏/显示已完成项"), QStringLiteral("hotkey26"), QStringLiteral("Ctrl+H")},
        {QStringLiteral("新建子任务"), QStringLiteral("hotkey27"), QStringLiteral("Ctrl+I")},
        {QStringLiteral("计时器"), QStringLiteral("hotkey31"), QStringLiteral("Alt+F9")},
    };
    return table;
}

QVector<QPair<QString, QString>> HotKeyTable::effective()
{
    QVector<QPair<QString, QString>> out;
    // The file is opened on each call, so a changed setting shows up the next time.
    IniFile ini(ConfigIniPath());
    for (const HotKeyEntry& e : entries()) {
        const QString text = ini.readString(QStringLiteral("HotKey"), e.key, e.defaultText).trimmed();
        // No default is empty, so an empty text can only come from the settings; such a command is
        // left out and has no shortcut.
        if (!text.isEmpty()) out.append({e.name, text});
    }
    return out;
}

QKeySequence HotKeyTable::parse(const QString& text)
{
    Qt::KeyboardModifiers mods;
    Qt::Key key;
    // mods and key have no starting values and may be read only after a true result. A text that
    // cannot be parsed gives an empty sequence.
    if (!parseGlobal(text, mods, key)) return {};
    return QKeySequence(QKeyCombination(mods, key));
}

// Ignores case and the order of the modifiers: "Ctrl+Shift+N" gives Control and Shift with the key
// N, and "f9" gives F9 without modifiers. On a false result modifiers may already have been
// changed while key has not, so callers must use neither.
bool HotKeyTable::parseGlobal(const QString& text, Qt::KeyboardModifiers& modifiers, Qt::Key& key)
{
    const QString upper = text.trimmed().toUpper();
    if (upper.size() < 2) return false; // a single character registers nothing
    modifiers = {};
    if (upper.contains(QLatin1String("CTRL"))) modifiers |= Qt::ControlModifier;
    if (upper.contains(QLatin1String("ALT"))) modifiers |= Qt::AltModifier;
    if (upper.contains(QLatin1String("SHIFT"))) modifiers |= Qt::ShiftModifier;
    // The key is what follows the modifier words.
    QStringList parts = text.trimmed().split(QLatin1Char('+'));
    QString keyName;
    for (const QString& p : parts) {
        const QString u = p.trimmed().toUpper();
        if (u == QLatin1String("CTRL") || u == QLatin1String("ALT") || u == QLatin1String("SHIFT")) continue;
        // The last part that is not a modifier word wins. "Ctrl+" ends in an empty part, which
        // leaves no key name and is refused below.
        keyName = p.trimmed();
    }
    // Splitting at "+" loses a plus that is itself the key: "Ctrl++" gives "Ctrl" and two empty
    // parts, so the name is put back here.
    if (text.trimmed().endsWith(QLatin1String("++"))) keyName = QStringLiteral("+");
    if (keyName.isEmpty()) return false;
    const QKeySequence seq(keyName.size() == 1 ? keyName.toUpper() : keyName);
    // A text with a comma, such as "A, B", can be read as several key presses in a row; only a
    // single one is accepted.
    if (seq.isEmpty() || seq.count() != 1) return false;
    const Qt::Key k = seq[0].key();
    // Key names Qt does not know end here, and key keeps the caller's value.
    if (k == Qt::Key_unknown || k == 0) return false;
    key = k;
    return true;
}
