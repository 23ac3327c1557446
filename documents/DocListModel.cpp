/*
 * Holds a flat table of items for a view and tells the view about each change. Changes of single
 * rows use the narrow signals, so selection and scroll position can survive, while setItems resets
 * everything. Sorting takes two steps: setSort only records the column and direction, and
 * sortItems reorders the rows. Renaming and icons are left to the callbacks renameItem and iconOf,
 * either of which may be unset.
 */
#include "documents/DocListModel.h"

#include "core/TextRoutines.h"

#include <QMimeData>
#include <algorithm>

DocListModel::DocListModel(QObject* parent) : QAbstractTableModel(parent) {}

QString DocListModel::timeText(const LocalMoment& t)
{
    // The text shows no zone: the fields are formatted as they are, without
    // asking the C library for the local zone (a zone-free moment of the same
    // fields).
    const QDate day = t.day();
    if (!day.isValid()) return QString();
    // Padded fields from year down to minute make the text sort in time order, which sortItems
    // relies on. An invalid day gives empty text, which sorts first when ascending.
    return QDateTime(day, t.timeOfDay(), Qt::UTC).toString(QStringLiteral("yyyy年MM月dd日 hh:mm"));
}

void DocListModel::setItems(std::vector<DocListItem> items)
{
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void DocListModel::removeItem(int row)
{
    if (row < 0 || row >= count()) return;
    // The announcement must come before the erase, while the row still exists for the views and
    // persistent indexes.
    beginRemoveRows({}, row, row);
    items_.erase(items_.begin() + row);
    endRemoveRows();
}

void DocListModel::putItem(int row, DocListItem item)
{
    // Any row outside the list, not just -1, falls through to the append below.
    if (row >= 0 && row < count()) {
        items_[size_t(row)] = std::move(item);
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    // The new row's number is the old count: with 4 items, row 4 is inserted.
    beginInsertRows({}, count(), count());
    items_.push_back(std::move(item));
    endInsertRows();
}

void DocListModel::setCaption(int row, const QString& caption)
{
    if (row < 0 || row >= count()) return;
    items_[size_t(row)].caption = caption;
    Q_EMIT dataChanged(index(row, 0), index(row, 0));
}

int DocListModel::rowOfId(const QString& id) const
{
    for (int r = count() - 1; r >= 0; --r)
        if (items_[size_t(r)].hasRecord && items_[size_t(r)].rec.id == id) return r;
    return -1;
}

void DocListModel::setSort(int column, bool ascending)
{
    sortColumn_ = qBound(0, column, 2);
    ascending_ = ascending;
}

void DocListModel::sortItems()
{
    // Views save their selection as persistent indexes on this signal, so the list of them is
    // taken only afterwards.
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Pointers are sorted instead of items, which must stay unmoved until newRow is filled, since
    // the old row is worked out from the address.
    std::vector<const DocListItem*> order;
    for (const DocListItem& i : items_) order.push_back(&i);
    auto key = [this](const DocListItem* i) {
        // Subjects are compared by the result of PinyinInitials, not by the caption itself.
        if (sortColumn_ == 0) return PinyinInitials(i->caption);
        return sortColumn_ == 1 ? i->createdText : i->modifiedText;
    };
    std::stable_sort(order.begin(), order.end(), [&](const DocListItem* a, const DocListItem* b) {
        const int c = QString::compare(key(a), key(b), Qt::CaseInsensitive);
        // Descending order tests c > 0 rather than reversing the result, so items with equal keys
        // keep their relative order either way.
        return ascending_ ? c < 0 : c > 0;
    });
    std::vector<int> newRow(items_.size());
    std::vector<DocListItem> sorted;
    sorted.reserve(items_.size());
    for (size_t k = 0; k < order.size(); ++k) {
        // Maps old row to new: if rows 0, 1, 2 end up in the order 2, 0, 1, newRow is 1, 2, 0.
        newRow[size_t(order[k] - items_.data())] = int(k);
        sorted.push_back(*order[k]);
    }
    items_ = std::move(sorted);
    QModelIndexList after;
    // Each persistent index moves to its item's new row and keeps its column, so the selection
    // follows the items.
    for (const QModelIndex& i : before) after << index(newRow[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

// A valid parent has no children, which keeps the table flat.
int DocListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }
int DocListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant DocListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count()) return {};
    const DocListItem& i = items_[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case 0: return i.caption;
        case 1: return i.createdText;
        default: return i.modifiedText;
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0 && iconOf) return iconOf(i.image);
    return {};
}

bool DocListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != 0 || index.row() >= count()) return false;
    const QString text = value.toString();
    if (text == items_[size_t(index.row())].caption) return false;
    // Neither the caption nor a signal is touched here; setCaption or putItem does that. Without a
    // renameItem callback the edit is refused.
    return renameItem && renameItem(index.row(), text);
}

QVariant DocListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const names[3] = {"主题", "创建时间", "修改时间"};
    return section >= 0 && section < 3 ? QString::fromUtf8(names[section]) : QVariant();
}

Qt::ItemFlags DocListModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area, so a drop there is possible. Among the rows,
    // only documents refuse drops.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    const DocListItem& i = items_[size_t(index.row())];
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (i.hasRecord) {
        f |= Qt::ItemIsDragEnabled;
        if (index.column() == 0 && i.image != 3) f |= Qt::ItemIsEditable;
    }
    if (!i.isDocument()) f |= Qt::ItemIsDropEnabled;
    return f;
}

QStringList DocListModel::mimeTypes() const { return {QString::fromLatin1(MimeType)}; }

QMimeData* DocListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList rows;
    // A selected row can appear once per column, so only column 0 is counted. Rows 2 and 5 give
    // "list:2,5"; these are row numbers, not ids, and hold only while the order stays the same.
    for (const QModelIndex& i : indexes)
        if (i.column() == 0 && !rows.contains(QString::number(i.row()))) rows << QString::number(i.row());
    auto* m = new QMimeData;
    m->setData(QString::fromLatin1(MimeType), ("list:" + rows.join(QLatin1Char(','))).toUtf8());
    return m;
}
