/*
 * Keeps two trees, articles and sayings, each in its own table whose rows link to a parent key and
 * carry their own level. Titles are enciphered on the way in; load() passes them on still as hex,
 * while sayingText() deciphers what it returns. Inserts, deletions and moves run in a transaction
 * and return before the commit when a statement fails. A move also rewrites the levels below the
 * moved row, because the level is stored and not derived from the parent links.
 */
#include "records/InfoStore.h"

#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

namespace {

// The table of a tree; the statement texts below only ever take one of these.
QString infoTable(int kind)
{
    // Any kind other than Articles selects the sayings table; there is no error for an unknown
    // kind.
    return kind == InfoStore::Articles ? QStringLiteral("quillmarchinfo") : QStringLiteral("mz_mrmy");
}

// The enciphered form of a title; false when it cannot be enciphered.
bool encipherTitle(const QString& title, QString& hex)
{
    // The exception ends here, so callers can give up before any statement runs and no row gets a
    // missing title.
    try {
        hex = EncryptHex(title);
        return true;
    } catch (const CipherError&) {
        return false;
    }
}

} // namespace

// Appends to rows without clearing them. Ordering by level puts a parent ahead of its children
// while the stored levels are right, and within a level groups ("1") come before entries ("2"). On
// false, rows may already hold part of the tree.
bool InfoStore::load(int kind, std::vector<InfoRow>& rows) const
{
    const bool articles = kind == Articles;
    SqlCursor c(db_, articles ? QStringLiteral("select keyid,nodetitle,nodeparentkey,nodelevel,nodetype,createdate,updatedate "
                                               "from quillmarchinfo order by nodelevel,nodetype")
                              : QStringLiteral("select keyid,nodetitle,nodeparentkey,nodelevel,nodetype from mz_mrmy "
                                               "order by nodelevel,nodetype"));
    const int cKey = c.column(QLatin1StringView("keyid"));
    const int cTitle = c.column(QLatin1StringView("nodetitle"));
    const int cParent = c.column(QLatin1StringView("nodeparentkey"));
    const int cLevel = c.column(QLatin1StringView("nodelevel"));
    const int cType = c.column(QLatin1StringView("nodetype"));
    // The sayings query has no date columns; -1 only fills the variable and is not read, since the
    // loop tests the same flag.
    const int cCreated = articles ? c.column(QLatin1StringView("createdate")) : -1;
    const int cUpdated = articles ? c.column(QLatin1StringView("updatedate")) : -1;
    while (c.next()) {
        InfoRow r;
        r.key = c.integerOr(cKey, 0);
        r.titleHex = c.textOr(cTitle);
        r.parentKey = c.integerOr(cParent, 0);
        r.level = int(c.integerOr(cLevel, 1));
        r.group = c.utf8(cType) == QByteArrayView("1");
        if (articles) {
            r.created = c.localMoment(cCreated);
            r.updated = c.localMoment(cUpdated);
        }
        rows.push_back(std::move(r));
    }
    return !c.failed();
}

qint64 InfoStore::insert(int kind, qint64 parentKey, int level, bool group, const QString& title, int nodeIndex,
                         const QDateTime& now)
{
    QString hex;
    if (!encipherTitle(title, hex)) return 0;
    const QString table = infoTable(kind);
    // Opened before the highest key is read, so reading it and inserting the next one belong to
    // one unit.
    Transaction t(db_);
    if (!t.isActive()) return 0;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select max(keyid) from ") + table)) return 0;
    // With a highest key of 41 the new row gets 42. An empty table yields a null maximum and the
    // first key is 1, which leaves 0 free to mean failure.
    const qint64 key = (q.isEmpty() || q.value(0).isNull() ? 0 : q.value(0).toLongLong()) + 1;
    const QString type = group ? QStringLiteral("1") : QStringLiteral("2");
    const bool ok =
        kind == Articles
            ? RunSql(q,
                     QStringLiteral("insert into quillmarchinfo (keyid,nodetitle,nodelevel,nodeindex,nodeparentkey,"
                                    "createdate,updatedate,nodetype) values (?,?,?,?,?,?,?,?)"),
                     {key, hex, level, nodeIndex, parentKey, DbTime::toDb(now), DbTime::toDb(now), type})
            : RunSql(q,
                     QStringLiteral("insert into mz_mrmy (keyid,nodetitle,nodelevel,nodeindex,nodeparentkey,nodetype) "
                                    "values (?,?,?,?,?,?)"),
                     {key, hex, level, nodeIndex, parentKey, type});
    if (!ok || !t.commit()) return 0;
    return key;
}

// True means the statement ran, even if no row has the key; saveArticle() is stricter.
bool InfoStore::rename(int kind, qint64 key, const QString& title)
{
    QString hex;
    if (!encipherTitle(title, hex)) return false;
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("update ") + infoTable(kind) + QStringLiteral(" set nodetitle=? where keyid=?"),
                  {hex, key});
}

QString InfoStore::sayingText(qint64 key) const
{
    SqlCursor c(db_, QStringLiteral("select nodetitle from mz_mrmy where keyid=?"), {key});
    return c.next() ? DecryptHex(c.textOr(0)) : QString();
}

// A saying's whole text is kept in its title column, so saving the text is a rename.
bool InfoStore::saveSaying(qint64 key, const QString& text) { return rename(Sayings, key, text); }

QByteArray InfoStore::articleBody(qint64 key) const
{
    SqlCursor c(db_, QStringLiteral("select msgfiles from quillmarchinfo where keyid=?"), {key});
    return c.next() ? c.value(0).toByteArray() : QByteArray();
}

bool InfoStore::saveArticle(qint64 key, const QString& title, const QByteArray& body, const QDateTime& now)
{
    QString hex;
    if (!encipherTitle(title, hex)) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update quillmarchinfo set nodetitle=?,updatedate=?,msgfiles=? where keyid=?"),
                {hex, DbTime::toDb(now), body, key}))
        return false;
    // An update that matches no row still succeeds in SQL; the change count makes a vanished
    // article return false.
    return db_.changes() > 0;
}

// Deletes just the listed keys and does not look for children, so the caller must list a group's
// descendants too.
bool InfoStore::deleteRows(int kind, const QList<qint64>& keys)
{
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    const QString sql = QStringLiteral("delete from ") + infoTable(kind) + QStringLiteral(" where keyid=?");
    for (qint64 key : keys)
        if (!RunSql(q, sql, {key})) return false;
    return t.commit();
}

bool InfoStore::move(int kind, qint64 key, qint64 newParentKey, int newLevel)
{
    const QString table = infoTable(kind);
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update ") + table + QStringLiteral(" set nodeparentkey=?,nodelevel=? where keyid=?"),
                {newParentKey, newLevel, key}))
        return false;
    // Starts with the moved row, so a parent link leading back to it ends the descent.
    QList<qint64> seen{key};
    if (!UpdateSubtreeLevels(table, key, newLevel, seen)) return false;
    return t.commit();
}

// Sets all direct children in one statement, then descends only into groups. A row moved to level
// 2 gives its children 3 and the children of its subgroups 4.
bool InfoStore::UpdateSubtreeLevels(const QString& table, qint64 key, int level, QList<qint64>& seen)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update ") + table + QStringLiteral(" set nodelevel=? where nodeparentkey=?"),
                {level + 1, key}))
        return false;
    QList<qint64> groups;
    {
        // The keys are collected first and the cursor is closed by this block, so no read is open
        // on the table while the recursion updates it.
        SqlCursor c(db_, QStringLiteral("select keyid from ") + table + QStringLiteral(" where nodeparentkey=? and nodetype='1'"),
                    {key});
        while (c.next()) groups << c.integer(0);
        if (c.failed()) return false;
    }
    for (qint64 g : std::as_const(groups)) {
        if (seen.contains(g)) continue; // a damaged tree never loops
        seen << g;
        if (!UpdateSubtreeLevels(table, g, level + 1, seen)) return false;
    }
    return true;
}
