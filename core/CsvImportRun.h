#pragma once
// One run of a CSV import, the same for every kind of row (contacts, tasks,
// schedule items, account-book records): the file is read record by record
// and each data record is handed to the kind's rules, which map it, check
// it and write it, all inside one transaction of the account connection.
// Every row comes in or none does: a write that fails, a file that cannot
// be read or 取消 leaves the account as it was (and so does a process that
// dies midway: the transaction never committed). The records the rules
// leave out, those with a quote not closed and those with text beyond the
// heading's last column (never cut to fit) are listed by their lines;
// a row whose NUL characters were dropped is noted on its line.
//
// The run shows the shared progress (core/LongWork) from its start: the
// file's lines are counted before any record is read, and a long file gets
// the dialog with 取消 at once.
#include "core/CsvReader.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class QWidget;

// A row left out, or a value not taken, with the line it comes from.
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
    // The file's columns that held values and were imported nowhere, each
    // named: "列“Organization 1 - Name”未导入".
    QStringList columnsLeft;
    // The columns left out, then "第 L 行：…" for every row left out and
    // value not taken, in line order.
    QStringList lines() const;
    // The text that names a column left out.
    static QString columnLeftText(const QString& heading);
};

// The rules of one kind of row.
class CsvRowRules {
public:
    virtual ~CsvRowRules() = default;
    // Whether the rules look at every data record once before the first is
    // taken (look()): what depends on the whole file, such as the order of
    // its dates, is decided so.
    virtual bool wantsLook() const { return false; }
    virtual void look(const CsvReader::Record&) {}
    // Before the first record, inside the transaction; false fails the run.
    virtual bool begin(ImportReport& report) = 0;
    // One data record (a record with a quote not closed never comes here);
    // false fails the run, which then writes nothing.
    virtual bool take(const CsvReader::Record& record, ImportReport& report) = 0;
    // After the last record, before the commit (announcing what was
    // written: the notices go out once the commit holds); false fails.
    virtual bool end(ImportReport& report) = 0;

protected:
    // Lets the windows paint in a long step of begin() (reading the rows
    // that exist); false once the user pressed 取消.
    bool stillWanted() const { return !step_ || step_(); }

private:
    friend class CsvImportRun;
    std::function<bool()> step_;
};

// Writes a long import's changed pages to the file now and then while its
// transaction goes on (platform/DirtyPages.h), so the commit at its end has
// little left to write. Each write costs about as much as the pages changed
// since the last: the indexes of a large table change all over, so every
// write writes many of the same pages again. The pages go after every
// kRows rows: fewer writes of the same pages (an import of fewer rows writes
// each page once, just before its commit), and each write and the commit
// bounded.
class DirtyPagePacer {
public:
    explicit DirtyPagePacer(Database& db);
    // After each row written.
    void rowDone();

    static constexpr int kRows = 16384;

private:
    Database& db_;
    int rows_ = 0;
};

class CsvImportRun {
public:
    // Told how far the run is (lines of the file read, of total).
    using Progress = std::function<void(int done, int total)>;

    // Imports the data records of the file (every record after the
    // heading line) through rules.
    static ImportReport run(QWidget* parent, Database& db, const QString& path, CsvRowRules& rules,
                            const Progress& progress = {});

    // Reads the data records of the file under the same progress without
    // writing (a wizard's look at the rows before it imports them). False
    // when the file cannot be read or 取消 was pressed (*cancelled tells).
    static bool scan(QWidget* parent, const QString& path, const std::function<void(const CsvReader::Record&)>& each,
                     bool* cancelled = nullptr);

    // The text of a record left out for a quote not closed.
    static QString unclosedText();
    // The note of a row whose fields held NUL characters (dropped).
    static QString nulDroppedText();
    // The text of a record left out for holding fields beyond the heading's
    // columns.
    static QString longRowText(int fields, int columns);
    // The number of a record's fields up to its last one that holds text.
    static int heldFields(const QStringList& fields);
};
