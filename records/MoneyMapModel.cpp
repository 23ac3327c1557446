/*
 * Presents the import's mapping rows as a flat, read-only table of three columns. It holds only a
 * pointer to the caller's vector, so that vector has to stay alive while it is shown. The caller
 * edits the rows itself and then calls rowChanged(); a change in the number of rows needs
 * setRows() again.
 */
#include "records/MoneyMapModel.h"

#include <QColor>

void MoneyMapModel::setRows(const QVector<MoneyMapRow>* rows)
{
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

// All three columns are refreshed, since a new target also changes the type shown and can change
// the colour.
void MoneyMapModel::rowChanged(int row) { Q_EMIT dataChanged(index(row, 0), index(row, 2)); }

int MoneyMapModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children. A null vector shows as an
    // empty list.
    return parent.isValid() || !rows_ ? 0 : int(rows_->size());
}

int MoneyMapModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant MoneyMapModel::data(const QModelIndex& index, int role) const
{
    if (!rows_ || !index.isValid() || index.row() >= rows_->size()) return {};
    const MoneyMapRow& m = rows_->at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return m.sourceItem;
        case 1: return m.targetItem.isEmpty() ? QStringLiteral("双击映射") : m.targetItem;
        // A type other than 0 or 1 leaves the cell empty, as for a row without a known type.
        default: return m.itemType == 0 ? QStringLiteral("收入") : m.itemType == 1 ? QStringLiteral("支出") : QString();
        }
    }
    // An item not found by name when the list was made is drawn in red.
    if (role == Qt::ForegroundRole && index.column() == 1 && !m.found) return QColor(Qt::red);
    return {};
}

QVariant MoneyMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const captions[] = {"源项目", "目的项目", "类型"};
    return section >= 0 && section < 3 ? QString::fromUtf8(captions[section]) : QVariant();
}
