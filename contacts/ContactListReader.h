#pragma once
// Reads the rows of the contact list from table userinfo: the members of a
// group, all contacts, one row again after a change. Each row carries the
// texts of the list's columns (the userinfo column names chosen for the
// list, in order).
#include "contacts/ContactCellRules.h"
#include "contacts/ContactListRow.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <memory>
#include <optional>

class Database;
class ContactRowReader;

class ContactListReader {
public:
    explicit ContactListReader(Database& db) : db_(db) {}

    // The rows of a select of userinfo under the fill rules. False when the
    // statement fails; rows is left alone then.
    bool fill(const QString& sql, const QVariantList& params, const QStringList& columns,
              QVector<ContactListRow>& rows) const;
    // The row of keyid under the refresh rules; none when it is gone.
    std::optional<ContactListRow> readRow(qint64 keyid, const QStringList& columns) const;

    // "select <all columns> from userinfo" and the statements of the list's
    // usual contents; every value a parameter.
    static QString selectColumns();
    static QString groupMembersSql(bool byInitials); // one parameter: the group's keyid
    static QString allContactsSql();
    // The members of a group (one parameter: its keyid) in no order, for a
    // reader that puts them in the list's order itself: no sort in the
    // statement holds up its first row.
    static QString groupMembersUnorderedSql();
    // Every contact in no order (the list puts them in its order itself).
    static QString allContactsUnorderedSql();

    // One list row of the current row of a query under a rule set.
    static ContactListRow makeRow(ContactCellRuleSet set, const ContactRowReader& row, const QStringList& columns);
    // The list picture of a contact of that sex.
    static int iconForSex(const QString& sex);

private:
    Database& db_;
};

// One fill of the list in slices, for a reload that lets the event loop
// turn between them: step() reads up to rows more rows (true once all are
// read); the rows are those of fill().
class ContactListFill {
public:
    ContactListFill(Database& db, const QString& sql, const QVariantList& params, const QStringList& columns,
                    ContactCellRuleSet set = ContactCellRuleSet::Fill);
    ~ContactListFill();
    ContactListFill(const ContactListFill&) = delete;
    ContactListFill& operator=(const ContactListFill&) = delete;

    bool step(int rows);
    // From here on each row read also keeps the code page 936 bytes of
    // its stored text of column (as stored, enciphered or not): the key of
    // the statement's "order by column collate GBK".
    void keepStoredKeys(const QString& column);
    const QVector<QByteArray>& storedKeys() const;
    // Whether the statement was empty, could not be prepared or a step failed.
    bool failed() const;
    // The rows read so far.
    const QVector<ContactListRow>& rows() const;
    QVector<ContactListRow> takeRows();

private:
    struct State;
    std::unique_ptr<State> s_;
};
