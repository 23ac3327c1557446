#pragma once
// One row of the today page's lists and of the dream board's goal list.
// Every field starts zero or empty; each list fills the fields it uses.
#include "platform/LocalMoment.h"

#include <QDateTime>
#include <QString>

struct TodayRow {
    // Moments as stored, made QDateTimes only when asked (the lists read
    // their days and times of day).
    LocalMoment Start;   // schedule: startdate; task: startdtime; in-basket: createdate; null for contact rows
    LocalMoment End;     // schedule: enddate; task: enddtime
    LocalMoment Done;    // task: Achievetime
    QString Title;       // schedule/task: rctitle; contact rows: the whole display text; in-basket: item text; goal: tagname
    qint32 Id = 0;       // rctable.id, usertable.groupid, userinfo.keyid, mytask.id, usernote.keyid or target.id
    qint32 GroupId = 0;  // schedule: the series (rctable.groupid)
    qint32 Kind = 0;     // schedule list only: 1 occurrence, 2 contact reminder, 3 birthday
    bool AllDay = false; // schedule: isqtsj
    qint32 Progress = 0; // schedule: rwjindw; task: progress; goal: tagjd
    bool TitleCut = false; // Title holds only the first part of a longer stored text (what the lists show)
};
// Every member moves as plain memory, so a list of rows grows without
// moving each record.
Q_DECLARE_TYPEINFO(TodayRow, Q_RELOCATABLE_TYPE);
