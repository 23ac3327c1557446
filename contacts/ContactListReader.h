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

    // One list row of the current row of a query under a rule set.
    static ContactListRow makeRow(ContactCellRuleSet set, const ContactRowReader& row, const QStringList& columns);
    // The list picture of a contact of that sex.
    static int iconForSex(const QString& sex);

private:
    Database& db_;
};
