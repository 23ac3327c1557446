#pragma once
// The import engine of the CSV and Access wizards: writes rows whose fields
// are already mapped to table columns into contacts (userinfo), tasks
// (mytask) or schedule items (rctable), in one transaction: every row that
// can be imported comes in, or, when a write fails, none does.
//
// Rows that are left out (no key, a duplicate, no or an unreadable end
// date) and values that could not be converted are listed with the line
// they come from. After the commit every written row is announced on the
// notice hub, so the views showing that kind reload.
#include "core/CsvReader.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;

enum class ImportMode { Contacts = 1, Tasks = 2, Schedule = 3 };

// What a row that already exists does (by name for contacts; by subject and
// end date for tasks and schedule items).
enum class DuplicateRule {
    Skip,    // 不导入重复项目
    Allow,   // 允许创建重复项目
    Replace, // 用导入的项目替换重复项目: the first existing row takes the values
};

struct ImportRow {
    int line = 0; // where the row starts in its file (for the report)
    // The field of the key column (contact name, subject); none when the
    // row has no field there.
    std::optional<QString> key;
    // The fields of the end date and end time columns; none when the
    // column is not mapped or the row lacks it.
    std::optional<QString> endDate;
    std::optional<QString> endTime;
    // Target column and field text, in the file's column order (a later
    // column of the same target overwrites an earlier one).
    QList<QPair<QString, QString>> values;
};

struct ImportNote {
    int line = 0;
    QString text;
};

struct ImportReport {
    bool ok = true;        // false: nothing was written
    bool cancelled = false;
    int imported = 0;
    QList<ImportNote> skipped; // rows left out
    QList<ImportNote> notes;   // values that could not be converted
};

class CsvImport {
public:
    CsvImport(Database& db, ImportMode mode);

    DuplicateRule duplicates = DuplicateRule::Skip;
    // Contacts: the group that receives them (0: top level).
    qint64 parentGroup = 0;

    // Writes the rows. progress is told how many rows are done; false
    // stops the import, which then writes nothing.
    ImportReport run(const QList<ImportRow>& rows, const std::function<bool(int done)>& progress = {});

    // The rows of a file's records: targets[i] is the column field i goes
    // to (empty: not imported); keyColumn, endDateColumn and endTimeColumn
    // are field positions or -1. Values are trimmed and empty ones left
    // out. Records with a quote left open are listed in skipped instead.
    static QList<ImportRow> rowsOf(const QList<CsvReader::Record>& records, const QStringList& targets, int keyColumn,
                                   int endDateColumn, int endTimeColumn, QList<ImportNote>* skipped);

    static QString tableOf(ImportMode mode);
    // "共导入 3 条任务记录", then "跳过 M 条" and one line per row left out
    // or value not converted ("第 L 行：…"); "导入失败！" when nothing was
    // written, and a cancelled import says so.
    static QString resultText(ImportMode mode, const ImportReport& report);

private:
    Database& db_;
    ImportMode mode_;
};
