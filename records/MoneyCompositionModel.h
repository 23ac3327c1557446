#pragma once
// The list of a composition sheet: each item with its total (bold), its
// records under it with day, remark and amount. The rows are the
// composition's own, shown as they are; a large period makes no item per
// cell.
#include "records/MoneyAnalysis.h"

#include <QAbstractItemModel>
#include <QColor>
#include <vector>

class MoneyCompositionModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // type: 0 income, 1 expense (its captions and the amounts' colour).
    MoneyCompositionModel(int type, QObject* parent = nullptr);

    void setComposition(const MoneyComposition& c);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // The record or item row of an index, and its place among all rows
    // shown (the shading alternates over items and records alike).
    const MoneyRow* rowOf(const QModelIndex& index, int* shown) const;

    int type_;
    QColor amountColour_;
    QVector<MoneyRow> items_;
    std::vector<int> firstShown_; // the shown place of each item row
};
