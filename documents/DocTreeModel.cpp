/*
 * Presents an owned tree of DocNode objects to Qt item views, with one top row. Each index carries
 * its DocNode pointer, so node() and indexOf() translate between the two and the other methods
 * work on nodes. A parent's vector owns its children, while the parent pointer leads back up and
 * is null at the top. Changes of structure have to go through the model's methods, which announce
 * them to the views; altering children directly would leave the views with wrong rows.
 */
#include "documents/DocTreeModel.h"

#include "core/TextCipher.h"

#include <QMimeData>
#include <algorithm>

// The first call deciphers and empties captionHex_, so later calls return the stored text. The
// reference points into the node and lives no longer than it.
const QString& DocNode::caption() const
{
    if (!captionHex_.isEmpty()) {
        caption_ = DecryptHex(captionHex_);
        captionHex_.clear();
    }
    return caption_;
}

void DocNode::setCaption(const QString& text)
{
    caption_ = text;
    // Without this the next caption() would decipher the old title over the new text.
    captionHex_.clear();
}

void DocNode::setStoredCaption(const QString& hex)
{
    caption_.clear();
    captionHex_ = hex;
}

// Searches the siblings one by one, so the cost grows with their number. The top node gives 0.
int DocNode::row() const
{
    if (!parent) return 0;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return int(i);
    return 0;
}

int DocNode::depth() const
{
    int d = 0;
    for (const DocNode* p = parent; p; p = p->parent) ++d;
    return d;
}

// Climbs from n to the top instead of searching downwards. A null n gives false.
bool DocNode::contains(const DocNode* n) const
{
    for (; n; n = n->parent)
        if (n == this) return true;
    return false;
}

DocTreeModel::DocTreeModel(QObject* parent) : QAbstractItemModel(parent) {}
DocTreeModel::~DocTreeModel() = default;

void DocTreeModel::reset(std::unique_ptr<DocNode> top)
{
    beginResetModel();
    // Destroys the former tree, so DocNode pointers kept elsewhere are invalid from here on.
    top_ = std::move(top);
    if (top_) top_->parent = nullptr;
    endResetModel();
}

DocNode* DocTreeModel::node(const QModelIndex& index) const
{
    // The pointer in another model's index need not be a DocNode, so such an index is refused
    // before the cast.
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<DocNode*>(index.internalPointer());
}

QModelIndex DocTreeModel::indexOf(const DocNode* n) const
{
    if (!n || !top_) return {};
    // n has to be in this tree: createIndex() only wraps the pointer.
    return createIndex(n->parent ? n->row() : 0, 0, const_cast<DocNode*>(n));
}

QModelIndex DocTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || !top_) return {};
    // An invalid parent stands for the level above the top node, which has row 0 alone; index(1,
    // 0) is invalid there.
    if (!parent.isValid()) return row == 0 ? createIndex(0, 0, top_.get()) : QModelIndex();
    DocNode* p = node(parent);
    if (!p || row >= int(p->children.size())) return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex DocTreeModel::parent(const QModelIndex& child) const
{
    DocNode* n = node(child);
    if (!n || !n->parent) return {};
    return indexOf(n->parent);
}

int DocTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!top_) return 0;
    if (!parent.isValid()) return 1;
    DocNode* p = node(parent);
    return p ? int(p->children.size()) : 0;
}

QVariant DocTreeModel::data(const QModelIndex& index, int role) const
{
    DocNode* n = node(index);
    if (!n) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return n->caption();
    case Qt::DecorationRole:
        return iconOf ? QVariant(iconOf(n->image)) : QVariant();
    case NodeRole:
        return QVariant::fromValue(static_cast<void*>(n));
    default:
        return {};
    }
}

bool DocTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    DocNode* n = node(index);
    // The top node and nodes without a record keep their captions. The model neither sets the text
    // nor emits dataChanged here; that is left to renameNode.
    if (!n || role != Qt::EditRole || !n->parent || !n->hasRecord) return false;
    const QString text = value.toString();
    if (text == n->caption()) return false;
    if (!renameNode || !renameNode(n, text)) return false;
    return true;
}

Qt::ItemFlags DocTreeModel::flags(const QModelIndex& index) const
{
    DocNode* n = node(index);
    // The empty area of a view has no node but still takes drops.
    if (!n) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (n->parent && n->hasRecord) {
        f |= Qt::ItemIsDragEnabled;
        if (editable) f |= Qt::ItemIsEditable;
    }
    if (!n->isDocument()) f |= Qt::ItemIsDropEnabled;
    return f;
}

QStringList DocTreeModel::mimeTypes() const { return {QString::fromLatin1(MimeType)}; }

QMimeData* DocTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    for (const QModelIndex& i : indexes)
        if (DocNode* n = node(i); n && n->hasRecord) ids << n->rec.id;
    auto* m = new QMimeData;
    // Nodes 12 and 15 give "tree:12,15"; nodes without a record are left out.
    m->setData(QString::fromLatin1(MimeType), ("tree:" + ids.join(QLatin1Char(','))).toUtf8());
    return m;
}

DocNode* DocTreeModel::insertChild(DocNode* parent, int pos, std::unique_ptr<DocNode> child)
{
    if (!parent) return nullptr;
    const int count = int(parent->children.size());
    // Settled before beginInsertRows(), which must name the final row: with 4 children, -1 and 9
    // both become 4.
    if (pos < 0 || pos > count) pos = count;
    beginInsertRows(indexOf(parent), pos, pos);
    child->parent = parent;
    DocNode* raw = child.get();
    parent->children.insert(parent->children.begin() + pos, std::move(child));
    endInsertRows();
    // Stays valid when the vector grows, as the vector holds pointers and the node itself does not
    // move.
    return raw;
}

// Destroys n with all below it, so n must not be used afterwards. The top node is not removed
// here; reset() replaces it.
void DocTreeModel::removeNode(DocNode* n)
{
    if (!n || !n->parent) return;
    DocNode* p = n->parent;
    const int r = n->row();
    beginRemoveRows(indexOf(p), r, r);
    p->children.erase(p->children.begin() + r);
    endRemoveRows();
}

void DocTreeModel::moveNode(DocNode* n, DocNode* newParent, int pos)
{
    // contains() is also true for n itself, so a node can move neither into itself nor below
    // itself.
    if (!n || !n->parent || !newParent || n->contains(newParent)) return;
    DocNode* old = n->parent;
    const int from = n->row();
    const int count = int(newParent->children.size());
    if (pos < 0 || pos > count) pos = count;
    // pos counts places before the node is taken out, so both its own place and the next one mean
    // no move.
    if (old == newParent && (pos == from || pos == from + 1)) return;
    if (!beginMoveRows(indexOf(old), from, from, indexOf(newParent), pos)) return;
    std::unique_ptr<DocNode> held = std::move(old->children[size_t(from)]);
    old->children.erase(old->children.begin() + from);
    // Taking the node out shifts later siblings by one. Moving A to 3 in A, B, C, D leaves B, C, D
    // and inserts at 2, which gives B, C, A, D.
    if (old == newParent && pos > from) --pos;
    held->parent = newParent;
    newParent->children.insert(newParent->children.begin() + pos, std::move(held));
    endMoveRows();
}

void DocTreeModel::setCaption(DocNode* n, const QString& caption)
{
    if (!n) return;
    n->setCaption(caption);
    const QModelIndex i = indexOf(n);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void DocTreeModel::setImage(DocNode* n, int image)
{
    if (!n) return;
    n->image = image;
    const QModelIndex i = indexOf(n);
    Q_EMIT dataChanged(i, i, {Qt::DecorationRole});
}

void DocTreeModel::sortChildren(DocNode* n, const std::function<bool(const DocNode*, const DocNode*)>& less, bool deep)
{
    if (!n) return;
    Q_EMIT layoutAboutToBeChanged();
    // Persistent indexes, such as a view's selection, hold row numbers that sorting makes wrong.
    // Their nodes are noted first and looked up again afterwards; both lists must keep the same
    // order. The DocNode pointers stay good because only the owning pointers are moved.
    const QModelIndexList before = persistentIndexList();
    QList<DocNode*> nodes;
    for (const QModelIndex& i : before) nodes << node(i);
    std::function<void(DocNode*)> sortOne = [&](DocNode* p) {
        // Stable, so children that less() finds equal keep their order.
        std::stable_sort(p->children.begin(), p->children.end(),
                         [&](const std::unique_ptr<DocNode>& a, const std::unique_ptr<DocNode>& b) {
                             return less(a.get(), b.get());
                         });
        if (deep)
            for (auto& c : p->children) sortOne(c.get());
    };
    sortOne(n);
    QModelIndexList after;
    for (DocNode* d : std::as_const(nodes)) after << indexOf(d);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

DocNode* DocTreeModel::findById(const QString& id, DocNode* from) const
{
    if (id.isEmpty() || id == QLatin1String("0")) return nullptr;
    DocNode* found = nullptr;
    std::function<bool(DocNode*)> walk = [&](DocNode* n) {
        if (n->hasRecord && n->rec.id == id) {
            found = n;
            return true;
        }
        for (auto& c : n->children)
            if (walk(c.get())) return true;
        return false;
    };
    if (DocNode* start = from ? from : top_.get()) walk(start);
    return found;
}

// Visits a node before its children. visit must not add, remove or move nodes, as the vectors of
// children are being walked.
void DocTreeModel::forEach(const std::function<void(DocNode*)>& visit, DocNode* from) const
{
    std::function<void(DocNode*)> walk = [&](DocNode* n) {
        visit(n);
        for (auto& c : n->children) walk(c.get());
    };
    if (DocNode* start = from ? from : top_.get()) walk(start);
}
