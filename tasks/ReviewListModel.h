#pragma once
// The item model of the review list: the found tasks as flat rows, or the
// groups of a grouping as header rows (id -1) with the tasks under them.
// The columns are those of the flat task lists; the completed-task filter
// sets hidden flags that the page hands on to its view.
#include "tasks/ReviewGrouping.h"
#include "tasks/TaskListLook.h"
#include "tasks/TaskStore.h"

#include <QAbstractItemModel>
#include <QPair>

class ReviewListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        Subject = 0, Due, Importance, Progress, Delegates, Reminder, Attachment, Repeats, Notes, SixPoint,
        Start, Modified, Completed, ColumnCount
    };
    // Filters of the completed tasks.
    enum Filter { ShowCompleted = 0, HideCompleted, OnlyCompleted };

    explicit ReviewListModel(QObject* parent = nullptr);

    // The column of the task row rules a list column shows.
    static int ruleColumn(int column);
    static QString caption(int column);
    static QString headerHint(int column);
    static int designWidth(int column);
    static bool isIconColumn(int column);

    void setLook(const TaskListLook& look);

    void clear();
    void setRows(const QVector<TaskRow>& rows);
    void setGroups(const QVector<ReviewGroup>& groups);
    bool isGrouped() const { return grouped_; }

    // Hides completed or unfinished task rows; group headers keep their flag.
    void applyFilter(Filter filter);
    bool isHidden(const QModelIndex& index) const;

    // Sorts every level by a list column.
    void sortRows(int column, Qt::SortOrder order);

    // Copies a refreshed task into each of its rows (all but its start,
    // modification, level, type and delegate-name fields).
    void updateTask(const TaskRow& task);
    // Removes every row of the task.
    void removeTask(int id);
    bool containsTask(int id) const;

    // The record of a row; nullptr for an invalid index.
    const TaskRow* record(const QModelIndex& index) const;
    // Each header row with children: its caption and the number of its
    // children that are not hidden, in list order.
    QVector<QPair<QString, int>> visibleGroupCounts() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Item {
        TaskRow task;
        bool hidden = false;
        int key = 0;            // unique in the model, follows the row through sorts
    };
    struct Root {
        Item item;
        QVector<Item> children;
    };
    const Item* itemAt(const QModelIndex& index) const;

    QVector<Root> roots_;
    void dropRoots();
    bool grouped_ = false;
    int nextKey_ = 1;
    TaskListLook look_;
};
