#pragma once
// The global search's result list: 名称 and 类型, one row per hit; completed
// tasks and schedule occurrences in a struck-out font.
#include "core/GlobalSearch.h"

#include <QAbstractTableModel>

class SearchResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setHits(QVector<SearchHit> hits);
    void clear() { setHits({}); }
    const QVector<SearchHit>& hits() const { return hits_; }
    const SearchHit* hit(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<SearchHit> hits_;
};
