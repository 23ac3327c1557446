#pragma once
// The shared fast row reader: the rows of one select read straight from the
// statement, one after the other, for every load of many rows, where copying
// every value into a QVariant row first costs more than the reading.
// Column positions are looked up by name once per statement (column()),
// integers and texts are read as stored, and stored moments
// "yyyy-MM-dd HH:mm:ss" by their fields; no QVariant is made per cell.
// Values are bound as RunSql binds them; a failure is written to the debug
// log as RunSql writes it.
#include "platform/LocalMoment.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <sqlite3.h>
#include <vector>

class Database;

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
    // How many rows next() has moved to: the current row's number from 1
    // (readers that work a value out once per row keep it by this).
    qint64 rowNumber() const { return rows_; }

    // The position of a result column by its name (case-insensitive), or -1;
    // readers ask once, before their loop.
    int column(QLatin1StringView name) const;
    // The result's column names as the statement gives them, in their
    // order (as SqlQuery's fieldNames); none when it failed.
    QStringList columnNames() const;

    // The readers of a column are asked for every column of every row of
    // a large load: they are kept here to be inlined.
    bool isNull(int column) const { return typeOf(column) == SQLITE_NULL; }
    bool isInteger(int column) const { return typeOf(column) == SQLITE_INTEGER; }
    bool isText(int column) const { return typeOf(column) == SQLITE_TEXT; }
    // The value's storage class (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT,
    // SQLITE_BLOB or SQLITE_NULL).
    int type(int column) const { return typeOf(column); }
    qint64 integer(int column) const { return sqlite3_value_int64(cell(column)); }
    // The bytes of a text or blob column as stored, valid until the next step.
    QByteArrayView bytes(int column) const
    {
        sqlite3_value* value = cell(column);
        if (typeOf(column) == SQLITE_TEXT) return utf8(column);
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        return QByteArrayView(data, sqlite3_value_bytes(value));
    }
    // The text of a text column.
    QString text(int column) const;
    // The bytes of a text column as stored (UTF-8), valid until the next
    // step.
    QByteArrayView utf8(int column) const
    {
        sqlite3_value* value = cell(column);
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return QByteArrayView(data, sqlite3_value_bytes(value));
    }
    // The value as SqlQuery gives it.
    QVariant value(int column) const;
    // The first maxChars UTF-16 characters of a text column (one more
    // where the last would split a surrogate pair), converted without
    // looking at the rest: a list that shows a bounded part of a text
    // never pays for a long one, and held in a string of its own length.
    // more, when given, tells whether the stored text goes on. Any other
    // column reads as textOr, whole.
    QString textPrefix(int column, qsizetype maxChars, bool* more = nullptr) const;

    // Readings that forgive what older files hold: an integer stored as text
    // or a real reads as SqlQuery's toInt would, NULL gives def.
    qint64 integerOr(int column, qint64 def) const
    {
        if (isInteger(column)) return integer(column);
        if (isNull(column)) return def;
        return otherInteger(column, def);
    }
    // A number as a double: integers and reals as stored, a text as
    // SqlQuery's toDouble reads it (0 when it is no number), NULL gives def.
    double realOr(int column, double def) const
    {
        const int type = typeOf(column);
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return sqlite3_value_double(cell(column));
        if (type == SQLITE_NULL) return def;
        return value(column).toDouble();
    }
    // Any non-zero number (or "true") is true; NULL is false.
    bool flag(int column) const
    {
        if (isInteger(column)) return integer(column) != 0;
        if (isNull(column)) return false;
        return otherFlag(column);
    }
    // The text of any column (a number as its digits); NULL gives a null text.
    QString textOr(int column) const
    {
        if (isText(column)) return text(column);
        if (isNull(column)) return QString();
        return value(column).toString();
    }
    // A stored moment: the common shape by its fields, any other as DbTime
    // reads it; invalid for NULL or junk.
    QDateTime moment(int column) const;
    // The same, made a QDateTime only when asked.
    LocalMoment localMoment(int column) const;
    // The day of a stored moment or day.
    QDate day(int column) const;

private:
    qint64 otherInteger(int column, qint64 def) const;
    bool otherFlag(int column) const;

    Database& db_;
    QString sql_;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
    bool done_ = false;
    qint64 rows_ = 0;
    // The value of each column of the current row, taken from the statement
    // once (each statement call checks the connection's state; reading a
    // taken value does not); null until first asked.
    Q_ALWAYS_INLINE sqlite3_value* cell(int column) const
    {
        // Out of range: the statement's own answer (a null value).
        if (column < 0 || size_t(column) >= cells_.size()) return sqlite3_column_value(stmt_, column);
        sqlite3_value*& value = cells_[size_t(column)];
        if (!value) value = sqlite3_column_value(stmt_, column);
        return value;
    }
    mutable std::vector<sqlite3_value*> cells_;
    // The type of each column of the current row, asked once, before any
    // reading converts the value; -1 not yet asked.
    Q_ALWAYS_INLINE int typeOf(int column) const
    {
        if (column < 0 || size_t(column) >= types_.size()) return sqlite3_column_type(stmt_, column);
        signed char& type = types_[size_t(column)];
        if (type < 0) type = static_cast<signed char>(sqlite3_value_type(cell(column)));
        return type;
    }
    mutable std::vector<signed char> types_;
};

// A text column of many rows where a few values repeat (states, kinds, item
// names): a text equal to one made before shares that string, so a large
// load makes each value once. Up to `keep` distinct values are remembered;
// later ones are made per row.
class SqlRepeatedText {
public:
    explicit SqlRepeatedText(size_t keep = 16) : keep_(keep) {}
    // The text of the column (as SqlCursor::textOr gives it).
    QString of(const SqlCursor& c, int column);
    // The text made from stored bytes by make (a callable taking the bytes
    // and giving the text), called only for bytes not met before: a reader
    // whose texts need more than decoding (deciphering) makes each distinct
    // value once. Every text kept by one of these must be made the same way.
    template <typename Make>
    QString made(QByteArrayView bytes, Make&& make)
    {
        const size_t hash = hashOf(bytes);
        for (const Known& k : known_)
            if (k.hash == hash && bytes == QByteArrayView(k.bytes)) return k.text;
        QString text = make(bytes);
        if (known_.size() < keep_) known_.push_back({bytes.toByteArray(), text, hash});
        return text;
    }

private:
    static size_t hashOf(QByteArrayView bytes);
    struct Known {
        QByteArray bytes;
        QString text;
        size_t hash;
    };
    std::vector<Known> known_;
    size_t keep_;
};
