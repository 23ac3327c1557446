/*
 * Serves a flat list of stored entries to a Qt view. setEntries swaps the whole list inside a
 * model reset, which drops the indexes a view held before; data and keyAt read from that one list.
 */
#include "gtd/InBasketEntryModel.h"

InBasketEntryModel::InBasketEntryModel(QObject* parent) : QAbstractListModel(parent) {}

void InBasketEntryModel::setEntries(QVector<InBasketStore::ListEntry> entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

qint64 InBasketEntryModel::keyAt(int row) const
{
    // A row out of range, such as -1 for no current row, gives 0.
    return row >= 0 && row < entries_.size() ? entries_[row].key : 0;
}

int InBasketEntryModel::rowCount(const QModelIndex& parent) const
{
    // Entries have no children, so a valid parent gets 0 rows.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant InBasketEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const InBasketStore::ListEntry& e = entries_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // One line per item.
        QString caption = e.caption;
        // Works on a copy, so the entry keeps its line breaks; "\r\n" becomes two spaces.
        for (QChar& ch : caption)
            if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) ch = QLatin1Char(' ');
        return caption;
    }
    if (role == KeyRole) return e.key;
    return {};
}
