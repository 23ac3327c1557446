#pragma once
// The tables of a file the Access import reads: a Jet/ACE file (.mdb,
// .accdb) through libmdb, or an unkeyed SQLite file (what the database
// file export writes). The kind is chosen by the file's first bytes; table
// names come only from the file's own list and are quoted where used.
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class TableSource {
public:
    virtual ~TableSource() = default;

    // The source of the file, or none when it cannot be opened (missing,
    // neither kind, keyed, damaged).
    static std::unique_ptr<TableSource> open(const QString& path);

    // The user tables, in the file's order.
    virtual QStringList tables() const = 0;
    // The columns of a table of tables(), in their order; false when the
    // table cannot be read.
    virtual bool columns(const QString& table, QStringList& out) = 0;
    // Every row of the table as texts (dates "yyyy-MM-dd HH:mm:ss", NULL
    // as an empty text), one text per column of columns().
    virtual bool rows(const QString& table, QVector<QStringList>& out) = 0;
};
