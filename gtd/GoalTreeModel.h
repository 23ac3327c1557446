#pragma once
// The goal tree of the 目标 page: one row per goal under its parent goal,
// columns 主题 (with the completion check box), 开始日期, 截止日期, 状态, 完成,
// 优先级, 类型 and the stored position (a column the page does not show).
//
// The model holds the goals' GoalNode records, one node each; cell texts are
// made when a view asks for them, so a large account costs one node per
// goal, not an item per cell. A change of a check box by the user is not
// applied here but handed to the page (checkRequested), which asks, stores
// and then calls setTag.
#include "gtd/GoalNode.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QHash>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class GoalTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { ColSubject, ColStart, ColDue, ColState, ColProgress, ColLevel, ColKind, ColPosition, ColumnCount };
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit GoalTreeModel(QObject* parent = nullptr);
    ~GoalTreeModel() override;

    void clearGoals();
    // Calls visit with the row of every goal that has sub-goals, parents
    // before their children.
    void forEachParent(const std::function<void(const QModelIndex&)>& visit) const;
    // Replaces every goal by those read hands over, in one reset: read
    // hands each goal to keep as it is read (the first kept is number 0,
    // the next 1, ...) and becomes its node there; then it calls place with
    // those numbers in tree order, each goal appended as appendGoal does.
    using GoalKeep = std::function<void(GoalNode&&)>;
    using GoalPlace = std::function<void(qsizetype)>;
    void setGoals(const std::function<void(const GoalKeep&, const GoalPlace&)>& read);
    // The same a step at a time, in a model apart from any view whose tree
    // the shown model then takes: startFill(), each goal to keepGoal() and
    // placeGoal() as setGoals() hands them over, endFill().
    // expected: how many goals will come (room made for them at once).
    void startFill(qint64 expected = 0);
    void keepGoal(GoalNode&& tag);
    void placeGoal(qsizetype number);
    void endFill();
    // Takes the tree of other (which is left empty) in one reset.
    void takeTree(GoalTreeModel& other);
    // Appends a goal as the last child of its parent goal (top level when the
    // parent is not in the tree); its row.
    QModelIndex appendGoal(const GoalNode& tag);
    // Replaces the record of a listed goal and redraws its row.
    void setTag(const GoalNode& tag);
    // Removes a goal's row with everything below it.
    void removeGoal(qint64 id);

    QModelIndex indexOf(qint64 id) const;
    qint64 idOf(const QModelIndex& index) const;
    const GoalNode* tagOf(qint64 id) const;
    bool contains(qint64 id) const { return nodes_.contains(id); }
    int goalCount() const { return int(nodes_.size()); }

    // The cell texts.
    static QString cellText(const GoalNode& tag, int column);
    // Orders two goals of one parent by a column: <0, 0 or >0, ties broken by
    // the stored position, then by id.
    static int compareGoals(const GoalNode& a, const GoalNode& b, int column);
    // Sorts every level of the tree by a column; rows keep their children.
    void sortGoals(int column, Qt::SortOrder order);

    // Moves a goal's row to position row under newParent (nullptr: top
    // level); the goal keeps its children.
    void moveGoal(qint64 id, qint64 newParentId, int row);

    void setDoneColor(const QColor& c) { doneColor_ = c; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;

Q_SIGNALS:
    // The user ticked (checked) or cleared a goal's box.
    void checkRequested(qint64 id, bool checked);

private:
    struct Node {
        GoalNode tag;
        Node* parent = nullptr;
        int row = 0; // position among the parent's children
        QVector<Node*> children;
    };

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(const Node* node, int column = 0) const;
    // A new node (from the pool) for tag, not yet in the tree.
    Node* make(GoalNode&& tag);
    // Puts a made node in the tree as the last child of its parent (top
    // level when the parent is not in the tree).
    void link(Node* n);
    // A new node for tag, linked; slot, its entry in nodes_, is set to it.
    Node* attach(GoalNode tag, Node*& slot);
    void dropNodes();
    static void renumber(Node* parent, int from = 0);
    void sortLevel(Node* parent, int column, Qt::SortOrder order);
    // Runs a change of the tree's shape with the views' remembered rows
    // carried to where their goals went.
    void relayout(const std::function<void()>& change);
    void forget(Node* node);

    Node root_;
    QHash<qint64, Node*> nodes_;
    // The nodes live in blocks owned here, freed together when the tree is
    // refilled or cleared (one allocation per block, not one per goal).
    struct NodeBlock {
        Node* nodes = nullptr; // room for size nodes, the first used made
        int size = 0;
        int used = 0;
    };
    std::vector<NodeBlock> pool_;
    // The nodes made by keepGoal, by their numbers, until endFill().
    std::vector<Node*> made_;
    QColor doneColor_ = QColor(0x99, 0x99, 0x99);
};
