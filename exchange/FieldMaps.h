#pragma once
// The field mapping lists of the CSV and Access exchange: entries
// "column=caption" in the order the column map dialog offers them and the
// exports write them. The task and schedule lists are constants of this
// folder, each one comma-joined text; the contacts list is the caption list
// of the contact fields as the user named them.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

enum class ImportMode;

class FieldMaps {
public:
    // mytask: 17 entries; alarmtime is the time of alarmdate.
    static const char* taskText();
    // rctable: 14 entries; starttime, endtime and alarmtime are the times
    // of startdate, enddate and alarmdate.
    static const char* scheduleText();
    static QStringList taskFields();
    static QStringList scheduleFields();
    // A copy of Settings().UserFieldCaptions, taken now.
    static QStringList contactFields();
    // The list of an import's kind (contacts, tasks or schedule items).
    static QStringList fieldsOf(ImportMode mode);
    // Headings other programs and people commonly give those columns
    // (手机, 邮箱, Outlook's "Mobile Phone", "Subject", ...), each with the
    // column it means; a CSV import maps them where no caption matched.
    static QVector<QPair<QString, QString>> headingSynonyms(ImportMode mode);
    // A task's progress (0 to 100) as the CSV files write it: 100 "1.0",
    // 7 "0.07", 50 "0.50".
    static QString progressText(int progress);
    // The entries as (column, caption).
    static QVector<QPair<QString, QString>> pairs(const QStringList& entries);
};
