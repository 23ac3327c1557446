/*
 * Writes structural changes to the contact tree into table userinfo, where a row names its parent
 * in nodeparentkey and its place among siblings in nodeindex. The public commands that write each
 * open a Transaction and return before commit as soon as a step fails; numberSiblings and
 * updateChildLevels open none and rely on their caller's. The walks through the tree keep a set of
 * visited keys, so a loop in the stored parents cannot hang them. Changes are announced to
 * listeners as they are written.
 */
#include "contacts/ContactTreeStore.h"

#include "contacts/ContactRowDeletion.h"
#include "contacts/ContactPhotoStore.h"
#include "core/ChangeNotices.h"
#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/RunSql.h"

#include <QSet>

// The position in the list becomes nodeindex: {7, 3, 9} stores 7 as 0, 3 as 1 and 9 as 2. An empty
// list succeeds without a write. A failure midway leaves earlier rows renumbered, so call it
// inside a transaction.
bool ContactTreeStore::numberSiblings(const QVector<qint64>& siblings)
{
    for (int i = 0; i < siblings.size(); ++i) {
        if (!db_.exec(QStringLiteral("update userinfo set nodeindex=? where keyid=?"), {i, siblings[i]})) return false;
        ChangeNotices::announce(RecordKind::Contact, siblings[i], ChangeKind::Updated);
    }
    return true;
}

// The row goes in with nodeindex 0 and is then numbered together with the others: new key 12 and
// siblingsAfter {5, 8} give 12, 5, 8 the indexes 0, 1, 2. A child left out of siblingsAfter keeps
// its old index and may share one.
std::optional<qint64> ContactTreeStore::newGroup(qint64 parent, int level, const QVector<qint64>& siblingsAfter)
{
    Transaction t(db_);
    if (!t.isActive()) return std::nullopt;
    // nodetype 1 marks a group, the type updateChildLevels descends into; kzfield2 '2' marks a
    // plain row, as rename tests it.
    if (!db_.exec(QStringLiteral("insert into userinfo (uname,nodelevel,nodeindex,nodeparentkey,nodetype,kzfield2) "
                                 "values (?,?,0,?,1,'2')"),
                  {newGroupName(), level, parent}))
        return std::nullopt;
    const qint64 key = db_.lastInsertId();
    QVector<qint64> order{key};
    order += siblingsAfter;
    if (!numberSiblings(order)) return std::nullopt;
    ChangeNotices::announce(RecordKind::Contact, key, ChangeKind::Inserted);
    if (!t.commit()) return std::nullopt;
    return key;
}

// The whole row is read first because its old marker decides how its columns are deciphered. A key
// without a row returns false; an empty name is not refused.
bool ContactTreeStore::rename(qint64 keyid, const QString& name)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select * from userinfo where keyid=?"), {keyid}) || q.eof()) return false;
    const QString kz = q.str(QStringLiteral("kzfield2")).trimmed();
    QStringList sets{QStringLiteral("uname=?"), QStringLiteral("kzfield2='2'")};
    QVariantList values{name.trimmed()};
    if (kz != QStringLiteral("2")) {
        // The other enciphered columns are written plain along with the
        // name, so the row reads the same once it is marked plain. The
        // column names come from the fixed list, never from data.
        const QStringList crypt = CryptFieldList().split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QStringList columns = db_.columns(QStringLiteral("userinfo"));
        for (const QString& c : crypt) {
            const QString col = c.trimmed().toLower();
            // uname already has its new value in the list, and a name the table lacks would make
            // the whole update fail.
            if (col == QLatin1String("uname") || !columns.contains(col, Qt::CaseInsensitive)) continue;
            const QVariant v = q.value(col);
            if (v.isNull()) continue;
            sets << col + QStringLiteral("=?");
            values << CryptContactField(v.toString(), col, kz, true);
        }
    }
    q.close();
    // The key goes last because its "?" follows those of the set list; kzfield2 is written as a
    // literal and takes no value.
    values << keyid;
    Transaction t(db_);
    if (!t.isActive()) return false;
    if (!db_.exec(QStringLiteral("update userinfo set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where keyid=?"),
                  values))
        return false;
    ChangeNotices::announce(RecordKind::Contact, keyid, ChangeKind::Updated);
    return t.commit();
}

// Collects the whole subtree first, then deletes, since the walk needs the parent links of rows
// still present. With 4 holding 5 and 6, and 6 holding 9, the order is 4, 5, 6, 9 and step hears
// (1,4) to (4,4). An empty list gives an empty result, not none.
std::optional<QVector<qint64>> ContactTreeStore::deleteRows(const QVector<qint64>& keyids,
                                                            const std::function<bool(int, int)>& step)
{
    QStringList copiedNames;
    QVector<qint64> deleted;
    {
        Transaction t(db_);
        if (!t.isActive()) return std::nullopt;
        // Every row below the given ones, as stored.
        QSet<qint64> seen;
        QVector<qint64> pending = keyids;
        SqlQuery q(&db_);
        while (!pending.isEmpty()) {
            const qint64 k = pending.takeFirst();
            // A row given together with its own group is met twice but deleted and counted once.
            if (seen.contains(k)) continue;
            seen.insert(k);
            deleted << k;
            if (k == 0) return std::nullopt; // the root has no row
            if (!RunSql(q, QStringLiteral("select keyid from userinfo where nodeparentkey=?"), {k})) return std::nullopt;
            for (; !q.eof(); q.next()) pending << q.toInt64(QStringLiteral("keyid"));
            q.close();
        }
        for (int i = 0; i < deleted.size(); ++i) {
            if (!ContactRowDeletion::deleteRowsOf(db_, deleted[i], &copiedNames)) return std::nullopt;
            if (step && !step(i + 1, int(deleted.size()))) return std::nullopt;
        }
        // The copied photos no row names go once the delete sticks (a larger
        // work around it may still be cancelled).
        if (!copiedNames.isEmpty())
            db_.runAfterCommit([copiedNames] { ContactPhotoStore::removeUnusedCopies(copiedNames); });
        if (!t.commit()) return std::nullopt;
    }
    return deleted;
}

// A key counts as inside itself, but candidate 0 is inside nothing, so a move to the root passes.
// A missing row or a loop ends the climb with false.
bool ContactTreeStore::isInside(qint64 candidate, qint64 keyid) const
{
    // Up from the candidate through the stored parents.
    QSet<qint64> seen;
    qint64 at = candidate;
    while (at != 0 && !seen.contains(at)) {
        if (at == keyid) return true;
        seen.insert(at);
        const QVariant up = db_.scalar(QStringLiteral("select nodeparentkey from userinfo where keyid=?"), {at});
        if (!up.isValid()) return false;
        at = up.toLongLong();
    }
    return false;
}

// Writes only the rows below keyid; the caller sets keyid's own level. With level 2 the children
// get 3 and their children 4.
bool ContactTreeStore::updateChildLevels(qint64 keyid, int level)
{
    // Every row below keyid gets its depth from keyid's level.
    QVector<QPair<qint64, int>> pending{{keyid, level}};
    QSet<qint64> seen;
    SqlQuery q(&db_);
    while (!pending.isEmpty()) {
        const auto [k, l] = pending.takeFirst();
        if (seen.contains(k)) continue;
        seen.insert(k);
        if (!db_.exec(QStringLiteral("update userinfo set nodelevel=? where nodeparentkey=?"), {l + 1, k})) return false;
        // The update above reached all the children; only groups are queued, as the walk looks for
        // further rows under them alone.
        if (!RunSql(q, QStringLiteral("select keyid from userinfo where nodeparentkey=? and nodetype=1"), {k})) return false;
        for (; !q.eof(); q.next()) pending.append({q.toInt64(QStringLiteral("keyid")), l + 1});
        q.close();
    }
    return true;
}

bool ContactTreeStore::move(qint64 keyid, qint64 parent, int level, const QVector<qint64>& newSiblings,
                            const QVector<qint64>& oldSiblings)
{
    // Tested before the transaction opens, because hanging a group under its own descendant would
    // cut both off from the root.
    if (keyid == parent || isInside(parent, keyid)) return false;
    Transaction t(db_);
    if (!t.isActive()) return false;
    if (!db_.exec(QStringLiteral("update userinfo set nodeparentkey=?,nodelevel=? where keyid=?"), {parent, level, keyid}))
        return false;
    if (!updateChildLevels(keyid, level)) return false;
    if (!numberSiblings(newSiblings) || !numberSiblings(oldSiblings)) return false;
    ChangeNotices::announce(RecordKind::Contact, keyid, ChangeKind::Updated);
    return t.commit();
}

bool ContactTreeStore::reorder(const QVector<qint64>& siblings)
{
    Transaction t(db_);
    if (!t.isActive()) return false;
    if (!numberSiblings(siblings)) return false;
    return t.commit();
}
