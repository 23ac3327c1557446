#pragma once
// One list of the today page: its rows (TodayRow) in one column "主题",
// each shown by its row text, finished schedule and task rows struck out in
// the done colour, the text as the row's hint.
#include "gtd/TodayStore.h"

#include <QAbstractTableModel>
#include <QVector>

class TodayListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TodayListModel(TodayListTag tag, QObject* parent = nullptr);

    TodayListTag tag() const { return tag_; }
    void reset(const QVector<TodayRow>& rows);
    const QVector<TodayRow>& rows() const { return rows_; }
    // The record of a row; nullptr for an invalid index.
    const TodayRow* record(const QModelIndex& index) const;
    TodayRow* record(const QModelIndex& index);
    // The row of a record (by id, and by kind on the schedule list); -1 when
    // it is not listed.
    int rowOf(qint32 id, qint32 kind) const;
    void removeAt(int row);
    // Redraws a row after its record changed.
    void rowChanged(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TodayListTag tag_;
    QVector<TodayRow> rows_;
};
