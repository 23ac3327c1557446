#pragma once
// The task tree in memory: every task a node found by its id, its children
// in display order. No widgets; the tree model shows it and the window
// drives it. Nodes are never handed out for keeping: callers hold ids.
//
// Besides the structure it knows the rules that work on the tree alone:
// linking the loaded rows into parents, the completed-task filter, the
// check boxes with their tracking of subtasks, and the moves with the
// positions they leave to be stored.
#include "tasks/TaskStore.h"

#include <QDate>
#include <QHash>
#include <QVector>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TaskForest {
public:
    // The id under which the top-level tasks hang.
    static constexpr int RootId = INT_MIN;

    // A task's record and its state in the tree; where it hangs (parent,
    // row, children) is asked of the forest by id.
    struct Node {
        TaskRow task;
        Qt::CheckState check = Qt::Unchecked;
        bool hidden = false;                // hidden by the completed-task filter
    };

    // A box that changed, and whether the user changed it (direct) or it
    // followed another box.
    struct CheckChange {
        int id = 0;
        Qt::CheckState from = Qt::Unchecked;
        Qt::CheckState to = Qt::Unchecked;
        bool direct = false;
    };

    enum class DropPosition { Above, On, Below };

    // What a move leaves to be stored and shown.
    struct MoveResult {
        int id = 0;
        QVector<TaskPositionWrite> writes;
        int expandId = RootId;              // a task to expand afterwards
    };

    void clear();
    // Links the tasks, read in this order, into a forest: each starts at top
    // level, then each top-level task goes under the task its ParentId
    // names unless that is itself, missing or one of its own subtasks.
    void build(QVector<TaskRow> tasks);
    // build, then sortByPosition, in one go.
    void buildByPosition(QVector<TaskRow> tasks);
    // Hands out one record after another, to be read into.
    using RecordSource = std::function<TaskRow&()>;
    // Reads tasks into the records it is handed; false when reading failed.
    using TaskLoader = std::function<bool(const RecordSource&)>;
    // Replaces every task by those load reads, linked and ordered as
    // buildByPosition does. The records handed out are the forest's own (a
    // previous task's record is written over rather than freed); when load
    // fails the forest is left empty.
    void reloadByPosition(const TaskLoader& load);
    // The same in steps, for a forest built apart from the one shown: each
    // task is read into the record at its place (0, 1, 2, … in the order
    // read), then linkRecords links and orders the first count of them as
    // reloadByPosition does.
    TaskRow& recordAt(size_t place);
    void linkRecords(size_t count) { linkPlaced(count, true); }

    int count() const { return count_; }
    bool contains(int id) const { return findSlot(id) != kNoSlot; }
    Node* node(int id);
    const Node* node(int id) const;
    const TaskRow* task(int id) const;
    const QVector<int>& childrenOf(int id) const;
    int parentOf(int id) const;
    int rowOf(int id) const;
    // 0 for a top-level task.
    int levelOf(int id) const;
    // True when id is root or lies below it.
    bool inSubtree(int id, int root) const;
    // Every task below id, depth first, a node before its children.
    QVector<int> descendants(int id) const;
    // Every task in display order, depth first.
    QVector<int> treeOrder() const;
    // Calls visit with every task, in no particular order.
    template <class Visit>
    void forEachTask(Visit&& visit) const
    {
        for (size_t s = 0; s < slotIds_.size(); ++s)
            if (slotIds_[s] != RootId) visit(slotNode(s).task);
    }
    // Calls visit with the id and node of every task, in no particular order.
    template <class Visit>
    void forEachNode(Visit&& visit) const
    {
        for (size_t s = 0; s < slotIds_.size(); ++s)
            if (slotIds_[s] != RootId) {
                const Node& n = slotNode(s);
                visit(slotIds_[s], n);
            }
    }

    // Appends a task as the last child of parent (RootId: top level).
    void add(const TaskRow& task, int parent);
    // Puts new tasks (none in the forest yet) among the children of parent
    // (in the forest, or RootId) from row at on, in the order given; the
    // children from at on move down after them.
    void insertChildren(int parent, int at, const TaskRow* tasks, qsizetype count);
    // Removes the task with its subtree.
    void removeSubtree(int id);
    // Removes the task, its children taking its place among its siblings.
    void removeKeepingChildren(int id);
    // Moves id to index among the children of newParent (index counted
    // without id). False when newParent is id or one of its subtasks.
    bool move(int id, int newParent, int index);
    // Sorts every level; ties keep their order.
    void sort(const std::function<bool(const TaskRow&, const TaskRow&)>& less);
    // Sorts every level by the stored position (NodeIndex), equal positions
    // by id: the order of the manual-order column, ascending.
    void sortByPosition();

    // Whether the completed-task filter shows the task: with the box
    // checked mode 0 shows all, -1 hides completed tasks, 100 shows only
    // completed ones, N (1, 3, 5, 7, 30) hides tasks completed N or more
    // days before today (and completed ones without completion time); with
    // the box unchecked mode 0 hides completed tasks and every other mode
    // shows all.
    static bool passesFilter(const TaskRow& task, int mode, bool box, const QDate& today);
    void applyFilter(int mode, bool box, const QDate& today);

    static Qt::CheckState checkStateFor(const TaskRow& task);
    // Sets the box of id. With track, the subtasks take the same state and
    // each parent follows its children (mixed when they differ). Returns
    // every box that changed, the direct one first.
    QVector<CheckChange> setCheck(int id, Qt::CheckState state, bool track);

    // The moves of the tree; each returns nothing when there is no move to
    // make. In: under the nearest shown previous sibling, as its last child.
    // Out: after its parent. Up/Down: before the nearest shown previous /
    // after the nearest shown next sibling. Drop: onto target as its first
    // child, or before / after it.
    std::optional<MoveResult> moveOut(int id);
    std::optional<MoveResult> moveIn(int id);
    std::optional<MoveResult> moveUp(int id);
    std::optional<MoveResult> moveDown(int id);
    std::optional<MoveResult> drop(int id, int target, DropPosition position);

private:
    // Where a task hangs: kept apart from the large records, so walking the
    // tree (the view's layout, the links made on a load) reads little memory.
    struct Links {
        int parent = RootId;
        int row = 0;                        // index among its siblings
        QVector<int> children;
    };

    // Links the records in the first filled places, read in that order.
    void linkPlaced(size_t filled, bool byPosition);
    // Swaps the records into the first places, then links them.
    void placeAndLink(QVector<TaskRow>& tasks, bool byPosition);
    QVector<int>& childList(int id);
    void renumber(int parent);
    MoveResult finishMove(int id, int oldParent, int oldLevel);

    // The nodes live in blocks that never move (a node stays where it is
    // while others come and go), found by id through an index; the place of
    // a removed node is used again.
    //
    // Ids from 0 up to a bound that grows with the forest are found in a
    // plain table (the account's ids are mostly dense); any other id in a
    // hash. An id is in exactly one of the two.
    static constexpr size_t kBlockSize = 256;
    static constexpr size_t kNoSlot = size_t(-1);
    Node& slotNode(size_t slot) const { return blocks_[slot / kBlockSize][slot % kBlockSize]; }
    Links& slotLinks(size_t slot) const { return linkBlocks_[slot / kBlockSize][slot % kBlockSize]; }
    size_t findSlot(int id) const
    {
        if (size_t(unsigned(id)) < denseSlots_.size()) return size_t(denseSlots_[size_t(id)]) - 1;
        const auto it = sparseSlots_.constFind(id);
        return it == sparseSlots_.cend() ? kNoSlot : *it;
    }
    Node* findNode(int id) const;
    Node& nodeAt(int id) const; // one that exists
    Links* findLinks(int id) const;
    Links& linksAt(int id) const; // of one that exists
    void addBlock();
    Node& addNode(int id);      // a new empty node for an id not in the forest
    void eraseNode(int id);
    void indexSlot(int id, size_t slot);
    // How far the plain table may reach for a forest of count tasks.
    static size_t denseReach(size_t count) { return 16 * count + 65536; }

    std::vector<std::unique_ptr<Node[]>> blocks_;
    std::vector<std::unique_ptr<Links[]>> linkBlocks_; // block by block with blocks_
    std::vector<int> slotIds_;      // the id each place holds; RootId when free
    std::vector<size_t> freeSlots_;
    std::vector<quint32> denseSlots_; // slot + 1 of each id below its size; 0 when absent
    QHash<int, size_t> sparseSlots_;
    int count_ = 0;
    QVector<int> roots_;
};
