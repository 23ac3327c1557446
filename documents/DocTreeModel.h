#pragma once
// The trees of the documents view (references and diary): nodes with a
// caption, an image of the view's image list and, for rows of dydoc, a ItemRecord
// record (id, created, updated, node type, protection). The model owns its
// nodes; the view shows the one top node (the root "参考资料" or "墨舟日志").
#include "core/ItemRecord.h"
#include "platform/LocalMoment.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>
#include <memory>
#include <vector>

struct DocNode {
    // The caption; a node read from the references keeps its stored
    // (enciphered) title and deciphers it the first time it is asked for,
    // so a large tree costs only the captions that are shown.
    const QString& caption() const;
    void setCaption(const QString& text);
    void setStoredCaption(const QString& hex);
    int image = 0;
    bool hasRecord = false;
    ItemRecord rec;       // its Created and Updated are not used: see created, updated
    LocalMoment created;
    LocalMoment updated;
    int docMode = 0;
    qint64 order = 0;     // indexnum: the place among its siblings of the same type
    DocNode* parent = nullptr;
    std::vector<std::unique_ptr<DocNode>> children;

    int row() const;
    // 0 for the top node.
    int depth() const;
    bool isGroup() const { return hasRecord && rec.nodeType == QLatin1String("1"); }
    bool isDocument() const { return hasRecord && rec.nodeType == QLatin1String("2"); }
    qint64 id() const { return rec.id.toLongLong(); }
    // Whether n is this node or lies below it.
    bool contains(const DocNode* n) const;

private:
    mutable QString caption_;
    mutable QString captionHex_;  // not empty while the caption waits to be deciphered
};

class DocTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int NodeRole = Qt::UserRole + 20;

    explicit DocTreeModel(QObject* parent = nullptr);
    ~DocTreeModel() override;

    // Replaces every node with top and what it holds.
    void reset(std::unique_ptr<DocNode> top);
    DocNode* top() const { return top_.get(); }
    DocNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const DocNode* n) const;

    DocNode* insertChild(DocNode* parent, int pos, std::unique_ptr<DocNode> child);
    void removeNode(DocNode* n);
    // Moves n to position pos (-1: last) among the children of newParent.
    void moveNode(DocNode* n, DocNode* newParent, int pos);
    void setCaption(DocNode* n, const QString& caption);
    void setImage(DocNode* n, int image);
    // Orders the children of n (and, when deep, every level below).
    void sortChildren(DocNode* n, const std::function<bool(const DocNode*, const DocNode*)>& less, bool deep);

    // The first node in index order whose record id is id; nullptr for none or "0".
    DocNode* findById(const QString& id, DocNode* from = nullptr) const;
    void forEach(const std::function<void(DocNode*)>& visit, DocNode* from = nullptr) const;

    // Captions of nodes below the top with a record can be edited: an edit
    // asks renameNode, which stores it (true) or refuses it.
    std::function<bool(DocNode* n, const QString& text)> renameNode;
    bool editable = false;
    // What a drag of the given nodes carries.
    static constexpr const char* MimeType = "application/x-quillmarch-docnodes";
    std::function<QIcon(int image)> iconOf;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override { Q_UNUSED(parent); return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

private:
    std::unique_ptr<DocNode> invisible_;
    std::unique_ptr<DocNode> top_;
};
