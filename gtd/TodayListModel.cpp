/*
 * Serves a vector of rows to a view, taking each row's text and finished state from TodayStore
 * when the view asks. The rows are replaced as a whole by reset, or edited one at a time through
 * the writable record; such an edit signals nothing by itself, so rowChanged has to follow.
 * Pointers from record lead into rows_ and must not be kept across reset or removeAt.
 */
#include "gtd/TodayListModel.h"

#include "core/ProgramSettings.h"

#include <QFont>

TodayListModel::TodayListModel(TodayListTag tag, QObject* parent) : QAbstractTableModel(parent), tag_(tag) {}

void TodayListModel::reset(const QVector<TodayRow>& rows)
{
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

const TodayRow* TodayListModel::record(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return nullptr;
    return &rows_[index.row()];
}

TodayRow* TodayListModel::record(const QModelIndex& index)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) return nullptr;
    return &rows_[index.row()];
}

// Outside the schedule list kind is ignored: on the task list, id 7 matches whatever kind is
// passed.
int TodayListModel::rowOf(qint32 id, qint32 kind) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id && (tag_ != TodayListTag::Schedule || rows_[i].kind == kind)) return i;
    return -1;
}

void TodayListModel::removeAt(int row)
{
    // An unknown row is ignored, so the -1 of rowOf can be passed straight in.
    if (row < 0 || row >= rows_.size()) return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

void TodayListModel::rowChanged(int row)
{
    if (row < 0 || row >= rows_.size()) return;
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i);
}

// A valid parent is itself a row, and rows have no children.
int TodayListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TodayListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant TodayListModel::data(const QModelIndex& index, int role) const
{
    const TodayRow* r = record(index);
    if (!r) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return TodayStore::rowText(tag_, *r);
    case Qt::FontRole:
        if (TodayStore::isFinished(tag_, *r)) {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
        return QVariant();
    case Qt::ForegroundRole:
        if (TodayStore::isFinished(tag_, *r)) return Settings().doneFontColor;
        return QVariant();
    default: return QVariant();
    }
}

QVariant TodayListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return QStringLiteral("主题");
    return QVariant();
}
