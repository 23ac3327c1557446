/*
 * Holds the contact rows in a vector and, beside it, a hash from keyid to row position, and serves
 * them to Qt's views. Each change that moves rows or gives a row another keyid brings the hash up
 * to date before the closing signal goes out, because rowOf answers from the hash. Sorting makes
 * one byte key per row, works out an order of positions from the keys, then moves the rows once.
 * The key and order functions are static, so a read in slices can use them without a model.
 */
#include "contacts/ContactListModel.h"

#include "contacts/ContactTreeModel.h"

#include <QMimeData>

#include "contacts/ContactIcons.h"
#include "platform/Gbk.h"
#include "platform/WorkBeside.h"

#include <QColor>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Only a to z are folded, by taking 32 off the code: 'b' (98) becomes 'B' (66), while a letter
// such as é keeps its case. The folding comes before the encoding, since afterwards the second
// byte of a Chinese character could look like a small letter.
QByteArray contactSortKey(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
    return Gbk::encode(upper);
}

} // namespace

ContactListModel::ContactListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The rows go too, because their cells were made for the columns of before; the caller has to set
// rows again.
void ContactListModel::setColumns(const QStringList& names, const QStringList& captions)
{
    beginResetModel();
    names_ = names;
    captions_ = captions;
    levelColumn_ = int(names_.indexOf(QStringLiteral("ulevel")));
    rows_.clear();
    byKey_.clear();
    endResetModel();
}

// When two rows share a keyid the later one wins, so rowOf then gives the last of them.
void ContactListModel::rebuildKeys()
{
    byKey_.clear();
    byKey_.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) byKey_.insert(rows_[i].keyid, i);
}

void ContactListModel::setRows(QVector<ContactListRow> rows)
{
    beginResetModel();
    // The old rows stay alive in a local until the views have been told of the new ones, so
    // freeing them does not hold up the reset.
    QVector<ContactListRow> before = std::exchange(rows_, std::move(rows));
    rebuildKeys();
    endResetModel();
    // The rows of a long list of before (dozens of texts each) are freed
    // beside the window.
    if (before.size() >= kRowsFreedBeside) DropBeside([before = std::move(before)]() mutable { before = {}; });
}

// The row keeps its place even if its new text would sort elsewhere. The hash is rebuilt only when
// the keyid changed, since no other row moves.
void ContactListModel::replaceRow(int row, ContactListRow value)
{
    if (row < 0 || row >= rows_.size()) return;
    const qint64 oldKey = rows_[row].keyid;
    rows_[row] = std::move(value);
    if (oldKey != rows_[row].keyid) rebuildKeys();
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ContactListModel::appendRow(ContactListRow value)
{
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    rows_.append(std::move(value));
    byKey_.insert(rows_.last().keyid, at);
    endInsertRows();
}

// All rows behind the removed one move up, so the whole hash is rebuilt: taking row 3 out of 10
// changes the positions of rows 4 to 9. An unknown keyid is passed over.
void ContactListModel::removeKey(qint64 keyid)
{
    const int at = rowOf(keyid);
    if (at < 0) return;
    beginRemoveRows({}, at, at);
    rows_.remove(at);
    rebuildKeys();
    endRemoveRows();
}

int ContactListModel::contactCount() const
{
    return int(std::count_if(rows_.cbegin(), rows_.cend(), [](const ContactListRow& r) { return !r.isGroup; }));
}

QString ContactListModel::cellText(int row, int column) const
{
    if (row < 0 || row >= rows_.size()) return {};
    const ContactListRow& r = rows_[row];
    if (column == 0) return r.caption;
    return r.cells.value(column - 1);
}

void ContactListModel::sortRows(int column, bool descending)
{
    if (rows_.isEmpty()) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes hold the views' selection and current row. They are noted by keyid here
    // and pointed at the new positions below, so the selection follows the contact and not the row
    // number.
    const QModelIndexList before = persistentIndexList();
    QVector<qint64> beforeKeys;
    beforeKeys.reserve(before.size());
    for (const QModelIndex& i : before) beforeKeys << rows_[i.row()].keyid;

    QVector<QByteArray> keys(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) keys[i] = sortKey(rows_[i], column);
    sortByKeys(rows_, keys, descending);
    rebuildKeys();

    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) after << index(rowOf(beforeKeys[i]), before[i].column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Cells start at column 1, hence column - 1. Column 3 takes the record's stored text and not the
// cell, which a cell rule made.
QByteArray ContactListModel::sortKey(const ContactListRow& r, int column)
{
    if (column == 0) return contactSortKey(r.caption);
    if (column == 3) return contactSortKey(r.record.importanceText);
    return contactSortKey(r.cells.value(column - 1));
}

// The order is complete before the first row is moved, and each position occurs in it once, so no
// row is read after it was moved from. Needs one key per row, at the same position.
void ContactListModel::sortByKeys(QVector<ContactListRow>& rows, const QVector<QByteArray>& keys, bool descending)
{
    QVector<ContactListRow> sorted;
    sorted.reserve(rows.size());
    for (int i : sortOrder(rows, keys, descending)) sorted.append(std::move(rows[i]));
    rows = std::move(sorted);
}

QVector<int> ContactListModel::sortOrder(const QVector<ContactListRow>& rows, const QVector<QByteArray>& keys,
                                         bool descending)
{
    // The order is worked out on small entries (the first bytes of each key
    // as one number), the rows moved once.
    struct Entry {
        quint64 head;
        qint64 keyid;
        int index;
        bool isGroup;
    };
    std::vector<Entry> order(size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        // The first byte lands in the highest place, so comparing numbers compares bytes: "AB"
        // gives 0x4142000000000000, below "AC" with 0x4143000000000000. Short keys are filled up
        // with zeros, and equal heads are settled by the full keys.
        quint64 head = 0;
        const QByteArray& k = keys[i];
        for (int b = 0; b < 8; ++b) head = (head << 8) | (b < k.size() ? quint8(k[b]) : 0u);
        order[size_t(i)] = {head, rows[i].keyid, i, rows[i].isGroup};
    }
    std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
        // Decided before the direction is looked at, so groups stay on top in a descending sort
        // too.
        if (a.isGroup != b.isGroup) return a.isGroup;
        int c = a.head < b.head ? -1 : (a.head > b.head ? 1 : 0);
        if (c == 0) c = Gbk::compareBytes(keys[a.index], keys[b.index]);
        // The keyid makes the order definite where texts are equal. It turns with the direction:
        // keyids 5 and 9 under one name come as 5, 9 ascending and 9, 5 descending.
        if (c == 0) c = a.keyid < b.keyid ? -1 : (a.keyid > b.keyid ? 1 : 0);
        return descending ? c > 0 : c < 0;
    });
    QVector<int> at;
    at.reserve(rows.size());
    for (const Entry& e : order) at << e.index;
    return at;
}

int ContactListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ContactListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max<int>(1, int(names_.size()));
}

Qt::ItemFlags ContactListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == 0 && renameHandler && names_.value(0).compare(QLatin1String("uname"), Qt::CaseInsensitive) == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// The row itself is not changed here; the handler stores the text. The flags check also makes sure
// that a handler is set before it is called.
bool ContactListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    return renameHandler(index.row(), value.toString());
}

// The record's name is set along with the caption so the two agree. The row is not moved to a new
// sort position.
void ContactListModel::setCaption(int row, const QString& caption)
{
    if (row < 0 || row >= rows_.size()) return;
    rows_[row].caption = caption;
    rows_[row].record.name = caption;
    Q_EMIT dataChanged(index(row, 0), index(row, 0));
}

QStringList ContactListModel::mimeTypes() const { return {ContactTreeModel::mimeFormat()}; }

// A view passes one index per selected cell, so a row selected over four columns comes four times
// and its key is taken once. The caller owns the returned object; with null Qt's views start no
// drag.
QMimeData* ContactListModel::mimeData(const QModelIndexList& indexes) const
{
    QVector<qint64> keys;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && i.row() < rows_.size() && !keys.contains(rows_[i.row()].keyid)) keys << rows_[i.row()].keyid;
    if (keys.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(ContactTreeModel::mimeFormat(), ContactTreeModel::encodeKeys(QStringLiteral("list"), keys));
    return data;
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const ContactListRow& r = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole: {
        // Line breaks become spaces for display only; the tooltip and CellTextRole below give the
        // text with its breaks.
        QString t = cellText(index.row(), index.column());
        t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        return t;
    }
    case Qt::EditRole: return index.column() == 0 ? QVariant(r.caption) : QVariant();
    case Qt::ToolTipRole:
    case CellTextRole: return cellText(index.row(), index.column());
    case Qt::DecorationRole: return index.column() == 0 ? QVariant(ContactIcons::icon(r.icon)) : QVariant();
    case Qt::ForegroundRole:
        return index.column() == levelColumn_ ? QColor(0xF7, 0xBE, 0x13) : QColor(Qt::black);
    case KeyRole: return r.keyid;
    case IsGroupRole: return r.isGroup;
    default: return {};
    }
}

QVariant ContactListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return captions_.value(section);
}
