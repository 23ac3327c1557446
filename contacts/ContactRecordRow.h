#pragma once
// One row of table useraction as the contact lists hold it: a contact record
// (flag 2), or a link to a task (flag 1) or a schedule item (flag 5).
#include <QDateTime>
#include <QMetaType>
#include <QString>

enum UserActionFlag : int {
    UserActionTask = 1,     // linkid: mytask.id
    UserActionRecord = 2,   // a contact record; linkid 0
    UserActionSchedule = 5, // linkid: rcmytask.id
};

struct ContactRecordRow {
    qint64 id = -1;       // useraction.id; -1 while not stored
    int flag = UserActionRecord;
    qint64 linkid = 0;
    int progress = 0;     // 0..100; records added in the editor carry 100
    QString title;        // titlemsg, or the linked item's title
    QString label;        // a record's label, a link's labels text (typestr)
    QDateTime dateTime;   // a record's time (createdate)
    QString dateText;     // the time as shown
    QDateTime endDate;    // a link's end date; invalid: none

    bool isStored() const { return id >= 0; }
};

Q_DECLARE_METATYPE(ContactRecordRow)
