#pragma once
// The item mapping list of the account book's CSV import ("源项目",
// "目的项目", "类型"): one line per data row of the file, read from the
// wizard's rows, so a file of many rows costs no item objects.
#include "records/MoneyRows.h"

#include <QAbstractTableModel>

class MoneyMapModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MoneyMapModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows these rows (the list refers to them until the next call).
    void setRows(const QVector<MoneyMapRow>* rows);
    // Row i of the rows changed.
    void rowChanged(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const QVector<MoneyMapRow>* rows_ = nullptr;
};
