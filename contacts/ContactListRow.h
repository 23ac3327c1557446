#pragma once
// One row of the contact list: its record, its caption (the first column)
// and the texts of the further columns.
#include "core/ItemRecord.h"

#include <QString>
#include <QStringList>

// The pictures of the contacts page, by their place in its image lists.
enum ContactIcon : int {
    ContactIconRoot = 0,
    ContactIconMale = 3,
    ContactIconFemale = 4,
    ContactIconOther = 5,
    ContactIconGroup = 9,
};

struct ContactListRow {
    qint64 keyid = 0;
    bool isGroup = false;
    QString caption;
    QStringList cells;      // the columns after the first, in column order
    int icon = ContactIconOther;
    ItemRecord record;      // Id, Kind 6, NodeType, Sex, ImportanceText, Email, ...
};
// Every member moves as plain memory, so a long list grows without moving
// each row member by member.
Q_DECLARE_TYPEINFO(ContactListRow, Q_RELOCATABLE_TYPE);
