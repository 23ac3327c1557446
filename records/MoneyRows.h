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
    qint64 id = 0;
    double income = 0;
    double expense = 0;
    QString itemName;
    LocalMoment date;  // lists and files show only its day
    QString remark;
    QString member;
    int printIndent = 0;
    QVector<MoneyRow> children; // the records of an item row (composition lists)
};
// Every member moves as plain memory: a list of records grows without
// moving each one.
Q_DECLARE_TYPEINFO(MoneyRow, Q_RELOCATABLE_TYPE);

// An item of the item trees.
struct MoneyItemRow {
    qint64 id = 0;
    qint64 pid = 0;
    int indexNum = 0;
    int itemType = 0; // 0 income, 1 expense
    QString itemName;
    QVector<MoneyItemRow> children; // sub-items of a top-level item
};

// A row of the comparison lists: one item's records of a period.
struct MoneySumRow {
    QString itemName;
    int count = 0;
    double amount = 0;
};

// A row of the import's item mapping list.
struct MoneyMapRow {
    QString sourceItem;
    QString targetItem;
    int itemType = -1; // 0 income, 1 expense, -1 none yet
    bool found = false;
};
