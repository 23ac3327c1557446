#pragma once
// The rows of one select read straight from the statement, one after the
// other: for loads of many rows, where copying every value into a QVariant
// row first costs more than the reading. Values are bound as RunSql binds
// them; a failure is written to the debug log as RunSql writes it.
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

class Database;
struct sqlite3_stmt;
typedef struct Mem sqlite3_value; // as the SQLite header declares it

class SqlCursor {
public:
    SqlCursor(Database& db, const QString& sql, const QVariantList& params = {});
    ~SqlCursor();
    SqlCursor(const SqlCursor&) = delete;
    SqlCursor& operator=(const SqlCursor&) = delete;

    // Moves to the next row: false after the last one and on failure.
    bool next();
    // Whether the statement could not be prepared or a step failed.
    bool failed() const { return failed_; }

    bool isNull(int column) const;
    bool isInteger(int column) const;
    bool isText(int column) const;
    qint64 integer(int column) const;
    // The text of a text column.
    QString text(int column) const;
    // The bytes of a text column as stored (UTF-8), valid until the next
    // step.
    QByteArrayView utf8(int column) const;
    // The value as SqlQuery gives it.
    QVariant value(int column) const;

private:
    Database& db_;
    QString sql_;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
    bool done_ = false;
    // The value of each column of the current row, taken from the statement
    // once (each statement call checks the connection's state; reading a
    // taken value does not); null until first asked.
    sqlite3_value* cell(int column) const;
    mutable std::vector<sqlite3_value*> cells_;
    // The type of each column of the current row, asked once, before any
    // reading converts the value; -1 not yet asked.
    int typeOf(int column) const;
    mutable std::vector<signed char> types_;
};
