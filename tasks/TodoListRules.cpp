#include "tasks/TodoListRules.h"

#include <QSet>
#include <algorithm>
#include <climits>

#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"
#include "tasks/TaskRowRules.h"

namespace {

// A leaf of the walk carries the tree record without the four filter
// fields; a task that stands for its completed subtasks carries neither
// them nor its start, modification and completion times.
TaskRow leafRow(const TaskRow& t)
{
    // Works on a copy: passes reads labels, environment, time and energy from the forest's own
    // task, so the filters still work although the listed row has lost them.
    TaskRow r = t;
    r.labels.clear();
    r.environment.clear();
    r.timeNeeded.clear();
    r.energy.clear();
    r.typeName.clear();
    r.delegateNames.clear();
    return r;
}

TaskRow parentRow(const TaskRow& t)
{
    TaskRow r = leafRow(t);
    r.startText.clear();
    r.modifiedText.clear();
    r.completionTime = QDateTime();
    return r;
}

} // namespace

int TodoListRules::ruleColumn(int column)
{
    // Columns 0 to 8 must keep the same numbers in both enums, since only the four after them are
    // translated.
    switch (column) {
    case SixPoint: return TaskRowRules::SixPoint;
    case Start: return TaskRowRules::Start;
    case Modified: return TaskRowRules::Modified;
    case Completed: return TaskRowRules::Completed;
    default: return column; // 0..8 are the tree's own
    }
}

QString TodoListRules::caption(int column)
{
    if (column == Progress) return QStringLiteral("完成");
    if (column == SixPoint) return QString();
    return TaskRowRules::caption(ruleColumn(column));
}

QString TodoListRules::headerHint(int column)
{
    if (column == Progress) return QStringLiteral("完成");
    if (column == SixPoint) return QStringLiteral("六点优先");
    return TaskRowRules::headerHint(ruleColumn(column));
}

int TodoListRules::designWidth(int column)
{
    if (isIconColumn(column)) return 20;
    return TaskRowRules::designWidth(ruleColumn(column));
}

bool TodoListRules::isIconColumn(int column)
{
    // Relies on the enum order: Delegates to SixPoint, 4 to 9, must stay an unbroken run of icon
    // columns.
    return column == Importance || (column >= Delegates && column <= SixPoint);
}

QString TodoListRules::cellText(const TaskRow& task, int column)
{
    if (column == SixPoint) return QString();
    return TaskRowRules::cellText(task, ruleColumn(column));
}

int TodoListRules::iconIndex(const TaskRow& task, int column)
{
    // Rank 1 gives image 9 and rank 6 gives image 14; a rank outside 1 to 6 shows no image.
    if (column == SixPoint) return task.sixPointRank >= 1 && task.sixPointRank <= 6 ? 8 + task.sixPointRank : -1;
    if (!isIconColumn(column)) return -1;
    // The column goes on untranslated: the icon columns left here are 2 and 4 to 8, whose numbers
    // are the same in TaskRowRules.
    return TaskRowRules::iconIndex(task, column);
}

bool TodoListRules::passes(const TaskRow& task, const TodoFilter& filter)
{
    const QString all = TodoFilter::all();
    if (filter.label != all && !task.labels.contains(filter.label)) return false;
    if (filter.environment != all && filter.environment != task.environment) return false;
    if (filter.timeNeeded != all && filter.timeNeeded != task.timeNeeded) return false;
    if (filter.energy != all && filter.energy != task.energy) return false;
    return true;
}

QVector<TaskRow> TodoListRules::collect(const TaskForest& forest, const TodoFilter& filter)
{
    TodoCollect walk(forest, filter);
    while (!walk.step(INT_MAX)) {
    }
    return walk.takeRows();
}

TodoCollect::TodoCollect(const TaskForest& forest, const TodoFilter& filter) : forest_(forest), filter_(filter)
{
    // The frame points at the forest's own child list instead of copying it, which is why the tree
    // must not change during the walk.
    stack_.push_back({&forest.childrenOf(TaskForest::RootId), 0, TaskForest::RootId, false});
}

bool TodoCollect::step(int tasks)
{
    // Only tasks taken from a chain count towards the limit, not finished frames. A step may
    // therefore visit the last task and still return false; the next one closes the open frames
    // and returns true.
    for (int visited = 0; visited < tasks && !stack_.empty();) {
        Frame& f = stack_.back();
        if (f.at >= f.chain->size()) {
            // Copied out first, because pop_back destroys the frame f refers to.
            const bool handled = f.handled;
            const int parentId = f.parentId;
            stack_.pop_back();
            // handled means that at least one subtask was open. With one subtask completed and one
            // open but filtered out, neither shows, and the parent does not step in for them.
            if (handled || parentId == TaskForest::RootId) continue;
            // Every subtask is completed: the task itself is the next action.
            const TaskForest::Node* parent = forest_.node(parentId);
            if (parent && !parent->task.isCompleted()) rows_.append(parentRow(parent->task));
            continue;
        }
        // The position moves on before a child frame is pushed, so the walk resumes at the next
        // sibling when that frame is done.
        const int id = (*f.chain)[f.at++];
        ++visited;
        const TaskForest::Node* n = forest_.node(id);
        if (!n || n->task.isCompleted()) continue;
        // Set before the filters are asked, so an open subtask counts even when it is not listed.
        f.handled = true;
        const QVector<int>& children = forest_.childrenOf(id);
        // (f is not used past this point: the push may move it.)
        if (!children.isEmpty()) {
            stack_.push_back({&children, 0, id, false});
            continue;
        }
        if (TodoListRules::passes(n->task, filter_)) rows_.append(leafRow(n->task));
    }
    return stack_.empty();
}

QString TodoListRules::filterValueStepSql(FilterKind kind, bool first)
{
    // The columns are fixed names; the index of each holds its non-empty
    // values only (resources/indexes.sql), and the term "<>''" lets the
    // statement use it.
    QString column, table;
    switch (kind) {
    case LabelFilter: column = QStringLiteral("placename"), table = QStringLiteral("tasklinkplace"); break;
    case EnvironmentFilter: column = QStringLiteral("gzhj"), table = QStringLiteral("mytask"); break;
    case TimeFilter: column = QStringLiteral("sytime"), table = QStringLiteral("mytask"); break;
    case EnergyFilter: column = QStringLiteral("xqjl"), table = QStringLiteral("mytask"); break;
    }
    // A later step for TimeFilter reads: select sytime from mytask where sytime<>'' and sytime>?
    // order by sytime limit 1. The strict ">" skips repeats of the last value and lets the loop in
    // filterValues end.
    return QStringLiteral("select %1 from %2 where %1<>''%3 order by %1 limit 1")
        .arg(column, table, first ? QString() : QStringLiteral(" and %1>?").arg(column));
}

QStringList TodoListRules::filterValues(Database& db, FilterKind kind)
{
    // Blank as trim() sees it: nothing but spaces (labels are never blank).
    auto blank = [](const QString& v) {
        for (QChar c : v)
            if (c != QLatin1Char(' ')) return false;
        return true;
    };
    QStringList values;
    QVariant last;
    for (;;) {
        SqlQuery q(&db);
        const bool first = !last.isValid();
        // A failure at a later step also discards the values already read, so a menu is not
        // offered half a list.
        if (!RunSql(q, filterValueStepSql(kind, first), first ? QVariantList() : QVariantList{last})) return {};
        if (q.eof()) break;
        // Remembered even when the value is blank and not offered; otherwise the next step would
        // find the same blank value again and the loop would not end.
        last = q.value(0);
        if (last.isNull()) break;
        const QString v = last.toString();
        if (kind == LabelFilter || !blank(v)) values << v;
    }
    // Labels in name order.
    if (kind == LabelFilter)
        std::stable_sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return Gbk::compare(a, b) < 0; });
    return values;
}

QStringList TodoListRules::filterValues(const TaskForest& forest, FilterKind kind)
{
    const QString TaskRow::*field = nullptr;
    switch (kind) {
    case LabelFilter: return {};
    case EnvironmentFilter: field = &TaskRow::environment; break;
    case TimeFilter: field = &TaskRow::timeNeeded; break;
    case EnergyFilter: field = &TaskRow::energy; break;
    }
    // Blank as the statement's trim() sees it: nothing but spaces.
    auto blank = [](const QString& v) {
        for (QChar c : v)
            if (c != QLatin1Char(' ')) return false;
        return true;
    };
    // Loaded values that repeat share their text, so a text already seen
    // is known by where it lives without reading it again.
    QSet<QString> seen;
    QSet<const QChar*> seenAt;
    forest.forEachTask([&](const TaskRow& t) {
        const QString& v = t.*field;
        if (v.isEmpty()) return;
        if (seenAt.contains(v.constData())) return;
        // Noted before the blank test, so a shared blank text is examined once. Equal texts stored
        // at different places pass this check and are joined by seen.
        seenAt.insert(v.constData());
        if (!blank(v)) seen.insert(v);
    });
    QVector<QPair<QByteArray, QString>> sorted;
    sorted.reserve(seen.size());
    for (const QString& v : std::as_const(seen)) sorted.append({v.toUtf8(), v});
    // Sorts by the bytes, because QString's own comparison goes by UTF-16 units and orders
    // characters beyond the basic plane differently.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList values;
    values.reserve(sorted.size());
    for (const auto& v : std::as_const(sorted)) values << v.second;
    return values;
}

QString TodoListRules::filterName(FilterKind kind)
{
    switch (kind) {
    case LabelFilter: return QStringLiteral("标签");
    case EnvironmentFilter: return QStringLiteral("环境");
    case TimeFilter: return QStringLiteral("耗时");
    case EnergyFilter: return QStringLiteral("精力");
    }
    return {};
}

QString TodoListRules::initialCaption(FilterKind kind)
{
    return filterName(kind) + QLatin1Char(':') + TodoFilter::all() + QStringLiteral(">>");
}

QString TodoListRules::valueOfCaption(const QString& caption)
{
    const int colon = caption.indexOf(QLatin1Char(':'));
    if (colon < 0) return TodoFilter::all();
    // Cuts at the first colon and removes one ">>", so a value may contain either: "环境:a:b>>"
    // gives "a:b".
    QString rest = caption.mid(colon + 1);
    if (rest.endsWith(QStringLiteral(">>"))) rest.chop(2);
    return rest;
}

QString TodoListRules::captionWithValue(const QString& caption, const QString& value)
{
    // Expects a caption with a colon; without one, left(0) keeps nothing of the old text.
    const int colon = caption.indexOf(QLatin1Char(':'));
    return caption.left(colon + 1) + value + QStringLiteral(">>");
}

QPair<int, Qt::SortOrder> TodoListRules::initialSort(int orderByIndex)
{
    switch (orderByIndex) {
    case 1: return {Due, Qt::AscendingOrder};
    case 2: return {Progress, Qt::DescendingOrder};
    case 3: return {Importance, Qt::DescendingOrder};
    case 4: return {SixPoint, Qt::DescendingOrder};
    // Covers 0 and any number not listed above.
    default: return {Subject, Qt::DescendingOrder};
    }
}
