#pragma once
// The record of one shown schedule entry: carried by the planner items of
// the schedule view, the nodes of its day tree and the rows of its review
// table. A value: whoever changes it stores it back into its holder.
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

struct ScheduleEntry {
    qint32 Id = 0;          // rctable.id; usertable.id of a contact reminder; contact keyid of a birthday
    qint32 GroupId = 0;     // rctable.groupid (the rcmytask series); contact keyid of every contact entry
    qint32 ImageIndex = 0;  // image of a tree node or table row
    qint32 Progress = 0;    // rwjindw
    qint32 Level = 0;       // level of a review row in the list report
    qint32 Importance = 0;  // tasklevel
    bool Recurring = false; // activelevel > 0
    bool AllDay = false;    // an all-day entry
    bool InSeries = false;  // isgroup
    bool TitleCut = false;  // Title holds only the first characters of a longer rctitle
    QString Title;          // rctitle, or the contact entry's title
    QString Kind;           // "日程" or "人脉"
    QString Text;           // contact entries: the e-mail address
    QDateTime Start;
    QDateTime End;
    QString Labels;
    QString TypeName;
    QString Contacts;
    QString Extra;
};

Q_DECLARE_METATYPE(ScheduleEntry)
