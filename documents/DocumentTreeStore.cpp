/*
 * Moves rows of dydoc within the references tree by rewriting their parent, depth and order index.
 * The public methods each open one transaction; place and renumberBelow do the shared work inside
 * it and must not be called without one. Order values need not be consecutive or unique: a node is
 * put first simply by giving it 0.
 */
#include "documents/DocumentTreeStore.h"

#include "core/ChangeNotices.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlQuery.h"

// One update sets all direct children to level + 1, then the recursion descends into groups only.
// For a group now at depth 2, its children become 3 and those of its subgroups 4. A failure, the
// guard included, makes the caller drop the whole move.
bool DocumentTreeStore::renumberBelow(qint64 id, int level, int guard)
{
    if (guard > 200) return false; // a loop of parent ids in damaged data
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update dydoc set nodelevel=? where parentid=? and docmode=0 and id<>?"),
                {level + 1, id, id}))
        return false;
    // Ids are gathered before recursing so that no cursor is open on dydoc while deeper levels are
    // updated.
    QList<qint64> groups;
    {
        SqlCursor c(db_, QStringLiteral("select id from dydoc where parentid=? and docmode=0 and nodetype='1' and id<>?"),
                    {id, id});
        while (c.next()) groups << c.integer(0);
        if (c.failed()) return false;
    }
    for (qint64 g : std::as_const(groups))
        if (!renumberBelow(g, level + 1, guard + 1)) return false;
    return true;
}

// The level is taken as given and not checked against the parent, so the caller must pass the
// parent's depth plus 1.
bool DocumentTreeStore::place(qint64 id, qint64 parentId, int level, int index)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update dydoc set indexnum=?,parentid=?,nodelevel=? where id=?"),
                {index, parentId, level, id}))
        return false;
    if (!renumberBelow(id, level, 0)) return false;
    ChangeNotices::announce(RecordKind::Document, id, ChangeKind::Updated);
    return true;
}

bool DocumentTreeStore::moveTo(qint64 id, qint64 parentId, int level, int index)
{
    Transaction t(db_);
    return place(id, parentId, level, index) && t.commit();
}

// The caller passes the values already exchanged: to swap rows at 3 and 4, it gives the first 4
// and the second 3.
bool DocumentTreeStore::swapOrder(qint64 id, int index, qint64 otherId, int otherIndex)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update dydoc set indexnum=? where id=?"), {index, id})) return false;
    if (!RunSql(q, QStringLiteral("update dydoc set indexnum=? where id=?"), {otherIndex, otherId})) return false;
    ChangeNotices::announce(RecordKind::Document, id, ChangeKind::Updated);
    ChangeNotices::announce(RecordKind::Document, otherId, ChangeKind::Updated);
    return t.commit();
}

bool DocumentTreeStore::moveAllTo(const QList<qint64>& ids, qint64 parentId, int level)
{
    Transaction t(db_);
    // Every id gets order 0, so the moved rows tie with each other; the order of rows already
    // there is not touched.
    for (qint64 id : ids)
        if (!place(id, parentId, level, 0)) return false;
    return t.commit();
}

bool DocumentTreeStore::moveFirst(qint64 id, qint64 parentId)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update dydoc set indexnum=0 where id=?"), {id})) return false;
    // Excluding id keeps it at 0. With siblings at 1, 2 and 3, moving the third gives 0 for it and
    // 2 and 3 for the others. Parent and depth stay as they are, so nothing below needs
    // renumbering.
    if (!RunSql(q, QStringLiteral("update dydoc set indexnum=indexnum+1 where parentid=? and docmode=0 and id<>?"),
                {parentId, id}))
        return false;
    ChangeNotices::announce(RecordKind::Document, id, ChangeKind::Updated);
    return t.commit();
}

bool DocumentTreeStore::moveInFront(qint64 id, qint64 parentId, int level, int othersIndex)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    // The children are set before place runs: if id is already one of them, the reverse order
    // would overwrite its 0 with othersIndex.
    if (!RunSql(q, QStringLiteral("update dydoc set indexnum=? where parentid=? and docmode=0"), {othersIndex, parentId}))
        return false;
    return place(id, parentId, level, 0) && t.commit();
}
