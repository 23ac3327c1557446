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

QString SqlCursor::text(int column) const { return QString::fromUtf8(utf8(column)); }

QVariant SqlCursor::value(int column) const { return Database::columnValue(stmt_, column); }
