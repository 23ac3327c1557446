#pragma once
// The goal tree of the 目标 page: one row per goal under its parent goal,
// columns 主题 (with the completion check box), 开始日期, 截止日期, 状态, 完成,
// 优先级, 类型 and the stored position (a column the page does not show).
//
// The model holds the goals' TTag records; a change of a check box by the
// user is not applied here but handed to the page (checkRequested), which
// asks, stores and then calls setTag.
#include "gtd/TTag.h"

#include <QColor>
#include <QHash>
#include <QStandardItemModel>

class GoalTreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum Column { ColSubject, ColStart, ColDue, ColState, ColProgress, ColLevel, ColKind, ColPosition, ColumnCount };
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit GoalTreeModel(QObject* parent = nullptr);

    void clearGoals();
    // Appends a goal as the last child of its parent goal (top level when the
    // parent is not in the tree); its row.
    QModelIndex appendGoal(const TTag& tag);
    // Replaces the record of a listed goal and redraws its row.
    void setTag(const TTag& tag);
    // Removes a goal's row with everything below it.
    void removeGoal(qint64 id);

    QModelIndex indexOf(qint64 id) const;
    QStandardItem* itemOf(qint64 id) const;
    qint64 idOf(const QModelIndex& index) const;
    const TTag* tagOf(qint64 id) const;
    bool contains(qint64 id) const { return items_.contains(id); }
    int goalCount() const { return int(items_.size()); }

    // The cell texts.
    static QString cellText(const TTag& tag, int column);
    // Orders two goals of one parent by a column: <0, 0 or >0, ties broken by
    // the stored position, then by id.
    static int compareGoals(const TTag& a, const TTag& b, int column);
    // Sorts every level of the tree by a column; rows keep their children.
    void sortGoals(int column, Qt::SortOrder order);

    // Moves a goal's row to position row under newParent (nullptr: top
    // level); the goal keeps its children.
    void moveGoal(qint64 id, qint64 newParentId, int row);

    void setDoneColor(const QColor& c) { doneColor_ = c; }

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The user ticked (checked) or cleared a goal's box.
    void checkRequested(qint64 id, bool checked);

private:
    QList<QStandardItem*> makeRow(const TTag& tag);
    void fillRow(QStandardItem* first, const TTag& tag);
    // The cells of a row (its items in column order), in the tree or not yet.
    void fillItems(const QList<QStandardItem*>& row, const TTag& tag);
    void sortLevel(QStandardItem* parent, int column, Qt::SortOrder order);
    QStandardItem* parentItemOf(QStandardItem* item) const;

    QHash<qint64, QStandardItem*> items_;
    QHash<qint64, TTag> tags_;
    QColor doneColor_ = QColor(0x99, 0x99, 0x99);
    bool applying_ = false;
};
