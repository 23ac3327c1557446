#pragma once
// The item model of the task tree: the forest of tasks shown with the
// columns, texts, icons, colours and check boxes of the task rows.
//
// Every index carries its task's id; nodes are looked up by id on each
// use, so an index never points into memory that a change could free.
#include "tasks/TaskForest.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskListLook.h"

#include <QAbstractItemModel>
#include <functional>

class TaskTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using enum TaskItemRoles::Role;
    // Mime type of a drag that started in the tree.
    static const QString DragMimeType;

    explicit TaskTreeModel(QObject* parent = nullptr);

    const TaskForest& forest() const { return forest_; }
    // Direct access for changes that keep the structure (check boxes,
    // hidden flags); the caller repaints the rows it changed with rowChanged.
    TaskForest& forest() { return forest_; }

    void setLook(const TaskListLook& look);
    const TaskListLook& look() const { return look_; }

    // Replaces every task by those load reads into the records it is
    // handed (see TaskForest::reloadByPosition): links them into the tree
    // and orders each level by the stored position.
    void reloadTasks(const TaskForest::TaskLoader& load);
    // Shows the forest built apart in one reset; fresh takes the forest
    // shown until then.
    void swapForest(TaskForest& fresh);
    void clearTasks();
    void addTask(const TaskRow& task, int parentId);
    // Puts new tasks (none in the tree yet) where a reload would place
    // them: each under the task its ParentId names (at top level when that
    // is itself or not in the tree), among its siblings by stored position,
    // equal positions by id. False, with nothing changed, when one hangs
    // under another of them or they would go to more than a few places
    // among the rows shown: a reload places those.
    bool addTasks(QVector<TaskRow> tasks);
    // Replaces the record of a task already in the tree; its box follows
    // the new progress.
    void updateTask(const TaskRow& task);
    void removeTask(int id);
    void removeTaskKeepingChildren(int id);
    // Runs a change of the tree's structure (moves, sorts); selection,
    // expansion and hidden rows stay with their tasks.
    void restructure(const std::function<void()>& change);
    void sortTree(int column, Qt::SortOrder order);
    void rowChanged(int id);

    QModelIndex indexOf(int id, int column = 0) const;
    static int idOf(const QModelIndex& index);

    // Called when the user changes a box; returns whether the change was made.
    std::function<bool(int id, Qt::CheckState state)> onUserCheck;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Drops are carried out by the window (a move of the tree), never here.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    int nodeIdAt(const QModelIndex& parent) const;

    TaskForest forest_;
    TaskListLook look_;
};
