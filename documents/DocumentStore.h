#pragma once
// The records of the documents and diary: rows of dydoc (groups, reference
// documents, diary entries), their labels (docplaces / doclinkplace) and
// their attachments (owner kind 5). Every operation runs in one transaction
// of the account connection and announces RecordKind::Document after it
// committed; new ids are max(id)+1 taken inside that transaction.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Database;

// One stored document as an editor shows it.
struct DocumentRecord {
    qint64 id = -1;
    int docMode = 0;          // 0 reference, 1 diary (2, 3 older diary kinds)
    QString title;            // deciphered
    QDateTime created;
    QDateTime updated;
    QByteArray page;          // filemsg
    QByteArray pictures;      // imgfiles
    QString marker;           // bhpsd trimmed: not empty for a protected record
    // The page and pictures are sealed and the documents key is not held:
    // page and pictures are empty, and the record must not be written back.
    bool sealed = false;
    qint64 goalId = 0;
    QString goalPath;
    qint64 parentId = 0;
    int nodeLevel = 0;
    QString labels;           // in link order, as the label picker writes them ("a \"b c\" ")
};

// What a save writes.
struct DocumentSave {
    qint64 id = -1;           // -1: a new row
    qint64 reservedId = -1;   // the id a new row must get (-1: any)
    int docMode = 0;
    QString title;            // plain; enciphered by the store
    QDateTime created;
    QByteArray page;
    QByteArray pictures;
    bool protect = false;
    qint64 goalId = 0;        // 0 leaves tagid alone
    QString goalPath;
    QString labels;
    // Where a new row goes, or (move set) where an existing one moves.
    bool move = false;
    qint64 parentId = 0;
    int nodeLevel = 0;
};

class DocumentStore {
public:
    explicit DocumentStore(Database& db) : db_(db) {}

    // max(id)+1 over dydoc; 1 for an empty table.
    qint64 nextId() const;

    // A new group under parentId (0: the root); its id, or -1.
    qint64 newGroup(qint64 parentId, const QString& name);
    // Deletes a record with its label links and attachments; a group with
    // everything below it. All or nothing.
    bool deleteRecord(qint64 id);
    bool rename(qint64 id, const QString& title);
    // Protects (bhpsd := the protection marker) or unprotects a row; its
    // page and pictures are sealed or opened with it (core/DocPassword.h).
    // False (nothing changed) when that needs the documents key and none is
    // held. A page sealed marks the follow of the account's copies
    // (PendingFollow) in the same transaction.
    bool setProtection(qint64 id, bool on);

    // The record; a sealed page and its pictures opened with the documents
    // key (DocumentRecord::sealed when none is held).
    std::optional<DocumentRecord> load(qint64 id) const;
    // True when the row's page or pictures are sealed and the documents key
    // is not held (a password prompt must come first).
    bool needsKey(qint64 id) const;
    // The protection marker of a row (trimmed bhpsd); nullopt without a row.
    std::optional<QString> markerOf(qint64 id) const;
    bool exists(qint64 id) const;
    QStringList labelNames() const;

    // Writes the row, its labels and (through alsoStore, inside the same
    // transaction) its attachments; a protected document's page and
    // pictures sealed while the account has a documents password of its own
    // (nothing is written when its key is not held). The stored id, or -1 when nothing was
    // written. refused gets the labels that cannot be made ("全部").
    qint64 save(const DocumentSave& s, const std::function<bool(qint64 id)>& alsoStore = {},
                QStringList* refused = nullptr);
    // Rewrites the document's label links from a labels text (the save's
    // step, inside its transaction): names not yet labels become labels,
    // the reserved one refused and listed in refused; an empty text removes
    // the links. False when a write failed.
    bool saveDocLabels(const QString& labels, qint64 docId, QStringList* refused = nullptr);

    // The depth of a group (its nodelevel, 0 read as 1); 0 for the root.
    int levelOf(qint64 groupId) const;

private:
    int childCount(qint64 parentId) const;
    bool deleteOne(qint64 id);
    bool sealStoredPage(qint64 id, bool on);
    Database& db_;
};
