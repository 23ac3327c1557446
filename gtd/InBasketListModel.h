#pragma once
// The rows of the in-basket list: date headers (level 0) with their items
// (level 1) under them, each row a InBasketRow. Headers stand newest day first,
// items under a header newest first. A header's caption is worked out from
// the program's today whenever it is shown, and kept in its Title.
#include "gtd/InBasketRow.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QSet>
#include <QVector>
#include <memory>
#include <vector>

class InBasketListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit InBasketListModel(QObject* parent = nullptr);
    ~InBasketListModel() override;

    enum { RecordRole = Qt::UserRole + 1, KeyRole };

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list becomes these items, grouped under their headers as seen on today.
    void reset(QVector<InBasketRow> items, const QDate& today);
    // The item's row brought up to date, or added under its header (the
    // header made when missing). True when a header was made.
    bool upsert(const InBasketRow& item, const QDate& today);
    // The item's row goes; its header stays.
    void removeKey(qint64 key);
    // The rows of these items go, each run of neighbours at once; headers stay.
    void removeKeys(const QSet<qint64>& keys);

    // The row of a record, invalid when not listed (key 0: never).
    QModelIndex indexOfKey(qint64 key) const;
    // The record of a row (a header's Title is its caption as last shown).
    const InBasketRow* record(const QModelIndex& index) const;
    bool isHeader(const QModelIndex& index) const;
    // Every row in tree order, headers and items, with Level set.
    QVector<InBasketRow> rowsInTreeOrder() const;
    // The item rows in tree order.
    QVector<InBasketRow> itemsInTreeOrder() const;
    // How many item rows there are (headers left out).
    int itemCount() const;

private:
    struct Group {
        InBasketRow header;
        QVector<InBasketRow> items;
    };
    int groupRow(const Group* g) const;
    int groupRowOfDay(const QDate& day) const;
    static bool newerItem(const InBasketRow& a, const InBasketRow& b);
    QString caption(const Group& g) const;

    std::vector<std::unique_ptr<Group>> groups_;
};
