#pragma once
// Rows of the in-basket tables written and read straight in the test account.
#include "core/DataModule.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"

#include <QDateTime>
#include <QVariant>

namespace GtdRows {

inline QVariant value(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    if (!RunSql(q, sql, params) || q.eof()) return QVariant();
    return q.value(0);
}

inline int count(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toInt(); }

inline bool exec(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params);
}

// An in-basket row as another window or older data left it.
inline void addItem(qint64 key, const QString& title, const QString& isjm = QStringLiteral("2"),
                    const QDateTime& created = QDateTime(QDate(2024, 1, 1), QTime(8, 0)))
{
    exec("insert into usernote (keyid,nodetitle,nodetype,isjm,createdate,updatedate,gqwtx) values (?,?,'2',?,?,?,0)",
         {key, title, isjm, DbTime::toDb(created), DbTime::toDb(created)});
}

// An attachment row of an owner.
inline int addDoc(int ownerKind, qint64 ownerId, const QString& filename, int kind, const QByteArray& blob = {})
{
    exec("insert into doc (dbid,dbtype,filename,filedatetime,filesize,fileblob) values (?,?,?,?,?,?)",
         {ownerId, ownerKind, filename, QStringLiteral("2024-01-01 08:00:00"), QString::number(kind),
          blob.isNull() ? QVariant() : QVariant(blob)});
    return int(Db().lastInsertId());
}

} // namespace GtdRows
