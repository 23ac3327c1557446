#pragma once
// The lines of a vdir item's file as VdirItem holds them: each content line
// as read or as made, and where the item lies among them.
#include "exchange/CalendarZones.h"
#include "exchange/VdirItem.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

// One content line of an item file: as read (raw, unfolded) or as made here.
struct VdirLine {
    QByteArray name; // upper-cased, group prefix removed
    QList<QByteArray> params; // upper-cased
    QString value; // the value as written (still escaped)
    QByteArray raw; // the whole line as read; empty for a line made here
    QByteArray folded; // the line as read with its folds (breaks as CR LF)
    QString made; // the whole line made here
    QString headText; // everything before the value

    QString text() const { return made.isEmpty() ? QString::fromUtf8(raw) : made; }
    // Everything before the value: the name with its group and parameters.
    QString head() const { return headText; }
};

struct VdirItem::Lines {
    QList<VdirLine> list;
    CalendarZones zones; // the zones the file's TZIDs name
    QVariantMap series; // an appointment's recurrence (RruleReader::recurrenceValue)
    int card = 0; // in a card file, which of its cards is the item (from 0)
    QList<QDate> excluded; // its EXDATE days
    int begin = -1, end = -1, alarmBegin = -1, alarmEnd = -1;
};
