#pragma once
// The open account's list of its automatic backups (databaklist), as the
// tests of backups read and fill it.
#include "core/DataModule.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

namespace BackupListing {

// The file names the list holds, oldest first.
inline QStringList listedNames()
{
    QStringList out;
    SqlQuery q(&Db());
    RunSql(q, "select sfilename from databaklist order by id");
    for (; !q.eof(); q.next()) out << QFileInfo(q.str("sfilename")).fileName();
    return out;
}

// Writes a file of a few bytes at path and lists it as a copy made at made.
inline void listedFile(const QString& path, const QDateTime& made)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old copy");
    f.close();
    QVERIFY(Db().exec("insert into databaklist (sfilename, createtime) values (?, ?)", {path, made}));
}

} // namespace BackupListing
