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
    // The type of each column of the current row, asked of the statement
    // once (each question takes the connection's lock); -1 not yet asked.
    int typeOf(int column) const;
    mutable std::vector<signed char> types_;
};
