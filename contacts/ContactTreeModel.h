#pragma once
// The contact group tree as a model of one column: the root "分组", the
// groups and the contacts. Changes made elsewhere are applied node by node.
#include "contacts/ContactTreeNode.h"

#include <QAbstractItemModel>
#include <QHash>
#include <memory>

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
