/*
 * Holds search results as a tree of at most two levels in roots_, either flat tasks or group
 * headers with tasks below. An index carries its place in its internal id: 0 for a top-level row,
 * parent row + 1 for a child, and the lookup methods all decode that same scheme. Loading replaces
 * the content in a model reset, while sorting moves rows and uses their keys to carry persistent
 * indexes along. Filtering only sets flags in the items; it neither removes rows nor signals the
 * view.
 */
#include "tasks/ReviewListModel.h"
#include "core/TextRoutines.h"

#include "platform/Clock.h"
#include "platform/WorkBeside.h"
#include "tasks/TaskIcons.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TodoListRules.h"

#include <QFont>
#include <QHash>
#include <algorithm>
#include <utility>

namespace {

// Colour of the group captions (red 31, green 58, blue 135).
const QColor kGroupColor(31, 58, 135);

// Every field of a refreshed record except the ones the lists keep.
void copyRecord(TaskRow& into, const TaskRow& from)
{
    // Rows placed by a grouping lack some of these values, so the row's own are saved before the
    // whole record is assigned and put back afterwards. A field added to TaskRow is therefore
    // refreshed unless it is also saved here.
    const QString start = into.startText, modified = into.modifiedText, type = into.typeName,
                  delegates = into.delegateNames;
    const int level = into.treeLevel;
    into = from;
    into.startText = start;
    into.modifiedText = modified;
    into.typeName = type;
    into.delegateNames = delegates;
    into.treeLevel = level;
}

bool passes(const TaskRow& t, ReviewListModel::Filter filter)
{
    // Completed means a progress of exactly 100, so OnlyCompleted hides a task at 99.
    // ShowCompleted falls to the default and passes every row.
    switch (filter) {
    case ReviewListModel::HideCompleted: return t.progress != 100;
    case ReviewListModel::OnlyCompleted: return t.progress == 100;
    default: return true;
    }
}

} // namespace

ReviewListModel::ReviewListModel(QObject* parent) : QAbstractItemModel(parent) {}

// The review list shows the columns of the flat task lists.
static_assert(int(ReviewListModel::Due) == int(TodoListRules::Due) &&
              int(ReviewListModel::Progress) == int(TodoListRules::Progress) &&
              int(ReviewListModel::Notes) == int(TodoListRules::Notes) &&
              int(ReviewListModel::SixPoint) == int(TodoListRules::SixPoint) &&
              int(ReviewListModel::Completed) == int(TodoListRules::Completed) &&
              int(ReviewListModel::ColumnCount) == int(TodoListRules::ColumnCount));

// These wrappers hand the column number on unchanged, which relies on both enums numbering their
// columns alike, as the assertion above checks for a selection of them.
int ReviewListModel::ruleColumn(int column) { return TodoListRules::ruleColumn(column); }
QString ReviewListModel::caption(int column) { return TodoListRules::caption(column); }
QString ReviewListModel::headerHint(int column) { return TodoListRules::headerHint(column); }
int ReviewListModel::designWidth(int column) { return TodoListRules::designWidth(column); }
bool ReviewListModel::isIconColumn(int column) { return TodoListRules::isIconColumn(column); }

void ReviewListModel::setLook(const TaskListLook& look)
{
    look_ = look;
    // Without rows the last row would be -1 and give an invalid index, so nothing is signalled.
    if (!roots_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void ReviewListModel::clear()
{
    beginResetModel();
    dropRoots();
    grouped_ = false;
    endResetModel();
}

// Sends no row signals of its own, so it must be called between beginResetModel and endResetModel.
void ReviewListModel::dropRoots()
{
    // The rows of a long result are freed beside the window.
    if (roots_.size() < 2000) {
        roots_.clear();
        return;
    }
    // The exchange empties roots_ at once, so new rows can be loaded while the lambda still owns
    // the old ones.
    DropBeside([before = std::exchange(roots_, {})]() mutable { before = {}; });
}

void ReviewListModel::setRows(const QVector<TaskRow>& rows)
{
    beginResetModel();
    dropRoots();
    roots_.reserve(rows.size());
    // Keys go on counting across resets, so a key from an earlier result is not met again in a
    // later one. New rows start visible.
    for (const TaskRow& t : rows) roots_.append(Root{Item{t, false, nextKey_++}, {}});
    grouped_ = false;
    endResetModel();
}

void ReviewListModel::setGroups(const QVector<ReviewGroup>& groups)
{
    beginResetModel();
    roots_.clear();
    for (const ReviewGroup& g : groups) {
        // The header takes a key as well, since sorting moves headers too: a group with two tasks
        // uses three keys in a row.
        Root r{Item{g.header, false, nextKey_++}, {}};
        r.children.reserve(g.rows.size());
        for (const TaskRow& t : g.rows) r.children.append(Item{t, false, nextKey_++});
        roots_.append(std::move(r));
    }
    grouped_ = true;
    endResetModel();
}

void ReviewListModel::applyFilter(Filter filter)
{
    // Headers have id -1 and fail the id test, so their flag stays as it is. The caller has to
    // pass the new flags to the view afterwards.
    for (Root& r : roots_) {
        if (r.item.task.id > 0) r.item.hidden = !passes(r.item.task, filter);
        for (Item& c : r.children)
            if (c.task.id > 0) c.hidden = !passes(c.task, filter);
    }
}

bool ReviewListModel::isHidden(const QModelIndex& index) const
{
    const Item* item = itemAt(index);
    return item && item->hidden;
}

void ReviewListModel::sortRows(int column, Qt::SortOrder order)
{
    const TaskRowRules::Comparer compare(ruleColumn(column), order);
    Q_EMIT layoutAboutToBeChanged();
    // Persistent indexes follow their rows by the rows' keys.
    const QModelIndexList before = persistentIndexList();
    QVector<int> keys;
    keys.reserve(before.size());
    // Keys must be read before the sort, because itemAt finds a row by its position. Real keys
    // start at 1, so -1 for an unresolved index matches nothing later.
    for (const QModelIndex& i : before) keys.append(itemAt(i) ? itemAt(i)->key : -1);

    auto less = [&compare](const Item& a, const Item& b) { return compare(a.task, b.task); };
    // Children are sorted within their group and never leave it. The stable sort keeps rows that
    // compare equal in their previous order.
    for (Root& r : roots_) std::stable_sort(r.children.begin(), r.children.end(), less);
    std::stable_sort(roots_.begin(), roots_.end(), [&compare](const Root& a, const Root& b) {
        return compare(a.item.task, b.item.task);
    });

    QHash<int, QPair<int, int>> places; // key -> (row, parent row + 1)
    for (int r = 0; r < roots_.size(); ++r) {
        // The second number is already the internal id of the new index: child row 2 under top row
        // 1 is stored as (2, 2), and that top row itself as (1, 0).
        places.insert(roots_[r].item.key, {r, 0});
        for (int c = 0; c < roots_[r].children.size(); ++c) places.insert(roots_[r].children[c].key, {c, r + 1});
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (int n = 0; n < before.size(); ++n) {
        const auto it = places.constFind(keys[n]);
        after.append(it == places.cend() ? QModelIndex() : createIndex(it->first, before[n].column(), quintptr(it->second)));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void ReviewListModel::updateTask(const TaskRow& task)
{
    // The search goes on after a match because a grouping can list one task under several headers.
    // Neither the hidden flag nor the row's position changes.
    for (int r = 0; r < roots_.size(); ++r) {
        Root& root = roots_[r];
        if (root.item.task.id == task.id) {
            copyRecord(root.item.task, task);
            Q_EMIT dataChanged(index(r, 0), index(r, ColumnCount - 1));
        }
        for (int c = 0; c < root.children.size(); ++c) {
            if (root.children[c].task.id != task.id) continue;
            copyRecord(root.children[c].task, task);
            const QModelIndex p = index(r, 0);
            Q_EMIT dataChanged(index(c, 0, p), index(c, ColumnCount - 1, p));
        }
    }
}

void ReviewListModel::removeTask(int id)
{
    // Headers share the id -1, so without this guard a call with that id would remove them.
    if (id <= 0) return;
    // Going from the last row to the first keeps the rows still to be visited at their positions
    // when one is removed. A header stays even when its last child goes.
    for (int r = int(roots_.size()) - 1; r >= 0; --r) {
        if (roots_[r].item.task.id == id) {
            beginRemoveRows(QModelIndex(), r, r);
            roots_.removeAt(r);
            endRemoveRows();
            continue;
        }
        QVector<Item>& kids = roots_[r].children;
        for (int c = int(kids.size()) - 1; c >= 0; --c) {
            if (kids[c].task.id != id) continue;
            beginRemoveRows(index(r, 0), c, c);
            kids.removeAt(c);
            endRemoveRows();
        }
    }
}

bool ReviewListModel::containsTask(int id) const
{
    for (const Root& r : roots_) {
        if (r.item.task.id == id) return true;
        for (const Item& c : r.children)
            if (c.task.id == id) return true;
    }
    return false;
}

const ReviewListModel::Item* ReviewListModel::itemAt(const QModelIndex& index) const
{
    // An internal id of 3 means a child of roots_[2]. Rows past the end give nullptr, so an index
    // left over from longer content is not followed. The pointer is good only until the rows next
    // change.
    if (!index.isValid()) return nullptr;
    const quintptr parent = index.internalId();
    if (parent == 0) return index.row() < roots_.size() ? &roots_[index.row()].item : nullptr;
    const int r = int(parent) - 1;
    if (r >= roots_.size() || index.row() >= roots_[r].children.size()) return nullptr;
    return &roots_[r].children[index.row()];
}

const TaskRow* ReviewListModel::record(const QModelIndex& index) const
{
    const Item* item = itemAt(index);
    return item ? &item->task : nullptr;
}

QVector<QPair<QString, int>> ReviewListModel::visibleGroupCounts() const
{
    QVector<QPair<QString, int>> counts;
    for (const Root& r : roots_) {
        // Flat rows and emptied groups have no children and give no entry, while a group whose
        // children are all hidden is still listed with 0.
        if (r.children.isEmpty()) continue;
        int n = 0;
        for (const Item& c : r.children) n += c.hidden ? 0 : 1;
        counts.append({r.item.task.subject, n});
    }
    return counts;
}

QModelIndex ReviewListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount) return {};
    if (!parent.isValid()) return row < roots_.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // A parent with a nonzero internal id is itself a child, and children have no rows below them.
    if (parent.internalId() != 0 || parent.row() >= roots_.size()) return {};
    if (row >= roots_[parent.row()].children.size()) return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex ReviewListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0) return {};
    // The parent is given in column 0, the column for which rowCount reports children.
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int ReviewListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return int(roots_.size());
    if (parent.column() != 0 || parent.internalId() != 0 || parent.row() >= roots_.size()) return 0;
    return int(roots_[parent.row()].children.size());
}

int ReviewListModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant ReviewListModel::data(const QModelIndex& index, int role) const
{
    const Item* item = itemAt(index);
    if (!item) return {};
    const TaskRow& t = item->task;
    const int column = index.column();
    // Headers are answered before the column rules are consulted, so those rules get no header
    // records.
    if (t.id < 0) {
        // A group header shows its caption alone.
        switch (role) {
        case Qt::DisplayRole: return column == Subject ? DisplayPrefix(t.subject) : QString();
        case Qt::ToolTipRole: return column == Subject ? DisplayPrefix(t.subject, DisplayBreaks::Keep) : QString();
        case TaskItemRoles::CellTextRole: return column == Subject ? t.subject : QString();
        case TaskItemRoles::TaskIdRole: return t.id;
        case TaskItemRoles::IconIndexRole: return -1;
        case Qt::FontRole: {
            QFont f;
            f.setBold(true);
            return f;
        }
        case Qt::ForegroundRole: return index.parent().isValid() ? QVariant() : QVariant(kGroupColor);
        default: return {};
        }
    }
    const int rule = ruleColumn(column);
    auto cellText = [&]() { return TodoListRules::cellText(t, column); };
    auto iconIndex = [&]() { return TodoListRules::iconIndex(t, column); };
    switch (role) {
    case Qt::DisplayRole:
        // Icon columns draw no text, yet their tooltip and CellTextRole still supply it.
        if (isIconColumn(column)) return QString();
        // The due word depends on the current day and is worked out at each request; CellTextRole
        // returns the rule's own cell text instead.
        if (column == Due) return TaskRowRules::dueWord(t.dueText, Clock::today());
        return DisplayPrefix(cellText());
    case Qt::ToolTipRole: return DisplayPrefix(cellText(), DisplayBreaks::Keep);
    case TaskItemRoles::CellTextRole: return cellText();
    case Qt::DecorationRole: {
        const int icon = iconIndex();
        return icon >= 0 ? QVariant(TaskIcons::icon(icon)) : QVariant();
    }
    case TaskItemRoles::IconIndexRole: return iconIndex();
    case TaskItemRoles::TaskIdRole: return t.id;
    case Qt::TextAlignmentRole: return TaskRowRules::cellAlignment(rule);
    case Qt::ForegroundRole: return TaskRowRules::cellForeground(t, rule, Clock::today(), look_.doneFontColor);
    case Qt::FontRole: return TaskRowRules::cellFont(t, rule);
    default: return {};
    }
}

QVariant ReviewListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return {};
    switch (role) {
    case Qt::DisplayRole: return caption(section);
    case Qt::ToolTipRole: return headerHint(section);
    case Qt::TextAlignmentRole: return TaskRowRules::cellAlignment(ruleColumn(section));
    default: return {};
    }
}

Qt::ItemFlags ReviewListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
