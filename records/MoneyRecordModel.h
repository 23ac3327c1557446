#pragma once
// The records list of the account book window: one row per MoneyRow,
// sortable by header click (a second click on the sort column reverses it).
#include "records/MoneyRows.h"

#include <QAbstractTableModel>

class MoneyRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MoneyRecordModel(QObject* parent = nullptr);

    void setRows(QVector<MoneyRow> rows);
    const QVector<MoneyRow>& rows() const { return rows_; }
    const MoneyRow* rowAt(int row) const { return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr; }
    void removeIds(const QVector<qint64>& ids);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    QVector<MoneyRow> rows_;
};
