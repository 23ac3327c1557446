#include "contacts/ContactTreeModel.h"

#include "contacts/ContactIcons.h"
#include "contacts/ContactTreeReader.h"

ContactTreeModel::ContactTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

ContactTreeModel::~ContactTreeModel() = default;

void ContactTreeModel::indexSubtree(ContactTreeNode* node)
{
    if (!node->isRoot()) byKey_.insert(node->keyid, node);
    for (auto& c : node->children) indexSubtree(c.get());
}

void ContactTreeModel::unindexSubtree(ContactTreeNode* node)
{
    byKey_.remove(node->keyid);
    for (auto& c : node->children) unindexSubtree(c.get());
}

void ContactTreeModel::resetTree(std::unique_ptr<ContactTreeNode> root)
{
    beginResetModel();
    root_ = std::move(root);
    byKey_.clear();
    if (root_) indexSubtree(root_.get());
    endResetModel();
}

void ContactTreeModel::clear() { resetTree(nullptr); }

ContactTreeNode* ContactTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<ContactTreeNode*>(index.internalPointer()) : nullptr;
}

ContactTreeNode* ContactTreeModel::findNode(qint64 keyid) const
{
    if (keyid == 0) return root_.get();
    return byKey_.value(keyid, nullptr);
}

QModelIndex ContactTreeModel::indexOf(const ContactTreeNode* node) const
{
    if (!node) return {};
    return createIndex(node->row, 0, const_cast<ContactTreeNode*>(node));
}

QModelIndex ContactTreeModel::indexOfKey(qint64 keyid) const { return indexOf(findNode(keyid)); }

QModelIndex ContactTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || !root_) return {};
    if (!parent.isValid()) return row == 0 ? createIndex(0, 0, root_.get()) : QModelIndex();
    const ContactTreeNode* p = nodeOf(parent);
    if (row >= int(p->children.size())) return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex ContactTreeModel::parent(const QModelIndex& child) const
{
    const ContactTreeNode* n = nodeOf(child);
    if (!n || !n->parent) return {};
    return indexOf(n->parent);
}

int ContactTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!root_) return 0;
    if (!parent.isValid()) return 1;
    if (parent.column() != 0) return 0;
    return int(nodeOf(parent)->children.size());
}

int ContactTreeModel::columnCount(const QModelIndex&) const { return 1; }

Qt::ItemFlags ContactTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant ContactTreeModel::data(const QModelIndex& index, int role) const
{
    const ContactTreeNode* n = nodeOf(index);
    if (!n) return {};
    switch (role) {
    case Qt::DisplayRole: return n->text;
    case Qt::DecorationRole: return ContactIcons::icon(n->icon);
    case KeyRole: return n->keyid;
    case IsGroupRole: return n->isGroup;
    case IsRootRole: return n->isRoot();
    case EmailRole: return n->record.Email;
    default: return {};
    }
}

ContactTreeNode* ContactTreeModel::parentFor(qint64 storedParent) const
{
    ContactTreeNode* p = storedParent == 0 ? root_.get() : findNode(storedParent);
    return p && p->isGroup ? p : root_.get();
}

size_t ContactTreeModel::placeFor(const ContactTreeNode& parent, bool isGroup, int nodeIndex, const ContactTreeNode* self)
{
    // Groups come first; within its kind a node goes after every sibling
    // whose stored order is not greater.
    size_t at = 0;
    for (const auto& c : parent.children) {
        if (c.get() == self) continue;
        if (isGroup && !c->isGroup) break;
        if (!isGroup && c->isGroup) {
            ++at;
            continue;
        }
        if (c->nodeIndex > nodeIndex) break;
        ++at;
    }
    return at;
}

void ContactTreeModel::applyNode(ContactTreeNode fresh)
{
    if (!root_) return;
    ContactTreeNode* target = parentFor(fresh.storedParent);
    ContactTreeNode* existing = findNode(fresh.keyid);
    if (existing && !existing->isRoot()) {
        // A group cannot go below itself: it stays where it is then.
        for (ContactTreeNode* p = target; p; p = p->parent)
            if (p == existing) target = existing->parent;
        existing->text = fresh.text;
        existing->icon = fresh.icon;
        existing->record = fresh.record;
        existing->storedParent = fresh.storedParent;
        const bool kindChanged = existing->isGroup != fresh.isGroup;
        existing->isGroup = fresh.isGroup;
        const bool orderChanged = existing->nodeIndex != fresh.nodeIndex;
        existing->nodeIndex = fresh.nodeIndex;
        if (existing->parent == target && !kindChanged && !orderChanged) {
            const QModelIndex i = indexOf(existing);
            Q_EMIT dataChanged(i, i);
            return;
        }
        ContactTreeNode* from = existing->parent;
        const int oldRow = existing->row;
        size_t to = placeFor(*target, existing->isGroup, existing->nodeIndex, existing);
        // Qt counts the destination row before the node leaves its place.
        const int destRow = (from == target && int(to) >= oldRow) ? int(to) + 1 : int(to);
        if (from == target && (destRow == oldRow || destRow == oldRow + 1)) {
            const QModelIndex i = indexOf(existing);
            Q_EMIT dataChanged(i, i);
            return;
        }
        beginMoveRows(indexOf(from), oldRow, oldRow, indexOf(target), destRow);
        std::unique_ptr<ContactTreeNode> moving = std::move(from->children[size_t(oldRow)]);
        from->children.erase(from->children.begin() + oldRow);
        from->renumberChildren(size_t(oldRow));
        moving->parent = target;
        target->children.insert(target->children.begin() + std::ptrdiff_t(to), std::move(moving));
        target->renumberChildren(0);
        endMoveRows();
        return;
    }
    auto node = std::make_unique<ContactTreeNode>(std::move(fresh));
    node->children.clear();
    const size_t to = placeFor(*target, node->isGroup, node->nodeIndex, nullptr);
    beginInsertRows(indexOf(target), int(to), int(to));
    node->parent = target;
    ContactTreeNode* raw = node.get();
    target->children.insert(target->children.begin() + std::ptrdiff_t(to), std::move(node));
    target->renumberChildren(to);
    byKey_.insert(raw->keyid, raw);
    endInsertRows();
}

void ContactTreeModel::removeNode(qint64 keyid)
{
    ContactTreeNode* n = findNode(keyid);
    if (!n || n->isRoot()) return;
    ContactTreeNode* p = n->parent;
    const int row = n->row;
    beginRemoveRows(indexOf(p), row, row);
    unindexSubtree(n);
    p->children.erase(p->children.begin() + row);
    p->renumberChildren(size_t(row));
    endRemoveRows();
}
