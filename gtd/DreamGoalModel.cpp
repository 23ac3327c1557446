/*
 * Presents a vector of TodayRow as a one-column table for the dream board's list. The panel
 * replaces all rows with setRows, which resets the view and its selection, finds a goal again with
 * rowOf and reads rows through rowAt. setProgress changes one row in place, so the selection
 * stays.
 */
#include "gtd/DreamGoalModel.h"

int DreamGoalModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int DreamGoalModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant DreamGoalModel::data(const QModelIndex& index, int role) const
{
    const TodayRow* r = rowAt(index.row());
    if (!r || index.column() != 0) return QVariant();
    // The hint of a row is its text.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return r->title;
    return QVariant();
}

QVariant DreamGoalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return QStringLiteral("主题");
    return QAbstractTableModel::headerData(section, orientation, role);
}

void DreamGoalModel::setRows(const QVector<TodayRow>& rows)
{
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

// The pointer leads into rows_ and lasts only until the rows are replaced; -1 gives nullptr.
const TodayRow* DreamGoalModel::rowAt(int row) const
{
    return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr;
}

int DreamGoalModel::rowOf(qint64 id) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return i;
    return -1;
}

void DreamGoalModel::setProgress(int row, int progress)
{
    if (row < 0 || row >= rows_.size()) return;
    // data() returns progress for no role, so the visible text stays the same and the value serves
    // readers of rowAt.
    rows_[row].progress = progress;
    emit dataChanged(index(row, 0), index(row, 0));
}
