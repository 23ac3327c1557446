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
    // (手机, 邮箱, "Mobile Phone", "Subject", "Phone 2 - Value", ...), each
    // with the column it means; a CSV import maps them where no caption
    // matched.
    static QVector<QPair<QString, QString>> headingSynonyms(ImportMode mode);
    // The list the CSV import offers: the kind's list, and for contacts the
    // targets its import places itself: the many-valued kinds by their
    // types ("#phone", "#email", "#web", "#address", with "#type" for their
    // type columns) and a birthday in parts ("#byear", "#bmonth", "#bday").
    static QStringList csvImportFields(ImportMode mode);
    // Whether more than one column may go to the column (the many-valued
    // kinds and their types).
    static bool repeatable(const QString& column);
    // The numbered columns of each many-valued kind that are mapped.
    static constexpr int kNumberedColumns = 9;
    // A task's progress (0 to 100) as the CSV files write it: 100 "1.0",
    // 7 "0.07", 50 "0.50".
    static QString progressText(int progress);
    // The entries as (column, caption).
    static QVector<QPair<QString, QString>> pairs(const QStringList& entries);
};
