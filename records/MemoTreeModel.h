#pragma once
// The memo view's group tree: the root "分类" (key 0) and every group and memo
// of newnote, built in one pass over the rows ordered by level, so that each
// parent exists before its members. A row whose parent is not loaded goes
// under the root.
#include <QAbstractItemModel>
#include "platform/LocalMoment.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class Database;
class QMimeData;

class MemoTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Node {
        qint64 key = 0;
        int parent = -1;
        QVector<int> children;
        QString title;
        int type = 1;          // 1 group (and the root), 2 memo
        LocalMoment created;
        LocalMoment updated;
    };

    explicit MemoTreeModel(QObject* parent = nullptr);

    // Reads the tree; the number of rows read (-1 when the read failed).
    int load(Database& db);
    // The same read a step of rows at a time (over turns of the event
    // loop), into nodes apart from the model's; put() shows them.
    class Load {
    public:
        explicit Load(Database& db);
        ~Load();
        Load(const Load&) = delete;
        Load& operator=(const Load&) = delete;
        // Reads up to rows more rows; true once every row is read.
        bool step(int rows);

    private:
        friend class MemoTreeModel;
        struct State;
        std::unique_ptr<State> s_;
    };
    // Shows the tree read (the rest of it read first); as load().
    int put(Load& read);
    // How many groups and memos there are (the smallest index walked).
    static qint64 countRows(Database& db);

    static constexpr int KeyRole = Qt::UserRole + 1;
    // What a drag of tree nodes and of memo list rows carries (their keys).
    static constexpr const char* NodesMime = "application/x-quillmarch-memo-nodes";
    static constexpr const char* RowsMime = "application/x-quillmarch-memo-rows";
    static bool isMemoDrag(const QMimeData* data);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // What a drop does (the view's drop rules); the model itself moves nothing.
    std::function<bool(const QMimeData* data, int row, const QModelIndex& parent)> dropHandler;

    // Node numbers (0 is the root).
    int nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(int node) const;
    // The node of a key, -1 when none.
    int findByKey(qint64 key) const;
    const Node& node(int n) const { return nodes_[n]; }
    // Depth: 0 the root, 1 its members.
    int levelOf(int n) const;
    // Whether a is b or lies inside b's subtree.
    bool isInside(int a, int b) const;
    int positionOf(int n) const;

    // Adds a node under parent (first or last); its number.
    int addNode(int parent, const Node& data, bool first);
    // Removes the node and its subtree.
    void removeNode(int n);
    // Moves the node under parent at position (clamped).
    void moveNode(int n, int parent, int position);
    void setTitle(int n, const QString& title, const QDateTime& updated = {});

Q_SIGNALS:
    // An in-place rename was accepted (trimmed, not empty).
    void renamed(int node, const QString& title);

private:
    // Node numbers by key. Keys are row ids, mostly small and close
    // together: a key below a bound that follows the number of nodes finds
    // its node by position, any other through a hash.
    class KeyIndex {
    public:
        void clear();
        void insert(qint64 key, int node);
        void remove(qint64 key);
        int value(qint64 key, int none) const
        {
            if (key >= 0 && key < qint64(dense_.size()) && dense_[size_t(key)] >= 0) return dense_[size_t(key)];
            return sparse_.isEmpty() ? none : sparse_.value(key, none);
        }

    private:
        std::vector<int> dense_;   // -1 where no node has the key
        QHash<qint64, int> sparse_;
        qsizetype count_ = 0;
    };

    QVector<Node> nodes_;
    KeyIndex byKey_;
    // The pictures of groups and memos, made when first drawn.
    const QIcon& iconOf(int type) const;
    mutable QIcon groupIcon_;
    mutable QIcon memoIcon_;
};
// A node is moved as its bytes: the list of nodes grows in place.
Q_DECLARE_TYPEINFO(MemoTreeModel::Node, Q_RELOCATABLE_TYPE);
