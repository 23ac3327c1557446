#include "platform/SqlCursor.h"

#include "platform/Database.h"
#include "platform/DebugLog.h"

#include <sqlite3.h>

#include <algorithm>

SqlCursor::SqlCursor(Database& db, const QString& sql, const QVariantList& params) : db_(db), sql_(sql)
{
    stmt_ = db_.isOpen() ? db_.prepare(sql, params) : nullptr;
    if (stmt_) {
        types_.assign(size_t(sqlite3_column_count(stmt_)), -1);
        cells_.assign(types_.size(), nullptr);
    }
    if (!stmt_) {
        failed_ = true;
        done_ = true;
        if (db_.isOpen()) qCWarning(lcSql).noquote() << "statement failed:" << sql_.simplified() << "--" << db_.lastError();
    }
}

SqlCursor::~SqlCursor()
{
    if (stmt_) db_.release(stmt_);
}

bool SqlCursor::next()
{
    if (done_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        std::fill(types_.begin(), types_.end(), -1);
        std::fill(cells_.begin(), cells_.end(), nullptr);
        return true;
    }
    done_ = true;
    if (rc != SQLITE_DONE) {
        failed_ = true;
        const QString error = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
        db_.setError(error);
        qCWarning(lcSql).noquote() << "statement failed:" << sql_.simplified() << "--" << error;
    }
    return false;
}

sqlite3_value* SqlCursor::cell(int column) const
{
    // Out of range: the statement's own answer (a null value).
    if (column < 0 || size_t(column) >= cells_.size()) return sqlite3_column_value(stmt_, column);
    sqlite3_value*& value = cells_[size_t(column)];
    if (!value) value = sqlite3_column_value(stmt_, column);
    return value;
}

int SqlCursor::typeOf(int column) const
{
    if (column < 0 || size_t(column) >= types_.size()) return sqlite3_column_type(stmt_, column);
    signed char& type = types_[size_t(column)];
    if (type < 0) type = static_cast<signed char>(sqlite3_value_type(cell(column)));
    return type;
}

bool SqlCursor::isNull(int column) const { return typeOf(column) == SQLITE_NULL; }

bool SqlCursor::isInteger(int column) const { return typeOf(column) == SQLITE_INTEGER; }

bool SqlCursor::isText(int column) const { return typeOf(column) == SQLITE_TEXT; }

qint64 SqlCursor::integer(int column) const { return sqlite3_value_int64(cell(column)); }

QString SqlCursor::text(int column) const { return QString::fromUtf8(utf8(column)); }

QByteArrayView SqlCursor::utf8(int column) const
{
    sqlite3_value* value = cell(column);
    const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QByteArrayView(data, sqlite3_value_bytes(value));
}

QVariant SqlCursor::value(int column) const { return Database::columnValue(stmt_, column); }
