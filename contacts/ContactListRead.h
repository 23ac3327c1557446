#pragma once
// One read of the contact list for a letter of the letter bar or for 全部,
// in steps, for a read over turns of the event loop (core/ReadInTurns.h):
// a letter's read first brings the letters of the contacts whose names
// changed up to date (the index of initials, ContactInitials),
// then reads the contacts under the letter by that index; 全部 reads every
// contact. Rows are read in no order and put in order in memory (a
// letter's by name, 全部's by the list's sort column), the same rows in the
// same order as the statements' own order gave them. No widgets.
#include "contacts/ContactListRow.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class ContactListFill;
class Database;

class ContactListRead {
public:
    // The contacts under a letter ("A" .. "Z"), by name, their cells by the
    // simple rules.
    static std::unique_ptr<ContactListRead> letter(Database& db, const QString& letter, const QStringList& columns);
    // Every contact by the list's sort column, their cells by the fill rules.
    static std::unique_ptr<ContactListRead> all(Database& db, const QStringList& columns, int sortColumn,
                                                bool descending);
    ~ContactListRead();
    ContactListRead(const ContactListRead&) = delete;
    ContactListRead& operator=(const ContactListRead&) = delete;

    // Reads or orders up to rows more rows; true once every row is in order.
    bool step(int rows);
    // Every row is read and the next step orders them all (a piece that
    // cannot be cut: a read over turns gives it a turn of its own).
    bool ordersNext() const;
    // Whether a statement failed (the rows are then not to be shown).
    bool failed() const { return failed_; }
    QVector<ContactListRow> takeRows() { return std::move(sorted_); }

    // Reads to the end at once; false when a statement failed.
    bool readAll();

private:
    ContactListRead(Database& db, const QStringList& columns);
    bool startFill();

    enum class Stage { CatchUp, Marked, Read, Order, Place, Done };
    Database& db_;
    QStringList columns_;
    bool byLetter_ = false;
    QString letter_;
    int sortColumn_ = 0;
    bool descending_ = false;
    Stage stage_ = Stage::Read;
    bool failed_ = false;
    // The contacts whose letters could not be stored, matched in memory.
    QVector<ContactListRow> marked_;
    QVector<QByteArray> markedSortKeys_;
    QSet<qint64> markedKeys_;
    std::unique_ptr<ContactListFill> fill_;
    QVector<ContactListRow> read_;
    QVector<QByteArray> keys_;
    QVector<int> order_;
    QVector<ContactListRow> sorted_;
};
