/*
 * Holds the memo tree as one flat list of nodes that refer to each other by position, the node
 * number, which a model index carries as its internal id. A second lookup leads from database keys
 * to node numbers. Load gathers the rows apart from the model, sorts and links them after the last
 * one, and put swaps the result in under a model reset. Later edits keep the numbers stable,
 * because a removed node leaves its slot behind until the next put. The model writes nothing to
 * the database: renames go out as a signal and drops go to dropHandler.
 */
#include "records/MemoTreeModel.h"

#include "platform/Database.h"
#include "platform/SqlCursor.h"
#include "platform/SqlRowOrder.h"
#include "platform/StoredMoment.h"

#include <QApplication>
#include <QMimeData>
#include <QStyle>
#include <algorithm>
#include <limits>

MemoTreeModel::MemoTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
    // The root sits at number 0 under key 0 from the start, so the model is usable before a load,
    // and code here can take 0 to mean the root.
    Node root;
    root.title = QStringLiteral("分类");
    nodes_ << root;
    byKey_.insert(0, 0);
}

namespace {

// The Julian day of a Gregorian day of year 1 or later, as QDate counts it.
constexpr qint64 julianDayOf(int year, int month, int day)
{
    // January and February count as months 10 and 11 of the year before, so a leap day falls at
    // the year's end. For 2000-01-01, a is 1, y is 6799 and m is 10, and the sum below comes to
    // 2451545.
    const int a = (14 - month) / 12;
    const qint64 y = qint64(year) + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// A stored moment of the common shape read by its fields straight into the
// day number and time, any other as the cursor reads it: the same moment.
LocalMoment memoMoment(const SqlCursor& c, int column)
{
    StoredMoment::Fields f;
    if (c.isText(column) && StoredMoment::read(c.utf8(column), f))
        return LocalMoment::fromFields(QDate::fromJulianDay(julianDayOf(f.year, f.month, f.day)),
                                       QTime::fromMSecsSinceStartOfDay(((f.hour * 60 + f.minute) * 60 + f.second) * 1000));
    return c.localMoment(column);
}

} // namespace

void MemoTreeModel::KeyIndex::clear()
{
    dense_.clear();
    sparse_.clear();
    count_ = 0;
}

void MemoTreeModel::KeyIndex::insert(qint64 key, int node)
{
    // Positions up to eight per node (and a first thousand) are kept by
    // position; the list grows by doubling, never past that bound.
    const qint64 bound = 1024 + 8 * qint64(count_ + 1);
    // The first key, 5, meets a bound of 1032 and makes the list 6 long; key 6 then doubles it to
    // 12. A first key of 5000 is over the bound and goes to the hash.
    if (key >= 0 && key < bound) {
        if (key >= qint64(dense_.size()))
            dense_.resize(size_t(std::min(bound, std::max(key + 1, 2 * qint64(dense_.size())))), -1);
        int& at = dense_[size_t(key)];
        if (at < 0) {
            // A key kept by the hash before the list reached it moves over.
            if (!sparse_.isEmpty() && sparse_.remove(key)) --count_;
            // Counts a key new to the list. One that came from the hash was subtracted just
            // before, so the total stays the same.
            ++count_;
        }
        at = node;
        return;
    }
    // After removals the bound can fall below a key the list still holds. It is updated in place,
    // because value looks in the list first and would hide a newer entry in the hash.
    if (key >= 0 && key < qint64(dense_.size()) && dense_[size_t(key)] >= 0) {
        dense_[size_t(key)] = node;
        return;
    }
    const qsizetype before = sparse_.size();
    sparse_.insert(key, node);
    // Replacing an existing hash entry leaves the size unchanged and adds nothing to the count.
    count_ += sparse_.size() - before;
}

void MemoTreeModel::KeyIndex::remove(qint64 key)
{
    // A key lives in the list or in the hash, not in both, so the first hit is enough. The list
    // keeps its length.
    if (key >= 0 && key < qint64(dense_.size()) && dense_[size_t(key)] >= 0) {
        dense_[size_t(key)] = -1;
        --count_;
        return;
    }
    if (!sparse_.isEmpty() && sparse_.remove(key)) --count_;
}

// The rows are read as stored and put in tree order once all are read
// (by level, position and type, as "order by nodelevel,nodeindex,nodetype"
// gives them): the database would sort the whole rows in its first step.
struct MemoTreeModel::Load::State {
    explicit State(Database& db)
        : c(db, QStringLiteral("select keyid,nodetitle,nodeparentkey,nodelevel,createdate,updatedate,nodetype,nodeindex "
                               "from newnote")),
          cKey(c.column(QLatin1StringView("keyid"))), cTitle(c.column(QLatin1StringView("nodetitle"))),
          cParent(c.column(QLatin1StringView("nodeparentkey"))), cLevel(c.column(QLatin1StringView("nodelevel"))),
          cCreated(c.column(QLatin1StringView("createdate"))), cUpdated(c.column(QLatin1StringView("updatedate"))),
          cType(c.column(QLatin1StringView("nodetype"))), cIndex(c.column(QLatin1StringView("nodeindex"))),
          order({false, false, false})
    {
        Node root;
        root.title = QStringLiteral("分类");
        nodes << root;
        byKey.insert(0, 0);
        // A query that failed at once makes step return true without reading, and put then reports
        // -1.
        done = c.failed();
    }
    bool step(int rows);
    void build();

    // A row as read, before it has its place in the tree.
    struct Row {
        Node node;
        qint64 parentKey = 0;
        bool belowTop = false; // nodelevel over 1
    };
    // Has to stay declared before the column numbers: members are initialised in declaration
    // order, and those are looked up through the cursor.
    SqlCursor c;
    const int cKey, cTitle, cParent, cLevel, cCreated, cUpdated, cType, cIndex;
    SqlRowOrder order;
    std::vector<Row> read;
    QVector<Node> nodes;
    KeyIndex byKey;
    // Counts the rows placed in the tree; rows that build skips are not included.
    int rows = 0;
    bool done = false;
};

// The end is noticed when a further row is asked for: 100 rows in steps of 50 need a third call,
// which finds none, builds the tree and returns true.
bool MemoTreeModel::Load::State::step(int count)
{
    for (int r = 0; !done && r < count; ++r) {
        if (!c.next()) {
            done = true;
            build();
            break;
        }
        Row& row = read.emplace_back();
        Node& n = row.node;
        n.key = c.integer(cKey);
        n.title = c.textOr(cTitle);
        // A type other than 1, null included, is treated as a memo.
        n.type = c.integerOr(cType, 2) == 1 ? 1 : 2;
        n.created = memoMoment(c, cCreated);
        n.updated = memoMoment(c, cUpdated);
        row.parentKey = c.integerOr(cParent, 0);
        row.belowTop = c.integerOr(cLevel, 0) > 1;
        // Called once for each entry added to read, in the same sequence, because build uses the
        // numbers from order() as positions in read.
        order.add(c, {cLevel, cIndex, cType});
    }
    return done;
}

void MemoTreeModel::Load::State::build()
{
    // After a failed read the list holds just the root, and put shows that while returning -1.
    if (c.failed()) return;
    nodes.reserve(qsizetype(read.size()) + 1);
    qint64 lastParentKey = -1;
    int lastParent = 0;
    for (const int i : order.order()) {
        Row& row = read[size_t(i)];
        const qint64 key = row.node.key;
        // Key 0 belongs to the root, and a key already placed is skipped, so a node number stands
        // for one key.
        if (key == 0 || byKey.value(key, -1) >= 0) continue;
        int parent = 0;
        // Rows of level 1 or less, or with a null level, go under the root whatever their parent
        // key says.
        if (row.belowTop) {
            // The parent of the row before is reused while the parent stays.
            if (row.parentKey == lastParentKey) parent = lastParent;
            else parent = byKey.value(row.parentKey, 0);
        }
        lastParentKey = row.parentKey;
        lastParent = parent;
        const int at = int(nodes.size());
        row.node.parent = parent;
        nodes.append(std::move(row.node));
        // Rows arrive sorted, so appending gives siblings their order. With key 7 at level 1 and
        // then key 9 at level 2 under 7, node 1 joins the root and node 2 joins node 1.
        nodes[parent].children.append(at);
        byKey.insert(key, at);
        ++rows;
    }
    read = {};
}

MemoTreeModel::Load::Load(Database& db) : s_(std::make_unique<State>(db)) {}

// Defined here because State is incomplete in the header, and unique_ptr needs the full type to
// delete it.
MemoTreeModel::Load::~Load() = default;

bool MemoTreeModel::Load::step(int rows) { return s_->step(rows); }

int MemoTreeModel::put(Load& read)
{
    Load::State& s = *read.s_;
    // Reads what is left in one go; it does nothing if the steps already reached the end.
    s.step(std::numeric_limits<int>::max());
    beginResetModel();
    // Moves the nodes out of the Load, so a Load can be put once. Node numbers held from before
    // the reset no longer apply.
    nodes_ = std::move(s.nodes);
    byKey_ = std::move(s.byKey);
    endResetModel();
    return s.c.failed() ? -1 : s.rows;
}

int MemoTreeModel::load(Database& db)
{
    Load read(db);
    return put(read);
}

qint64 MemoTreeModel::countRows(Database& db)
{
    SqlCursor c(db, QStringLiteral("select count(*) from newnote"));
    return c.next() ? c.integerOr(0, 0) : 0;
}

int MemoTreeModel::rowCount(const QModelIndex& parent) const
{
    // The root is itself a visible item, the one row under the invalid index.
    if (!parent.isValid()) return 1;
    if (parent.column() > 0) return 0;
    return int(nodes_[nodeOf(parent)].children.size());
}

int MemoTreeModel::columnCount(const QModelIndex&) const { return 1; }

QModelIndex MemoTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) return row == 0 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    const Node& p = nodes_[nodeOf(parent)];
    if (row >= p.children.size()) return {};
    return createIndex(row, 0, quintptr(p.children[row]));
}

QModelIndex MemoTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return {};
    const int n = nodeOf(child);
    if (n <= 0) return {};
    return indexOf(nodes_[n].parent);
}

// The number is not checked against the list; -1 for an invalid index is what callers test.
int MemoTreeModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid()) return -1;
    return int(index.internalId());
}

// Searches the siblings one by one, so the cost grows with the size of the group. The node must
// still be in the tree, as a removed one has parent -1.
int MemoTreeModel::positionOf(int n) const
{
    if (n <= 0) return 0;
    return int(nodes_[nodes_[n].parent].children.indexOf(n));
}

QModelIndex MemoTreeModel::indexOf(int n) const
{
    if (n < 0 || n >= nodes_.size()) return {};
    if (n == 0) return createIndex(0, 0, quintptr(0));
    // A parent below 0 on a node other than the root marks a removed one, which has no index.
    if (nodes_[n].parent < 0) return {};
    return createIndex(positionOf(n), 0, quintptr(n));
}

QVariant MemoTreeModel::data(const QModelIndex& index, int role) const
{
    const int n = nodeOf(index);
    if (n < 0) return {};
    const Node& node = nodes_[n];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return node.title;
    case Qt::DecorationRole: return iconOf(node.type);
    case KeyRole: return node.key;
    default: return {};
    }
}

const QIcon& MemoTreeModel::iconOf(int type) const
{
    // The style's pictures, asked for when first drawn.
    const bool memo = type == 2;
    QIcon& icon = memo ? memoIcon_ : groupIcon_;
    if (icon.isNull()) icon = QApplication::style()->standardIcon(memo ? QStyle::SP_FileIcon : QStyle::SP_DirIcon);
    return icon;
}

bool MemoTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int n = nodeOf(index);
    // The root cannot be renamed. A blank title is refused below and the old one stays.
    if (role != Qt::EditRole || n <= 0) return false;
    const QString title = value.toString().trimmed();
    if (title.isEmpty()) return false;
    nodes_[n].title = title;
    Q_EMIT dataChanged(index, index);
    // Tells listeners of an edit made in the view; setTitle leaves this signal out.
    Q_EMIT renamed(n, title);
    return true;
}

Qt::ItemFlags MemoTreeModel::flags(const QModelIndex& index) const
{
    const int n = nodeOf(index);
    // The invalid index stands for the empty area of the view, which accepts drops too.
    if (n < 0) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (n > 0) f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    return f;
}

QStringList MemoTreeModel::mimeTypes() const { return {QLatin1String(NodesMime)}; }

QMimeData* MemoTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList keys;
    for (const QModelIndex& i : indexes)
        if (nodeOf(i) > 0) keys << QString::number(nodes_[nodeOf(i)].key);
    auto* m = new QMimeData;
    m->setData(mimeTypes().first(), keys.join(QLatin1Char(',')).toLatin1());
    return m;
}

int MemoTreeModel::findByKey(qint64 key) const { return byKey_.value(key, -1); }

int MemoTreeModel::levelOf(int n) const
{
    // Depth is counted along the parents in memory, not taken from the stored nodelevel.
    int level = 0;
    while (n > 0) {
        n = nodes_[n].parent;
        ++level;
    }
    return level;
}

bool MemoTreeModel::isInside(int a, int b) const
{
    // A node counts as inside itself. The walk ends after the root, whose parent is -1.
    for (int n = a; n >= 0; n = nodes_[n].parent)
        if (n == b) return true;
    return false;
}

int MemoTreeModel::addNode(int parent, const Node& data, bool first)
{
    // Copied before the append, which may reallocate the list, so data may itself be a node of
    // this model. Its parent and children are replaced.
    Node n = data;
    n.parent = parent;
    n.children.clear();
    const int at = int(nodes_.size());
    const int row = first ? 0 : int(nodes_[parent].children.size());
    beginInsertRows(indexOf(parent), row, row);
    nodes_.append(n);
    nodes_[parent].children.insert(row, at);
    byKey_.insert(n.key, at);
    endInsertRows();
    return at;
}

void MemoTreeModel::removeNode(int n)
{
    if (n <= 0 || nodes_[n].parent < 0) return;
    const int parent = nodes_[n].parent;
    // Position and parent index are taken while the node is still linked; after the unlinking they
    // could not be found.
    const int row = positionOf(n);
    beginRemoveRows(indexOf(parent), row, row);
    nodes_[parent].children.removeAt(row);
    // The subtree leaves the lookup; its slots stay unused.
    QVector<int> todo{n};
    while (!todo.isEmpty()) {
        // The children join the list before they are cleared, so the loop reaches the whole
        // subtree without recursion. Parent -1 then marks the slot as removed.
        const int x = todo.takeLast();
        byKey_.remove(nodes_[x].key);
        todo += nodes_[x].children;
        nodes_[x].children.clear();
        nodes_[x].parent = -1;
    }
    endRemoveRows();
}

void MemoTreeModel::moveNode(int n, int parent, int position)
{
    // Refuses a parent inside the node's own subtree, which would cut that part off from the root
    // in a ring.
    if (n <= 0 || isInside(parent, n)) return;
    const int from = nodes_[n].parent;
    const int row = positionOf(n);
    // The position counts the siblings as they stand before the move, the node included, as
    // beginMoveRows expects.
    int to = std::clamp(position, 0, int(nodes_[parent].children.size()));
    if (from == parent && (to == row || to == row + 1)) return;  // already there
    if (!beginMoveRows(indexOf(from), row, row, indexOf(parent), to)) return;
    nodes_[from].children.removeAt(row);
    // Taking the node out shifts later siblings up by one. In A, B, C, D, moving A to position 3
    // inserts it at 2 and gives B, C, A, D.
    if (from == parent && to > row) --to;
    nodes_[parent].children.insert(to, n);
    nodes_[n].parent = parent;
    endMoveRows();
}

void MemoTreeModel::setTitle(int n, const QString& title, const QDateTime& updated)
{
    if (n < 0) return;
    nodes_[n].title = title;
    // Without a valid moment the earlier update time is kept.
    if (updated.isValid()) nodes_[n].updated = updated;
    const QModelIndex i = indexOf(n);
    Q_EMIT dataChanged(i, i);
}

bool MemoTreeModel::isMemoDrag(const QMimeData* data)
{
    return data && (data->hasFormat(QLatin1String(NodesMime)) || data->hasFormat(QLatin1String(RowsMime)));
}

bool MemoTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return isMemoDrag(data);
}

bool MemoTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    // With no handler set the drop is refused. Otherwise the handler's answer is returned, and it
    // has to make the change itself.
    if (!canDropMimeData(data, action, row, column, parent) || !dropHandler) return false;
    return dropHandler(data, row, parent);
}
