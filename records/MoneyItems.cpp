/*
 * Reads and edits the moneytype table, where a row with nodelevel 0 is a top-level item and a
 * sub-item points to its parent by pid. Nothing is cached: each call queries the database, and
 * names() and parents() are built from a fresh tree(). save() runs its checks through nameTaken(),
 * load() and hasChildren() before it writes, so a refused edit leaves the table as it was. save()
 * and remove() announce their change once it is written; writePositions() sends no notice.
 */
#include "records/MoneyItems.h"

#include "core/ChangeNotices.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlQuery.h"

QVector<MoneyItemRow> MoneyItems::tree(int type) const
{
    QVector<MoneyItemRow> top;
    // Ordering by nodelevel first puts the top-level rows ahead of their sub-items, so one pass is
    // enough: by the time a sub-item is read, its parent is already in top.
    SqlCursor c(db_, QStringLiteral("select id,pid,nodelevel,indexnum,xmtype,xmname from moneytype where xmtype=? "
                                    "order by nodelevel,indexnum,id"),
                {type});
    const int cId = c.column(QLatin1StringView("id")), cPid = c.column(QLatin1StringView("pid")),
              cLevel = c.column(QLatin1StringView("nodelevel")), cIndex = c.column(QLatin1StringView("indexnum")),
              cType = c.column(QLatin1StringView("xmtype")), cName = c.column(QLatin1StringView("xmname"));
    while (c.next()) {
        MoneyItemRow r;
        r.id = c.integer(cId);
        r.pid = c.integerOr(cPid, 0);
        r.indexNum = int(c.integerOr(cIndex, 0));
        r.itemType = int(c.integerOr(cType, 0));
        r.itemName = c.textOr(cName);
        if (c.integerOr(cLevel, 0) == 0) {
            top.append(r);
            continue;
        }
        for (MoneyItemRow& t : top)
            if (t.id == r.pid) {
                t.children.append(r);
                break;
            }
    }
    return top;
}

QStringList MoneyItems::namesOf(const QVector<MoneyItemRow>& tree)
{
    QStringList out;
    for (const MoneyItemRow& t : tree) {
        out << t.itemName;
        // The two spaces are part of the offered text, so a chosen sub-item has to be trimmed
        // before it is looked up by name.
        for (const MoneyItemRow& s : t.children) out << QStringLiteral("  ") + s.itemName;
    }
    return out;
}

QStringList MoneyItems::names(int type) const { return namesOf(tree(type)); }

QVector<std::pair<qint64, QString>> MoneyItems::parents(int type, qint64 except) const
{
    QVector<std::pair<qint64, QString>> out;
    for (const MoneyItemRow& t : tree(type))
        if (t.id != except) out.append({t.id, t.itemName});
    return out;
}

std::optional<MoneyItemRow> MoneyItems::load(qint64 id) const
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select * from moneytype where id=?"), {id}) || q.isEmpty()) return std::nullopt;
    MoneyItemRow r;
    r.id = id;
    // A top-level row reports pid 0 whatever its pid column holds, so callers can take pid 0 as
    // having no parent.
    r.pid = q.toInt(QStringLiteral("nodelevel")) != 0 ? q.toInt64(QStringLiteral("pid")) : 0;
    r.indexNum = q.toInt(QStringLiteral("indexnum"));
    r.itemType = q.toInt(QStringLiteral("xmtype")) != 0 ? 1 : 0;
    r.itemName = q.str(QStringLiteral("xmname"));
    return r;
}

bool MoneyItems::hasChildren(qint64 id) const
{
    SqlQuery q(&db_);
    // The row itself is left out, so an item whose pid is its own id does not count as its own
    // child. An id of 0 or less is answered without a query.
    return id > 0 && RunSql(q, QStringLiteral("select id from moneytype where pid=? and nodelevel<>0 and id<>? limit 1"), {id, id}) &&
           !q.isEmpty();
}

bool MoneyItems::nameTaken(const QString& name, qint64 except) const
{
    SqlQuery q(&db_);
    // The name is trimmed as save() trims it. The item's own row is excluded, so saving it under
    // an unchanged name, or with only its letter case changed, is no clash.
    return RunSql(q, QStringLiteral("select id from moneytype where xmname=? collate nocase and id<>? limit 1"),
                  {name.trimmed(), except}) &&
           !q.isEmpty();
}

int MoneyItems::typeOf(const QString& name) const
{
    SqlQuery q(&db_);
    // When several items share the name, the one with the lowest id decides. The text is compared
    // as given, without trimming.
    if (!RunSql(q, QStringLiteral("select xmtype from moneytype where xmname=? order by id limit 1"), {name}) || q.isEmpty())
        return -1;
    return q.toInt(QStringLiteral("xmtype")) != 0 ? 1 : 0;
}

MoneyItems::SaveResult MoneyItems::save(qint64& id, int type, const QString& name, qint64 parentId)
{
    const QString n = name.trimmed();
    if (nameTaken(n, id)) return SaveResult::Exists;
    if (parentId != 0) {
        if (parentId == id) return SaveResult::Refused;
        const std::optional<MoneyItemRow> parent = load(parentId);
        // The level is read separately because load() does not hand it out: pid 0 in its result
        // could also come from a sub-item whose pid column is 0.
        SqlQuery p(&db_);
        if (!parent || parent->itemType != type ||
            !RunSql(p, QStringLiteral("select nodelevel from moneytype where id=?"), {parentId}) || p.isEmpty() ||
            p.toInt(QStringLiteral("nodelevel")) != 0)
            return SaveResult::Refused;
    }
    SqlQuery q(&db_);
    const std::optional<MoneyItemRow> old = id > 0 ? load(id) : std::nullopt;
    // The tree has two levels only. Putting an item with sub-items under a parent would push them
    // to a third level, and changing its type would part them from it, as tree() reads one type at
    // a time; either way they would drop out of the lists.
    if (old && hasChildren(id) && (old->itemType != type || parentId != 0)) return SaveResult::Refused;
    // The order matches the placeholders of both statements below; the update adds the id as a
    // fifth value. A sub-item of item 7 gets nodelevel 1 and pid 7, a top-level item 0 and 0.
    const QVariantList values{parentId != 0 ? 1 : 0, type, n, parentId};
    if (old) {
        QVariantList p = values;
        p << id;
        if (!RunSql(q, QStringLiteral("update moneytype set nodelevel=?,xmtype=?,xmname=?,pid=? where id=?"), p))
            return SaveResult::Failed;
    } else {
        // This branch also takes a positive id whose row is not found: the item is inserted anew
        // and id changes to the new row's. On failure id keeps its old value.
        if (!RunSql(q, QStringLiteral("insert into moneytype (nodelevel,xmtype,xmname,pid) values (?,?,?,?)"), values))
            return SaveResult::Failed;
        id = db_.lastInsertId();
    }
    ChangeNotices::announceLabels(RecordKind::AccountBook);
    return SaveResult::Saved;
}

bool MoneyItems::writePositions(qint64 firstId, int firstIndex, qint64 secondId, int secondIndex)
{
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    // Both positions have to change together: with only one written, the siblings could share an
    // indexnum and tree() would fall back to ordering them by id.
    if (!RunSql(q, QStringLiteral("update moneytype set indexnum=? where id=?"), {firstIndex, firstId}) ||
        !RunSql(q, QStringLiteral("update moneytype set indexnum=? where id=?"), {secondIndex, secondId}))
        return false;
    return t.commit();
}

bool MoneyItems::remove(qint64 id)
{
    // The name is read before the delete, because the records in moneylist refer to their item by
    // name, not by id, and it would be gone afterwards.
    const std::optional<MoneyItemRow> item = load(id);
    if (!item) return false;
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("delete from moneytype where id=? or pid=?"), {id, id}) ||
        !RunSql(q, QStringLiteral("update moneylist set xmname='' where xmname=? collate nocase"), {item->itemName}))
        return false;
    if (!t.commit()) return false;
    // Announced after the commit, so that whoever reloads on the notice reads the finished state.
    ChangeNotices::announce(RecordKind::AccountBook, 0, ChangeKind::Updated);
    return true;
}
