#include "core/DocPassword.h"

#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/InstallSettings.h"
#include "core/PasswordDigest.h"
#include "core/PendingFollow.h"
#include "core/SealKey.h"
#include "core/DataModule.h"
#include "core/UnsavedDrafts.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <QDebug>
#include <QSet>

namespace {

constexpr char kDocumentsKeyPurpose[] = "documents";

// The documents key and the digest it belongs to; dropped (wiped) when the
// account closes.
struct HeldDocumentsKey {
    QString digest;
    std::shared_ptr<SealKey> key;
    bool allSealed = false; // every protected document was found sealed
};

HeldDocumentsKey& heldDocumentsKey()
{
    static HeldDocumentsKey held;
    static const bool watching = [] {
        QObject::connect(ChangeNotices::instance(), &ChangeNotices::accountClosing, [] {
            HeldDocumentsKey& h = heldDocumentsKey();
            if (h.key) h.key->wipe();
            h.key.reset();
            h.digest.clear();
            h.allSealed = false;
        });
        return true;
    }();
    (void)watching;
    return held;
}

// Writes one usermsg column of the account's row; inserts the row when the
// table has none. Runs inside the caller's transaction.
bool writeUsermsgValue(Database& db, const QString& updateSql, const QString& insertSql, const QVariant& value)
{
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select id from usermsg order by id limit 1"))) return false;
    if (q.eof()) return db.exec(insertSql, {value, QLatin1String(DataVersion)});
    return db.exec(updateSql, {value, q.value(QStringLiteral("id"))});
}

bool isSealedDocumentValue(const QVariant& v)
{
    return v.typeId() == QMetaType::QByteArray && SealKey::isSealedBytes(v.toByteArray());
}

// Writes the page and pictures of every protected document anew: opened
// with from, sealed with to. With from and to the same key only the
// documents that are not sealed yet are touched. Runs inside the caller's
// transaction; false when a sealed value did not open or a statement failed.
bool resealProtectedDocuments(Database& db, const SealKey* from, const SealKey* to)
{
    const bool onlyOpenOnes = from && from == to;
    QList<qint64> ids;
    {
        SqlCursor c(db, QStringLiteral("select id from dydoc where nodetype='2' and bhpsd is not null and trim(bhpsd)<>''"));
        while (c.next()) ids << c.integerOr(0, 0);
        if (c.failed()) return false;
    }
    SqlQuery q(&db);
    for (const qint64 id : std::as_const(ids)) {
        QVariant page, pictures;
        {
            SqlCursor c(db, QStringLiteral("select filemsg,imgfiles from dydoc where id=?"), {id});
            if (!c.next()) continue;
            page = c.value(0);
            pictures = c.value(1);
        }
        if (onlyOpenOnes && (page.isNull() || page.toByteArray().isEmpty() || isSealedDocumentValue(page)) &&
            (pictures.isNull() || pictures.toByteArray().isEmpty() || isSealedDocumentValue(pictures)))
            continue;
        QByteArray pageBytes = page.toByteArray(), pictureBytes = pictures.toByteArray();
        if (!ResealDocumentBytes(pageBytes, "filemsg", from, to) ||
            !ResealDocumentBytes(pictureBytes, "imgfiles", from, to))
            return false;
        if (!RunSql(q, QStringLiteral("update dydoc set filemsg=?,imgfiles=? where id=?"),
                    {page.isNull() && pageBytes.isEmpty() ? QVariant() : QVariant(pageBytes),
                     pictures.isNull() && pictureBytes.isEmpty() ? QVariant() : QVariant(pictureBytes), id}))
            return false;
        ChangeNotices::announce(RecordKind::Document, id, ChangeKind::Updated);
    }
    return true;
}

// Holds the key of the right password for digest; documents protected
// while none was held (or before sealing existed) are sealed now.
void holdDocumentsKey(const QString& password, const QString& digest)
{
    HeldDocumentsKey& held = heldDocumentsKey();
    if (!held.key || held.digest != digest) {
        if (held.key) held.key->wipe();
        held.key = SealKey::forDigest(password, digest, kDocumentsKeyPurpose);
        held.digest = held.key ? digest : QString();
        held.allSealed = false;
    }
    if (!held.key || held.allSealed || !Db().isOpen()) return;
    Transaction t(Db());
    held.allSealed = resealProtectedDocuments(Db(), held.key.get(), held.key.get()) && t.commit();
    if (!held.allSealed)
        qWarning() << "documents: protected documents could not be sealed; tried again when the password is typed next";
}

// An account of an earlier version keeps its own documents password as
// plain text: once typed right it is kept as a digest.
void replacePlainDocPassword(const QString& password)
{
    Database& db = Db();
    if (!db.isOpen()) return;
    const QString digest = MakePasswordDigest(password);
    Transaction t(db);
    if (!writeUsermsgValue(db, QStringLiteral("update usermsg set docdefpsd=? where id=?"),
                           QStringLiteral("insert into usermsg (docdefpsd, field1) values (?, ?)"), digest) ||
        !t.commit())
        return;
    Account().docPassword = digest;
}

} // namespace

bool VerifyDocPassword(const QString& input)
{
    const QString stored = Account().docPassword;
    if (IsPasswordDigest(stored)) {
        if (!VerifyPassword(input, stored)) return false;
        holdDocumentsKey(input, stored);
        return true;
    }
    // An account of an earlier version (plain text) or one without a
    // password of its own (the installation default).
    if (stored.isEmpty()) return input == DefaultDocPassword();
    if (input != stored) return false;
    if (stored != DefaultDocPassword()) {
        replacePlainDocPassword(input);
        if (IsPasswordDigest(Account().docPassword)) holdDocumentsKey(input, Account().docPassword);
    }
    return true;
}

QString DocProtectionMarker()
{
    const QString stored = Account().docPassword;
    if (IsPasswordDigest(stored)) return stored;
    // Never the plain text: a digest of the password in force.
    return MakePasswordDigest(stored.isEmpty() ? DefaultDocPassword() : stored);
}

bool ChangeDocPassword(const QString& password, std::shared_ptr<const SealKey>* replaced)
{
    Database& db = Db();
    if (!db.isOpen() || password.isEmpty()) return false;
    // The installation's default is no password of the account's own:
    // documents under it are only locked.
    const bool isDefault = password == DefaultDocPassword();
    const QString digest = MakePasswordDigest(password);
    if (digest.isEmpty()) return false;
    std::shared_ptr<SealKey> newKey;
    if (!isDefault) {
        newKey = SealKey::forDigest(password, digest, kDocumentsKeyPurpose);
        if (!newKey) return false;
    }
    const std::shared_ptr<const SealKey> oldKey = DocumentsKey();
    Transaction t(db);
    if (!writeUsermsgValue(db, QStringLiteral("update usermsg set docdefpsd=? where id=?"),
                           QStringLiteral("insert into usermsg (docdefpsd, field1) values (?, ?)"),
                           isDefault ? QString() : digest))
        return false;
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("update dydoc set bhpsd=? where bhpsd is not null and trim(bhpsd)<>''"), {digest}))
        return false;
    if (!resealProtectedDocuments(db, oldKey.get(), newKey.get())) return false;
    // Drafts of protected pages go with the pages: sealed with the new key,
    // or without their page where the password is the default again.
    if (!UnsavedDrafts::reseal(db, UnsavedDraft::DocumentsPassword, oldKey.get(), newKey.get())) return false;
    // A password of the account's own seals: the copies are to follow it.
    if (!isDefault && !PendingFollow::mark(db, PendingFollow::kDocuments)) return false;
    if (!t.commit()) return false;
    Account().docPassword = isDefault ? DefaultDocPassword() : digest;
    HeldDocumentsKey& held = heldDocumentsKey();
    if (held.key) {
        if (replaced) *replaced = held.key;
        else held.key->wipe();
    }
    held.key = std::move(newKey);
    held.digest = held.key ? digest : QString();
    held.allSealed = bool(held.key);
    return true;
}

bool StoreDocNeedsPassword(bool on)
{
    Database& db = Db();
    if (!db.isOpen()) return false;
    Transaction t(db);
    if (!writeUsermsgValue(db, QStringLiteral("update usermsg set opendocform=? where id=?"),
                      QStringLiteral("insert into usermsg (opendocform, field1) values (?, ?)"), on ? 1 : 0))
        return false;
    return t.commit();
}

bool DocumentsSealed() { return IsPasswordDigest(Account().docPassword); }

std::shared_ptr<const SealKey> DocumentsKey()
{
    const HeldDocumentsKey& held = heldDocumentsKey();
    if (!held.key || !held.key->isValid() || held.digest != Account().docPassword) return nullptr;
    return held.key;
}

bool ResealDocumentBytes(QByteArray& bytes, const char* column, const SealKey* from, const SealKey* to)
{
    if (SealKey::isSealedBytes(bytes)) {
        QByteArray plain;
        if (!from || !from->openBytes(bytes, QByteArrayView(column), plain)) return false;
        bytes = std::move(plain);
    }
    if (to && !bytes.isEmpty()) bytes = to->sealBytes(bytes, QByteArrayView(column));
    return true;
}

namespace {

// A protected document of a copy whose page or pictures are stored open,
// or whose marker is not digest.
bool copyHoldsOpenDocument(Database& db, const QString& digest, const QSet<qint64>& protectedHere)
{
    SqlCursor c(db, QStringLiteral("select id,bhpsd,substr(filemsg,1,5),length(filemsg),substr(imgfiles,1,5),"
                                   "length(imgfiles) from dydoc where nodetype='2'"));
    while (c.next()) {
        const QString marker = c.textOr(1).trimmed();
        if (marker.isEmpty() && !protectedHere.contains(c.integerOr(0, 0))) continue;
        if (marker != digest) return true;
        if (c.integerOr(3, 0) > 0 && !SealKey::isSealedBytes(c.value(2).toByteArray())) return true;
        if (c.integerOr(5, 0) > 0 && !SealKey::isSealedBytes(c.value(4).toByteArray())) return true;
    }
    return c.failed();
}

// One stored value of a copy's protected document sealed with key: a sealed
// one is opened with key or previous first.
bool sealCopyValue(QByteArray& bytes, const char* column, const SealKey* key, const SealKey* previous)
{
    if (SealKey::isSealedBytes(bytes)) {
        QByteArray plain;
        if (!key->openBytes(bytes, QByteArrayView(column), plain) &&
            !(previous && previous->openBytes(bytes, QByteArrayView(column), plain)))
            return false;
        bytes = std::move(plain);
    }
    return ResealDocumentBytes(bytes, column, nullptr, key);
}

} // namespace

Backup::CopyChange DocumentsCopyChange(std::shared_ptr<const SealKey> previous)
{
    Backup::CopyChange change;
    const QString digest = Account().docPassword;
    const std::shared_ptr<const SealKey> key = DocumentsKey();
    QSet<qint64> protectedHere;
    // Without the key the copies that lack the change are still found (a
    // follow left unfinished, before the password is asked).
    if (IsPasswordDigest(digest) && Db().isOpen()) {
        SqlCursor c(Db(), QStringLiteral("select id from dydoc where nodetype='2' and bhpsd is not null and trim(bhpsd)<>''"));
        while (c.next()) protectedHere.insert(c.integerOr(0, 0));
    } else {
        change.needed = [](Database&) { return false; };
        change.apply = [](Database&) { return true; };
        return change;
    }
    change.needed = [digest, protectedHere](Database& db) {
        if (!db.columns(QStringLiteral("usermsg")).contains(QStringLiteral("docdefpsd"), Qt::CaseInsensitive)) return true;
        if (db.scalar(QStringLiteral("select docdefpsd from usermsg order by id limit 1")).toString() != digest) return true;
        return copyHoldsOpenDocument(db, digest, protectedHere);
    };
    change.apply = [digest, protectedHere, key, previous](Database& db) {
        if (!key) return false;
        if (!writeUsermsgValue(db, QStringLiteral("update usermsg set docdefpsd=? where id=?"),
                               QStringLiteral("insert into usermsg (docdefpsd, field1) values (?, ?)"), digest))
            return false;
        QList<qint64> ids;
        {
            SqlCursor c(db, QStringLiteral("select id,bhpsd from dydoc where nodetype='2'"));
            while (c.next())
                if (!c.textOr(1).trimmed().isEmpty() || protectedHere.contains(c.integerOr(0, 0))) ids << c.integerOr(0, 0);
            if (c.failed()) return false;
        }
        SqlQuery q(&db);
        for (const qint64 id : std::as_const(ids)) {
            QVariant page, pictures;
            {
                SqlCursor c(db, QStringLiteral("select filemsg,imgfiles from dydoc where id=?"), {id});
                if (!c.next()) return false;
                page = c.value(0);
                pictures = c.value(1);
            }
            QByteArray pageBytes = page.toByteArray(), pictureBytes = pictures.toByteArray();
            if (!sealCopyValue(pageBytes, "filemsg", key.get(), previous.get()) ||
                !sealCopyValue(pictureBytes, "imgfiles", key.get(), previous.get()))
                return false;
            if (!RunSql(q, QStringLiteral("update dydoc set bhdoc=1,bhpsd=?,filemsg=?,imgfiles=? where id=?"),
                        {digest, page.isNull() && pageBytes.isEmpty() ? QVariant() : QVariant(pageBytes),
                         pictures.isNull() && pictureBytes.isEmpty() ? QVariant() : QVariant(pictureBytes), id}))
                return false;
        }
        return true;
    };
    return change;
}
