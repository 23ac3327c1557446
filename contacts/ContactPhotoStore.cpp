/*
 * Translates between userpic rows, ContactPhoto values and the files of the photo folder. There
 * are two ways in: insert() writes a row inside the caller's transaction and leaves any file copy
 * for after the commit, while addNow() copies the file first and then calls insert(). Deleting
 * follows the same split: remove() clears the file itself when no transaction is open, and
 * removeRowsOf() hands back names for removeUnusedCopies() once the commit is through.
 */
#include "contacts/ContactPhotoStore.h"

#include "core/AccountState.h"
#include "core/FileRoutines.h"
#include "core/SharedServices.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The name is joined on without a separator, so photoDir has to end with one.
QString ContactPhotoStore::photoFolderPath(const QString& fileName) { return Account().photoDir + fileName; }

bool ContactPhotoStore::photoFolderHas(const QString& fileName)
{
    return !fileName.isEmpty() && QFileInfo::exists(photoFolderPath(fileName));
}

bool ContactPhotoStore::isPictureFile(const QString& path)
{
    static const QStringList kinds = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("bmp"), QStringLiteral("ico"),  QStringLiteral("emf"),
                                      QStringLiteral("wmf")};
    return kinds.contains(FileExtOf(path));
}

QVector<ContactPhoto> ContactPhotoStore::load(qint64 contactKey, const QString& folder) const
{
    QVector<ContactPhoto> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id,filename,filetype,fjfile from userpic where useruid=? order by id"),
                {contactKey}))
        return out;
    for (; !q.eof(); q.next()) {
        ContactPhoto p;
        p.id = q.toInt64(QStringLiteral("id"));
        p.path = q.str(QStringLiteral("filename"));
        p.kind = q.toInt(QStringLiteral("filetype"), PhotoLink);
        const QByteArray bytes = q.blob(QStringLiteral("fjfile"));
        const QString name = FileNameOf(p.path);
        // Bytes decide the kind here, whatever filetype says. The photo skips the file check at
        // the end of the loop, because its path is just the name it was added under.
        if (!bytes.isEmpty() && folder.isEmpty()) {
            p.bytes = bytes;
            p.kind = PhotoStored;
            out << p;
            continue;
        }
        if (!bytes.isEmpty()) {
            // The name comes from the data: only its file-name part is used,
            // inside a folder of this photo's own.
            QString safeName = name;
            if (safeName.isEmpty() || safeName == QLatin1String(".") || safeName == QLatin1String(".."))
                safeName = QStringLiteral("photo");
            // The id keeps equal names apart: photos 7 and 8, both "face.jpg", go to "7/face.jpg"
            // and "8/face.jpg". folder must end with a separator, as the id follows it directly.
            const QString dir = folder + QString::number(p.id) + QLatin1Char('/');
            QDir().mkpath(dir);
            const QString target = dir + safeName;
            if (!WriteBinaryFile(target, bytes)) continue;
            p.bytes = bytes;
            p.path = target;
            p.kind = PhotoStored;
        } else if (p.kind == PhotoCopy && photoFolderHas(name)) {
            // The lookup goes by file name, so a row still finds its picture when the stored path
            // points to a different folder. If the photo folder lacks the name, the stored path is
            // tried as it is.
            p.path = photoFolderPath(name);
        }
        if (p.path.isEmpty() || !QFileInfo(p.path).isFile()) continue;
        out << p;
    }
    return out;
}

bool ContactPhotoStore::insert(qint64 contactKey, const ContactPhoto& photo, qint64* newId, ContactPhotoCopy* copy)
{
    const QString source = photo.sourcePath.isEmpty() ? photo.path : photo.sourcePath;
    const QString name = FileNameOf(source);
    QString stored = source;
    QVariant bytes;
    if (photo.kind == PhotoStored) {
        // The file is read again at this point; photo.bytes is not used.
        QFile f(source);
        if (!f.open(QIODevice::ReadOnly)) return false;
        bytes = f.readAll();
    } else if (photo.kind == PhotoCopy) {
        stored = copyTargetFor(source);
        if (stored.isEmpty()) return false;
        // Filled in before the row is written, so the caller must ignore it when insert() returns
        // false. The file at the target need not exist yet: the row names it ahead of the copy.
        if (copy) *copy = {source, stored};
    }
    if (!db_.exec(QStringLiteral("insert into userpic (useruid,titlemsg,filename,filetype,fjfile) values (?,?,?,?,?)"),
                  {contactKey, name, stored, photo.kind, bytes}))
        return false;
    if (newId) *newId = db_.lastInsertId();
    return true;
}

bool ContactPhotoStore::namedByCopiedPhoto(const QString& path) const
{
    return db_.scalar(QStringLiteral("select count(*) from userpic where filetype=0 and filename=?"), {path}).toInt() > 0;
}

QString ContactPhotoStore::copyTargetFor(const QString& source) const
{
    const QString name = FileNameOf(source);
    const QString own = photoFolderPath(name);
    // Already in the photo folder, or a file of that name no photo uses
    // (the user agreed to replace it): the name itself.
    if (QFileInfo(own).absoluteFilePath() == QFileInfo(source).absoluteFilePath() || !namedByCopiedPhoto(own))
        return own;
    // The name belongs to another photo: a free one beside it, "name(2).ext" ...
    const QFileInfo info(name);
    // The number goes before the last extension: "face.jpg" gives "face(2).jpg" and "a.b.jpg"
    // gives "a.b(2).jpg".
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = photoFolderPath(base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + suffix);
        // Both tests are needed: a file may lie there without a row, and a row inserted earlier in
        // the same transaction may name a file that is still to be copied. After 9999 the result
        // is empty, which makes insert() fail.
        if (!QFileInfo::exists(candidate) && !namedByCopiedPhoto(candidate)) return candidate;
    }
    return {};
}

bool ContactPhotoStore::remove(qint64 photoId)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select filetype,filename from userpic where id=?"), {photoId})) return false;
    // A row that is already gone counts as deleted.
    if (q.eof()) return true;
    const int kind = q.toInt(QStringLiteral("filetype"), PhotoLink);
    const QString fileName = q.str(QStringLiteral("filename"));
    if (!db_.exec(QStringLiteral("delete from userpic where id=?"), {photoId})) return false;
    // Inside a transaction the file is left alone, since a rollback would bring back the row that
    // names it.
    if (kind == PhotoCopy && db_.transactionDepth() == 0) SharedServices::removePhotoFileIfUnused(fileName);
    return true;
}

bool ContactPhotoStore::removeRowsOf(qint64 contactKey, QStringList* copiedNames)
{
    SqlQuery q(&db_);
    // The names must be read before the delete below. Links are not collected, because their files
    // are the user's own. Names are appended, so one list can gather several contacts.
    if (!RunSql(q, QStringLiteral("select filename from userpic where useruid=? and filetype=0"), {contactKey}))
        return false;
    for (; !q.eof(); q.next())
        if (copiedNames) *copiedNames << q.str(QStringLiteral("filename"));
    return db_.exec(QStringLiteral("delete from userpic where useruid=?"), {contactKey});
}

void ContactPhotoStore::removeUnusedCopies(const QStringList& copiedNames)
{
    for (const QString& name : copiedNames) SharedServices::removePhotoFileIfUnused(name);
}

bool ContactPhotoStore::addNow(qint64 contactKey, const QString& source, int kind, ContactPhoto* added)
{
    ContactPhoto p;
    p.kind = kind;
    p.path = source;
    p.sourcePath = source;
    if (kind == PhotoCopy) {
        const QString target = photoFolderPath(FileNameOf(source));
        // A source that already lies in the photo folder is not copied onto itself. The copy comes
        // before the row, so a failed copy adds no row.
        if (QFileInfo(target).absoluteFilePath() != QFileInfo(source).absoluteFilePath()) {
            if (!SafeWrite::makeFolder(Account().photoDir) || !SafeWrite::copyFile(source, target)) return false;
        }
        p.path = target;
    } else if (kind == PhotoStored) {
        QFile f(source);
        if (!f.open(QIODevice::ReadOnly)) return false;
        p.bytes = f.readAll();
    }
    qint64 id = -1;
    if (!insert(contactKey, p, &id, nullptr)) return false;
    p.id = id;
    if (added) *added = p;
    return true;
}
