/*
 * Reads the place-name lists with plain queries on a database file opened once, in the
 * constructor. db_ is set after a successful open and not otherwise, so everything follows from
 * that one pointer: while it is null, firstColumn returns an empty list without running a query.
 */
#include "contacts/PlaceNames.h"

#include "core/FileRoutines.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A failed query gives an empty list, just as a query without rows does.
QStringList firstColumn(Database* db, const QString& sql, const QVariantList& params = {}, int column = 0)
{
    QStringList out;
    if (!db) return out;
    SqlQuery q(db);
    if (!RunSql(q, sql, params)) return out;
    for (; !q.eof(); q.next()) out << q.value(column).toString().trimmed();
    return out;
}

} // namespace

QString PlaceNames::filePath() { return AppDir() + QStringLiteral("res/locality.lty"); }

PlaceNames::PlaceNames()
{
    const QString path = filePath();
    // A file already there is used as it is; the copy needs its folder to exist first.
    if (!QFileInfo::exists(path)) {
        ForceFolderOf(path);
        SaveResourceToFile(QStringLiteral(":/res/locality.lty"), path);
    }
    auto db = std::make_unique<Database>();
    if (db->open(path, QByteArray(), Database::Mode::ReadOnly)) db_ = std::move(db);
}

PlaceNames::~PlaceNames() = default;

bool PlaceNames::isOpen() const { return db_ != nullptr; }

QStringList PlaceNames::countries() const
{
    return firstColumn(db_.get(), QStringLiteral("select name from Country order by id"));
}

QStringList PlaceNames::chinaProvinces() const
{
    // The query returns id and name, hence column 1.
    return firstColumn(db_.get(),
                       QStringLiteral("select p.id,p.name from Province p,Country c where c.name=? and c.id=p.cid "
                                      "order by p.id"),
                       {QStringLiteral("中国")}, 1);
}

QStringList PlaceNames::cities(const QString& province) const
{
    return firstColumn(db_.get(),
                       QStringLiteral("select name from City where pid in (select id from Province where name=?) "
                                      "order by id"),
                       {province});
}
