#pragma once
// The lines of a vdir item's file as VdirItem holds them: each content line
// as read or as made, and where the item lies among them.
#include "exchange/CalendarZones.h"
#include "exchange/VcardCodec.h"
#include "exchange/VdirItem.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QSet>
#include <QVariantMap>
#include <QVector>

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

// ---- the forms of the lines (VdirLineForms.cpp) ---------------------------

// How a date line states its moment.
struct VdirForm {
    enum Kind { Date, Floating, Utc, Zone } kind = Floating;
    CalendarZone zone;
};

// A text property of the calendar kinds and the line that holds it.
struct VdirSlot {
    const char* property;
    const char* name; // the line's name
    const char* head; // the head of a new line
};

// A line made here of its head and value, split as the reader splits it.
VdirLine vdirMade(const QString& head, const QString& value);
// Matches every line (for VdirItem::find).
bool vdirAny(const VdirLine&);
// The value of a parameter KEY=value of the line (quotes removed).
QString vdirParam(const VdirLine& l, const QByteArray& key);

// The raw parameter text of a line as read (TZID keeps its case there).
QString vdirRawParam(const VdirLine& l, const QByteArray& key);

// A line's head without its parameter key ("KEY=…", or a bare "KEY").
QString vdirHeadWithout(const QString& head, const char* key);

// A card in code page 936 (an older phone's 2.1 card, or the vCard
// export's) read as the vCard import reads it: each line whose bytes are
// not UTF-8, and each line the card's form reads in code page 936, becomes
// a UTF-8 line that names its charset (written so when the item is saved;
// a file half in one code page and half in another is read by no one). A
// value readable in neither UTF-8 nor its code page stays as it was (the
// field map names it). The lines it changed are marked; false when a line
// stays unreadable otherwise (its name or parameters).
bool vdirRecodedCard(QList<VcardCodec::ContentLine>& content, QList<bool>& recoded);

// The form of a line whose TZID names one of the file's zones (an IANA
// name, a Windows id, or the file's own VTIMEZONE).
VdirForm vdirFormOf(const VdirLine& l, const CalendarZones& zones);

// A date or date-time value as a local moment; dateOnly tells a DATE.
QDateTime vdirMoment(const VdirLine& l, const CalendarZones& zones, bool* dateOnly = nullptr);

// A moment in UTC ("yyyyMMddTHHmmssZ").
QString vdirUtcText(const QDateTime& t);

// A moment written in a line's form (a DATE aside).
QString vdirMomentText(const QDateTime& t, const VdirForm& form);

// The program clock's now to the second (files keep whole seconds).
QDateTime vdirNow();

// Seconds as a DURATION value in minutes where they make whole minutes.
QString vdirDuration(qint64 seconds);

// A DURATION value ("-PT15M", "P1D", "-P1DT2H") in seconds. A value that is
// no duration, or one longer than ten thousand years, is refused: 0, and
// *ok false.
qint64 vdirSeconds(const QString& text, bool* ok = nullptr);

// A birthday the card marks as a Chinese lunar date (CALSCALE=chinese).
bool vdirLunarLine(const VdirLine& l);

// "yyyy-MM-dd" of a date value ("yyyyMMdd" or "yyyy-MM-dd"); empty otherwise.
QString vdirDayText(const QString& value);

// The item's kind of main component in a collection.
QByteArray vdirComponentOf(StoreFolderKind kind);

// The text properties of the calendar kinds (dates and reminders apart).
const QVector<VdirSlot>& vdirEntrySlots();

// The properties that hold a moment.
const QSet<QString>& vdirDates();

// Whether two values of a property are the same.
bool vdirSame(const QString& property, const QVariant& a, const QVariant& b);

// Why an item of another kind cannot take part in a collection of this one.
QString vdirKindText(StoreFolderKind kind);
