#pragma once
// The import engine of the CSV and Access wizards: writes rows whose fields
// are mapped to table columns into contacts (userinfo), tasks (mytask) or
// schedule items (rctable), in one transaction: every row that can be
// imported comes in, or, when a write fails, none does.
//
// A CSV file goes through the shared run of core/CsvImportRun (read, map,
// check, write, under the progress); the Access wizard hands its rows over
// at once. A row is written whole or left out, whatever the duplicate
// option: rows that are left out (no key, a duplicate, a date or time that
// cannot be read, a schedule item without its start) and values that could
// not be converted or placed are listed with the line they come from, and
// the file's columns that held values but were mapped nowhere are named.
// The dates of a file whose years come last are read in the order the file
// writes them, decided from all of its dates (core/CsvValues.h). The rows that exist already are looked up in keys
// read once (and grown with each row written), so the duplicate check costs
// the same for every row: read while the wizard's pages show when nothing
// changed since, else when the import begins, only of the kind the rows
// look up (exchange/ImportKeyRead.h). After the commit every written row is
// announced on the notice hub, so the views showing that kind reload.
#include "core/CsvImportRun.h"
#include "core/CsvReader.h"
#include "core/CsvValues.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Database;
class ImportKeyIndex;
class ImportKeysAhead;
enum class ImportKeyKind;
class QWidget;

enum class ImportMode { Contacts = 1, Tasks = 2, Schedule = 3 };

// What a row that already exists does (by name for contacts; by subject and
// end moment for schedule items; tasks by subject and due day, and tasks
// without a due day by subject and start day among those without one).
enum class DuplicateRule {
    Skip,    // 不导入重复项目
    Allow,   // 允许创建重复项目
    Replace, // 用导入的项目替换重复项目: the first existing row takes the values
};

// A value of a many-valued kind whose field is decided by its type in each
// row (a file's numbered columns: "Phone 2 - Value" beside "Phone 2 -
// Type"): its kind is the column's target, "#phone", "#email", "#web" or
// "#address".
struct ImportTypedValue {
    QString kind;
    QString type;    // the text of its type column in this row (empty: none)
    QString value;
    QString heading; // the column's heading, which names it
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
    // column of the same target overwrites an earlier one). Besides the
    // table's columns, a contact's "#byear", "#bmonth" and "#bday" are the
    // parts of a birthday written apart.
    QList<QPair<QString, QString>> values;
    // The many-valued ones, placed after the others by their types.
    QList<ImportTypedValue> typed;
    // A contact whose 姓 and 名 are those its values give (a card's N), none
    // made from its name (which may be its organisation's).
    bool ownNameParts = false;
};

class CsvImport : public CsvRowRules {
public:
    CsvImport(Database& db, ImportMode mode);
    ~CsvImport() override;

    DuplicateRule duplicates = DuplicateRule::Skip;
    // Contacts: the group that receives them (0: top level).
    qint64 parentGroup = 0;
    // The keys read while the wizard's pages showed, when there are any:
    // the import takes them instead of reading them again.
    ImportKeysAhead* keysAhead = nullptr;

    // The columns of a file: targets[i] is the column field i goes to
    // (empty: not imported); the key, end date and end time columns are
    // field positions or -1.
    struct Columns {
        QStringList targets;
        int key = -1;
        int endDate = -1;
        int endTime = -1;
        // The file's headings (naming columns and values left out), and for
        // each column the column holding its type ("#type"; -1: none),
        // which typeColumnsOf() finds.
        QStringList headings;
        QList<int> typeColumns;
    };
    // The type column of each column of a file: the "#type" column whose
    // heading is the column's up to its last " - " ("Phone 2 - Type" for
    // "Phone 2 - Value").
    static QList<int> typeColumnsOf(const QStringList& headings, const QStringList& targets);
    Columns columns;

    // Imports the data records of a CSV file (columns as set) under the
    // shared progress; progress also hears of each step.
    ImportReport runFile(QWidget* parent, const QString& path, const CsvImportRun::Progress& progress = {});

    // Writes rows already mapped. progress is told how many rows are done;
    // false stops the import, which then writes nothing.
    ImportReport run(const QList<ImportRow>& rows, const std::function<bool(int done)>& progress = {});

    // The row of a file's record: text values as read (quoted blanks
    // kept), empty and blank ones left out; the key and end fields trimmed.
    static ImportRow rowOf(const CsvReader::Record& record, const Columns& columns);

    static QString tableOf(ImportMode mode);
    // "共导入 3 条任务记录" and "，跳过 M 条" when rows were left out;
    // "导入失败！" alone when nothing was written, and a cancelled import
    // says so. The rows left out are the report's lines().
    static QString summaryText(ImportMode mode, const ImportReport& report);

    // The rules of the shared run.
    bool wantsLook() const override { return true; }
    void look(const CsvReader::Record& record) override;
    bool begin(ImportReport& report) override;
    bool take(const CsvReader::Record& record, ImportReport& report) override;
    bool end(ImportReport& report) override;

private:
    // Writes one row; false when a write failed (the import then fails).
    bool add(const ImportRow& row, ImportReport& report);
    // The steps of add.
    struct RowKey;    // where a row is looked up among those that exist
    struct MappedRow; // a row's values as they are written
    struct Moments;   // a task's or schedule item's moments
    // The moments of a task or schedule item; false when the row is left
    // out (a date or time that cannot be read, an item without its start;
    // listed in report).
    bool momentsOf(const ImportRow& row, ImportReport& report, Moments& out) const;
    // The row's key among the rows that exist; false when the row is left
    // out (listed in report).
    bool keyOf(const ImportRow& row, const Moments& moments, ImportReport& report, RowKey& out);
    // Reads the keys of the rows that exist into keys when a row first asks
    // for that kind; false when they could not be read.
    bool keysAtHand(const ImportKeyIndex* keys);
    // Reads the keys of kind into index as the import begins (those read
    // ahead, when they hold); false when they could not be read or 取消 was
    // pressed.
    bool readKeys(ImportKeyKind kind, ImportKeyIndex& index);
    // The values every row of the kind gets first.
    void setKindValues(bool existing, MappedRow& m) const;
    // The row's fields converted into values of their columns (values that
    // cannot be converted are listed in report).
    void mapFields(const ImportRow& row, ImportReport& report, MappedRow& m) const;
    // A contact's solar or lunar birthday or anniversary field; false when
    // t is none of those.
    bool mapContactDate(const QString& t, const QString& text, ImportReport& report, int line, MappedRow& m) const;
    // The values of a contact's many-valued kinds, each in the field of its
    // type or the next free one of its kind (listed in report when none is
    // free), and its birthday written in parts.
    void placeTypedValues(const ImportRow& row, ImportReport& report, MappedRow& m) const;
    void combineBirthday(const ImportRow& row, ImportReport& report, MappedRow& m) const;
    // A 轻重缓急 field (a level's caption or number; a task's other texts
    // are listed in report); false when t is not that column (or a schedule
    // item's text is neither: it is kept as text).
    bool mapImportance(const QString& t, const QString& trimmed, ImportReport& report, int line, MappedRow& m) const;
    // The values made from others (a contact's name and its parts and
    // initials, the moments of tasks and schedule items; a reminder without
    // its day is not set, listed in report).
    void completeValues(MappedRow& m, ImportReport& report, int line) const;
    // Inserts the row, or updates the one that exists; false when a write
    // failed.
    bool writeValues(const ImportRow& row, const RowKey& key, const MappedRow& m, ImportReport& report);
    struct State;
    Database& db_;
    // Which keys of tasks the rows look up (read when the import begins).
    bool lookUpByDue_ = false;
    bool lookUpUndated_ = false;
    // The order of the file's dates, decided before its first row.
    CsvValues::DateOrderFinder dateOrders_;
    CsvDateOrder dateOrder_ = CsvDateOrder::YearFirst;
    // The columns that held values but have no target (named at the end).
    QList<bool> leftColumnHeld_;
    ImportMode mode_;
    std::unique_ptr<State> state_;
};
