#pragma once
// ItemRecord: the record that list items and tree nodes of several modules carry as
// their item data, and that every entry of the reminder pop-up carries. Each
// module uses the fields it needs; a new record has every number zero, every
// text empty and every date invalid. The item or node that holds a record
// owns it.
#include <QDateTime>
#include <QString>

// ItemRecord.Kind as the reminder pop-up uses it: what the entry opens.
enum ItemRecordKind : int {
    ItemRecordTask = 1,       // a task (mytask.id)
    ItemRecordSchedule = 2,   // one schedule occurrence (rctable.id)
    ItemRecordContact = 3,    // a contact (userinfo.keyid)
    ItemRecordMemo = 4,       // a memo (newnote.keyid)
    ItemRecordInBasket = 5,   // an in-basket item (usernote.keyid)
    ItemRecordContactList = 6 // contact lists of the contact module
};

struct ItemRecord {
    QString id;            // key of the record the item stands for, as text
    int listIndex = 0;     // position among the tree parent's children
    QDateTime created;
    QDateTime updated;
    QString nodeType;      // "1" group or folder, "2" item
    int kind = 0;          // kind of record (ItemRecordKind in the reminder pop-up)
    QString name;
    QString mobile;
    int importance = 0;
    QString officePhone;
    QString homePhone;
    QString workUnit;
    QString department;
    QString position;
    QString email;
    int level = 0;
    bool moveMark = false; // transient: set while a drag moves the node
    QString sex;
    QString webPage;
    int flags = 0;
    QString importanceText;
    QString title;
    int tag = 0;
    int progress = 0;      // 100 = done (the pop-up draws such entries struck out)
    QString groupId;       // the schedule item a fired occurrence belongs to
    bool isProtected = false;
    QString protectText;   // protection marker of a protected document
    qint64 rootMark = 0;   // 1 on the root of a contact group tree
};
