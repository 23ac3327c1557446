#pragma once
// The in-basket items as one list of captions (the collector's list of
// every item): each row an item's key and its one-line caption.
#include "gtd/InboxStore.h"

#include <QAbstractListModel>

class InboxEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The key of a row under this role (qint64).
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit InboxEntryModel(QObject* parent = nullptr);
    void setEntries(QVector<InboxStore::ListEntry> entries);
    qint64 keyAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QVector<InboxStore::ListEntry> entries_;
};
