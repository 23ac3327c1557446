/*
 * Presents search hits as a read-only table of two columns. setHits replaces the whole list inside
 * a model reset, so views drop their old indexes; data finds its row through hit, which gives null
 * outside the list.
 */
#include "shell/SearchResultModel.h"

#include <QFont>

void SearchResultModel::setHits(QVector<SearchHit> hits)
{
    beginResetModel();
    hits_ = std::move(hits);
    endResetModel();
}

const SearchHit* SearchResultModel::hit(int row) const
{
    // The pointer is into hits_ and holds only until the next setHits.
    return row >= 0 && row < hits_.size() ? &hits_.at(row) : nullptr;
}

// A valid parent is a cell, and cells of a table have no children.
int SearchResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(hits_.size()); }

int SearchResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant SearchResultModel::data(const QModelIndex& index, int role) const
{
    const SearchHit* h = index.isValid() ? hit(index.row()) : nullptr;
    if (!h) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return index.column() == 0 ? h->caption : h->typeText();
    case Qt::FontRole:
        if (h->isDone()) {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
        // Without a font of its own a row uses the view's.
        return {};
    default:
        return {};
    }
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("名称") : QStringLiteral("类型");
}
