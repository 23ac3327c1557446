#pragma once
// The searches that fill the contact list with contacts of every group: the
// letter bar, the all-fields search, the field-set searches of the quick
// search and its name search, and the match of typed pinyin initials.
#include "contacts/ContactFieldSets.h"
#include "contacts/ContactListRow.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>

class Database;

class ContactSearch {
public:
    explicit ContactSearch(Database& db) : db_(db) {}

    // True when every typed character matches the name's character at its
    // place: "?" any character, anything else the upper-case initial of that
    // two-byte character. False for an empty typed text.
    static bool matchPinyinInitials(const QString& name, const QString& typed);
    // Lower-cases the Latin letters only.
    static QString asciiLower(const QString& text);

    // The contacts whose name (or its pinyin initials) begins with the
    // letter ("A" .. "Z"), by name, read at once through the index of
    // initials (ContactListRead). False when a statement fails.
    bool filterByInitial(const QString& letter, const QStringList& columns, QVector<ContactListRow>& rows) const;
    // Told every few hundred contacts how many of about total are read;
    // false stops the search.
    using Progress = std::function<bool(int done, int total)>;
    // The contacts any of whose fields contains the text (the name also by
    // its initials), by name. The contacts are read in no order, a row at a
    // time through the fast row reader, and the hits put in order in
    // memory. Rows found before a failure are kept; a stop leaves none
    // (false, with *stopped set).
    bool searchAllFields(const QString& text, const QStringList& columns, QVector<ContactListRow>& rows,
                         const Progress& progress = {}, bool* stopped = nullptr) const;
    // The contacts one of whose scope fields contains the text, or whose
    // date fields of the scope fall on the typed date.
    bool searchFieldSet(ContactSearchScope scope, const QString& text, const QStringList& columns,
                        QVector<ContactListRow>& rows) const;
    // The name search: the statement (for the fill rules) and its values;
    // an empty statement for a blank text.
    static QString nameSearchSql(const QString& text, QVariantList& params);
    // "%text%" with "\", "%" and "_" taken literally (for "like ? escape '\'").
    static QString likeContains(const QString& text);

private:
    Database& db_;
};
