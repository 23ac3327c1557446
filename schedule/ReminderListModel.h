#pragma once
// The entries of the reminder pop-up: caption, time text, image and the
// entry's ItemRecord record, in list order. Two columns, "主题" and "提醒时间". An
// entry whose record has progress 100 is drawn struck out on the list
// background colour.
#include "core/ReminderPoller.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QVector>

class ReminderListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReminderListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Inserts the entry at the top (atTop) or appends it.
    void add(const ReminderEntry& entry, bool atTop);
    void removeAt(int row);
    void clear();

    const ReminderEntry& entry(int row) const { return entries_.at(row); }
    ItemRecord& record(int row) { return entries_[row].record; }
    // Repaints one row after its record changed.
    void rowChanged(int row);

    void setDoneBackground(const QColor& color);
    QColor doneBackground() const { return doneBackground_; }

    // The five list images: 0 task, 1 schedule, 2 contact reminder, 3 memo, 4 in-basket.
    static QIcon image(int index);

private:
    QVector<ReminderEntry> entries_;
    QColor doneBackground_;
};
