/*
 * Keeps the listed memos and groups as a flat in-memory table whose row order is the order on
 * screen. Whole lists arrive through setRows, and single rows are then found by key, removed,
 * retitled or sorted in place. Nothing is stored here: a title edited in the view goes out through
 * the renamed signal, and a drop is passed to dropHandler, which decides what happens.
 */
#include "records/MemoListModel.h"

#include <QApplication>
#include <QMimeData>
#include <QStyle>
#include <algorithm>

MemoListModel::MemoListModel(QObject* parent) : QAbstractTableModel(parent)
{
    groupIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    memoIcon_ = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

QString MemoListModel::dateText(const LocalMoment& t)
{
    // Read from the stored fields: no moment is made for a row on show.
    const QDate d = t.day();
    if (!d.isValid()) return QString();
    return d.toString(QStringLiteral("yyyy年MM月dd日 ")) + t.timeOfDay().toString(QStringLiteral("HH:mm"));
}

namespace {
// One number per moment, so that dates compare as integers: 01:00 on a day adds 3600000 to that
// day's multiple of 86400000, still below the next day's. A row without a valid day gets -1 and
// sorts before dated rows ascending, after them descending.
qint64 memoSortKey(const LocalMoment& t)
{
    const QDate d = t.day();
    return d.isValid() ? d.toJulianDay() * 86400000LL + t.timeOfDay().msecsSinceStartOfDay() : -1;
}
} // namespace

void MemoListModel::setRows(QVector<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void MemoListModel::removeRowAt(int r)
{
    // Out-of-range rows are ignored, so the -1 that rowOfKey returns for an unknown key can be
    // passed straight in.
    if (r < 0 || r >= rows_.size()) return;
    beginRemoveRows({}, r, r);
    rows_.removeAt(r);
    endRemoveRows();
}

// Changes the shown title without emitting renamed, unlike setData, so a title set by the program
// is not reported as a user's edit.
void MemoListModel::setTitle(int r, const QString& title)
{
    if (r < 0 || r >= rows_.size()) return;
    rows_[r].title = title;
    Q_EMIT dataChanged(index(r, 0), index(r, 0));
}

int MemoListModel::rowOfKey(qint64 key) const
{
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r].key == key) return r;
    return -1;
}

void MemoListModel::sortRows(int column, bool descending)
{
    Q_EMIT layoutAboutToBeChanged();
    // Rows that compare equal keep their present order in both directions, because descending
    // flips the test instead of reversing the result. Seconds count here although dateText shows
    // minutes only.
    std::stable_sort(rows_.begin(), rows_.end(), [column, descending](const Row& a, const Row& b) {
        int c = 0;
        if (column == 1 || column == 2) {
            const qint64 ka = memoSortKey(column == 1 ? a.created : a.updated);
            const qint64 kb = memoSortKey(column == 1 ? b.created : b.updated);
            c = ka < kb ? -1 : (kb < ka ? 1 : 0);
        }
        else c = a.title.compare(b.title, Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
    Q_EMIT layoutChanged();
}

int MemoListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int MemoListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant MemoListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& r = rows_[index.row()];
    // The key is answered for every column, so a caller may ask through whichever cell was
    // clicked.
    if (role == KeyRole) return r.key;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case 0: return r.title;
        case 1: return dateText(r.created);
        case 2: return dateText(r.updated);
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0) return r.type == 1 ? groupIcon_ : memoIcon_;
    return {};
}

bool MemoListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0) return false;
    const QString title = value.toString().trimmed();
    // A blank title is refused and the old one stays; otherwise the trimmed text is stored, "  ab
    // " becoming "ab".
    if (title.isEmpty()) return false;
    rows_[index.row()].title = title;
    Q_EMIT dataChanged(index, index);
    Q_EMIT renamed(index.row(), title);
    return true;
}

QVariant MemoListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const captions[] = {"主题", "创建时间", "修改时间"};
    return section >= 0 && section < 3 ? QString::fromUtf8(captions[section]) : QVariant();
}

Qt::ItemFlags MemoListModel::flags(const QModelIndex& index) const
{
    // The empty area below the rows has an invalid index and must accept drops too.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
}

QStringList MemoListModel::mimeTypes() const { return {QStringLiteral("application/x-quillmarch-memo-rows")}; }

QMimeData* MemoListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList keys;
    // A selected row can arrive as one index per column; taking column 0 alone lists each key
    // once, so rows with keys 12 and 15 give "12,15".
    for (const QModelIndex& i : indexes)
        if (i.column() == 0) keys << QString::number(rows_[i.row()].key);
    auto* m = new QMimeData;
    m->setData(mimeTypes().first(), keys.join(QLatin1Char(',')).toLatin1());
    return m;
}

bool MemoListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return data && (data->hasFormat(QStringLiteral("application/x-quillmarch-memo-nodes")) ||
                    data->hasFormat(QStringLiteral("application/x-quillmarch-memo-rows")));
}

bool MemoListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    // Without a handler every drop is refused.
    if (!canDropMimeData(data, action, row, column, parent) || !dropHandler) return false;
    return dropHandler(data, row, parent);
}
