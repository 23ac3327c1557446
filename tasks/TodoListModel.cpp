/*
 * Holds all records in all_ and the ids of the visible ones in shown_, and tells views about
 * changes step by step instead of resetting. setRows(), upsert(), remove(), setRowFilter() and
 * sortBy() change their own state and then call publish(), which asks wantedRows() for the target
 * list and brings shown_ to it. The hashes pos_ and shownRow_ mirror the positions in the two
 * vectors and must be renewed whenever those shift. An index carries a task id, so data() looks up
 * the record afresh on each call.
 */
#include "tasks/TodoListModel.h"
#include "core/TextRoutines.h"

#include "platform/Clock.h"
#include "tasks/TaskIcons.h"
#include "tasks/TaskRowRules.h"
#include "tasks/TaskStore.h"
#include "tasks/TodoListRules.h"

#include <QSet>
#include <algorithm>

TodoListModel::TodoListModel(bool checkable, QObject* parent) : QAbstractItemModel(parent), checkable_(checkable) {}

void TodoListModel::setLook(const TaskListLook& look)
{
    look_ = look;
    // With no rows index(0, 0) would be invalid, so the signal goes out only when something is
    // shown.
    if (!shown_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, TodoListRules::ColumnCount - 1));
}

int TodoListModel::idOf(const QModelIndex& index)
{
    return index.isValid() ? int(index.internalId()) : 0;
}

// Gives an invalid index for a record the filter hides, since only shown ids are in shownRow_.
QModelIndex TodoListModel::indexOf(int id, int column) const
{
    const auto it = shownRow_.constFind(id);
    if (it == shownRow_.constEnd()) return {};
    return createIndex(*it, column, quintptr(quint32(id)));
}

// The pointer leads into all_, so it holds only until the records next change.
const TaskRow* TodoListModel::task(int id) const
{
    const auto it = pos_.constFind(id);
    return it == pos_.constEnd() ? nullptr : &all_[*it];
}

QVector<int> TodoListModel::ids() const
{
    QVector<int> out;
    out.reserve(all_.size());
    for (const TaskRow& t : all_) out.append(t.id);
    return out;
}

void TodoListModel::setRows(QVector<TaskRow> rows)
{
    all_.clear();
    pos_.clear();
    all_.reserve(rows.size());
    pos_.reserve(rows.size());
    for (TaskRow& t : rows) {
        // The first record of a repeated id wins: ids 5, 7, 5 leave two records, with 7 at
        // position 1.
        if (pos_.contains(t.id)) continue;
        pos_.insert(t.id, int(all_.size()));
        all_.append(std::move(t));
    }
    publish();
}

void TodoListModel::upsert(const TaskRow& task)
{
    const auto it = pos_.constFind(task.id);
    if (it != pos_.constEnd()) {
        all_[*it] = task;
    } else {
        pos_.insert(task.id, int(all_.size()));
        all_.append(task);
    }
    // A replaced record keeps its place in all_, yet its new values may hide its row or move it
    // under the current sort.
    publish();
}

bool TodoListModel::remove(int id)
{
    const auto it = pos_.constFind(id);
    if (it == pos_.constEnd()) return false;
    all_.remove(*it);
    // Records behind the removed one move up by one, so their stored positions are stale. They
    // must be right before publish(), because views may call data() while its signals go out.
    pos_.clear();
    for (int i = 0; i < all_.size(); ++i) pos_.insert(all_[i].id, i);
    publish();
    return true;
}

void TodoListModel::clear() { setRows({}); }

void TodoListModel::setRowFilter(std::function<bool(const TaskRow&)> filter)
{
    filter_ = std::move(filter);
    publish();
}

// For when something the filter depends on has changed but the filter function itself has not.
void TodoListModel::refilter() { publish(); }

void TodoListModel::sortBy(int column, Qt::SortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    publish();
}

QVector<int> TodoListModel::orderedIds(bool includeFiltered) const { return wantedRows(includeFiltered); }

QVector<int> TodoListModel::wantedRows(bool includeFiltered) const
{
    // Pointers are sorted rather than records, which leaves all_ in its incoming order for a later
    // sort by column -1.
    std::vector<const TaskRow*> kept;
    kept.reserve(size_t(all_.size()));
    for (const TaskRow& t : all_)
        if (includeFiltered || !filter_ || filter_(t)) kept.push_back(&t);
    if (sortColumn_ >= 0 && sortColumn_ < TodoListRules::ColumnCount)
        TaskRowRules::sortRecords(kept, TodoListRules::ruleColumn(sortColumn_), sortOrder_);
    QVector<int> rows;
    rows.reserve(qsizetype(kept.size()));
    for (const TaskRow* t : kept) rows.append(t->id);
    return rows;
}

void TodoListModel::reindexShown()
{
    shownRow_.clear();
    shownRow_.reserve(shown_.size());
    for (int r = 0; r < shown_.size(); ++r) shownRow_.insert(shown_[r], r);
}

// Works in three steps: removals, additions, reorder. Shown 1, 2, 3, 4 with 4, 5, 1 wanted first
// loses rows 1 to 2, giving 1, 4; then 5 is appended, giving 1, 4, 5; the layout change then makes
// it 4, 5, 1. A reset would lose the selection and the current row.
void TodoListModel::publish()
{
    const QVector<int> wanted = wantedRows();
    const QSet<int> keep(wanted.cbegin(), wanted.cend());

    // Rows that go, in runs from the bottom.
    for (int r = int(shown_.size()) - 1; r >= 0;) {
        if (keep.contains(shown_[r])) {
            --r;
            continue;
        }
        // The inner loop stops on the kept row above the run, so the run is r + 1 to last. Going
        // upwards keeps the row numbers still to be examined valid.
        const int last = r;
        while (r >= 0 && !keep.contains(shown_[r])) --r;
        beginRemoveRows({}, r + 1, last);
        shown_.remove(r + 1, last - r);
        // The id lookup is renewed before the end signal, since views may ask for indexes as soon
        // as they hear it.
        reindexShown();
        endRemoveRows();
    }
    // Rows that come, at the end.
    QVector<int> added;
    for (int id : wanted)
        if (!shownRow_.contains(id)) added.append(id);
    if (!added.isEmpty()) {
        const int first = int(shown_.size());
        beginInsertRows({}, first, first + int(added.size()) - 1);
        shown_ += added;
        reindexShown();
        endInsertRows();
    }
    // Then the order. (Not QVector's ==: for an empty list that never held
    // a row it hands memcmp a null pointer.)
    const bool sameOrder = shown_.size() == wanted.size() && std::equal(shown_.cbegin(), shown_.cend(), wanted.cbegin());
    if (!sameOrder) {
        Q_EMIT layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        QVector<QPair<int, int>> keys;
        keys.reserve(before.size());
        // Persistent indexes hold old row numbers, so each is noted by id and column and looked up
        // again after the reorder. Both lists hold the same ids by now, so every one finds its new
        // row.
        for (const QModelIndex& i : before) keys.append({idOf(i), i.column()});
        shown_ = wanted;
        reindexShown();
        QModelIndexList after;
        after.reserve(before.size());
        for (const auto& [id, column] : keys) after.append(indexOf(id, column));
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged();
    }
    // Rows that stayed may have new contents after upsert() or setRows(), and no record of which
    // is kept, so the whole range is announced.
    if (!shown_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, TodoListRules::ColumnCount - 1));
}

QModelIndex TodoListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= shown_.size() || column < 0 || column >= TodoListRules::ColumnCount)
        return {};
    return createIndex(row, column, quintptr(quint32(shown_[row])));
}

QModelIndex TodoListModel::parent(const QModelIndex&) const { return {}; }

int TodoListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

int TodoListModel::columnCount(const QModelIndex&) const { return TodoListRules::ColumnCount; }

QVariant TodoListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const TaskRow* tp = task(idOf(index));
    // remove() and setRows() change the records before publish() withdraws the rows, so a view can
    // briefly ask about a task that is gone; it gets empty values.
    if (!tp) return {};
    const TaskRow& t = *tp;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (TodoListRules::isIconColumn(column)) return QString();
        if (column == TodoListRules::Due) return TaskRowRules::dueWord(t.dueText, Clock::today());
        return DisplayPrefix(TodoListRules::cellText(t, column));
    case Qt::ToolTipRole:
        return DisplayPrefix(TodoListRules::cellText(t, column), DisplayBreaks::Keep);
    case CellTextRole:
        // A subject marked as cut is fetched whole through the store; the display and tooltip
        // roles use the text held in the record.
        if (column == TodoListRules::Subject && t.subjectCut) return TaskStore::wholeSubject(t);
        return TodoListRules::cellText(t, column);
    case Qt::DecorationRole: {
        const int icon = TodoListRules::iconIndex(t, column);
        return icon >= 0 ? QVariant(TaskIcons::icon(icon)) : QVariant();
    }
    case IconIndexRole:
        return TodoListRules::iconIndex(t, column);
    case TaskIdRole:
        return t.id;
    case Qt::CheckStateRole:
        if (!checkable_ || column != TodoListRules::Subject) return {};
        // Only a progress of exactly 100 shows as checked; 99 does not.
        return int(t.progress == 100 ? Qt::Checked : Qt::Unchecked);
    case Qt::TextAlignmentRole:
        return TaskRowRules::cellAlignment(TodoListRules::ruleColumn(column));
    case Qt::ForegroundRole:
        return TaskRowRules::cellForeground(t, TodoListRules::ruleColumn(column), Clock::today(), look_.doneFontColor);
    case Qt::FontRole:
        return TaskRowRules::cellFont(t, TodoListRules::ruleColumn(column));
    default:
        return {};
    }
}

// Changes no record and emits nothing itself: the box follows the record's progress, so it moves
// only once the handler's work leads to new rows.
bool TodoListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkable_ || role != Qt::CheckStateRole || !index.isValid() || index.column() != TodoListRules::Subject)
        return false;
    const int id = idOf(index);
    if (!contains(id) || !onUserCheck) return false;
    return onUserCheck(id, Qt::CheckState(value.toInt()));
}

QVariant TodoListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return {};
    switch (role) {
    case Qt::DisplayRole: return TodoListRules::caption(section);
    case Qt::ToolTipRole: return TodoListRules::headerHint(section);
    case Qt::TextAlignmentRole: return TaskRowRules::cellAlignment(TodoListRules::ruleColumn(section));
    default: return {};
    }
}

Qt::ItemFlags TodoListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The same condition guards the check state in data() and setData(), so a box is offered just
    // where it can be read and changed.
    if (checkable_ && index.column() == TodoListRules::Subject) f |= Qt::ItemIsUserCheckable;
    return f;
}
