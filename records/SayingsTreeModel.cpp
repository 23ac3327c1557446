/*
 * Presents the two trees to Qt views as a one-column model with two fixed top rows, the sayings
 * root and the articles root. Each node owns its children and points back to its parent, and an
 * index carries the node's raw pointer, so changes to the structure must run between the matching
 * begin and end calls. The trees are filled from rows sorted by level, either at once by build()
 * or in portions by Build, whose result take() swaps in. Nothing here writes to the database: an
 * edited caption goes out through onRename.
 */
#include "records/SayingsTreeModel.h"

#include "core/TextCipher.h"
#include "records/SayingsStore.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QMimeData>
#include <QStyle>

const QString& SayingsNode::caption() const
{
    // Deciphering waits until a caption is first asked for and the result is kept, so loading a
    // large tree doesn't pay for titles nobody looks at.
    if (!deciphered) {
        title = DecryptHex(hex);
        deciphered = true;
    }
    return title;
}

void SayingsNode::setCaption(const QString& text)
{
    // Marking the title as deciphered keeps caption() from overwriting it with the text from hex,
    // which stays unchanged here.
    title = text;
    deciphered = true;
}

// Counts the parents: a root is 0 and its direct children are 1, which matches nodelevel in a tree
// without misplaced rows.
int SayingsNode::depth() const
{
    int d = 0;
    for (const SayingsNode* p = parent; p; p = p->parent) ++d;
    return d;
}

bool SayingsNode::isInside(const SayingsNode* ancestor) const
{
    // The walk starts at the node itself, so a node counts as inside itself.
    for (const SayingsNode* p = this; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

namespace {

// A root has no stored title, so its caption is set directly and never deciphered.
std::unique_ptr<SayingsNode> makeSayingsRoot(int kind, const QString& caption)
{
    auto r = std::make_unique<SayingsNode>();
    r->kind = kind;
    r->root = true;
    r->setCaption(caption);
    return r;
}

// Places a row the way findParentNode does: below the first node at depth
// level - 1 with the parent's key, else below the root.
void placeInfoRow(SayingsNode* root, const SayingsRow& r, QHash<QPair<int, qint64>, SayingsNode*>& placed)
{
    // Relies on the rows coming sorted by level, parents before children. A level 3 row with
    // parent 12 looks up {2, 12}; if that isn't there, the row goes below the root, so it stays
    // visible.
    SayingsNode* parent = r.level > 1 ? placed.value({r.level - 1, r.parentKey}, nullptr) : nullptr;
    if (!parent) parent = root;
    auto n = std::make_unique<SayingsNode>();
    n->key = r.key;
    n->kind = root->kind;
    n->group = r.group;
    n->hex = r.titleHex;
    n->created = r.created;
    n->updated = r.updated;
    n->parent = parent;
    // The depth where the node really landed, not r.level. If a level 3 row with key 20 falls back
    // to the root, it is recorded as {1, 20}; its level 4 children look up {3, 20} and, finding
    // nothing there, go below the root too.
    const int depth = parent == root ? 1 : parent->depth() + 1;
    placed.insert({depth, r.key}, n.get()); // the first in tree order wins
    if (placed.value({depth, r.key}) != n.get()) placed.insert({depth, r.key}, placed.value({depth, r.key}));
    parent->children.push_back(std::move(n));
}

void placeSayingsRows(SayingsNode* root, const std::vector<SayingsRow>& rows)
{
    // A fresh lookup for each tree, since both tables number their keys independently and the same
    // key can occur in each.
    QHash<QPair<int, qint64>, SayingsNode*> placed;
    for (const SayingsRow& r : rows) placeInfoRow(root, r, placed);
}

} // namespace

SayingsTreeModel::SayingsTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    // The roots exist before any row is loaded, because rowCount() reports two top rows from the
    // start and index() hands out their pointers.
    sayings_ = makeSayingsRoot(SayingsStore::Sayings, QStringLiteral("名人名言"));
    articles_ = makeSayingsRoot(SayingsStore::Articles, QStringLiteral("推荐资料"));
}

SayingsTreeModel::~SayingsTreeModel() = default;

void SayingsTreeModel::build(const std::vector<SayingsRow>& sayings, const std::vector<SayingsRow>& articles)
{
    // Announced before the old roots are replaced, as that frees their nodes. Any SayingsNode
    // pointer held from before is invalid afterwards.
    beginResetModel();
    sayings_ = makeSayingsRoot(SayingsStore::Sayings, QStringLiteral("名人名言"));
    articles_ = makeSayingsRoot(SayingsStore::Articles, QStringLiteral("推荐资料"));
    placeSayingsRows(sayings_.get(), sayings);
    placeSayingsRows(articles_.get(), articles);
    endResetModel();
}

SayingsTreeModel::Build::Build()
    : sayings_(makeSayingsRoot(SayingsStore::Sayings, QStringLiteral("名人名言"))),
      articles_(makeSayingsRoot(SayingsStore::Articles, QStringLiteral("推荐资料")))
{
}

SayingsTreeModel::Build::~Build() = default;

// Places up to count rows, sayings first, and returns true once both lists are used up. next_ is a
// position in these lists, so each call must pass the same unchanged vectors. The switch to the
// articles uses up one turn: with 3 sayings, 2 articles and a count of 4, the first call places
// the sayings and switches, the second places both articles and returns true.
bool SayingsTreeModel::Build::place(const std::vector<SayingsRow>& sayings, const std::vector<SayingsRow>& articles, int count)
{
    for (int n = 0; n < count; ++n) {
        const std::vector<SayingsRow>& rows = inArticles_ ? articles : sayings;
        if (next_ >= rows.size()) {
            if (inArticles_) return true;
            // The articles' tree finds its parents among its own rows.
            inArticles_ = true;
            next_ = 0;
            placed_.clear();
            continue;
        }
        placeInfoRow(inArticles_ ? articles_.get() : sayings_.get(), rows[next_++], placed_);
    }
    // Lets the call that places the last article report the end at once, without a further empty
    // call.
    return inArticles_ && next_ >= articles.size();
}

// Only moves two root pointers between the reset calls, so the views wait briefly however many
// rows were placed. build has no roots left afterwards and must not be placed into again.
void SayingsTreeModel::take(Build& build)
{
    beginResetModel();
    sayings_ = std::move(build.sayings_);
    articles_ = std::move(build.articles_);
    endResetModel();
}

SayingsNode* SayingsTreeModel::root(int kind) const
{
    return kind == SayingsStore::Articles ? articles_.get() : sayings_.get();
}

SayingsNode* SayingsTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<SayingsNode*>(index.internalPointer()) : nullptr;
}

QModelIndex SayingsTreeModel::indexOf(const SayingsNode* node) const
{
    // A null node gives the invalid index, which is how parent() reports that a root has nothing
    // above it.
    if (!node) return {};
    if (!node->parent) return createIndex(node == sayings_.get() ? 0 : 1, 0, const_cast<SayingsNode*>(node));
    // A node doesn't store its row, so it is searched for among its siblings; the cost grows with
    // their number.
    const auto& sib = node->parent->children;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == node) return createIndex(int(i), 0, const_cast<SayingsNode*>(node));
    return {};
}

SayingsNode* SayingsTreeModel::findParentNode(SayingsNode* start, qint64 parentKey, int level)
{
    for (const auto& child : start->children) {
        const int d = child->depth();
        // Siblings share one depth, so the first child that is too deep ends the search of this
        // branch. For level 3, children at depth 1 are searched further and those at depth 2 are
        // compared with parentKey.
        if (d >= level) return nullptr;
        if (d == level - 1 && child->key == parentKey) return child.get();
        if (d < level - 1)
            if (SayingsNode* found = findParentNode(child.get(), parentKey, level)) return found;
    }
    return nullptr;
}

SayingsNode* SayingsTreeModel::find(qint64 key, int kind) const
{
    SayingsNode* r = root(kind);
    if (key == 0) return r;
    // An explicit stack visits the nodes in the order the tree shows them. Children are pushed
    // last to first so that the first is popped next, and with duplicate keys the upper one is
    // found.
    std::vector<SayingsNode*> stack{r};
    while (!stack.empty()) {
        SayingsNode* n = stack.back();
        stack.pop_back();
        if (!n->root && n->key == key) return n;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

// Appends node as the last child and takes ownership; the returned pointer is for the caller's
// further use. The kind is taken from the parent, so a node always matches its tree.
SayingsNode* SayingsTreeModel::addNode(SayingsNode* parent, std::unique_ptr<SayingsNode> node)
{
    const int row = int(parent->children.size());
    beginInsertRows(indexOf(parent), row, row);
    node->parent = parent;
    node->kind = parent->kind;
    SayingsNode* raw = node.get();
    parent->children.push_back(std::move(node));
    endInsertRows();
    return raw;
}

void SayingsTreeModel::removeNode(SayingsNode* node)
{
    // Roots have no parent and are never removed.
    if (!node || !node->parent) return;
    const QModelIndex idx = indexOf(node);
    SayingsNode* p = node->parent;
    beginRemoveRows(indexOf(p), idx.row(), idx.row());
    // Frees the node with everything below it; the caller's pointer is invalid from here on.
    p->children.erase(p->children.begin() + idx.row());
    endRemoveRows();
}

// Moves a node to the end of another parent, or to the front when target is already its parent.
// With four children in the target it becomes row 4; row 3 dropped on its own parent becomes row
// 0. The node must not be a root. Its pointer stays valid, since only the ownership changes hands.
void SayingsTreeModel::moveNode(SayingsNode* node, SayingsNode* target)
{
    SayingsNode* from = node->parent;
    const int row = indexOf(node).row();
    const bool first = from == target;
    const int to = first ? 0 : int(target->children.size());
    if (first && row == 0) return;
    // Qt refuses a move below the node itself or one of its descendants, and the tree is then left
    // untouched.
    if (!beginMoveRows(indexOf(from), row, row, indexOf(target), to)) return;
    std::unique_ptr<SayingsNode> owned = std::move(from->children[size_t(row)]);
    from->children.erase(from->children.begin() + row);
    owned->parent = target;
    if (first) target->children.insert(target->children.begin(), std::move(owned));
    else target->children.push_back(std::move(owned));
    endMoveRows();
}

// setCaption() changes only the node; this call is what makes the views redraw it.
void SayingsTreeModel::captionChanged(SayingsNode* node)
{
    const QModelIndex i = indexOf(node);
    Q_EMIT dataChanged(i, i);
}

QModelIndex SayingsTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        if (row == 0) return createIndex(0, 0, sayings_.get());
        if (row == 1) return createIndex(1, 0, articles_.get());
        return {};
    }
    SayingsNode* p = nodeOf(parent);
    if (row >= int(p->children.size())) return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex SayingsTreeModel::parent(const QModelIndex& child) const
{
    SayingsNode* n = nodeOf(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int SayingsTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return 2;
    // By Qt's convention only column 0 has children.
    if (parent.column() != 0) return 0;
    return int(nodeOf(parent)->children.size());
}

int SayingsTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant SayingsTreeModel::data(const QModelIndex& index, int role) const
{
    const SayingsNode* n = nodeOf(index);
    if (!n) return {};
    // The editor starts from the same text the tree shows. Asking for it is what deciphers the
    // title.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return n->caption();
    if (role == Qt::DecorationRole) return iconOf(n);
    return {};
}

const QIcon& SayingsTreeModel::iconOf(const SayingsNode* node) const
{
    const int i = node->root ? 0 : node->group ? 1 : 2;
    // Each of the three icons is fetched from the style on first use and then shared by all nodes
    // of its sort.
    if (icons_[i].isNull()) {
        static const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_DriveHDIcon, QStyle::SP_DirIcon, QStyle::SP_FileIcon};
        icons_[i] = QApplication::style()->standardIcon(pixmaps[i]);
    }
    return icons_[i];
}

bool SayingsTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    SayingsNode* n = nodeOf(index);
    if (!n || n->root || role != Qt::EditRole) return false;
    // The model neither stores the text nor signals a change itself; both are left to the handler.
    // Without a handler the edit is refused.
    return onRename && onRename(n, value.toString());
}

Qt::ItemFlags SayingsTreeModel::flags(const QModelIndex& index) const
{
    const SayingsNode* n = nodeOf(index);
    if (!n) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!n->root) {
        f |= Qt::ItemIsDragEnabled;
        // With no canEdit set, every node but the roots can be renamed.
        if (!canEdit || canEdit(n)) f |= Qt::ItemIsEditable;
    }
    if (n->group) f |= Qt::ItemIsDropEnabled;
    return f;
}

QStringList SayingsTreeModel::mimeTypes() const { return {QLatin1String(kMime)}; }

QMimeData* SayingsTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList keys;
    int kind = 0;
    for (const QModelIndex& i : indexes) {
        const SayingsNode* n = nodeOf(i);
        // Roots are left out of the drag data, so they can't be moved.
        if (!n || n->root) continue;
        kind = n->kind;
        keys << QString::number(n->key);
    }
    // With no data to carry, the view starts no drag.
    if (keys.isEmpty()) return nullptr;
    auto* m = new QMimeData;
    // The payload is the kind, a "t" and the keys: sayings 12 and 15 give "5:t:12,15". The keys
    // stand in for node pointers, which could be freed before the drop.
    m->setData(QLatin1String(kMime), (QString::number(kind) + QStringLiteral(":t:") + keys.join(QLatin1Char(','))).toUtf8());
    return m;
}

Qt::DropActions SayingsTreeModel::supportedDropActions() const { return Qt::MoveAction; }
Qt::DropActions SayingsTreeModel::supportedDragActions() const { return Qt::MoveAction; }
