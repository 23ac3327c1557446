#pragma once
// The record of one shown schedule entry: carried by the planner items of
// the schedule view, the nodes of its day tree and the rows of its review
// table. A value: whoever changes it stores it back into its holder.
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

struct ScheduleEntry {
    qint32 id = 0;          // rctable.id; usertable.id of a contact reminder; contact keyid of a birthday
    qint32 groupId = 0;     // rctable.groupid (the rcmytask series); contact keyid of every contact entry
    qint32 imageIndex = 0;  // image of a tree node or table row
    qint32 progress = 0;    // rwjindw
    qint32 level = 0;       // level of a review row in the list report
    qint32 importance = 0;  // tasklevel
    bool recurring = false; // activelevel > 0
    bool allDay = false;    // an all-day entry
    bool inSeries = false;  // isgroup
    bool titleCut = false;  // Title holds only the first characters of a longer rctitle
    QString title;          // rctitle, or the contact entry's title
    QString kind;           // "日程" or "人脉"
    QString text;           // contact entries: the e-mail address
    QDateTime start;
    QDateTime end;
    QString labels;
    QString typeName;
    QString contacts;
    QString extra;
};

Q_DECLARE_METATYPE(ScheduleEntry)
