#pragma once
// What the contact picker "选择" reads: its group tree, the nodes of its
// category views with their counts, and the candidate contacts of a node or
// a search. It only reads: a row stored in an odd place is shown where the
// rules put it, never corrected.
#include "contacts/ContactFieldSets.h"
#include "contacts/ContactTreeNode.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <memory>

class Database;

// A contact as the picker lists it.
struct PickerContact {
    qint64 keyid = 0;
    QString name;
    int image = 2; // 0 male, 1 female, 2 not known
};

// A node of a category view: its caption and what choosing it lists (an
// empty statement: nothing).
struct PickerCategory {
    QString caption;
    QString sql;
    QVariantList params;
    int count = 0; // a label's number of contacts
    QVector<PickerCategory> children;
};

class ContactPickerStore {
public:
    explicit ContactPickerStore(Database& db) : db_(db) {}

    // The root "分组" with the groups (by level and order; a group whose
    // parent is not at the level above goes under the root) and the
    // contacts (by pinyin key; under their group, else the root).
    std::unique_ptr<ContactTreeNode> loadGroupTree() const;

    // The contacts (nodetype 2) among the rows of a select of userinfo.
    // False when the statement fails (contacts untouched then).
    bool candidates(const QString& sql, const QVariantList& params, QVector<PickerContact>& contacts) const;
    // Sorts by name as the lists show them.
    static void sortByName(QVector<PickerContact>& contacts);
    // The picture of a contact of that sex: 0 "男", 1 "女", else 2.
    static int imageForSex(const QString& sex);

    // The members of a group (0: the root).
    static QString groupMembersSql();
    // Every contact, by name.
    static QString allContactsSql();

    // The labels with the number of contacts carrying each: caption, count
    // and what choosing it lists.
    QVector<PickerCategory> labels() const;
    // The views under 单位 (uwkaddress), 职务 (uzw), 星级, 位置 and 联系记录;
    // today counts the record windows.
    PickerCategory companies() const;
    PickerCategory positions() const;
    PickerCategory stars() const;
    PickerCategory places() const;
    PickerCategory recordWindows(const QDate& today) const;

    // The quick search: by name (nothing for a blank text: returns false)
    // or by the fields of a scope (a blank text finds nothing).
    bool searchByName(const QString& text, QVector<PickerContact>& contacts) const;
    bool searchFields(ContactSearchScope scope, const QString& text, QVector<PickerContact>& contacts) const;

private:
    PickerCategory valueGroups(const QString& rootCaption, const QString& column, bool blanksFirstAndSummed) const;

    Database& db_;
};
