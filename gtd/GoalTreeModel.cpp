/*
 * Keeps a tree of goals in pooled nodes and serves it to Qt views through the item model
 * interface. The same nodes are reached in three ways: pool_ owns their memory, nodes_ finds them
 * by id, and the children lists below root_ give their order, while an index carries its node's
 * address. A fill runs startFill, keepGoal, placeGoal, endFill, and a parent has to be placed
 * before its sub-goals to be found. Sorting and moving go through relayout, which carries
 * persistent indexes along. A ticked box leaves as a signal; the record changes when the owner
 * calls setTag.
 */
#include "gtd/GoalTreeModel.h"

#include "gtd/GoalStore.h"
#include "platform/Gbk.h"

#include <QFont>
#include <algorithm>
#include <memory>
#include <new>

namespace {
// A text missing from the list gives -1 and therefore sorts before the known ones.
int goalSortPosition(const QString& text) { return int(GoalStore::sortTexts().indexOf(text)); }

// A goal without a date counts as day 0, so an ascending sort puts it ahead of present-day dates.
qint64 goalDayNumber(const LocalMoment& t) { return t.day().isValid() ? t.day().toJulianDay() : 0; }

// Qt::ISODate writes "yyyy-MM-dd" without going through a format string.
QString goalDayText(const LocalMoment& t) { return t.day().isValid() ? t.day().toString(Qt::ISODate) : QString(); }

// Compares with < instead of subtracting, so 64-bit ids can neither overflow nor be cut down to
// int.
template <typename T>
int compareGoalFields(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

GoalTreeModel::GoalTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

GoalTreeModel::~GoalTreeModel() { dropNodes(); }

void GoalTreeModel::dropNodes()
{
    // These hold plain pointers into the pool, so they are emptied before its blocks go.
    nodes_.clear();
    root_.children.clear();
    for (NodeBlock& b : pool_) {
        // The first used slots hold constructed nodes; the rest of a block is raw memory that must
        // not be destroyed.
        std::destroy_n(b.nodes, b.used);
        ::operator delete(static_cast<void*>(b.nodes));
    }
    pool_.clear();
}

void GoalTreeModel::clearGoals()
{
    // Indexes held by a view lead into the pool, so the reset has to enclose the freeing.
    beginResetModel();
    dropNodes();
    endResetModel();
}

GoalTreeModel::Node* GoalTreeModel::make(GoalNode&& tag)
{
    // A full block is left as it is and a new one added, so node addresses stay good while the
    // tree grows. Sizes run 64, 128, 256 and so on up to 4096: 200 goals take three blocks.
    if (pool_.empty() || pool_.back().used == pool_.back().size) {
        // Blocks grow with the tree: a small account keeps small blocks.
        const int size = pool_.empty() ? 64 : std::min(4096, pool_.back().size * 2);
        pool_.push_back({static_cast<Node*>(::operator new(sizeof(Node) * size_t(size))), size, 0});
    }
    NodeBlock& block = pool_.back();
    // Made in its place from the record (no empty node filled afterwards).
    Node* n = new (block.nodes + block.used) Node{std::move(tag), nullptr, 0, {}};
    // Counted after the construction, so that a slot whose constructor threw is not destroyed
    // later.
    ++block.used;
    return n;
}

void GoalTreeModel::link(Node* n)
{
    // A pid of 0, or one not yet in nodes_, leads to the top level. Nothing hangs the goal under
    // its parent later, hence the need for tree order.
    Node* parent = n->tag.pid > 0 ? nodes_.value(n->tag.pid, &root_) : &root_;
    n->parent = parent;
    n->row = int(parent->children.size());
    parent->children.append(n);
}

GoalTreeModel::Node* GoalTreeModel::attach(GoalNode tag, Node*& slot)
{
    Node* n = make(std::move(tag));
    link(n);
    // link() looks things up in nodes_ but inserts nothing, so the reference to the entry is still
    // good here.
    slot = n;
    return n;
}

void GoalTreeModel::setGoals(const std::function<void(const GoalKeep&, const GoalPlace&)>& read)
{
    beginResetModel();
    startFill();
    read([this](GoalNode&& t) { keepGoal(std::move(t)); }, [this](qsizetype number) { placeGoal(number); });
    endFill();
    endResetModel();
}

void GoalTreeModel::startFill(qint64 expected)
{
    dropNodes();
    made_.clear();
    // A negative count would turn into a huge size, so it becomes 0. The upper bound limits the
    // room made ahead, not the number of goals: the vector still grows past it.
    made_.reserve(size_t(std::clamp<qint64>(expected, 0, 1 << 24)));
}

// Each goal becomes its node as it is read, in the stored order; the nodes
// are linked to their parents in tree order afterwards, so a parent is in
// the tree before its sub-goals (as goals appended one by one).
void GoalTreeModel::keepGoal(GoalNode&& tag) { made_.push_back(make(std::move(tag))); }

void GoalTreeModel::placeGoal(qsizetype number)
{
    if (nodes_.isEmpty()) nodes_.reserve(qsizetype(made_.size()));
    Node* n = made_[size_t(number)];
    // A new id gets a null entry here, which is how the lines below tell a first placing from a
    // repeated one.
    Node*& slot = nodes_[n->tag.id];
    // A goal read twice keeps its first place and the later record; the
    // spare node stays unlinked until the pool goes.
    if (slot) slot->tag = std::move(n->tag);
    else {
        link(n);
        slot = n;
    }
}

// The numbers given out by keepGoal() stop being valid here; the nodes themselves stay with the
// pool.
void GoalTreeModel::endFill() { made_ = {}; }

void GoalTreeModel::takeTree(GoalTreeModel& other)
{
    beginResetModel();
    dropNodes();
    // dropNodes() has just emptied this side, so other receives empty containers. The pool goes
    // over together with the pointers into it. No reset is signalled on other, so no view may be
    // showing it.
    std::swap(root_.children, other.root_.children);
    std::swap(nodes_, other.nodes_);
    std::swap(pool_, other.pool_);
    // The top-level goals hang under this model's root now.
    for (Node* n : std::as_const(root_.children)) n->parent = &root_;
    endResetModel();
}

void GoalTreeModel::forEachParent(const std::function<void(const QModelIndex&)>& visit) const
{
    // Siblings are visited together before anything below them: with parents A and B at the top, A
    // and B come first, then what is under B, then what is under A.
    QVector<const Node*> stack{&root_};
    while (!stack.isEmpty()) {
        const Node* p = stack.takeLast();
        for (const Node* c : p->children) {
            if (c->children.isEmpty()) continue;
            visit(indexOfNode(c));
            stack.append(c);
        }
    }
}

QString GoalTreeModel::cellText(const GoalNode& t, int column)
{
    switch (column) {
    case ColSubject: return t.tagname;
    case ColStart: return goalDayText(t.startdate);
    case ColDue: return goalDayText(t.enddate);
    case ColState: return t.tagstate;
    // A stored value outside the range shows as the nearest bound, 130 as 100%; sorting still uses
    // the stored value.
    case ColProgress: return QString::number(std::clamp(t.tagjd, 0, 100)) + QLatin1Char('%');
    case ColLevel: return t.tagjb;
    case ColKind: return t.taglx;
    case ColPosition: return QString::number(t.nodeindex);
    default: return QString();
    }
}

GoalTreeModel::Node* GoalTreeModel::nodeOf(const QModelIndex& index) const
{
    // The cast relies on the index coming from this model, where createIndex() is given the node's
    // address.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex GoalTreeModel::indexOfNode(const Node* node, int column) const
{
    // Qt stands for the root with the invalid index, so a top-level goal's parent comes out as
    // invalid too.
    if (!node || node == &root_) return {};
    return createIndex(node->row, column, const_cast<Node*>(node));
}

QModelIndex GoalTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0) return {};
    // Only the first column carries sub-goals.
    if (parent.isValid() && parent.column() != 0) return {};
    const Node* p = parent.isValid() ? nodeOf(parent) : &root_;
    if (row >= p->children.size()) return {};
    return createIndex(row, column, p->children[row]);
}

QModelIndex GoalTreeModel::parent(const QModelIndex& child) const
{
    const Node* n = nodeOf(child);
    return n ? indexOfNode(n->parent) : QModelIndex();
}

int GoalTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return int(root_.children.size());
    // Has to agree with index(), which gives no children below the other columns.
    if (parent.column() != 0) return 0;
    return int(nodeOf(parent)->children.size());
}

int GoalTreeModel::columnCount(const QModelIndex&) const { return ColumnCount; }

bool GoalTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant GoalTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* n = nodeOf(index);
    if (!n) return {};
    const GoalNode& t = n->tag;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return cellText(t, index.column());
    case IdRole: return t.id;
    case Qt::CheckStateRole:
        if (index.column() == ColSubject) return t.isDone() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::FontRole:
        // Only a completed goal's font differs from the view's: an open
        // goal's cells give none, so painting them resolves no font.
        if (t.isDone()) {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        if (t.isDone()) return doneColor_;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ColDue || index.column() == ColProgress) return int(Qt::AlignCenter);
        return {};
    default: return {};
    }
}

QVariant GoalTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractItemModel::headerData(section, orientation, role);
    static const QStringList captions{QStringLiteral("主题"), QStringLiteral("开始日期"), QStringLiteral("截止日期"),
                                      QStringLiteral("状态"), QStringLiteral("完成"), QStringLiteral("优先级"),
                                      QStringLiteral("类型"), QString()};
    // The captions follow the Column order, the empty eighth being ColPosition; a section outside
    // the list gives an empty text.
    return captions.value(section);
}

QModelIndex GoalTreeModel::appendGoal(const GoalNode& tag)
{
    // A goal already listed keeps its row, even when the new record names another parent.
    if (nodes_.contains(tag.id)) {
        setTag(tag);
        return indexOf(tag.id);
    }
    // The same choice of parent as in link(), made ahead because beginInsertRows() needs parent
    // and row before the node is in place. The two must stay alike.
    Node* parent = tag.pid > 0 ? nodes_.value(tag.pid, &root_) : &root_;
    const int row = int(parent->children.size());
    beginInsertRows(indexOfNode(parent), row, row);
    Node* n = attach(tag, nodes_[tag.id]);
    endInsertRows();
    return indexOfNode(n);
}

void GoalTreeModel::setTag(const GoalNode& tag)
{
    Node* n = nodes_.value(tag.id);
    if (!n) return;
    n->tag = tag;
    emit dataChanged(indexOfNode(n, 0), indexOfNode(n, ColumnCount - 1));
}

void GoalTreeModel::forget(Node* node)
{
    // Sub-goals go first, since resetting the node empties the list that leads to them.
    for (Node* c : std::as_const(node->children)) forget(c);
    nodes_.remove(node->tag.id);
    // Its place in the pool stays until the tree is refilled; its texts go now.
    *node = Node();
}

void GoalTreeModel::removeGoal(qint64 id)
{
    Node* n = nodes_.value(id);
    if (!n) return;
    Node* parent = n->parent;
    const int row = n->row;
    beginRemoveRows(indexOfNode(parent), row, row);
    parent->children.removeAt(row);
    // The siblings behind the gap are one too high until now: taking row 2 out of five turns 3 and
    // 4 into 2 and 3.
    renumber(parent, row);
    forget(n);
    endRemoveRows();
}

QModelIndex GoalTreeModel::indexOf(qint64 id) const { return indexOfNode(nodes_.value(id)); }

qint64 GoalTreeModel::idOf(const QModelIndex& index) const
{
    const Node* n = nodeOf(index);
    return n ? n->tag.id : 0;
}

const GoalNode* GoalTreeModel::tagOf(qint64 id) const
{
    // The pointer leads into the node, so it should not be kept past a removal or a refill.
    const Node* n = nodes_.value(id);
    return n ? &n->tag : nullptr;
}

void GoalTreeModel::renumber(Node* parent, int from)
{
    for (int r = std::max(0, from); r < parent->children.size(); ++r) parent->children[r]->row = r;
}

void GoalTreeModel::relayout(const std::function<void()>& change)
{
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QVector<QPair<Node*, int>> where;
    where.reserve(before.size());
    // Remembered as node and column, because the rows inside the old indexes go stale. This works
    // as long as change moves nodes and removes none.
    for (const QModelIndex& i : before) where.append({nodeOf(i), i.column()});
    change();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [node, column] : std::as_const(where)) after.append(indexOfNode(node, column));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

static int goalColumnOrder(const GoalNode& a, const GoalNode& b, int column)
{
    int c = 0;
    switch (column) {
    case GoalTreeModel::ColSubject: c = Gbk::compare(a.tagname.toUpper(), b.tagname.toUpper()); break;
    case GoalTreeModel::ColStart: c = compareGoalFields(goalDayNumber(a.startdate), goalDayNumber(b.startdate)); break;
    case GoalTreeModel::ColDue: c = compareGoalFields(goalDayNumber(a.enddate), goalDayNumber(b.enddate)); break;
    case GoalTreeModel::ColState: c = compareGoalFields(goalSortPosition(a.tagstate), goalSortPosition(b.tagstate)); break;
    case GoalTreeModel::ColProgress: c = compareGoalFields(a.tagjd, b.tagjd); break;
    case GoalTreeModel::ColLevel: c = compareGoalFields(goalSortPosition(a.tagjb), goalSortPosition(b.tagjb)); break;
    case GoalTreeModel::ColKind: c = compareGoalFields(goalSortPosition(a.taglx), goalSortPosition(b.taglx)); break;
    default: break;
    }
    // Brought to -1, 0 or 1 so that sortLevel() can negate it without overflow.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int GoalTreeModel::compareGoals(const GoalNode& a, const GoalNode& b, int column)
{
    const int c = goalColumnOrder(a, b, column);
    if (c != 0) return c;
    if (a.nodeindex != b.nodeindex) return a.nodeindex < b.nodeindex ? -1 : 1;
    return compareGoalFields(a.id, b.id);
}

void GoalTreeModel::sortLevel(Node* parent, int column, Qt::SortOrder order)
{
    if (parent->children.size() > 1) {
        std::stable_sort(parent->children.begin(), parent->children.end(), [&](const Node* x, const Node* y) {
            // With 40% and 90%, descending turns -1 into 1 and 90% comes first. Two goals at 50%
            // with positions 3 and 1 give 0 and stay in the order 1, 3.
            int c = goalColumnOrder(x->tag, y->tag, column);
            // Descending reverses the column's order; ties stay by position.
            if (order == Qt::DescendingOrder) c = -c;
            if (c == 0) c = compareGoals(x->tag, y->tag, ColPosition);
            return c < 0;
        });
        renumber(parent);
    }
    for (Node* c : std::as_const(parent->children)) sortLevel(c, column, order);
}

void GoalTreeModel::sortGoals(int column, Qt::SortOrder order)
{
    relayout([&] { sortLevel(&root_, column, order); });
}

void GoalTreeModel::moveGoal(qint64 id, qint64 newParentId, int row)
{
    Node* n = nodes_.value(id);
    if (!n) return;
    Node* newParent = newParentId > 0 ? nodes_.value(newParentId, &root_) : &root_;
    // Not into its own sub-goals.
    for (const Node* p = newParent; p && p != &root_; p = p->parent)
        if (p == n) return;
    relayout([&] {
        Node* oldParent = n->parent;
        oldParent->children.removeAt(n->row);
        renumber(oldParent, n->row);
        // The row counts places after the goal has left its old one: in A, B, C, D, moving A
        // behind C takes row 2 and gives B, C, A, D. The record's pid and nodeindex are left to
        // the caller.
        const int at = std::clamp(row, 0, int(newParent->children.size()));
        newParent->children.insert(at, n);
        n->parent = newParent;
        renumber(newParent, at);
    });
}

bool GoalTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role == Qt::CheckStateRole && index.column() == ColSubject) {
        const qint64 id = idOf(index);
        const bool checked = Qt::CheckState(value.toInt()) == Qt::Checked;
        const GoalNode* t = tagOf(id);
        if (t && checked != t->isDone()) emit checkRequested(id, checked);
    }
    // Nothing was stored here, so the box keeps its state until setTag() brings a changed record.
    return false;
}

Qt::ItemFlags GoalTreeModel::flags(const QModelIndex& index) const
{
    // The empty space around the rows takes drops too, which the page treats as a move to the end.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == ColSubject) f |= Qt::ItemIsUserCheckable;
    // A goal without sub-goals says so: a view laying out the tree then
    // asks nothing more about its row (whether it is open, its children).
    // The flag goes as soon as a sub-goal is added.
    if (index.column() != ColSubject || nodeOf(index)->children.isEmpty()) f |= Qt::ItemNeverHasChildren;
    return f;
}

// The page's drop handler turns a drop into CopyAction, and a drag offers the actions given here,
// so both are needed.
Qt::DropActions GoalTreeModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }
