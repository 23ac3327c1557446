#pragma once
// The entry list of the password safe: one row per entry with its TBox
// (id, password, second password). Passwords show as "********" until the
// window shows them all (an empty second password shows nothing); every fill masks them again. Rows keep their texts
// enciphered: a cell is deciphered when the view asks for it, so a long
// list costs only what is on screen, and no password stays deciphered.
#include "records/SafeStore.h"

#include <QAbstractTableModel>

class SafeEntryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* kMask = "********";
    explicit SafeEntryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // clearEntryList, then the rows, masked.
    void fill(QList<SafeListRow> rows);
    void clear();
    void setPasswordsShown(bool shown);
    bool passwordsShown() const { return shown_; }
    const SafeListRow* entryAt(int row) const;
    bool removeEntry(qint64 id);
    // The Part's header sort: column 2 (密码) keeps the order, others compare
    // their shown text, Latin letters in any case, descending swaps.
    void sortBy(int column, bool descending);
    QString shownText(int row, int column) const;
    static QString textOf(const SafeListRow& entry, int column, bool shown);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<SafeListRow> rows_;
    bool shown_ = false;
};
