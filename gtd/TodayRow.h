#pragma once
// One row of the today page's lists and of the dream board's goal list.
// Every field starts zero or empty; each list fills the fields it uses.
#include "platform/LocalMoment.h"

#include <QDateTime>
#include <QString>

struct TodayRow {
    // Moments as stored, made QDateTimes only when asked (the lists read
    // their days and times of day).
    LocalMoment start;   // schedule: startdate; task: startdtime; in-basket: createdate; null for contact rows
    LocalMoment end;     // schedule: enddate; task: enddtime
    LocalMoment done;    // task: Achievetime
    QString title;       // schedule/task: rctitle; contact rows: the whole display text; in-basket: item text; goal: tagname
    qint32 id = 0;       // rctable.id, usertable.groupid, userinfo.keyid, mytask.id, usernote.keyid or target.id
    qint32 groupId = 0;  // schedule: the series (rctable.groupid)
    qint32 kind = 0;     // schedule list only: 1 occurrence, 2 contact reminder, 3 birthday
    bool allDay = false; // schedule: isqtsj
    qint32 progress = 0; // schedule: rwjindw; task: progress; goal: tagjd
    bool titleCut = false; // Title holds only the first part of a longer stored text (what the lists show)
};
// Every member moves as plain memory, so a list of rows grows without
// moving each record.
Q_DECLARE_TYPEINFO(TodayRow, Q_RELOCATABLE_TYPE);
