/*
 * Feeds a tree view with schedule entries, either as a flat list or as headings with one level of
 * rows beneath them. Both forms live in nodes_: setFlat and setGroups refill it inside a model
 * reset, and a flat row is a node without children. An index carries its place in internalId, 0
 * for a top row and the parent's row plus one for a child; index, parent and record must agree on
 * that coding. data fetches the entry through record and treats a negative id as a heading.
 */
#include "schedule/ScheduleReviewModel.h"
#include "core/TextRoutines.h"

#include <QFont>

ScheduleReviewModel::ScheduleReviewModel(QObject* parent) : QAbstractItemModel(parent) {}

void ScheduleReviewModel::setFlat(const QVector<ScheduleEntry>& rows)
{
    beginResetModel();
    nodes_.clear();
    nodes_.reserve(rows.size());
    for (const ScheduleEntry& r : rows) nodes_.append({r, {}});
    endResetModel();
}

void ScheduleReviewModel::setGroups(const QVector<ScheduleReviewGroup>& groups)
{
    beginResetModel();
    nodes_.clear();
    for (const ScheduleReviewGroup& g : groups) nodes_.append({g.header, g.rows});
    endResetModel();
}

void ScheduleReviewModel::clear()
{
    beginResetModel();
    nodes_.clear();
    endResetModel();
}

void ScheduleReviewModel::setIconSources(std::function<QIcon(int)> importance, std::function<QIcon(int)> image)
{
    importanceIcon_ = std::move(importance);
    imageIcon_ = std::move(image);
}

// The pointer aims into nodes_, so it is good only until the next setFlat, setGroups or clear. For
// example, internalId 3 with row 1 leads to nodes_[2].children[1]. An invalid index or a row past
// the end gives null.
const ScheduleEntry* ScheduleReviewModel::record(const QModelIndex& index) const
{
    if (!index.isValid()) return nullptr;
    const quintptr parentRow = index.internalId();
    if (parentRow == 0) return index.row() < nodes_.size() ? &nodes_.at(index.row()).info : nullptr;
    const Node& n = nodes_.at(int(parentRow - 1));
    return index.row() < n.children.size() ? &n.children.at(index.row()) : nullptr;
}

// Hands out a copy, which stays usable after a reset; where record finds nothing the result is a
// default ScheduleEntry.
ScheduleEntry ScheduleReviewModel::info(const QModelIndex& index) const
{
    const ScheduleEntry* r = record(index);
    return r ? *r : ScheduleEntry{};
}

bool ScheduleReviewModel::isHeading(const QModelIndex& index) const
{
    const ScheduleEntry* r = record(index);
    return r && r->id < 0;
}

QVector<QModelIndex> ScheduleReviewModel::allIndexes() const
{
    QVector<QModelIndex> out;
    for (int i = 0; i < nodes_.size(); ++i) {
        const QModelIndex top = index(i, 0);
        out << top;
        for (int j = 0; j < nodes_.at(i).children.size(); ++j) out << index(j, 0, top);
    }
    return out;
}

QModelIndex ScheduleReviewModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount) return {};
    if (!parent.isValid()) return row < nodes_.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // The tree has two levels, so a child row used as a parent has nothing under it.
    if (parent.internalId() != 0 || parent.row() >= nodes_.size()) return {};
    if (row >= nodes_.at(parent.row()).children.size()) return {};
    // The plus one keeps 0 free as the mark of a top row: children of row 0 carry 1.
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex ScheduleReviewModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0) return {};
    // The parent index is in column 0, since that is the column under which Qt looks for children.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int ScheduleReviewModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return int(nodes_.size());
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= nodes_.size()) return 0;
    return int(nodes_.at(parent.row()).children.size());
}

int ScheduleReviewModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant ScheduleReviewModel::data(const QModelIndex& index, int role) const
{
    const ScheduleEntry* r = record(index);
    if (!r) return {};
    const bool heading = r->id < 0;
    if (role == InfoRole) return QVariant::fromValue(*r);
    if (role == Qt::DisplayRole) {
        // A heading shows its full title, without DisplayPrefix, and leaves the other columns
        // blank.
        if (heading) return index.column() == Title ? r->title : QVariant();
        switch (index.column()) {
        case Title:
            return DisplayPrefix(r->title);
        case Start:
            return r->start.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        case End:
            return r->end.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        case Labels: {
            QString t = r->labels;
            t.replace(ScheduleReviewStore::Separator, QLatin1Char(' '));
            return t;
        }
        default:
            return {};
        }
    }
    if (role == Qt::DecorationRole && !heading) {
        // The callbacks are tested first because calling an empty std::function throws; a row
        // drawn before setIconSources just has no icon.
        if (index.column() == Importance && importanceIcon_ && r->importance >= 0 && r->importance <= 3)
            return importanceIcon_(r->importance);
        if (index.column() == Type && imageIcon_ && r->imageIndex >= 0) {
            const QIcon icon = imageIcon_(r->imageIndex);
            if (!icon.isNull()) return icon;
        }
        return {};
    }
    if (role == Qt::TextAlignmentRole && (index.column() == Start || index.column() == End))
        return int(Qt::AlignCenter);
    if (role == Qt::FontRole) {
        if (heading && !index.parent().isValid()) {
            QFont f;
            f.setBold(true);
            return f;
        }
        // Progress 100 counts as done: the row is struck out here and gets doneColor_ under
        // ForegroundRole.
        if (!heading && r->progress == 100) {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
        return {};
    }
    if (role == Qt::ForegroundRole) {
        if (heading && !index.parent().isValid()) return QColor(0x1F, 0x3A, 0x87); // $00873A1F
        if (!heading && r->progress == 100) return doneColor_;
    }
    return {};
}

QVariant ScheduleReviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const captions[ColumnCount] = {"主题", "开始时间", "结束时间", "重要性", "类型", "标签"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section]) : QVariant();
}
