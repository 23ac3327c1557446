/*
 * Shows a TaskForest to Qt's views as a tree of rows and columns. An index holds only a task id,
 * which each call looks up in the forest again, while TaskRowRules supplies texts, icons and fonts
 * for the cells. Changes reach the views in three ways: a reset when the whole forest is replaced,
 * row inserts and removals for single places, and restructure when tasks move or are sorted. The
 * begin call has to come before the forest changes and the end call after it, or the views work
 * with rows that no longer match. A box ticked by the user is not stored here but handed to
 * onUserCheck.
 */
#include "tasks/TaskTreeModel.h"
#include "core/TextRoutines.h"

#include "platform/Clock.h"
#include "tasks/TaskIcons.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskStore.h"

#include <QMimeData>
#include <QSet>
#include <algorithm>
#include <vector>

const QString TaskTreeModel::DragMimeType = QStringLiteral("application/x-quillmarch-task-ids");

TaskTreeModel::TaskTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void TaskTreeModel::setLook(const TaskListLook& look)
{
    look_ = look;
    // With no tasks the last row would be -1 and index() would give an invalid corner, so an empty
    // tree sends nothing.
    if (forest_.count() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, TaskRowRules::ColumnCount - 1));
}

int TaskTreeModel::idOf(const QModelIndex& index)
{
    return index.isValid() ? int(index.internalId()) : TaskForest::RootId;
}

int TaskTreeModel::nodeIdAt(const QModelIndex& parent) const
{
    return parent.isValid() ? int(parent.internalId()) : TaskForest::RootId;
}

// Asks the forest for the task's present row, so the result holds only until the next change of
// structure. An id without a row gives an invalid index. The cast through quint32 keeps a negative
// id from being widened with its sign: -5 is stored as 4294967291, and int() turns that back into
// -5.
QModelIndex TaskTreeModel::indexOf(int id, int column) const
{
    const int row = forest_.rowOf(id);
    if (row < 0) return {};
    return createIndex(row, column, quintptr(quint32(id)));
}

QModelIndex TaskTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= TaskRowRules::ColumnCount || row < 0) return {};
    // Children hang under column 0 alone, as Qt's views expect; rowCount keeps the same rule, and
    // the two have to agree.
    if (parent.isValid() && parent.column() != 0) return {};
    const QVector<int>& kids = forest_.childrenOf(nodeIdAt(parent));
    if (row >= kids.size()) return {};
    return createIndex(row, column, quintptr(quint32(kids[row])));
}

QModelIndex TaskTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return {};
    const int p = forest_.parentOf(int(child.internalId()));
    // A parent index is given in column 0 whatever column the child is in, so that all cells of a
    // row name the same parent.
    return p == TaskForest::RootId ? QModelIndex() : indexOf(p, 0);
}

int TaskTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    return int(forest_.childrenOf(nodeIdAt(parent)).size());
}

int TaskTreeModel::columnCount(const QModelIndex&) const { return TaskRowRules::ColumnCount; }

bool TaskTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TaskTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const TaskForest::Node* n = forest_.node(int(index.internalId()));
    // An index may outlive its task; its id then finds no node and the cell is empty.
    if (!n) return {};
    const TaskRow& t = n->task;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (TaskRowRules::isIconColumn(column)) return QString();
        if (column == TaskRowRules::Due) return TaskRowRules::dueWord(t.dueText, Clock::today());
        return DisplayPrefix(TaskRowRules::cellText(t, column));
    case Qt::ToolTipRole:
        return DisplayPrefix(TaskRowRules::cellText(t, column), DisplayBreaks::Keep);
    case CellTextRole:
        // The row may hold a shortened subject. This role fetches the whole one, while display and
        // tooltip use what the row holds.
        if (column == TaskRowRules::Subject && t.subjectCut) return TaskStore::wholeSubject(t);
        return TaskRowRules::cellText(t, column);
    case Qt::DecorationRole: {
        const int icon = TaskRowRules::iconIndex(t, column);
        return icon >= 0 ? QVariant(TaskIcons::icon(icon)) : QVariant();
    }
    case IconIndexRole:
        return TaskRowRules::iconIndex(t, column);
    case TaskIdRole:
        return t.id;
    case Qt::CheckStateRole:
        return column == TaskRowRules::Subject ? QVariant(int(n->check)) : QVariant();
    case Qt::TextAlignmentRole:
        return TaskRowRules::cellAlignment(column);
    case Qt::ForegroundRole:
        return TaskRowRules::cellForeground(t, column, Clock::today(), look_.doneFontColor);
    case Qt::FontRole:
        return TaskRowRules::cellFont(t, column);
    default:
        return {};
    }
}

// Accepts only a tick in the subject column and lets onUserCheck decide; its answer becomes the
// result. No dataChanged is sent from here, so a handler that changes the box has to get the row
// repainted, which updateTask and rowChanged do.
bool TaskTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != TaskRowRules::Subject) return false;
    const int id = int(index.internalId());
    if (!forest_.contains(id) || !onUserCheck) return false;
    return onUserCheck(id, Qt::CheckState(value.toInt()));
}

QVariant TaskTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return {};
    switch (role) {
    case Qt::DisplayRole: return TaskRowRules::caption(section);
    case Qt::ToolTipRole: return TaskRowRules::headerHint(section);
    case Qt::TextAlignmentRole: return TaskRowRules::cellAlignment(section);
    default: return {};
    }
}

Qt::ItemFlags TaskTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == TaskRowRules::Subject) f |= Qt::ItemIsUserCheckable;
    return f;
}

QStringList TaskTreeModel::mimeTypes() const { return {DragMimeType}; }

QMimeData* TaskTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    for (const QModelIndex& i : indexes) {
        // A selected row arrives as one index per column; counting column 0 alone names each task
        // once. Rows of tasks 12 and 40 give the text 12,40.
        if (i.column() != 0) continue;
        ids << QString::number(idOf(i));
    }
    auto* data = new QMimeData;
    data->setData(DragMimeType, ids.join(QLatin1Char(',')).toLatin1());
    return data;
}

Qt::DropActions TaskTreeModel::supportedDragActions() const { return Qt::MoveAction | Qt::CopyAction; }
Qt::DropActions TaskTreeModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

bool TaskTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return data && data->hasFormat(DragMimeType);
}

bool TaskTreeModel::dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) { return false; }

void TaskTreeModel::reloadTasks(const TaskForest::TaskLoader& load)
{
    beginResetModel();
    forest_.reloadByPosition(load);
    endResetModel();
}

void TaskTreeModel::swapForest(TaskForest& fresh)
{
    beginResetModel();
    // The old tasks leave through fresh instead of being freed between the two reset calls.
    std::swap(forest_, fresh);
    endResetModel();
}

void TaskTreeModel::clearTasks()
{
    beginResetModel();
    forest_.clear();
    endResetModel();
}

// Appends the task after its parent's last child, whatever its stored position. An id already
// present is ignored, and an unknown parent means top level.
void TaskTreeModel::addTask(const TaskRow& task, int parentId)
{
    if (forest_.contains(task.id)) return;
    if (parentId != TaskForest::RootId && !forest_.contains(parentId)) parentId = TaskForest::RootId;
    const QModelIndex parent = parentId == TaskForest::RootId ? QModelIndex() : indexOf(parentId);
    const int row = rowCount(parent);
    beginInsertRows(parent, row, row);
    forest_.add(task, parentId);
    endInsertRows();
}

bool TaskTreeModel::addTasks(QVector<TaskRow> tasks)
{
    // Beyond this many runs of new rows a reload is as quick.
    constexpr qsizetype kMostRuns = 32;
    // Every check that can refuse the batch runs before the first insert, so a false result leaves
    // the forest as it was. The root's id, an id already shown and an id given twice are refused.
    QSet<int> fresh;
    fresh.reserve(tasks.size());
    for (const TaskRow& t : std::as_const(tasks)) {
        if (t.id == TaskForest::RootId || forest_.contains(t.id) || fresh.contains(t.id)) return false;
        fresh.insert(t.id);
    }
    auto parentOf = [this](const TaskRow& t) {
        return t.parentId != t.id && forest_.contains(t.parentId) ? t.parentId : TaskForest::RootId;
    };
    for (const TaskRow& t : std::as_const(tasks))
        if (t.parentId != t.id && fresh.contains(t.parentId)) return false;
    // By parent, then as siblings are ordered.
    std::vector<std::pair<int, qsizetype>> order; // parent, place in tasks
    order.reserve(size_t(tasks.size()));
    for (qsizetype i = 0; i < tasks.size(); ++i) order.emplace_back(parentOf(tasks[i]), i);
    std::sort(order.begin(), order.end(), [&tasks](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        const TaskRow &x = tasks[a.second], &y = tasks[b.second];
        return std::pair(x.nodeIndex, x.id) < std::pair(y.nodeIndex, y.id);
    });
    // Where each goes among the siblings there, and the runs that go to
    // one place together.
    struct Run {
        int parent;
        int at;
        qsizetype first; // in sorted
        qsizetype count;
    };
    std::vector<Run> runs;
    QVector<TaskRow> sorted;
    sorted.reserve(tasks.size());
    for (const auto& [parent, i] : order) {
        TaskRow& t = tasks[i];
        const QVector<int>& siblings = forest_.childrenOf(parent);
        // Finds the first sibling that sorts after the new task. With siblings (10, id 3) and (20,
        // id 5), new tasks (10, id 8) and (15, id 9) both get place 1 and share a run, while (30,
        // id 2) gets place 2 and starts another.
        const auto after = std::upper_bound(siblings.cbegin(), siblings.cend(), std::pair(t.nodeIndex, t.id),
                                            [this](const std::pair<int, int>& key, int sibling) {
                                                return key < std::pair(forest_.task(sibling)->nodeIndex, sibling);
                                            });
        const int at = int(after - siblings.cbegin());
        if (runs.empty() || runs.back().parent != parent || runs.back().at != at) {
            // Siblings out of their stored order (a column's order) are
            // placed by a reload too.
            if (qsizetype(runs.size()) == kMostRuns || (!runs.empty() && runs.back().parent == parent && runs.back().at > at))
                return false;
            runs.push_back({parent, at, sorted.size(), 0});
        }
        ++runs.back().count;
        sorted.append(std::move(t));
    }
    // From the last run back, so the places of those before still hold.
    for (auto r = runs.crbegin(); r != runs.crend(); ++r) {
        // Looked up anew for each run, as an insert among the parent's own siblings may have
        // shifted its row.
        const QModelIndex parent = r->parent == TaskForest::RootId ? QModelIndex() : indexOf(r->parent);
        // Qt wants the last row inclusive: three tasks at place 4 are rows 4 to 6.
        beginInsertRows(parent, r->at, r->at + int(r->count) - 1);
        forest_.insertChildren(r->parent, r->at, sorted.constData() + r->first, r->count);
        endInsertRows();
    }
    return true;
}

// Replaces the record where it stands; a new parent or position in it does not move the row.
void TaskTreeModel::updateTask(const TaskRow& task)
{
    TaskForest::Node* n = forest_.node(task.id);
    if (!n) return;
    n->task = task;
    // Progress 100 ticks the box. Below that only a full tick is taken away: at 60 a ticked box is
    // cleared, but a partly ticked one stays.
    if (task.progress == 100) n->check = Qt::Checked;
    else if (n->check == Qt::Checked) n->check = Qt::Unchecked;
    rowChanged(task.id);
}

void TaskTreeModel::removeTask(int id)
{
    if (!forest_.contains(id)) return;
    const QModelIndex i = indexOf(id);
    // Announcing the top row is enough, since its descendants go with it.
    beginRemoveRows(i.parent(), i.row(), i.row());
    forest_.removeSubtree(id);
    endRemoveRows();
}

void TaskTreeModel::removeTaskKeepingChildren(int id)
{
    if (!forest_.contains(id)) return;
    restructure([&] { forest_.removeKeepingChildren(id); });
}

// Notes each persistent index as task id and column, runs the change, then points it at the row
// the task has now. If task 7 moves from row 3 to row 0, its selection follows. A task the change
// removed maps to an invalid index, which drops it.
void TaskTreeModel::restructure(const std::function<void()>& change)
{
    // Sent before the list is taken, because views may create persistent indexes in answer to it
    // and those must be carried over too.
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QVector<QPair<int, int>> keys;
    keys.reserve(before.size());
    for (const QModelIndex& i : before) keys.append({idOf(i), i.column()});
    change();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [id, column] : keys) after.append(indexOf(id, column));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

// Leaves siblings in the column's order, not the stored one, so a later addTasks may refuse its
// batch.
void TaskTreeModel::sortTree(int column, Qt::SortOrder order)
{
    restructure([&] { forest_.sort(TaskRowRules::Comparer(column, order)); });
}

void TaskTreeModel::rowChanged(int id)
{
    if (!forest_.contains(id)) return;
    Q_EMIT dataChanged(indexOf(id, 0), indexOf(id, TaskRowRules::ColumnCount - 1));
}
