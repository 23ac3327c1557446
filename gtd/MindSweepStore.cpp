/*
 * Keeps the triggers in gtdnotemain and the entries written under them in gtdnote, linked by pid.
 * Each writing method opens a Transaction, leaves early on the first failed statement, and reports
 * success only once commit has succeeded. Reads give flat lists; the tree is implied by pid and
 * nodeindex and is built by the caller. A failed read gives the same empty list as an empty table.
 */
#include "gtd/MindSweepStore.h"

#include "core/ChangeNotices.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"

#include <QSet>

MindSweepStore::MindSweepStore(Database& db) : db_(db) {}

QVector<MindSweepNode> MindSweepStore::triggers() const
{
    QVector<MindSweepNode> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id,pid,field1,ftype,nodeindex from gtdnotemain order by nodeindex,id"))) return out;
    for (; !q.eof(); q.next()) {
        MindSweepNode n;
        n.id = q.toInt64(QStringLiteral("id"));
        n.pid = q.toInt64(QStringLiteral("pid"));
        n.text = q.str(QStringLiteral("field1"));
        n.ftype = q.toInt(QStringLiteral("ftype"));
        n.nodeindex = q.toInt(QStringLiteral("nodeindex"));
        out.append(n);
    }
    return out;
}

QVector<MindSweepNode> MindSweepStore::entries(qint64 triggerId) const
{
    QVector<MindSweepNode> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id,pid,field1,field2 from gtdnote where pid=? order by id"), {triggerId})) return out;
    for (; !q.eof(); q.next()) {
        MindSweepNode n;
        n.id = q.toInt64(QStringLiteral("id"));
        n.pid = q.toInt64(QStringLiteral("pid"));
        n.text = q.str(QStringLiteral("field1"));
        n.labels = q.str(QStringLiteral("field2"));
        out.append(n);
    }
    return out;
}

int MindSweepStore::entryCount() const { return db_.scalar(QStringLiteral("select count(*) from gtdnote")).toInt(); }

qint64 MindSweepStore::saveEntry(qint64 id, qint64 triggerId, const QString& content, const QString& labels)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    // The row is looked up because an update of a missing row would change nothing and still
    // succeed. An id whose row is gone therefore gets a new row, and the caller must go on with
    // the returned id.
    const bool exists = id > 0 && db_.scalar(QStringLiteral("select count(*) from gtdnote where id=?"), {id}).toInt() > 0;
    if (exists) {
        if (!RunSql(q, QStringLiteral("update gtdnote set field1=?,field2=? where id=?"), {content, labels, id})) return 0;
    } else {
        // Only an insert needs the trigger; an update leaves pid as it is, so an entry never
        // changes its trigger here.
        if (triggerId <= 0) return 0;
        if (!RunSql(q, QStringLiteral("insert into gtdnote (pid,field1,field2) values (?,?,?)"), {triggerId, content, labels})) return 0;
        id = db_.lastInsertId();
    }
    return t.commit() ? id : 0;
}

bool MindSweepStore::deleteEntry(qint64 id)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("delete from gtdnote where id=?"), {id}) && t.commit();
}

bool MindSweepStore::clearEntries()
{
    Transaction t(db_);
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("delete from gtdnote")) && t.commit();
}

qint64 MindSweepStore::addTrigger(qint64 pid, int ftype, int nodeindex, const QString& caption)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("insert into gtdnotemain (pid,field1,field2,ftype,nodeindex) values (?,?,'',?,?)"),
                {pid, caption, ftype, nodeindex}))
        return 0;
    const qint64 id = db_.lastInsertId();
    return t.commit() ? id : 0;
}

bool MindSweepStore::renameTrigger(qint64 id, int nodeindex, const QString& caption)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("update gtdnotemain set nodeindex=?,field1=? where id=?"), {nodeindex, caption, id}) && t.commit();
}

// Deletes just the ids it is given and does not walk the tree itself, so the caller has to collect
// the whole subtree.
bool MindSweepStore::deleteTriggers(const QVector<qint64>& ids)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    for (qint64 id : ids) {
        if (!RunSql(q, QStringLiteral("delete from gtdnote where pid=?"), {id})) return false;
        if (!RunSql(q, QStringLiteral("delete from gtdnotemain where id=?"), {id})) return false;
    }
    return t.commit();
}

bool MindSweepStore::placeTriggers(const QVector<Place>& places)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    for (const Place& p : places)
        if (!RunSql(q, QStringLiteral("update gtdnotemain set pid=?,nodeindex=? where id=?"), {p.pid, p.nodeindex, p.id})) return false;
    return t.commit();
}

QVector<qint64> MindSweepStore::copyEntriesToInBasket(bool* ok)
{
    // ok turns true only after the commit, which lets the caller tell a failed copy from an empty
    // table, since both return no keys.
    if (ok) *ok = false;
    QVector<qint64> keys;
    Transaction t(db_);
    if (!t.isActive()) return {};
    const QVariant max = db_.scalar(QStringLiteral("select max(keyid) from usernote"));
    // With no rows max(keyid) is null and the count starts from 0, so the first key is 1; with a
    // largest key of 41 the copies get 42, 43 and so on.
    qint64 key = max.isValid() ? max.toLongLong() : 0;
    const QVariant now = DbTime::toDb(Clock::now());
    // The reading query stays open while the inserts run, so they need a query object of their
    // own.
    SqlQuery rows(&db_);
    if (!RunSql(rows, QStringLiteral("select field1,field2 from gtdnote order by id"))) return {};
    SqlQuery q(&db_);
    for (; !rows.eof(); rows.next()) {
        ++key;
        // The null txtime means no reminder, and isjm '2' marks the text as plain, as the
        // in-basket's readers expect.
        if (!RunSql(q,
                    QStringLiteral("insert into usernote (keyid,nodetitle,placenames,createdate,updatedate,txtime,nodetype,isjm,gqwtx) "
                                   "values (?,?,?,?,?,null,'2','2',0)"),
                    {key, rows.str(QStringLiteral("field1")), rows.str(QStringLiteral("field2")), now, now}))
            return {};
        keys.append(key);
        ChangeNotices::announce(RecordKind::InBasket, key, ChangeKind::Inserted);
    }
    if (!t.commit()) return {};
    if (ok) *ok = true;
    return keys;
}

QStringList MindSweepStore::exportLines() const
{
    QStringList out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id,pid,field1,field2,ftype,nodeindex from gtdnotemain order by id"))) return out;
    for (; !q.eof(); q.next()) {
        MindSweepTriggerRow r;
        r.id = q.toInt64(QStringLiteral("id"));
        r.pid = q.toInt64(QStringLiteral("pid"));
        r.caption = q.str(QStringLiteral("field1"));
        r.field2 = q.str(QStringLiteral("field2"));
        r.ftype = q.toInt(QStringLiteral("ftype"));
        r.nodeindex = q.toInt(QStringLiteral("nodeindex"));
        out << WriteMindSweepLine(r);
    }
    return out;
}

// The lines are all parsed before the transaction starts, so a file without a single row deletes
// nothing.
bool MindSweepStore::importLines(const QStringList& lines, int* imported)
{
    QVector<MindSweepTriggerRow> rows;
    QSet<qint64> ids;
    for (const QString& line : lines) {
        const std::optional<MindSweepTriggerRow> r = ReadMindSweepLine(line);
        // The first row of an id wins; a later one would clash with it or replace it.
        if (!r || ids.contains(r->id)) continue;
        ids.insert(r->id);
        rows.append(*r);
    }
    // This is the number of rows read from the lines, set before anything is written; only the
    // return value tells whether they were stored.
    if (imported) *imported = int(rows.size());
    if (rows.isEmpty()) return false;
    Transaction t(db_);
    SqlQuery q(&db_);
    // The entries go too, because their pid refers to the triggers being replaced.
    if (!RunSql(q, QStringLiteral("delete from gtdnote")) || !RunSql(q, QStringLiteral("delete from gtdnotemain"))) return false;
    // Ids are stored as the file gives them, which keeps each pid pointing at its parent.
    for (const MindSweepTriggerRow& r : std::as_const(rows))
        if (!RunSql(q, QStringLiteral("insert into gtdnotemain (id,pid,field1,field2,ftype,nodeindex) values (?,?,?,?,?,?)"),
                    {r.id, r.pid, r.caption, r.field2, r.ftype, r.nodeindex}))
            return false;
    return t.commit();
}
