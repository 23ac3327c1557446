/*
 * Holds the contact tree for the view and keeps it right while single nodes are inserted, moved,
 * changed or removed. root_ owns the nodes through their children lists; byKey_ and the model
 * indexes hold plain pointers to them, so each change of structure has to update the map and the
 * row numbers between Qt's begin and end calls. applyNode takes a freshly read node and finds its
 * place by parentFor and placeFor, whereas insertNode and moveNode obey a place given by the
 * caller. Renaming is left to renameHandler.
 */
#include "contacts/ContactTreeModel.h"

#include <QMimeData>

#include "contacts/ContactIcons.h"
#include "contacts/ContactTreeReader.h"
#include "core/WorkerRelease.h"

ContactTreeModel::ContactTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

ContactTreeModel::~ContactTreeModel() = default;

// The root stays out of the map because findNode answers key 0 with root_ directly.
void ContactTreeModel::indexSubtree(ContactTreeNode* node)
{
    if (!node->isRoot()) byKey_.insert(node->keyid, node);
    for (auto& c : node->children) indexSubtree(c.get());
}

// Must run while the nodes still exist; otherwise byKey_ would keep pointers to freed descendants.
void ContactTreeModel::unindexSubtree(ContactTreeNode* node)
{
    byKey_.remove(node->keyid);
    for (auto& c : node->children) unindexSubtree(c.get());
}

void ContactTreeModel::resetTree(std::unique_ptr<ContactTreeNode> root)
{
    beginResetModel();
    // Tree and map are swapped inside the reset, so no lookup after it reaches an old node. The
    // old nodes stay alive until the views have been told, and are released only then. The old
    // map's size serves as a guess for the new one.
    std::unique_ptr<ContactTreeNode> old = std::exchange(root_, std::move(root));
    QHash<qint64, ContactTreeNode*> oldKeys = std::exchange(byKey_, {});
    if (root_) {
        byKey_.reserve(oldKeys.size());
        indexSubtree(root_.get());
    }
    endResetModel();
    // The old tree goes on a worker: freeing a hundred thousand nodes would
    // hold the window.
    ReleaseOnWorker(std::move(old));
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

// Takes the row from the node instead of searching the siblings, so renumberChildren has to run
// after each insertion or removal.
QModelIndex ContactTreeModel::indexOf(const ContactTreeNode* node) const
{
    if (!node) return {};
    return createIndex(node->row, 0, const_cast<ContactTreeNode*>(node));
}

QModelIndex ContactTreeModel::indexOfKey(qint64 keyid) const { return indexOf(findNode(keyid)); }

QModelIndex ContactTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || !root_) return {};
    // The root is itself a visible item: the only top-level row, with the real entries below it.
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
    const ContactTreeNode* n = nodeOf(index);
    if (!n) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!n->isRoot()) {
        f |= Qt::ItemIsDragEnabled;
        if (renameHandler) f |= Qt::ItemIsEditable;
    }
    if (n->isGroup) f |= Qt::ItemIsDropEnabled;
    return f;
}

// The handler gets the new text and its answer is returned. Nothing is changed or announced here;
// setNodeText does that for a node.
bool ContactTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    ContactTreeNode* n = nodeOf(index);
    if (role != Qt::EditRole || !n || n->isRoot() || !renameHandler) return false;
    return renameHandler(n, value.toString());
}

// Keys 12 and 7 from source "tree" become "tree:12,7".
QByteArray ContactTreeModel::encodeKeys(const QString& source, const QVector<qint64>& keys)
{
    QStringList parts;
    for (qint64 k : keys) parts << QString::number(k);
    return (source + QLatin1Char(':') + parts.join(QLatin1Char(','))).toUtf8();
}

// Parts that are no number are skipped: "tree:12,x,7" gives 12 and 7. Without a colon the result
// is empty and source is left untouched.
QVector<qint64> ContactTreeModel::decodeKeys(const QMimeData* data, QString* source)
{
    QVector<qint64> keys;
    if (!data || !data->hasFormat(mimeFormat())) return keys;
    const QString text = QString::fromUtf8(data->data(mimeFormat()));
    const int colon = int(text.indexOf(QLatin1Char(':')));
    if (colon < 0) return keys;
    if (source) *source = text.left(colon);
    for (const QString& part : text.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 k = part.toLongLong(&ok);
        if (ok) keys << k;
    }
    return keys;
}

QStringList ContactTreeModel::mimeTypes() const { return {mimeFormat()}; }

QMimeData* ContactTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QVector<qint64> keys;
    for (const QModelIndex& i : indexes)
        if (const ContactTreeNode* n = nodeOf(i); n && !n->isRoot() && !keys.contains(n->keyid)) keys << n->keyid;
    // A selection of the root alone yields no data, so Qt starts no drag.
    if (keys.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(mimeFormat(), encodeKeys(QStringLiteral("tree"), keys));
    return data;
}

// A place past the end means append. Children of the passed node are dropped, so a subtree has to
// be added node by node. The returned pointer stays valid when siblings shift, because the list
// moves the owning pointers and not the nodes.
ContactTreeNode* ContactTreeModel::insertNode(ContactTreeNode* parent, size_t to, ContactTreeNode fresh)
{
    if (!parent) return nullptr;
    to = std::min(to, parent->children.size());
    auto node = std::make_unique<ContactTreeNode>(std::move(fresh));
    node->children.clear();
    beginInsertRows(indexOf(parent), int(to), int(to));
    node->parent = parent;
    ContactTreeNode* raw = node.get();
    parent->children.insert(parent->children.begin() + std::ptrdiff_t(to), std::move(node));
    // Rows and map have to be right before endInsertRows, since views may ask for the new index
    // during that call.
    parent->renumberChildren(to);
    byKey_.insert(raw->keyid, raw);
    endInsertRows();
    return raw;
}

// The place is counted as if the node had already been taken out. nodeIndex is left as it is; only
// the parent and storedParent change.
void ContactTreeModel::moveNode(ContactTreeNode* node, ContactTreeNode* target, size_t to)
{
    if (!node || node->isRoot() || !target) return;
    // Walks from the target up to the root: moving a node into itself or its own subtree would cut
    // that branch off the tree.
    for (ContactTreeNode* p = target; p; p = p->parent)
        if (p == node) return;
    ContactTreeNode* from = node->parent;
    const int oldRow = node->row;
    // Within one parent the list is one shorter once the node is out, so of 4 children the last
    // place is 3.
    to = std::min(to, target->children.size() - (from == target ? 1 : 0));
    // Qt counts the destination row before the node leaves its place.
    const int destRow = (from == target && int(to) >= oldRow) ? int(to) + 1 : int(to);
    if (from == target && (destRow == oldRow || destRow == oldRow + 1)) return;
    beginMoveRows(indexOf(from), oldRow, oldRow, indexOf(target), destRow);
    std::unique_ptr<ContactTreeNode> moving = std::move(from->children[size_t(oldRow)]);
    from->children.erase(from->children.begin() + oldRow);
    from->renumberChildren(size_t(oldRow));
    moving->parent = target;
    moving->storedParent = target->keyid;
    target->children.insert(target->children.begin() + std::ptrdiff_t(to), std::move(moving));
    // From 0, because the node may have moved up or down and rows on either side can shift.
    target->renumberChildren(0);
    endMoveRows();
}

void ContactTreeModel::setNodeText(ContactTreeNode* node, const QString& text)
{
    if (!node) return;
    node->text = text;
    node->record.name = text;
    const QModelIndex i = indexOf(node);
    Q_EMIT dataChanged(i, i);
}

QVariant ContactTreeModel::data(const QModelIndex& index, int role) const
{
    const ContactTreeNode* n = nodeOf(index);
    if (!n) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return n->text;
    case Qt::DecorationRole: return ContactIcons::icon(n->icon);
    case KeyRole: return n->keyid;
    case IsGroupRole: return n->isGroup;
    case IsRootRole: return n->isRoot();
    case EmailRole: return n->record.email;
    default: return {};
    }
}

// A parent that is unknown or is no group falls back to the root, so the node still shows in the
// tree.
ContactTreeNode* ContactTreeModel::parentFor(qint64 storedParent) const
{
    ContactTreeNode* p = storedParent == 0 ? root_.get() : findNode(storedParent);
    return p && p->isGroup ? p : root_.get();
}

// Relies on the siblings already being in this order. With groups of order 1 and 3 and contacts of
// 2 and 5, a new contact of order 2 passes both groups and the equal contact and lands at 3; a
// group of order 1 lands at 1. Leaving out self gives the place as counted after the node has been
// taken out.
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

// Updates the node with this key or adds it when the key is new. An existing node keeps its own
// children and its address, so pointers and map entries stay good even when it moves.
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
        // Both comparisons have to be made before the new value overwrites the old one; they
        // decide whether the place among the siblings must be worked out again.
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
        // The order value changed but the neighbours did not, so a repaint is enough.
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
    // Only the node itself is taken over; its children arrive by their own calls.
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

// Removes the whole subtree. Parent and row are noted first, because erasing the list entry frees
// the node and everything below it, and the map is cleared before that for the same reason.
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
