#include "core/HotKeyTable.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"

const QVector<HotKeyEntry>& HotKeyTable::entries()
{
    // Four defaults differ from the old table, where 到今日 and 任务树 shared
    // Ctrl+T with 到今天, 任务搜索 shared Ctrl+E with 搜索视图 and 日期转到
    // shared Ctrl+G with 新组: a shared key only ever runs the first command,
    // so each now has a key of its own.
    static const QVector<HotKeyEntry> table = [] {
        // The module of each command: a view (0 .. 8), the stopwatch (-2),
        // the collector windows (-3) or the main window itself (-1).
        constexpr int Core = -1, Stopwatch = -2, Collector = -3;
        constexpr int Today = int(ViewKind::Today), Inbox = int(ViewKind::Inbox), Schedule = int(ViewKind::Schedule),
                      Task = int(ViewKind::Task), Contact = int(ViewKind::Contact), Document = int(ViewKind::Document),
                      Memo = int(ViewKind::Memo), Info = int(ViewKind::Info);
        struct Row { const char* name; const char* key; const char* text; const char* group; int owner; };
        static const Row rows[] = {
            {"打开/隐藏主窗口", "hotkey01", "Alt+Z", "全局", Core},
            {"加密隐藏主窗口", "hotkey28", "Alt+X", "全局", Core},
            {"显示/隐藏收集器", "hotkey02", "f9", "全局", Collector},
            {"新建便笺", "hotkey03", "Ctrl+Shift+N", "全局", Inbox},
            {"新建日程", "hotkey04", "Ctrl+Shift+A", "全局", Schedule},
            {"新建任务", "hotkey05", "Ctrl+Shift+K", "全局", Task},
            {"新建人脉", "hotkey06", "Ctrl+Shift+C", "全局", Contact},
            {"新建资料", "hotkey07", "Ctrl+Shift+J", "全局", Document},
            {"新建备忘录", "hotkey08", "Ctrl+Shift+M", "全局", Memo},
            {"墨舟今日", "hotkey09", "Ctrl+1", "模块间切换", Today},
            {"工作篮", "hotkey10", "Ctrl+2", "模块间切换", Inbox},
            {"日程表", "hotkey11", "Ctrl+3", "模块间切换", Schedule},
            {"任务", "hotkey12", "Ctrl+4", "模块间切换", Task},
            {"人脉", "hotkey13", "Ctrl+5", "模块间切换", Contact},
            {"日记资料", "hotkey14", "Ctrl+6", "模块间切换", Document},
            {"备忘录", "hotkey15", "Ctrl+7", "模块间切换", Memo},
            {"墨舟资讯", "hotkey16", "Ctrl+8", "模块间切换", Info},
            {"天视图", "hotkey17", "Ctrl+D", "日程表", Schedule},
            {"周视图", "hotkey18", "Ctrl+W", "日程表", Schedule},
            {"月视图", "hotkey19", "Ctrl+M", "日程表", Schedule},
            {"搜索视图", "hotkey20", "Ctrl+E", "日程表", Schedule},
            {"到今日", "hotkey21", "Ctrl+Alt+T", "日程表", Schedule},
            {"日期转到", "hotkey22", "Ctrl+Shift+D", "日程表", Schedule},
            {"任务树", "hotkey23", "Ctrl+Shift+T", "任务", Task},
            {"待办事项", "hotkey24", "Ctrl+L", "任务", Task},
            {"任务搜索", "hotkey25", "Ctrl+Shift+E", "任务", Task},
            {"隐藏/显示已完成项", "hotkey26", "Ctrl+H", "任务", Task},
            {"新建子任务", "hotkey27", "Ctrl+I", "任务", Task},
            {"计时器", "hotkey31", "Alt+F9", "全局", Stopwatch},
        };
        QVector<HotKeyEntry> out;
        for (const Row& r : rows) {
            HotKeyEntry e{QString::fromUtf8(r.name), QLatin1String(r.key), QLatin1String(r.text), QString::fromUtf8(r.group),
                          std::nullopt, std::nullopt};
            if (r.owner >= 0) e.view = ViewKind(r.owner);
            if (r.owner == Stopwatch) e.tool = ModuleTool::Stopwatch;
            if (r.owner == Collector) e.tool = ModuleTool::Collector;
            // 新建资料 needs the article editor, not the documents view.
            if (r.owner == Document && QLatin1String(r.key) == QLatin1String("hotkey07")) {
                e.view.reset();
                e.tool = ModuleTool::ArticleEditor;
            }
            out.append(e);
        }
        return out;
    }();
    return table;
}

QStringList HotKeyTable::groups()
{
    return {QStringLiteral("全局"), QStringLiteral("模块间切换"), QStringLiteral("日程表"), QStringLiteral("任务")};
}

bool HotKeyTable::offered(const HotKeyEntry& entry)
{
    if (entry.view) return ModuleRegistry::has(*entry.view);
    if (entry.tool) return ModuleRegistry::hasTool(*entry.tool);
    return true;
}

const HotKeyEntry* HotKeyTable::find(const QString& name)
{
    for (const HotKeyEntry& e : entries())
        if (e.name == name) return &e;
    return nullptr;
}

QString HotKeyTable::storedText(const HotKeyEntry& entry)
{
    IniFile ini(ConfigIniPath());
    return ini.readString(QStringLiteral("HotKey"), entry.key, entry.defaultText);
}

QVector<QPair<QString, QString>> HotKeyTable::effective()
{
    IniFile ini(ConfigIniPath());
    QVector<QPair<QString, QString>> out;
    for (const HotKeyEntry& e : entries()) {
        const QString text = ini.readString(QStringLiteral("HotKey"), e.key, e.defaultText).trimmed();
        if (!text.isEmpty()) out.append({e.name, text});
    }
    return out;
}

QKeySequence HotKeyTable::parse(const QString& text)
{
    Qt::KeyboardModifiers mods;
    Qt::Key key;
    if (!parseGlobal(text, mods, key)) return {};
    return QKeySequence(QKeyCombination(mods, key));
}

bool HotKeyTable::parseGlobal(const QString& text, Qt::KeyboardModifiers& modifiers, Qt::Key& key)
{
    const QString upper = text.trimmed().toUpper();
    if (upper.size() < 2) return false; // a single character registers nothing
    modifiers = {};
    if (upper.contains(QLatin1String("CTRL"))) modifiers |= Qt::ControlModifier;
    if (upper.contains(QLatin1String("ALT"))) modifiers |= Qt::AltModifier;
    if (upper.contains(QLatin1String("SHIFT"))) modifiers |= Qt::ShiftModifier;
    // The key is what follows the modifier words.
    QString keyName;
    for (const QString& p : text.trimmed().split(QLatin1Char('+'))) {
        const QString u = p.trimmed().toUpper();
        if (u == QLatin1String("CTRL") || u == QLatin1String("ALT") || u == QLatin1String("SHIFT")) continue;
        keyName = p.trimmed();
    }
    if (text.trimmed().endsWith(QLatin1String("++"))) keyName = QStringLiteral("+");
    if (keyName.isEmpty()) return false;
    const QKeySequence seq(keyName.size() == 1 ? keyName.toUpper() : keyName);
    if (seq.isEmpty() || seq.count() != 1) return false;
    const Qt::Key k = seq[0].key();
    if (k == Qt::Key_unknown || k == 0) return false;
    key = k;
    return true;
}
