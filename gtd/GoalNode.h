#pragma once
// The records of the goals: GoalNode is a node of the goal tree (and, with other
// meanings, a row of its related-items list); GoalLink is the record behind
// a row of the goal editor's linked-record lists; GoalMoneyRow a row of its
// account-book list.
#include "platform/LocalMoment.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

struct GoalNode {
    qint64 id = 0;        // goal id (related items: the linked record's id)
    qint64 pid = 0;       // parent goal id; 0 = top level
    QString tagname;      // subject (related items: the record's title)
    // Made QDateTimes only when asked (the tree reads their days).
    LocalMoment startdate; // invalid = none
    LocalMoment enddate;
    LocalMoment overdate;
    QString tagstate;     // state text
    QString taglx;        // kind text (related items: the name of the record's kind)
    int tagjd = 0;        // progress (related items: the record's progress)
    QString tagjb;        // level text
    int nodeindex = 0;    // position among siblings as stored
    int level = 0;        // depth; filled for printing

    bool isDone() const { return tagjd == 100; }
};
// Every member moves as plain memory, so a list of goals grows without
// moving each record.
Q_DECLARE_TYPEINFO(GoalNode, Q_RELOCATABLE_TYPE);

// Kinds of linked records (GoalLink::kind).
enum GoalLinkKind : int {
    GoalLinkTask = 1,
    GoalLinkSchedule = 2,
    GoalLinkReference = 3,
    GoalLinkDiary = 4,
    GoalLinkMemo = 5,
};

struct GoalLink {
    qint64 goalId = -1;   // -1: added in this editor and not yet written by a save
    qint64 recordId = 0;  // mytask.id, rcmytask.id, dydoc.id, newnote.keyid or the contact's uid
    int progress = 0;     // tasks and schedule items
    int kind = 0;         // GoalLinkKind; contact rows do not use it
    QString text;         // contact name (contact rows only)
};

struct GoalMoneyRow {
    qint64 id = 0;        // moneylist.id
    double income = 0;    // srje
    double expense = 0;   // zcje
    QString itemName;     // xmname
    QDateTime date;       // szrq
    QString remark;
};
