#pragma once
// The contact group tree as a model of one column: the root "分组", the
// groups and the contacts. Changes made elsewhere are applied node by node.
#include "contacts/ContactTreeNode.h"

#include <QAbstractItemModel>
#include <QHash>
#include <functional>
#include <memory>

class QMimeData;

class ContactTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, IsGroupRole, IsRootRole, EmailRole };

    explicit ContactTreeModel(QObject* parent = nullptr);
    ~ContactTreeModel() override;

    // Replaces the whole tree.
    void resetTree(std::unique_ptr<ContactTreeNode> root);
    void clear();

    ContactTreeNode* root() const { return root_.get(); }
    ContactTreeNode* nodeOf(const QModelIndex& index) const;
    ContactTreeNode* findNode(qint64 keyid) const;
    QModelIndex indexOf(const ContactTreeNode* node) const;
    QModelIndex indexOfKey(qint64 keyid) const;
    int nodeCount() const { return int(byKey_.size()); }

    // A row read again: its node takes the new text, picture and record and
    // moves under the group it now belongs to (the root when that group is
    // not in the tree); a row new to the tree is added there.
    void applyNode(ContactTreeNode fresh);
    // The node and everything below it leave the tree.
    void removeNode(qint64 keyid);
    // A node new to the tree at place to among parent's children.
    ContactTreeNode* insertNode(ContactTreeNode* parent, size_t to, ContactTreeNode fresh);
    // The node (with its subtree) to place to among target's children, the
    // place counted without the node.
    void moveNode(ContactTreeNode* node, ContactTreeNode* target, size_t to);
    void setNodeText(ContactTreeNode* node, const QString& text);

    // In-place renaming: nodes below the root are editable while a handler
    // is set; it stores the edited text and says whether it was taken.
    std::function<bool(ContactTreeNode*, const QString&)> renameHandler;

    // Dragging: the keys of the dragged nodes in the contacts' own format.
    static QString mimeFormat() { return QStringLiteral("application/x-quillmarch-contact-keys"); }
    static QByteArray encodeKeys(const QString& source, const QVector<qint64>& keys);
    // The keys of a drag (none when the data is not ours) and its source.
    static QVector<qint64> decodeKeys(const QMimeData* data, QString* source = nullptr);
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void indexSubtree(ContactTreeNode* node);
    void unindexSubtree(ContactTreeNode* node);
    // Where a node of that kind and order goes among the parent's children.
    static size_t placeFor(const ContactTreeNode& parent, bool isGroup, int nodeIndex, const ContactTreeNode* self);
    ContactTreeNode* parentFor(qint64 storedParent) const;

    std::unique_ptr<ContactTreeNode> root_;
    QHash<qint64, ContactTreeNode*> byKey_;
};
