/*
 * Holds the fixed table of hot key commands and reads the key text the user has set for each. The
 * table is built once, on first use; the other methods walk it or take one of its entries. Texts
 * from config.ini pass through hotKeyTextIn(), which replaces outdated defaults, and parseGlobal()
 * is the one place where a text is turned into modifiers and a key; parse() and shownText() build
 * on it.
 */
#include "core/HotKeyTable.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"

// The table lives until the program ends and is not changed after it is built, so pointers from
// find() and entryOf() stay valid. Captions of the view rows are taken at the first call.
const QVector<HotKeyEntry>& HotKeyTable::entries()
{
    // Four defaults differ from the old table, where 到今日 and 任务树 shared
    // Ctrl+T with 到今天, 任务搜索 shared Ctrl+E with 搜索视图 and 日期转到
    // shared Ctrl+G with 新组: a shared key only ever runs the first command,
    // so each now has a key of its own. 墨舟资讯 keeps the key of its 工具
    // item, Ctrl+9 (its old default, Ctrl+8, is the key of 密码箱); the
    // old [HotKey] entry 新建便笺 (hotkey03) named no command and is no row.
    static const QVector<HotKeyEntry> table = [] {
        using C = HotKeyCommand;
        // The module of each command: a view, the stopwatch, the collector
        // windows, the article editor or the main window itself.
        enum Owner { Core, OwnStopwatch, OwnCollector, OwnArticleEditor, OfView };
        struct Row {
            C command;
            const char* name; // null: the caption of the row's view
            const char* key;
            const char* text;
            const char* group;
            Owner owner;
            // For ShowView the view to switch to; for other commands the view whose module carries
            // them out.
            ViewKind view;
            // A default of earlier settings that is to be read as the present one; null for none.
            const char* formerDefault;
        };
        // A filler for rows that belong to no view; it does not reach an entry, because view is
        // copied for OfView rows only.
        constexpr ViewKind None = ViewKind::Count;
        // The order here is the order of entries(), storedTexts() and, by first appearance,
        // groups(). The hotkeyNN names are the keys in config.ini: they follow no order, and
        // changing one would lose the user's setting.
        static const Row rows[] = {
            {C::ShowHideMain, "打开/隐藏主窗口", "hotkey01", "Alt+Z", "全局", Core, None, nullptr},
            {C::LockHideMain, "加密隐藏主窗口", "hotkey28", "Alt+X", "全局", Core, None, nullptr},
            {C::ShowHideCollectors, "显示/隐藏收集器", "hotkey02", "f9", "全局", OwnCollector, None, nullptr},
            {C::NewSchedule, "新建日程", "hotkey04", "Ctrl+Shift+A", "全局", OfView, ViewKind::Schedule, nullptr},
            {C::NewTask, "新建任务", "hotkey05", "Ctrl+Shift+K", "全局", OfView, ViewKind::Task, nullptr},
            {C::NewContact, "新建人脉", "hotkey06", "Ctrl+Shift+C", "全局", OfView, ViewKind::Contact, nullptr},
            {C::NewArticle, "新建文章", "hotkey07", "Ctrl+Shift+J", "全局", OwnArticleEditor, None, nullptr},
            {C::NewMemo, "新建备忘录", "hotkey08", "Ctrl+Shift+M", "全局", OfView, ViewKind::Memo, nullptr},
            {C::NewGoal, "新建目标", "hotkey33", "Ctrl+Shift+G", "全局", OfView, ViewKind::Goal, nullptr},
            {C::ShowView, nullptr, "hotkey09", "Ctrl+1", "模块间切换", OfView, ViewKind::Today, nullptr},
            {C::ShowView, nullptr, "hotkey10", "Ctrl+2", "模块间切换", OfView, ViewKind::InBasket, nullptr},
            {C::ShowView, nullptr, "hotkey11", "Ctrl+3", "模块间切换", OfView, ViewKind::Schedule, nullptr},
            {C::ShowView, nullptr, "hotkey12", "Ctrl+4", "模块间切换", OfView, ViewKind::Task, nullptr},
            {C::ShowView, nullptr, "hotkey13", "Ctrl+5", "模块间切换", OfView, ViewKind::Contact, nullptr},
            {C::ShowView, nullptr, "hotkey14", "Ctrl+6", "模块间切换", OfView, ViewKind::Document, nullptr},
            {C::ShowView, nullptr, "hotkey15", "Ctrl+7", "模块间切换", OfView, ViewKind::Memo, nullptr},
            {C::ShowView, nullptr, "hotkey32", "Ctrl+0", "模块间切换", OfView, ViewKind::Goal, nullptr},
            {C::ShowView, nullptr, "hotkey16", "Ctrl+9", "模块间切换", OfView, ViewKind::Sayings, "Ctrl+8"},
            {C::DayView, "天视图", "hotkey17", "Ctrl+D", "日程表", OfView, ViewKind::Schedule, nullptr},
            {C::WeekView, "周视图", "hotkey18", "Ctrl+W", "日程表", OfView, ViewKind::Schedule, nullptr},
            {C::MonthView, "月视图", "hotkey19", "Ctrl+M", "日程表", OfView, ViewKind::Schedule, nullptr},
            {C::SearchView, "搜索视图", "hotkey20", "Ctrl+E", "日程表", OfView, ViewKind::Schedule, nullptr},
            {C::ScheduleToday, "到今日", "hotkey21", "Ctrl+Alt+T", "日程表", OfView, ViewKind::Schedule, nullptr},
            {C::GoToDate, "日期转到", "hotkey22", "Ctrl+Shift+D", "日程表", OfView, ViewKind::Schedule, nullptr},
            {C::TaskTree, "任务树", "hotkey23", "Ctrl+Shift+T", "任务", OfView, ViewKind::Task, nullptr},
            {C::TodoList, "待办事项", "hotkey24", "Ctrl+L", "任务", OfView, ViewKind::Task, nullptr},
            {C::TaskSearch, "任务搜索", "hotkey25", "Ctrl+Shift+E", "任务", OfView, ViewKind::Task, nullptr},
            {C::ToggleDone, "隐藏/显示已完成项", "hotkey26", "Ctrl+H", "任务", OfView, ViewKind::Task, nullptr},
            {C::NewSubtask, "新建子任务", "hotkey27", "Ctrl+I", "任务", OfView, ViewKind::Task, nullptr},
            {C::Stopwatch, "计时器", "hotkey31", "Alt+F9", "全局", OwnStopwatch, None, nullptr},
        };
        QVector<HotKeyEntry> out;
        for (const Row& r : rows) {
            // Filled by position, so the values must keep the order of HotKeyEntry's fields. View
            // and tool start empty and are set below from the owner; a Core row keeps both empty.
            HotKeyEntry e{r.command,
                          r.name ? QString::fromUtf8(r.name) : ModuleRegistry::caption(r.view),
                          QLatin1String(r.key),
                          QLatin1String(r.text),
                          QString::fromUtf8(r.group),
                          std::nullopt,
                          std::nullopt,
                          r.formerDefault ? QLatin1String(r.formerDefault) : QString()};
            if (r.owner == OfView) e.view = r.view;
            if (r.owner == OwnStopwatch) e.tool = ModuleTool::Stopwatch;
            if (r.owner == OwnCollector) e.tool = ModuleTool::Collector;
            if (r.owner == OwnArticleEditor) e.tool = ModuleTool::ArticleEditor;
            out.append(e);
        }
        return out;
    }();
    return table;
}

QStringList HotKeyTable::groups()
{
    QStringList out;
    // Rows of a group need not stand together: the stopwatch comes last yet joins 全局, the first
    // group.
    for (const HotKeyEntry& e : entries())
        if (!out.contains(e.group)) out << e.group;
    return out;
}

QString HotKeyTable::shownText(const QString& text)
{
    const QKeySequence key = parse(text);
    // A readable text is shown in one spelling, "f9" as "F9"; one that names no key is shown as it
    // was typed, less outer blanks.
    return key.isEmpty() ? text.trimmed() : key.toString(QKeySequence::PortableText);
}

// An entry is offered when the module that owns it is present; one with neither view nor tool
// belongs to the main window and needs no module.
bool HotKeyTable::offered(const HotKeyEntry& entry)
{
    if (entry.view) return ModuleRegistry::has(*entry.view);
    if (entry.tool) return ModuleRegistry::hasTool(*entry.tool);
    return true;
}

// Decided by command, not by group: 新建日程 stands in the group 全局 too but is not global in this
// sense.
bool HotKeyTable::isGlobal(const HotKeyEntry& entry)
{
    return entry.command == HotKeyCommand::ShowHideMain || entry.command == HotKeyCommand::LockHideMain ||
           entry.command == HotKeyCommand::ShowHideCollectors;
}

const HotKeyEntry* HotKeyTable::find(const QString& name)
{
    for (const HotKeyEntry& e : entries())
        if (e.name == name) return &e;
    return nullptr;
}

const HotKeyEntry* HotKeyTable::entryOf(HotKeyCommand command, std::optional<ViewKind> view)
{
    // ShowView has one row per view, so the view must match as well, and without a view nothing is
    // found. For other commands the view passed is ignored.
    for (const HotKeyEntry& e : entries())
        if (e.command == command && (command != HotKeyCommand::ShowView || e.view == view)) return &e;
    return nullptr;
}

namespace {
QString hotKeyTextIn(const IniFile& ini, const HotKeyEntry& e)
{
    const QString text = ini.readString(QStringLiteral("HotKey"), e.key, e.defaultText).trimmed();
    // Compares keys, not spelling: for 墨舟资讯 a stored "ctrl + 8" equals the former "Ctrl+8" and is
    // read as "Ctrl+9". The file itself is not changed, and an empty text stays empty.
    if (!e.formerDefault.isEmpty() && !text.isEmpty() &&
        HotKeyTable::parse(text) == HotKeyTable::parse(e.formerDefault))
        return e.defaultText;
    return text;
}
} // namespace

QString HotKeyTable::storedText(const HotKeyEntry& entry)
{
    const IniFile ini(ConfigIniPath());
    return hotKeyTextIn(ini, entry);
}

QStringList HotKeyTable::storedTexts()
{
    // Opened once for the whole table, unlike calling storedText() for each entry. Text i belongs
    // to entries()[i].
    const IniFile ini(ConfigIniPath());
    QStringList out;
    for (const HotKeyEntry& e : entries()) out << hotKeyTextIn(ini, e);
    return out;
}

QKeySequence HotKeyTable::parse(const QString& text)
{
    Qt::KeyboardModifiers mods;
    Qt::Key key;
    // A text that gives no key becomes an empty sequence, which callers can test with isEmpty().
    if (!parseGlobal(text, mods, key)) return {};
    return QKeySequence(QKeyCombination(mods, key));
}

bool HotKeyTable::parseGlobal(const QString& text, Qt::KeyboardModifiers& modifiers, Qt::Key& key)
{
    const QString upper = text.trimmed().toUpper();
    if (upper.size() < 2) return false; // a single character registers nothing
    // Written before the key is known, so after a false return modifiers may have changed while
    // key has not.
    modifiers = {};
    if (upper.contains(QLatin1String("CTRL"))) modifiers |= Qt::ControlModifier;
    if (upper.contains(QLatin1String("ALT"))) modifiers |= Qt::AltModifier;
    if (upper.contains(QLatin1String("SHIFT"))) modifiers |= Qt::ShiftModifier;
    // The key is what follows the modifier words.
    QString keyName;
    // The last part that is no modifier wins. "Ctrl+Shift+K" leaves "K" with both modifiers set
    // above; "A+B" leaves "B".
    for (const QString& p : text.trimmed().split(QLatin1Char('+'))) {
        const QString u = p.trimmed().toUpper();
        if (u == QLatin1String("CTRL") || u == QLatin1String("ALT") || u == QLatin1String("SHIFT")) continue;
        keyName = p.trimmed();
    }
    // Splitting at "+" loses a plus that is itself the key: "Ctrl++" gives "Ctrl" and two empty
    // parts.
    if (text.trimmed().endsWith(QLatin1String("++"))) keyName = QStringLiteral("+");
    // Modifiers alone, as in "Ctrl+Alt", or a text ending in a single "+" name no key.
    if (keyName.isEmpty()) return false;
    const QKeySequence seq(keyName.size() == 1 ? keyName.toUpper() : keyName);
    // QKeySequence reads a comma followed by a blank as a break between strokes, so "A, B" would
    // be two; a hot key is a single one.
    if (seq.isEmpty() || seq.count() != 1) return false;
    const Qt::Key k = seq[0].key();
    if (k == Qt::Key_unknown || k == 0) return false;
    key = k;
    return true;
}
