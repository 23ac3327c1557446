#pragma once
// The two-level item list of the account book (moneytype): the trees, the
// names the drop-down lists offer, the item editor's save, moves and deletes.
// Names are compared without Latin case, as the book always did.
#include "records/MoneyRows.h"

#include <QStringList>
#include <optional>

class Database;

class MoneyItems {
public:
    explicit MoneyItems(Database& db) : db_(db) {}

    // The top-level items of a type, each with its sub-items, in tree order
    // (nodelevel, indexnum; an item without indexnum first). Sub-items whose
    // parent is no top-level item of the type are left out.
    QVector<MoneyItemRow> tree(int type) const;
    // The names a drop-down list offers: each top-level item followed by its
    // sub-items prefixed with two spaces.
    QStringList names(int type) const;
    static QStringList namesOf(const QVector<MoneyItemRow>& tree);

    // The top-level items of a type as parents (ids and names), leaving out
    // the item except.
    QVector<std::pair<qint64, QString>> parents(int type, qint64 except = 0) const;

    std::optional<MoneyItemRow> load(qint64 id) const;
    bool hasChildren(qint64 id) const;
    // Another item (any type) already has the name.
    bool nameTaken(const QString& name, qint64 except) const;
    // The type of the item named name, or -1.
    int typeOf(const QString& name) const;

    enum class SaveResult { Saved, Exists, Refused, Failed };
    // Inserts (id 0) or updates the item; id receives the row's id. An item
    // cannot be its own parent, a parent is a top-level item of the same
    // type, and an item with sub-items keeps its type and level (Refused).
    SaveResult save(qint64& id, int type, const QString& name, qint64 parentId);

    // Writes the 0-based positions of two siblings that changed places, in
    // one transaction.
    bool writePositions(qint64 firstId, int firstIndex, qint64 secondId, int secondIndex);
    // Deletes the item and its sub-items and blanks the item of the
    // records filed under the item itself, in one transaction.
    bool remove(qint64 id);

private:
    Database& db_;
};
