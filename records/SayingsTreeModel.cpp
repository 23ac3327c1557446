#include "records/InfoTreeModel.h"

#include "core/TextCipher.h"
#include "records/InfoStore.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QMimeData>
#include <QStyle>

const QString& InfoNode::caption() const
{
    if (!deciphered) {
        title = DecryptHex(hex);
        deciphered = true;
    }
    return title;
}

void InfoNode::setCaption(const QString& text)
{
    title = text;
    deciphered = true;
}

int InfoNode::depth() const
{
    int d = 0;
    for (const InfoNode* p = parent; p; p = p->parent) ++d;
    return d;
}

bool InfoNode::isInside(const InfoNode* ancestor) const
{
    for (const InfoNode* p = this; p; p = p->parent)
        if (p == ancestor) return true;
    return false;
}

namespace {

std::unique_ptr<InfoNode> makeInfoRoot(int kind, const QString& caption)
{
    auto r = std::make_unique<InfoNode>();
    r->kind = kind;
    r->root = true;
    r->setCaption(caption);
    return r;
}

// Places a row the way FindParentNode does: below the first node at depth
// level - 1 with the parent's key, else below the root.
void placeInfoRow(InfoNode* root, const InfoRow& r, QHash<QPair<int, qint64>, InfoNode*>& placed)
{
    InfoNode* parent = r.level > 1 ? placed.value({r.level - 1, r.parentKey}, nullptr) : nullptr;
    if (!parent) parent = root;
    auto n = std::make_unique<InfoNode>();
    n->key = r.key;
    n->kind = root->kind;
    n->group = r.group;
    n->hex = r.titleHex;
    n->created = r.created;
    n->updated = r.updated;
    n->parent = parent;
    const int depth = parent == root ? 1 : parent->depth() + 1;
    placed.insert({depth, r.key}, n.get()); // the first in tree order wins
    if (placed.value({depth, r.key}) != n.get()) placed.insert({depth, r.key}, placed.value({depth, r.key}));
    parent->children.push_back(std::move(n));
}

void placeInfoRows(InfoNode* root, const std::vector<InfoRow>& rows)
{
    QHash<QPair<int, qint64>, InfoNode*> placed;
    for (const InfoRow& r : rows) placeInfoRow(root, r, placed);
}

} // namespace

InfoTreeModel::InfoTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    sayings_ = makeInfoRoot(InfoStore::Sayings, QStringLiteral("名人名言"));
    articles_ = makeInfoRoot(InfoStore::Articles, QStringLiteral("推荐资料"));
}

InfoTreeModel::~InfoTreeModel() = default;

void InfoTreeModel::build(const std::vector<InfoRow>& sayings, const std::vector<InfoRow>& articles)
{
    beginResetModel();
    sayings_ = makeInfoRoot(InfoStore::Sayings, QStringLiteral("名人名言"));
    articles_ = makeInfoRoot(InfoStore::Articles, QStringLiteral("推荐资料"));
    placeInfoRows(sayings_.get(), sayings);
    placeInfoRows(articles_.get(), articles);
    endResetModel();
}

InfoTreeModel::Build::Build()
    : sayings_(makeInfoRoot(InfoStore::Sayings, QStringLiteral("名人名言"))),
      articles_(makeInfoRoot(InfoStore::Articles, QStringLiteral("推荐资料")))
{
}

InfoTreeModel::Build::~Build() = default;

bool InfoTreeModel::Build::place(const std::vector<InfoRow>& sayings, const std::vector<InfoRow>& articles, int count)
{
    for (int n = 0; n < count; ++n) {
        const std::vector<InfoRow>& rows = inArticles_ ? articles : sayings;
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
    return inArticles_ && next_ >= articles.size();
}

void InfoTreeModel::take(Build& build)
{
    beginResetModel();
    sayings_ = std::move(build.sayings_);
    articles_ = std::move(build.articles_);
    endResetModel();
}

InfoNode* InfoTreeModel::root(int kind) const
{
    return kind == InfoStore::Articles ? articles_.get() : sayings_.get();
}

InfoNode* InfoTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<InfoNode*>(index.internalPointer()) : nullptr;
}

QModelIndex InfoTreeModel::indexOf(const InfoNode* node) const
{
    if (!node) return {};
    if (!node->parent) return createIndex(node == sayings_.get() ? 0 : 1, 0, const_cast<InfoNode*>(node));
    const auto& sib = node->parent->children;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == node) return createIndex(int(i), 0, const_cast<InfoNode*>(node));
    return {};
}

InfoNode* InfoTreeModel::FindParentNode(InfoNode* start, qint64 parentKey, int level)
{
    for (const auto& child : start->children) {
        const int d = child->depth();
        if (d >= level) return nullptr;
        if (d == level - 1 && child->key == parentKey) return child.get();
        if (d < level - 1)
            if (InfoNode* found = FindParentNode(child.get(), parentKey, level)) return found;
    }
    return nullptr;
}

InfoNode* InfoTreeModel::find(qint64 key, int kind) const
{
    InfoNode* r = root(kind);
    if (key == 0) return r;
    std::vector<InfoNode*> stack{r};
    while (!stack.empty()) {
        InfoNode* n = stack.back();
        stack.pop_back();
        if (!n->root && n->key == key) return n;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

InfoNode* InfoTreeModel::addNode(InfoNode* parent, std::unique_ptr<InfoNode> node)
{
    const int row = int(parent->children.size());
    beginInsertRows(indexOf(parent), row, row);
    node->parent = parent;
    node->kind = parent->kind;
    InfoNode* raw = node.get();
    parent->children.push_back(std::move(node));
    endInsertRows();
    return raw;
}

void InfoTreeModel::removeNode(InfoNode* node)
{
    if (!node || !node->parent) return;
    const QModelIndex idx = indexOf(node);
    InfoNode* p = node->parent;
    beginRemoveRows(indexOf(p), idx.row(), idx.row());
    p->children.erase(p->children.begin() + idx.row());
    endRemoveRows();
}

void InfoTreeModel::moveNode(InfoNode* node, InfoNode* target)
{
    InfoNode* from = node->parent;
    const int row = indexOf(node).row();
    const bool first = from == target;
    const int to = first ? 0 : int(target->children.size());
    if (first && row == 0) return;
    if (!beginMoveRows(indexOf(from), row, row, indexOf(target), to)) return;
    std::unique_ptr<InfoNode> owned = std::move(from->children[size_t(row)]);
    from->children.erase(from->children.begin() + row);
    owned->parent = target;
    if (first) target->children.insert(target->children.begin(), std::move(owned));
    else target->children.push_back(std::move(owned));
    endMoveRows();
}

void InfoTreeModel::captionChanged(InfoNode* node)
{
    const QModelIndex i = indexOf(node);
    Q_EMIT dataChanged(i, i);
}

QModelIndex InfoTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        if (row == 0) return createIndex(0, 0, sayings_.get());
        if (row == 1) return createIndex(1, 0, articles_.get());
        return {};
    }
    InfoNode* p = nodeOf(parent);
    if (row >= int(p->children.size())) return {};
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex InfoTreeModel::parent(const QModelIndex& child) const
{
    InfoNode* n = nodeOf(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int InfoTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return 2;
    if (parent.column() != 0) return 0;
    return int(nodeOf(parent)->children.size());
}

int InfoTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant InfoTreeModel::data(const QModelIndex& index, int role) const
{
    const InfoNode* n = nodeOf(index);
    if (!n) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return n->caption();
    if (role == Qt::DecorationRole) return iconOf(n);
    return {};
}

const QIcon& InfoTreeModel::iconOf(const InfoNode* node) const
{
    const int i = node->root ? 0 : node->group ? 1 : 2;
    if (icons_[i].isNull()) {
        static const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_DriveHDIcon, QStyle::SP_DirIcon, QStyle::SP_FileIcon};
        icons_[i] = QApplication::style()->standardIcon(pixmaps[i]);
    }
    return icons_[i];
}

bool InfoTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    InfoNode* n = nodeOf(index);
    if (!n || n->root || role != Qt::EditRole) return false;
    return onRename && onRename(n, value.toString());
}

Qt::ItemFlags InfoTreeModel::flags(const QModelIndex& index) const
{
    const InfoNode* n = nodeOf(index);
    if (!n) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!n->root) {
        f |= Qt::ItemIsDragEnabled;
        if (!canEdit || canEdit(n)) f |= Qt::ItemIsEditable;
    }
    if (n->group) f |= Qt::ItemIsDropEnabled;
    return f;
}

QStringList InfoTreeModel::mimeTypes() const { return {QLatin1String(kMime)}; }

QMimeData* InfoTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList keys;
    int kind = 0;
    for (const QModelIndex& i : indexes) {
        const InfoNode* n = nodeOf(i);
        if (!n || n->root) continue;
        kind = n->kind;
        keys << QString::number(n->key);
    }
    if (keys.isEmpty()) return nullptr;
    auto* m = new QMimeData;
    m->setData(QLatin1String(kMime), (QString::number(kind) + QStringLiteral(":t:") + keys.join(QLatin1Char(','))).toUtf8());
    return m;
}

Qt::DropActions InfoTreeModel::supportedDropActions() const { return Qt::MoveAction; }
Qt::DropActions InfoTreeModel::supportedDragActions() const { return Qt::MoveAction; }
