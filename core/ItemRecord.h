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
    QString Id;            // key of the record the item stands for, as text
    int ListIndex = 0;     // position among the tree parent's children
    QDateTime Created;
    QDateTime Updated;
    QString NodeType;      // "1" group or folder, "2" item
    int Kind = 0;          // kind of record (ItemRecordKind in the reminder pop-up)
    QString Name;
    QString Mobile;
    int Importance = 0;
    QString OfficePhone;
    QString HomePhone;
    QString WorkUnit;
    QString Department;
    QString Position;
    QString Email;
    int Level = 0;
    bool MoveMark = false; // transient: set while a drag moves the node
    QString Sex;
    QString WebPage;
    int Flags = 0;
    QString ImportanceText;
    QString Title;
    int Tag = 0;
    int Progress = 0;      // 100 = done (the pop-up draws such entries struck out)
    QString GroupId;       // the schedule item a fired occurrence belongs to
    bool Protected = false;
    QString ProtectText;   // protection marker of a protected document
    QString Text1;
    QString Text2;
    QString Text3;
    qint64 RootMark = 0;   // 1 on the root of a contact group tree
};
