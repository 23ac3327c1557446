/*
 * Runs a statement to its end and, for a select, keeps all its rows in memory for reading by
 * position or column name. RunSql is the entry: it closes the old result, stores the text and
 * parameters, decides whether rows are wanted and calls open(). The typed readers all go through
 * value(), which gives an invalid QVariant for an unknown column or when there is no current row,
 * and most of them turn that into their default.
 */
#include "platform/SqlQuery.h"

#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/DebugLog.h"
#include "platform/RunSql.h"

#include <sqlite3.h>

SqlQuery::SqlQuery(Database* db) : db_(db) {}

void SqlQuery::close()
{
    active_ = false;
    rows_.clear();
    names_.clear();
    row_ = 0;
}

bool SqlQuery::open(bool wantRows)
{
    error_.clear();
    QString text = sql_;
    if (!wantRows) {
        // A query in parentheses runs as a command whose rows are dropped.
        QString t = text.trimmed();
        while (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) t = t.mid(1, t.size() - 2).trimmed();
        text = t;
    }
    sqlite3_stmt* stmt = db_->prepare(text, params_);
    if (!stmt) {
        error_ = db_->lastError();
        return false;
    }
    const int n = sqlite3_column_count(stmt);
    QStringList names;
    if (wantRows) {
        names.reserve(n);
        for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt, i));
    }
    QVector<QVector<QVariant>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // A command that yields rows is still stepped to its end, so its whole effect takes place.
        if (!wantRows) continue;
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) row[i] = Database::columnValue(stmt, i);
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        // The message is taken before the release, since further calls on the connection can
        // replace it.
        error_ = QString::fromUtf8(sqlite3_errmsg(db_->handle()));
        db_->setError(error_);
        db_->release(stmt);
        return false;
    }
    db_->release(stmt);
    // Results are stored only after the last step succeeded; a command leaves the query closed, as
    // RunSql set it.
    if (wantRows) {
        names_ = names;
        rows_ = std::move(rows);
        row_ = 0;
        active_ = true;
    }
    return true;
}

bool SqlQuery::run(const QString& sql, const QVariantList& params) { return RunSql(*this, sql, params); }

bool SqlQuery::seek(int row)
{
    // A refused position leaves the current row where it was.
    if (row < 0 || row >= int(rows_.size())) return false;
    row_ = row;
    return true;
}

int SqlQuery::fieldIndex(const QString& name) const
{
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant SqlQuery::value(int column) const
{
    // This also catches the -1 that fieldIndex gives for an unknown name.
    if (eof() || row_ < 0 || column < 0 || column >= names_.size()) return {};
    return rows_[row_][column];
}

QVariant SqlQuery::value(const QString& name) const { return value(fieldIndex(name)); }

bool SqlQuery::isNull(const QString& name) const { return !value(name).isValid() || value(name).isNull(); }

QString SqlQuery::str(const QString& name) const
{
    QVariant v = value(name);
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

int SqlQuery::toInt(const QString& name, int def) const
{
    QVariant v = value(name);
    if (!v.isValid() || v.isNull()) return def;
    bool ok = false;
    // Reading through a double lets fractions in and cuts them: 3.7 gives 3.
    double d = v.toDouble(&ok);
    return ok ? int(d) : def;
}

qint64 SqlQuery::toInt64(const QString& name, qint64 def) const
{
    QVariant v = value(name);
    if (!v.isValid() || v.isNull()) return def;
    bool ok = false;
    // Whole numbers are tried first because a double is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992. A text such as "2.5" fails here and is cut to 2 below.
    qint64 i = v.toLongLong(&ok);
    if (ok) return i;
    double d = v.toDouble(&ok);
    return ok ? qint64(d) : def;
}

double SqlQuery::toDouble(const QString& name, double def) const
{
    QVariant v = value(name);
    if (!v.isValid() || v.isNull()) return def;
    bool ok = false;
    double d = v.toDouble(&ok);
    return ok ? d : def;
}

bool SqlQuery::toBool(const QString& name) const
{
    QVariant v = value(name);
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        bool ok = false;
        double d = s.toDouble(&ok);
        // Text that is neither "true" nor a number is false, so "yes" and "0.0" are false and "1"
        // is true.
        return ok && d != 0;
    }
    return v.toDouble() != 0;
}

QDateTime SqlQuery::dateTime(const QString& name) const { return DbTime::fromDb(value(name)); }

QByteArray SqlQuery::blob(const QString& name) const { return value(name).toByteArray(); }

bool RunSql(SqlQuery& query, const QString& sql, const QVariantList& params)
{
    Database* db = query.database();
    // Returning before close() leaves an earlier result readable.
    if (!db || !db->isOpen()) return false;
    query.close();
    QString kind;
    // An empty sql runs the stored statement again with its stored parameters; the params passed
    // in are then ignored.
    if (!sql.isEmpty()) {
        kind = sql.trimmed().left(6);
        query.sql_ = sql;
        query.params_ = params;
    } else {
        if (query.sql_.trimmed().isEmpty()) return false;
        kind = query.sql_.trimmed().left(6);
    }
    // Only the first six characters count, so a select in parentheses starts with "(selec" and
    // runs as a command.
    const bool wantRows = kind.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0;
    if (query.open(wantRows)) return true;
    qCWarning(lcSql).noquote() << "statement failed:" << query.sql_.simplified() << "--" << query.error_;
    return false;
}
