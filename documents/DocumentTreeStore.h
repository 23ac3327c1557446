#pragma once
// Moves in the references tree: each command one transaction of the account
// connection (all or nothing), announcing the moved rows after it committed.
// Depths below a moved group follow it (nodelevel of every level below).
#include <QList>

class Database;

class DocumentTreeStore {
public:
    explicit DocumentTreeStore(Database& db) : db_(db) {}

    // Puts id under parentId at depth level with order index.
    bool moveTo(qint64 id, qint64 parentId, int level, int index);
    // Writes the order of two siblings (move up, move down).
    bool swapOrder(qint64 id, int index, qint64 otherId, int otherIndex);
    // Dragged records: each gets order 0 under parentId at depth level.
    bool moveAllTo(const QList<qint64>& ids, qint64 parentId, int level);
    // A node dropped on its own parent: it goes first, its siblings after it.
    bool moveFirst(qint64 id, qint64 parentId);
    // A node dropped on another group: the group's children get order
    // othersIndex, the node order 0 under it at depth level.
    bool moveInFront(qint64 id, qint64 parentId, int level, int othersIndex);

private:
    bool place(qint64 id, qint64 parentId, int level, int index);
    bool renumberBelow(qint64 id, int level, int guard);
    Database& db_;
};
