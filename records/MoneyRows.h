#pragma once
// The rows of the account book's lists. Each list row owns a copy of its
// values; the lists are rebuilt from the tables, never written back.
//
//   moneylist  records: xmlx 0 income / 1 expense, xmname the item's text,
//              szrq the date, srje income amount, zcje expense amount,
//              jtcy the family member's name, tagid/tagpath the goal
//   moneytype  items: pid 0 top level, nodelevel 0/1, indexnum, xmtype 0/1
//   moneyuser  family members: indexnum, xmname
#include "platform/LocalMoment.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// A record of the records list (and a row of the composition lists).
struct MoneyRow {
    qint64 Id = 0;
    double Income = 0;
    double Expense = 0;
    QString ItemName;
    LocalMoment Date;  // lists and files show only its day
    QString Remark;
    QString Member;
    int PrintIndent = 0;
    QVector<MoneyRow> Children; // the records of an item row (composition lists)
};
// Every member moves as plain memory: a list of records grows without
// moving each one.
Q_DECLARE_TYPEINFO(MoneyRow, Q_RELOCATABLE_TYPE);

// An item of the item trees.
struct MoneyItemRow {
    qint64 Id = 0;
    qint64 Pid = 0;
    int IndexNum = 0;
    int ItemType = 0; // 0 income, 1 expense
    QString ItemName;
    QVector<MoneyItemRow> Children; // sub-items of a top-level item
};

// A row of the comparison lists: one item's records of a period.
struct MoneySumRow {
    QString ItemName;
    int Count = 0;
    double Amount = 0;
};

// A row of the import's item mapping list.
struct MoneyMapRow {
    QString SourceItem;
    QString TargetItem;
    int ItemType = -1; // 0 income, 1 expense, -1 none yet
    bool Found = false;
};
