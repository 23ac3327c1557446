#pragma once
// The letters of the contacts page's letter bar that each contact is found
// under, kept beside the names in table userinitial (initial, keyid): the
// first character of the name when it is a Latin letter (upper-cased), and
// the pinyin initial of the first Chinese character of the trimmed name.
// Every write of a name, by any writer (the editor, an import, the sync, a
// rename in the tree), marks the contact in userinitialpending through the
// account's own triggers (resources/indexes.sql); the letters of the marked
// contacts are worked out and stored before a letter is read, a bounded
// number at a time. No widgets.
#include <QString>
#include <QStringList>

class Database;

class ContactInitials {
public:
    // The letters ("A" .. "Z") a contact of that name (as shown, deciphered)
    // is found under.
    static QStringList lettersOf(const QString& name);

    enum class CatchUp {
        Done,   // no contact is marked
        More,   // rows contacts were brought up to date, more are marked
        Failed, // the letters could not be stored (the account is busy)
    };
    // Works out and stores the letters of up to rows marked contacts, in
    // one transaction, and takes their marks away.
    static CatchUp catchUp(Database& db, int rows);

    // Every column of the contacts listed under a letter (one parameter:
    // the letter), in no order; a contact still marked may be listed under
    // the letters of its former name.
    static QString letterSql();
    // Every column of the marked contacts, in no order.
    static QString markedSql();
};
