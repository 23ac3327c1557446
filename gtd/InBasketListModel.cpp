/*
 * Presents in-basket items to Qt views as a two-level tree of date headers and items. Each group
 * owns its header row and its items. An index with a null internal pointer is a header; an item's
 * index carries a pointer to its Group, from which parent() finds the header again. reset builds
 * the whole tree, while upsert, removeKey and removeKeys change it in place between Qt's begin and
 * end calls. Groups stay ordered by day and items by newerItem, and the insert positions in upsert
 * rely on both orders.
 */
#include "gtd/InBasketListModel.h"

#include "gtd/InBasketDateGroups.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"

#include <QFont>
#include <QLocale>
#include <algorithm>
#include <vector>

InBasketListModel::InBasketListModel(QObject* parent) : QAbstractItemModel(parent) {}

InBasketListModel::~InBasketListModel() = default;

// Items of one header: newest creation first, the higher key first on a tie.
bool InBasketListModel::newerItem(const InBasketRow& a, const InBasketRow& b)
{
    // By the stored fields, which order as the stored texts do.
    const QDate da = a.createDate.day(), db = b.createDate.day();
    if (da != db) return da > db;
    const QTime ta = a.createDate.timeOfDay(), tb = b.createDate.timeOfDay();
    if (ta != tb) return ta > tb;
    return a.keyId > b.keyId;
}

// Searched by address, since a group's position shifts when upsert puts a new header before it.
int InBasketListModel::groupRow(const Group* g) const
{
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].get() == g) return int(i);
    return -1;
}

int InBasketListModel::groupRowOfDay(const QDate& day) const
{
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i]->header.createDate.day() == day) return int(i);
    return -1;
}

QModelIndex InBasketListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column > 1 || row < 0) return {};
    if (!parent.isValid()) {
        if (row >= int(groups_.size())) return {};
        // The null pointer is what marks a header for isHeader, parent and record.
        return createIndex(row, column, nullptr);
    }
    // A parent with a pointer is an item, and items have no children.
    if (parent.internalPointer() || parent.row() >= int(groups_.size())) return {};
    Group* g = groups_[size_t(parent.row())].get();
    if (row >= g->items.size()) return {};
    // The Group is held by unique_ptr, so this pointer stays good when groups_ grows or is sorted;
    // reset destroys the groups and with them its meaning.
    return createIndex(row, column, g);
}

QModelIndex InBasketListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !child.internalPointer()) return {};
    const int row = groupRow(static_cast<const Group*>(child.internalPointer()));
    // The parent is given in column 0, the only column under which rowCount reports children.
    return row < 0 ? QModelIndex() : createIndex(row, 0, nullptr);
}

int InBasketListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return int(groups_.size());
    if (parent.internalPointer() || parent.column() != 0 || parent.row() >= int(groups_.size())) return 0;
    return int(groups_[size_t(parent.row())]->items.size());
}

int InBasketListModel::columnCount(const QModelIndex&) const { return 2; }

// The pointer returned leads into the model's own storage, so it must not be kept across a reset,
// an insert or a removal.
const InBasketRow* InBasketListModel::record(const QModelIndex& index) const
{
    if (!index.isValid()) return nullptr;
    if (!index.internalPointer()) {
        if (index.row() >= int(groups_.size())) return nullptr;
        return &groups_[size_t(index.row())]->header;
    }
    const auto* g = static_cast<const Group*>(index.internalPointer());
    if (index.row() >= g->items.size()) return nullptr;
    return &g->items[index.row()];
}

bool InBasketListModel::isHeader(const QModelIndex& index) const { return index.isValid() && !index.internalPointer(); }

QString InBasketListModel::caption(const Group& g) const
{
    // Uses the clock, not the today given to reset: after midnight a header captioned 今天 reads 昨天
    // (上周 if a new week began), while its items stay grouped as they were.
    return InBasketDateGroups::headerCaption(Clock::now().date(), g.header.createDate.date());
}

QVariant InBasketListModel::data(const QModelIndex& index, int role) const
{
    const InBasketRow* r = record(index);
    if (!r) return {};
    const bool header = isHeader(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (index.column() == 0) {
            // A row lays out a bounded first line; its tip, the lines.
            if (!header) return DisplayPrefix(r->title, role == Qt::ToolTipRole ? DisplayBreaks::Keep : DisplayBreaks::FirstLine);
            // The caption is kept for printing.
            auto* g = groups_[size_t(index.row())].get();
            // Written through the group's pointer, which a const method may do; r points at this
            // same header, so its title changes too.
            g->header.title = caption(*g);
            return g->header.title;
        }
        if (header || !r->createDate.isValid()) return {};
        return QLocale().toString(r->createDate.day(), QStringLiteral("yyyy-MM-dd (dddd)"));
    case Qt::FontRole:
        if (header) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case RecordRole:
        // A bare pointer into the model, good only until the rows change.
        return QVariant::fromValue(static_cast<const void*>(r));
    case KeyRole:
        return r->keyId;
    default:
        return {};
    }
}

QVariant InBasketListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("内容") : QStringLiteral("创建日期");
}

void InBasketListModel::reset(QVector<InBasketRow> items, const QDate& today)
{
    beginResetModel();
    groups_.clear();
    // Each item's group first, so every group's list is made its size at
    // once; then the items move in.
    std::vector<int> groupOf(size_t(items.size()));
    std::vector<qsizetype> sizes;
    // The last day looked up is remembered, so a run of items created on one day needs a single
    // header search.
    QDate lastDay, lastHeader;
    int lastGroup = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QDate created = items[i].createDate.day();
        // The lastGroup test is needed for a first item without a valid date, whose day equals the
        // still empty lastDay.
        if (lastGroup < 0 || created != lastDay) {
            lastDay = created;
            lastHeader = InBasketDateGroups::getDateHeader(today, created);
            lastGroup = groupRowOfDay(lastHeader);
            if (lastGroup < 0) {
                auto group = std::make_unique<Group>();
                // The header's date is the group key that groupRowOfDay compares, so an item from
                // last week gets last Saturday here, not its own day.
                group->header.createDate = QDateTime(lastHeader, QTime(0, 0));
                groups_.push_back(std::move(group));
                sizes.push_back(0);
                lastGroup = int(groups_.size()) - 1;
            }
        }
        groupOf[size_t(i)] = lastGroup;
        ++sizes[size_t(lastGroup)];
    }
    for (size_t g = 0; g < groups_.size(); ++g) groups_[g]->items.reserve(sizes[g]);
    for (qsizetype i = 0; i < items.size(); ++i) {
        InBasketRow& it = items[i];
        it.level = 1;
        groups_[size_t(groupOf[size_t(i)])]->items.append(std::move(it));
    }
    // Must follow the distribution above, because groupOf holds positions from before this sort.
    std::sort(groups_.begin(), groups_.end(),
              [](const auto& a, const auto& b) { return a->header.createDate.day() > b->header.createDate.day(); });
    // The lists come newest first: only a list that does not is sorted.
    for (auto& g : groups_)
        if (!std::is_sorted(g->items.begin(), g->items.end(), &InBasketListModel::newerItem))
            std::stable_sort(g->items.begin(), g->items.end(), &InBasketListModel::newerItem);
    endResetModel();
}

bool InBasketListModel::upsert(const InBasketRow& item, const QDate& today)
{
    InBasketRow it = item;
    it.level = 1;
    // Key 0 is never found, so an item with key 0 is added as a new row each time.
    const QModelIndex at = indexOfKey(it.keyId);
    if (at.isValid()) {
        // The item keeps its group (its creation date never changes).
        auto* g = static_cast<Group*>(at.internalPointer());
        // Keeping the listed creation date also keeps the row's place valid under newerItem, so
        // the row can be replaced without a move.
        it.createDate = g->items[at.row()].createDate;
        g->items[at.row()] = it;
        Q_EMIT dataChanged(index(at.row(), 0, at.parent()), index(at.row(), 1, at.parent()));
        return false;
    }
    const QDate day = InBasketDateGroups::getDateHeader(today, it.createDate.day());
    int gRow = groupRowOfDay(day);
    bool made = false;
    if (gRow < 0) {
        // Stops at the first header that is not newer: with headers of the 15th and 11th, a new
        // one for the 13th goes in at row 1.
        gRow = 0;
        while (gRow < int(groups_.size()) && groups_[size_t(gRow)]->header.createDate.day() > day) ++gRow;
        beginInsertRows({}, gRow, gRow);
        auto group = std::make_unique<Group>();
        group->header.createDate = QDateTime(day, QTime(0, 0));
        groups_.insert(groups_.begin() + gRow, std::move(group));
        // The header's insertion is finished before the item's begins, since index(gRow, 0) below
        // is valid only once the group is in groups_.
        endInsertRows();
        made = true;
    }
    Group* g = groups_[size_t(gRow)].get();
    // Passes the items newer than this one; with keys 9 and 7 created at the same moment, key 8
    // lands between them at row 1.
    int row = 0;
    while (row < g->items.size() && newerItem(g->items[row], it)) ++row;
    beginInsertRows(index(gRow, 0), row, row);
    g->items.insert(row, it);
    endInsertRows();
    return made;
}

void InBasketListModel::removeKey(qint64 key)
{
    const QModelIndex at = indexOfKey(key);
    if (!at.isValid()) return;
    auto* g = static_cast<Group*>(at.internalPointer());
    // Takes the row from the index found before the removal; an emptied group keeps its place in
    // groups_, and a later upsert for its day uses it again.
    beginRemoveRows(at.parent(), at.row(), at.row());
    g->items.removeAt(at.row());
    endRemoveRows();
}

void InBasketListModel::removeKeys(const QSet<qint64>& keys)
{
    if (keys.isEmpty()) return;
    for (size_t gi = 0; gi < groups_.size(); ++gi) {
        Group* g = groups_[gi].get();
        // Good for the whole inner loop, as only items are removed and no group moves.
        const QModelIndex parent = createIndex(int(gi), 0, nullptr);
        // From the last row up, so the rows before a run keep their places.
        for (int r = int(g->items.size()) - 1; r >= 0;) {
            if (!keys.contains(g->items[r].keyId)) {
                --r;
                continue;
            }
            // For wanted keys in rows 1, 2 and 4, row 4 goes first, then rows 1 to 2 in one
            // removal.
            int first = r;
            while (first > 0 && keys.contains(g->items[first - 1].keyId)) --first;
            beginRemoveRows(parent, first, r);
            g->items.remove(first, r - first + 1);
            endRemoveRows();
            r = first - 1;
        }
    }
}

// Walks the groups in order until the key turns up, so the cost grows with the list; the index is
// always for column 0.
QModelIndex InBasketListModel::indexOfKey(qint64 key) const
{
    if (key == 0) return {};
    for (size_t gi = 0; gi < groups_.size(); ++gi) {
        const Group* g = groups_[gi].get();
        for (int r = 0; r < g->items.size(); ++r)
            if (g->items[r].keyId == key) return createIndex(r, 0, const_cast<Group*>(g));
    }
    return {};
}

QVector<InBasketRow> InBasketListModel::rowsInTreeOrder() const
{
    QVector<InBasketRow> out;
    for (const auto& g : groups_) {
        InBasketRow h = g->header;
        // Worked out afresh on the copy, since the title in the header is filled only when data
        // has shown it.
        h.title = caption(*g);
        h.level = 0;
        out << h;
        for (InBasketRow it : g->items) {
            it.level = 1;
            out << it;
        }
    }
    return out;
}

int InBasketListModel::itemCount() const
{
    qsizetype n = 0;
    for (const auto& g : groups_) n += g->items.size();
    return int(n);
}

// Levels need no setting here: reset and upsert store each item with level 1.
QVector<InBasketRow> InBasketListModel::itemsInTreeOrder() const
{
    QVector<InBasketRow> out;
    for (const auto& g : groups_)
        for (const InBasketRow& it : g->items) out << it;
    return out;
}
