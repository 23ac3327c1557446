#pragma once
// The dream board's goal list: one column "主题" with the goal names; each
// row carries its TodayRow.
#include "gtd/TodayRow.h"

#include <QAbstractTableModel>
#include <QVector>

class DreamGoalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRows(const QVector<TodayRow>& rows);
    const TodayRow* rowAt(int row) const;
    // The row of goal id, or -1.
    int rowOf(qint64 id) const;
    void setProgress(int row, int progress);

private:
    QVector<TodayRow> rows_;
};
