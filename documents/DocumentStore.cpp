/*
 * Keeps documents, diary entries and groups as rows of dydoc, with titles enciphered and the page
 * and picture bytes sealed where protection calls for it. Each writing method opens one
 * Transaction and returns before commit() when a step fails, so a half-done change is not kept;
 * the helpers deleteOne, sealStoredPage and saveDocLabels open none and rely on their caller's.
 * Sealing and opening both go through ResealDocumentBytes with the documents key, and whatever
 * needs that key gives up when it is not held.
 */
#include "documents/DocumentStore.h"

#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/DocPassword.h"
#include "core/LabelStore.h"
#include "core/PendingFollow.h"
#include "core/SealKey.h"
#include "core/TextCipher.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlQuery.h"

// With a highest id of 41 this gives 42. Nothing is reserved: the number stays free until a row is
// inserted, so newGroup and save call it inside their transaction. When the highest row is deleted
// its id is handed out again.
qint64 DocumentStore::nextId() const
{
    const QVariant v = db_.scalar(QStringLiteral("select max(id) from dydoc"));
    return v.isValid() ? v.toLongLong() + 1 : 1;
}

// Counts reference rows only, diary entries under the same parent not included. Callers add 1 to
// get the order index of a row appended at the end.
int DocumentStore::childCount(qint64 parentId) const
{
    return db_.scalar(QStringLiteral("select count(*) from dydoc where parentid=? and docmode=0"), {parentId}).toInt();
}

// The root has no row, so it is answered before the query. A stored 0, or a group that is not
// found, reads as 1, which keeps children at depth 2 or deeper.
int DocumentStore::levelOf(qint64 groupId) const
{
    if (groupId <= 0) return 0;
    const QVariant v = db_.scalar(QStringLiteral("select nodelevel from dydoc where id=?"), {groupId});
    return qMax(1, v.toInt());
}

qint64 DocumentStore::newGroup(qint64 parentId, const QString& name)
{
    Transaction t(db_);
    const qint64 id = nextId();
    const QDateTime now = Clock::now();
    SqlQuery q(&db_);
    // nodetype '1' marks a group, docmode 0 places it in the references tree. Under a parent of
    // depth 2 with three children the new group gets nodelevel 3 and indexnum 4; under the root it
    // gets nodelevel 1.
    if (!RunSql(q,
                QStringLiteral("insert into dydoc (id,title,createdate,updatedate,nodelevel,parentid,indexnum,nodetype,"
                               "bhdoc,bhpsd,docmode,tagid) values (?,?,?,?,?,?,?,'1',0,'',0,0)"),
                {id, EncryptHex(name.trimmed()), DbTime::toDb(now), DbTime::toDb(now), levelOf(parentId) + 1, parentId,
                 childCount(parentId) + 1}))
        return -1;
    ChangeNotices::announce(RecordKind::Document, id, ChangeKind::Inserted);
    return t.commit() ? id : -1;
}

// Works depth first: the children go before the row itself. Links and attachments are removed by
// document id, and since ids can be reused, leftovers would turn up on a later document with the
// same id.
bool DocumentStore::deleteOne(qint64 id)
{
    // The ids are collected first so that the cursor is closed before the recursion deletes from
    // the table it reads. The id<>? condition keeps a row that names itself as parent from
    // recursing into itself.
    QList<qint64> children;
    {
        SqlCursor c(db_, QStringLiteral("select id from dydoc where parentid=? and docmode=0 and id<>?"), {id, id});
        while (c.next()) children << c.integer(0);
        // next() also ends the loop on an error; without this check a group could be deleted while
        // children that were not read stay behind.
        if (c.failed()) return false;
    }
    for (qint64 child : std::as_const(children))
        if (!deleteOne(child)) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("delete from doclinkplace where docid=?"), {id})) return false;
    if (!AttachmentStore::deleteRecordAttachments(int(id), OwnerDocument)) return false;
    if (!RunSql(q, QStringLiteral("delete from dydoc where id=?"), {id})) return false;
    ChangeNotices::announce(RecordKind::Document, id, ChangeKind::Deleted);
    return true;
}

// The transaction sits here and not in deleteOne, so the whole subtree is one unit: a failure at
// any depth brings back the rows already deleted.
bool DocumentStore::deleteRecord(qint64 id)
{
    Transaction t(db_);
    if (!deleteOne(id)) return false;
    return t.commit();
}

// Changes the title alone; updatedate keeps its value, unlike in a save.
bool DocumentStore::rename(qint64 id, const QString& title)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update dydoc set title=? where id=?"), {EncryptHex(title.trimmed()), id})) return false;
    ChangeNotices::announce(RecordKind::Document, id, ChangeKind::Updated);
    return t.commit();
}

bool DocumentStore::setProtection(qint64 id, bool on)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    // Marker and stored bytes change in one transaction, so a missing key discovered in
    // sealStoredPage also undoes the marker written here.
    if (!RunSql(q, QStringLiteral("update dydoc set bhdoc=?,bhpsd=? where id=?"), {on, on ? DocProtectionMarker() : QString(), id}))
        return false;
    if (!sealStoredPage(id, on)) return false;
    // A page sealed now is open in the account's earlier copies: they are to
    // follow.
    if (on && DocumentsSealed() && !PendingFollow::mark(db_, PendingFollow::kDocuments)) return false;
    ChangeNotices::announce(RecordKind::Document, id, ChangeKind::Updated);
    return t.commit();
}

// Brings the stored bytes in line with the new protection. They end up sealed only when protection
// is on and the account seals its documents; in every other case they end up open.
bool DocumentStore::sealStoredPage(qint64 id, bool on)
{
    SqlCursor c(db_, QStringLiteral("select filemsg,imgfiles from dydoc where id=?"), {id});
    // No row means nothing to seal and counts as success; only a failed read is an error.
    if (!c.next()) return !c.failed();
    QByteArray page = c.value(0).toByteArray(), pictures = c.value(1).toByteArray();
    // One sealed column is enough to need the key, as page and pictures are always converted
    // together.
    const bool sealedNow = SealKey::isSealedBytes(page) || SealKey::isSealedBytes(pictures);
    const bool seal = on && DocumentsSealed();
    // Open bytes that are to stay open need neither key nor write, so unprotecting such a row
    // works without the documents key.
    if (!sealedNow && !seal) return true;
    const std::shared_ptr<const SealKey> key = DocumentsKey();
    if (!key) return false;
    // The first key opens, the second seals; a null second key leaves the bytes open. Both columns
    // must succeed before either is written, or the row would hold one sealed and one open part.
    if (!ResealDocumentBytes(page, "filemsg", key.get(), seal ? key.get() : nullptr) ||
        !ResealDocumentBytes(pictures, "imgfiles", key.get(), seal ? key.get() : nullptr))
        return false;
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("update dydoc set filemsg=?,imgfiles=? where id=?"), {page, pictures, id});
}

std::optional<DocumentRecord> DocumentStore::load(qint64 id) const
{
    SqlCursor c(db_,
                QStringLiteral("select id,filemsg,imgfiles,parentid,title,docmode,tagid,tagpath,createdate,updatedate,"
                               "bhpsd,nodelevel from dydoc where id=?"),
                {id});
    if (!c.next()) return std::nullopt;
    DocumentRecord r;
    r.id = c.integer(c.column(QLatin1StringView("id")));
    r.page = c.value(c.column(QLatin1StringView("filemsg"))).toByteArray();
    r.pictures = c.value(c.column(QLatin1StringView("imgfiles"))).toByteArray();
    // The columns are tested separately, but they are delivered together: if either cannot be
    // opened both are emptied and sealed is set, so no caller gets a page without its pictures.
    // Title, dates and labels are still filled in.
    if (SealKey::isSealedBytes(r.page) || SealKey::isSealedBytes(r.pictures)) {
        const std::shared_ptr<const SealKey> key = DocumentsKey();
        if (!key || !ResealDocumentBytes(r.page, "filemsg", key.get(), nullptr) ||
            !ResealDocumentBytes(r.pictures, "imgfiles", key.get(), nullptr)) {
            r.page.clear();
            r.pictures.clear();
            r.sealed = true;
        }
    }
    r.parentId = c.integerOr(c.column(QLatin1StringView("parentid")), 0);
    r.title = DecryptHex(c.text(c.column(QLatin1StringView("title"))).trimmed());
    r.docMode = int(c.integerOr(c.column(QLatin1StringView("docmode")), 0));
    r.goalId = c.integerOr(c.column(QLatin1StringView("tagid")), 0);
    r.goalPath = c.text(c.column(QLatin1StringView("tagpath")));
    r.created = DbTime::fromDb(c.value(c.column(QLatin1StringView("createdate"))));
    r.updated = DbTime::fromDb(c.value(c.column(QLatin1StringView("updatedate"))));
    r.marker = c.text(c.column(QLatin1StringView("bhpsd"))).trimmed();
    r.nodeLevel = int(c.integerOr(c.column(QLatin1StringView("nodelevel")), 0));
    // Written as the label picker writes them, so that a name holding a
    // blank, a comma or a quote reads back as that one label.
    QStringList labels;
    // Ordering by rowid gives the labels in the order their links were inserted.
    SqlCursor l(db_, QStringLiteral("select placename from doclinkplace where docid=? order by rowid"), {id});
    while (l.next()) {
        const QString n = l.text(0).trimmed();
        if (!n.isEmpty()) labels << n;
    }
    r.labels = LabelStore::joinLabels(labels);
    return r;
}

// An empty string means an unprotected row, nullopt a row that could not be read. MayOpen depends
// on the difference: it opens the first freely and refuses the second.
std::optional<QString> DocumentStore::markerOf(qint64 id) const
{
    SqlCursor c(db_, QStringLiteral("select bhpsd from dydoc where id=?"), {id});
    if (!c.next()) return std::nullopt;
    return c.text(0).trimmed();
}

bool DocumentStore::needsKey(qint64 id) const
{
    // Eight bytes are enough for isSealedBytes to recognise sealed content, so a large page or
    // picture bundle is not read just to decide on a prompt.
    SqlCursor c(db_, QStringLiteral("select substr(filemsg,1,8),substr(imgfiles,1,8) from dydoc where id=?"), {id});
    if (!c.next()) return false;
    const bool sealed =
        SealKey::isSealedBytes(c.value(0).toByteArray()) || SealKey::isSealedBytes(c.value(1).toByteArray());
    return sealed && !DocumentsKey();
}

bool DocumentStore::exists(qint64 id) const
{
    return db_.scalar(QStringLiteral("select count(*) from dydoc where id=?"), {id}).toInt() > 0;
}

// Grouping lists a name stored several times once; names that are blank after trimming are left
// out.
QStringList DocumentStore::labelNames() const
{
    QStringList names;
    SqlCursor c(db_, QStringLiteral("select placesname from docplaces group by placesname order by placesname collate GBK"));
    while (c.next()) {
        const QString n = c.text(0).trimmed();
        if (!n.isEmpty()) names << n;
    }
    return names;
}

qint64 DocumentStore::save(const DocumentSave& s, const std::function<bool(qint64 id)>& alsoStore, QStringList* refused)
{
    QByteArray page = s.page, pictures = s.pictures;
    // Sealing comes before the transaction, on copies of the caller's bytes, so a missing key ends
    // the save before anything is written. A null first key tells ResealDocumentBytes that the
    // input is open.
    if (s.protect && DocumentsSealed()) {
        const std::shared_ptr<const SealKey> key = DocumentsKey();
        if (!key || !ResealDocumentBytes(page, "filemsg", nullptr, key.get()) ||
            !ResealDocumentBytes(pictures, "imgfiles", nullptr, key.get()))
            return -1;
    }
    Transaction t(db_);
    SqlQuery q(&db_);
    const QDateTime now = Clock::now();
    const QString marker = s.protect ? DocProtectionMarker() : QString();
    qint64 id = s.id;
    const bool isNew = id < 0;
    if (isNew) {
        id = nextId();
        // A reserved id wins over the next free one. If 42 was reserved and nextId() now gives 45,
        // the row still becomes 42 as long as no row has that id.
        if (s.reservedId > 0 && id != s.reservedId) {
            if (exists(s.reservedId)) return -1; // the id the page was saved for was taken meanwhile
            id = s.reservedId;
        }
        const int level = s.nodeLevel > 0 ? s.nodeLevel : 1;
        // Inserts only the place and kind of the row; the update further down fills in content for
        // new and existing rows alike. nodetype '2' sets documents apart from groups.
        if (!RunSql(q,
                    QStringLiteral("insert into dydoc (id,nodelevel,indexnum,parentid,updatedate,nodetype,docmode,tagid,"
                                   "tagpath) values (?,?,?,?,?,'2',?,0,'')"),
                    {id, level, childCount(s.parentId) + 1, s.parentId, DbTime::toDb(now), s.docMode}))
            return -1;
    } else {
        // A record deleted elsewhere is never written back.
        if (!exists(id)) return -1;
        // Without move, the parentId and nodeLevel of the request are ignored for an existing row.
        // A move appends: in a group with four other children the document gets indexnum 5.
        if (s.move) {
            const int level = s.nodeLevel > 0 ? s.nodeLevel : 1;
            if (!RunSql(q, QStringLiteral("update dydoc set nodelevel=?,indexnum=?,parentid=? where id=?"),
                        {level, childCount(s.parentId) + 1, s.parentId, id}))
                return -1;
        }
    }
    if (!RunSql(q,
                QStringLiteral("update dydoc set bhdoc=?,bhpsd=?,createdate=?,updatedate=?,title=?,filemsg=?,imgfiles=?,"
                               "tagpath=? where id=?"),
                {s.protect, marker, DbTime::toDb(s.created), DbTime::toDb(now), EncryptHex(s.title.trimmed()), page,
                 pictures, s.goalPath, id}))
        return -1;
    // tagid is written only for a real goal, whereas tagpath was already written above in either
    // case.
    if (s.goalId != 0 && !RunSql(q, QStringLiteral("update dydoc set tagid=? where id=?"), {s.goalId, id})) return -1;
    if (!saveDocLabels(s.labels, id, refused)) return -1;
    // Runs last with the final id, which a new document does not have earlier. Returning false
    // here undoes the row and its labels too.
    if (alsoStore && !alsoStore(id)) return -1;
    ChangeNotices::announce(RecordKind::Document, id, isNew ? ChangeKind::Inserted : ChangeKind::Updated);
    return t.commit() ? id : -1;
}

// Opens no transaction of its own, so a call outside save needs one around it if the links are to
// change as a unit.
bool DocumentStore::saveDocLabels(const QString& labels, qint64 docId, QStringList* refused)
{
    return LabelStore(db_, LabelStore::Family::Documents).saveLinks(docId, labels, refused);
}
