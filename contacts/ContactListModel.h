#pragma once
// The rows of the contact list: the members of a group, or the result of a
// filter or a search. Column 0 is the caption, the further columns the
// chosen userinfo columns. One model serves every view style of the list.
#include "contacts/ContactListRow.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>
#include <functional>

class ContactListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, IsGroupRole, CellTextRole };

    explicit ContactListModel(QObject* parent = nullptr);

    // The list's columns (userinfo column names) and their captions.
    void setColumns(const QStringList& names, const QStringList& captions);
    const QStringList& columnNames() const { return names_; }

    void setRows(QVector<ContactListRow> rows);
    void clear() { setRows({}); }
    // A list of before of at least this many rows is freed beside the
    // window when the list takes other rows.
    static constexpr int kRowsFreedBeside = 2000;
    const QVector<ContactListRow>& rows() const { return rows_; }
    const ContactListRow& rowAt(int row) const { return rows_[row]; }
    // The row of keyid; -1 when the list does not hold it.
    int rowOf(qint64 keyid) const { return byKey_.value(keyid, -1); }
    void replaceRow(int row, ContactListRow value);
    void appendRow(ContactListRow value);
    void removeKey(qint64 keyid);
    // The contacts (not groups) listed.
    int contactCount() const;

    // Orders the rows: groups first in either direction; then column 0 by
    // caption, column 3 by the stored importance, column n by its text;
    // equal texts by keyid. Texts compare without regard to the case of
    // Latin letters, Chinese in code page 936 order.
    void sortRows(int column, bool descending);
    // The key a row sorts by in that column, and rows put in the order of
    // sortRows by their keys (one per row): a reload that reads its rows in
    // slices makes the keys slice by slice and sets the rows sorted.
    static QByteArray sortKey(const ContactListRow& row, int column);
    static void sortByKeys(QVector<ContactListRow>& rows, const QVector<QByteArray>& keys, bool descending);
    // The rows' places in that order.
    static QVector<int> sortOrder(const QVector<ContactListRow>& rows, const QVector<QByteArray>& keys, bool descending);
    // The text of a cell as the rule made it (with its line breaks).
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Sets a row's caption (a rename made here or in the tree).
    void setCaption(int row, const QString& caption);

    // In-place renaming of a row's caption, offered only while the first
    // column is the name and a handler is set; the handler stores the
    // edited text and says whether it was taken.
    std::function<bool(int row, const QString&)> renameHandler;

private:
    void rebuildKeys();
    QStringList names_;
    QStringList captions_;
    int levelColumn_ = -1;
    QVector<ContactListRow> rows_;
    QHash<qint64, int> byKey_;
};
