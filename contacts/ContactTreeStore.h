#pragma once
// The commands that change the contact tree in table userinfo: a new group,
// a rename, deleting rows with everything that belongs to them, and moving
// a row under another group or among its siblings. Each command is one
// transaction: all of it is written, or nothing. After a move the siblings
// it touched are numbered 0..n-1 in the order the caller gives.
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class Database;

class ContactTreeStore {
public:
    explicit ContactTreeStore(Database& db) : db_(db) {}

    // A group "我的人脉" first under parent (0: the root) at level; the
    // parent's other children follow it in the order given. Its key, or
    // none when it could not be stored.
    std::optional<qint64> newGroup(qint64 parent, int level, const QVector<qint64>& siblingsAfter);
    static QString newGroupName() { return QStringLiteral("我的人脉"); }

    // Stores the name trimmed; an older enciphered row gets its enciphered
    // columns written deciphered in the same update (and becomes plain).
    bool rename(qint64 keyid, const QString& name);

    // Deletes the rows and every row below them (found by keyid in the
    // table, whatever the tree shows) with their labels, records, links,
    // photos, reminders, goal links and attachments. The keys deleted, in
    // no particular order; none when nothing could be deleted.
    // step, when given, is told after each row deleted (rows done, rows
    // found so far); false from it stops the delete (nothing returned).
    std::optional<QVector<qint64>> deleteRows(const QVector<qint64>& keyids,
                                              const std::function<bool(int, int)>& step = {});

    // Puts keyid under parent (0: the root) at level (rows below it follow
    // with their levels); newSiblings is the parent's children in their new
    // order and oldSiblings those of the parent it left (empty when it stays
    // under the same parent). Refused (false, nothing written) when parent
    // is keyid or lies below it.
    bool move(qint64 keyid, qint64 parent, int level, const QVector<qint64>& newSiblings,
              const QVector<qint64>& oldSiblings);
    // Numbers the siblings 0..n-1 in that order (上移, 下移).
    bool reorder(const QVector<qint64>& siblings);

    // Whether candidate is keyid or lies below it as stored.
    bool isInside(qint64 candidate, qint64 keyid) const;

private:
    bool numberSiblings(const QVector<qint64>& siblings);
    bool updateChildLevels(qint64 keyid, int level);

    Database& db_;
};
