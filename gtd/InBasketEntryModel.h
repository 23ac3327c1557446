#pragma once
// The in-basket items as one list of captions (the collector's list of
// every item): each row an item's key and its one-line caption.
#include "gtd/InBasketStore.h"

#include <QAbstractListModel>

class InBasketEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The key of a row under this role (qint64).
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit InBasketEntryModel(QObject* parent = nullptr);
    void setEntries(QVector<InBasketStore::ListEntry> entries);
    qint64 keyAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QVector<InBasketStore::ListEntry> entries_;
};
