#pragma once
// The mind-sweep trigger list: triggers (gtdnotemain) in two trees, the
// entries written under them (gtdnote), the list file's export and import,
// and the copy of every entry into the in-basket. Every write is one
// transaction.
#include "core/MindSweepLine.h"
#include "gtd/MindSweepNode.h"

#include <QStringList>
#include <QVector>
#include <optional>

class Database;

class MindSweepStore {
public:
    explicit MindSweepStore(Database& db);

    // Every trigger ordered by position (then id).
    QVector<MindSweepNode> triggers() const;
    // The entries of a trigger in the order they were written.
    QVector<MindSweepNode> entries(qint64 triggerId) const;
    int entryCount() const;

    // Writes an entry: a new one under triggerId when id is 0 (or its row is
    // gone), else its row. The entry's id; 0 on failure.
    qint64 saveEntry(qint64 id, qint64 triggerId, const QString& content, const QString& labels);
    bool deleteEntry(qint64 id);
    // 初始化启动器: every entry goes, the triggers stay.
    bool clearEntries();

    // A new trigger; its id, 0 on failure.
    qint64 addTrigger(qint64 pid, int ftype, int nodeindex, const QString& caption);
    bool renameTrigger(qint64 id, int nodeindex, const QString& caption);
    // The trigger, every trigger below it and all their entries.
    bool deleteTriggers(const QVector<qint64>& ids);
    // Writes parent and position of each listed trigger.
    struct Place {
        qint64 id = 0;
        qint64 pid = 0;
        int nodeindex = 0;
    };
    bool placeTriggers(const QVector<Place>& places);

    // 保存所有记录到工作篮: every entry, in table order, becomes an in-basket
    // item (keys after the largest one, labels as the item's label text).
    // The new keys; empty when nothing was copied (ok false: the copy
    // failed and nothing was stored).
    QVector<qint64> copyEntriesToInBasket(bool* ok = nullptr);

    // The list file's lines, one per trigger by id (without line ends).
    QStringList exportLines() const;
    // Replaces every trigger and entry by the rows of the lines, in one
    // transaction; lines that hold no row and rows of an id already read are
    // passed over. Nothing changes when no line holds a row (false).
    bool importLines(const QStringList& lines, int* imported = nullptr);

private:
    Database& db_;
};
