/*
 * Writes and reads task rows with plain SQL on the connection Db() returns, going round the
 * program's own task code. Table and column names are pasted into the statement text while values
 * are bound to `?` marks, so names must be valid SQL as they stand.
 */
#pragma once
// Rows of the task tables written straight into the test account.
#include "core/DataModule.h"
#include "platform/RunSql.h"

#include <QStringList>
#include <QVariantMap>

namespace TaskRows {

// Inserts a mytask row; more holds further columns and their values.
inline int add(const QString& title, int parent = 0, int nodeIndex = 0, int progress = 0, const QVariantMap& more = {})
{
    QStringList columns{"rctitle", "parentid", "nodeindex", "progress", "nodelevel"};
    QVariantList values{title, parent, nodeIndex, progress, 0};
    for (auto it = more.cbegin(); it != more.cend(); ++it) {
        columns << it.key();
        values << it.value();
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << "?";
    SqlQuery q(&Db());
    // A failed insert gives -1 rather than an id.
    if (!RunSql(q, "insert into mytask (" + columns.join(',') + ") values (" + marks.join(',') + ")", values)) return -1;
    return int(Db().lastInsertId());
}

inline QVariant value(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    // A failed statement and an empty result both give an invalid QVariant, which count() turns
    // into 0.
    if (!RunSql(q, sql, params) || q.eof()) return QVariant();
    return q.value(0);
}

inline int count(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toInt(); }

inline QVariant field(int id, const QString& column)
{
    return value("select " + column + " from mytask where id=?", {id});
}

inline bool exec(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params);
}

} // namespace TaskRows
