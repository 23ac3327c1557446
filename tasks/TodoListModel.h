#pragma once
// The item model of the flat task lists (to-do and delegated): one row per
// task with the list columns of TodoListRules, check boxes when asked for,
// a row filter and the lists' sort order.
//
// Each index carries its task's id. Replacing, filtering and sorting the
// rows keep the selection and the current row with their tasks.
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskListLook.h"
#include "tasks/TaskStore.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QVector>
#include <functional>

class TodoListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using enum TaskItemRoles::Role;

    explicit TodoListModel(bool checkable, QObject* parent = nullptr);

    void setLook(const TaskListLook& look);
    const TaskListLook& look() const { return look_; }

    // Replaces every record, in the order given (before sorting).
    void setRows(QVector<TaskRow> rows);
    // Adds the task's record at the end, or replaces it where it is.
    void upsert(const TaskRow& task);
    bool remove(int id);
    void clear();

    // Records, shown or not.
    bool contains(int id) const { return pos_.contains(id); }
    const TaskRow* task(int id) const;
    QVector<int> ids() const;
    int recordCount() const { return int(all_.size()); }

    // Which records are shown; none set: all.
    void setRowFilter(std::function<bool(const TaskRow&)> filter);
    void refilter();
    bool isShown(int id) const { return shownRow_.contains(id); }

    // The ids in the list's order: the shown rows, or with includeFiltered
    // every record (those the filter hides too) sorted the same way.
    QVector<int> orderedIds(bool includeFiltered) const;

    // Sorts the shown rows; column -1 keeps the order the records came in.
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    QModelIndex indexOf(int id, int column = 0) const;
    static int idOf(const QModelIndex& index);
    // The id of the shown row; 0 when there is none.
    int idAt(int row) const { return row >= 0 && row < shown_.size() ? shown_[row] : 0; }

    // Called when the user changes a box; returns whether the change was made.
    std::function<bool(int id, Qt::CheckState state)> onUserCheck;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Brings the shown rows to what the records, filter and sort say.
    void publish();
    QVector<int> wantedRows(bool includeFiltered = false) const;
    void reindexShown();

    bool checkable_;
    TaskListLook look_;
    QVector<TaskRow> all_;
    QHash<int, int> pos_;       // id -> index in all_
    QVector<int> shown_;        // ids of the shown rows, in row order
    QHash<int, int> shownRow_;  // id -> row
    std::function<bool(const TaskRow&)> filter_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
