/*
 * Keeps attachments in the doc table and, depending on their kind, in the attachments folder, and
 * turns rows back into files that can be opened. An item starts in NewAttachment without touching
 * disk or database; store copies the file or reads its bytes, inserts the row and rewrites the
 * item to look like a loaded one. Bytes kept in the database leave through extract as a private
 * temporary file, and blobChanged then tells the next store to read that file back. Copies are
 * recorded relative to the attachments folder, so their paths have to go through fileOf before
 * use.
 */
#include "core/Attachments.h"

#include "core/AccountState.h"
#include "core/ChangeNotices.h"
#include "core/FileRoutines.h"
#include "core/DataModule.h"
#include "platform/Clock.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SafeWrite.h"
#include "platform/Shell.h"
#include "platform/TempDir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QString slashes(QString p)
{
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString withoutTrailingSlash(QString p)
{
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

// The last component of a path, for files and folders alike.
QString lastComponent(const QString& path)
{
    const QString p = withoutTrailingSlash(slashes(path));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool samePath(const QString& a, const QString& b)
{
    // When both exist, links are resolved, so a link and its target count as the same. Otherwise
    // the cleaned paths are compared as text: /a/b/../c equals /a/c.
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// Copies a file over dest in one step (written beside it, then renamed);
// copies of the user's files are the user's alone.
bool copyFileOver(const QString& source, const QString& dest)
{
    // The file is already where it should be, and copying it onto itself is left out. A folder
    // gives false here.
    if (samePath(source, dest)) return QFileInfo(source).isFile();
    QString why;
    if (ForceFolderOf(dest) && SafeWrite::copyFile(source, dest, &why)) return true;
    qWarning().noquote() << "attachment not copied:" << why;
    return false;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QString why;
    if (ForceFolderOf(path) && SafeWrite::wholeFile(path, bytes, &why)) return true;
    qWarning().noquote() << "attachment not written:" << why;
    return false;
}

// On false, out may hold part of the file, so callers must not use it.
bool readBytes(const QString& path, QByteArray& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    out = f.readAll();
    // readAll has no failure result of its own; without this check a read broken off halfway would
    // be stored as the whole file.
    return f.error() == QFile::NoError;
}

// A sub-folder of AttachDir as "a/b/": no empty, "." or ".." levels.
QString cleanSubFolder(const QString& folder)
{
    // Rebuilding the path from its accepted parts keeps it relative and below the folder: ..\x\.\y
    // becomes x/y/, and a leading slash disappears.
    QString out;
    for (const QString& part : slashes(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String(".") && part != QLatin1String("..")) out += part + QLatin1Char('/');
    return out;
}

// The filesize column holds the attachment kind as text. Text that is not a whole number, such as
// 12 KB or an empty value, is read as an old copy.
int kindOf(const QString& filesize)
{
    bool ok = false;
    const int k = filesize.trimmed().toInt(&ok);
    return ok ? k : AttachOldCopy;
}

// A bare file name that is safe to use inside a folder of ours.
QString safeFileName(const QString& name)
{
    // The name comes from a database row and may hold a whole path: C:\docs\a.doc gives a.doc. A
    // name with nothing usable left becomes attachment.
    QString n = lastComponent(name);
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..")) n = QStringLiteral("attachment");
    return n;
}

// Deletes AttachDir + name unless another kind-0 row still names that file.
void deleteOldCopyWhenUnused(const QString& storedName)
{
    const QString name = FileNameOf(slashes(storedName));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return;
    // The slash in front makes the comparison stop at a whole name: for a.doc the last six
    // characters must be /a.doc or \a.doc, so data.doc does not match. The bare name is compared
    // separately.
    const QString slashName = QLatin1Char('/') + name;
    const QString backslashName = QLatin1Char('\\') + name;
    const QVariant others = Db().scalar(
        QStringLiteral("select count(*) from doc where filesize=? and "
                       "(filename=? or substr(filename, -?)=? or substr(filename, -?)=?)"),
        {QStringLiteral("0"), name, int(slashName.size()), slashName, int(backslashName.size()), backslashName});
    // An invalid answer also keeps the file, since it does not prove that no row needs it.
    if (!others.isValid() || others.toInt() > 0) return;
    const QString file = AttachmentStore::attachmentFolder() + name;
    // A link is removed even when its target is gone, because isFile is false for it; a folder is
    // left alone.
    if (QFileInfo(file).isFile() || QFileInfo(file).isSymLink()) QFile::remove(file);
}

// The statement and values that select an owner's rows. Goals also own the
// rows of older data kept under the contacts' kind, as long as no contact
// has that id.
QString ownerCondition(int ownerId, int ownerKind, QVariantList& params)
{
    // The values are added in the order of the question marks in the returned text, so both have
    // to change together. Goal 7 gives 7, goal kind, contact kind, 7.
    params << ownerId;
    if (ownerKind == OwnerGoal) {
        params << int(OwnerGoal) << int(OwnerContact) << ownerId;
        return QStringLiteral("dbid=? and (dbtype=? or (dbtype=? and not exists "
                              "(select 1 from userinfo where keyid=?)))");
    }
    params << ownerKind;
    return QStringLiteral("dbid=? and dbtype=?");
}

} // namespace

// Both copy kinds share one text, and an unknown kind gives an empty one.
// AttachmentList::updateMenu compares against the text for database items.
QString AttachKindText(int kind)
{
    switch (kind) {
    case AttachLink: return QStringLiteral("附件链接");
    case AttachOldCopy: return QStringLiteral("拷贝附件");
    case AttachStored: return QStringLiteral("数据库附件");
    case AttachFolder: return QStringLiteral("文件夹");
    case AttachCopy: return QStringLiteral("拷贝附件");
    default: return QString();
    }
}

Attachment NewAttachment(const QString& sourcePath, int kind, const QString& targetFolder)
{
    Attachment d;
    d.filePath = withoutTrailingSlash(slashes(sourcePath));
    d.attachKind = kind;
    // A folder cannot be kept as bytes in the database, so every kind but a copy turns into the
    // folder kind, which records its path.
    if (QFileInfo(d.filePath).isDir() && kind != AttachCopy) d.attachKind = AttachFolder;
    if (d.attachKind == AttachCopy) {
        d.targetFolder = cleanSubFolder(targetFolder);
    }
    d.addedTime = Clock::now();
    d.caption = lastComponent(d.filePath);
    return d;
}

// D:\att comes back as D:/att/, ready for a name to be joined on. An unset folder stays empty
// instead of becoming /, which lets store test for it.
QString AttachmentStore::attachmentFolder()
{
    QString d = slashes(Account().attachDir);
    if (!d.isEmpty() && !d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
    return d;
}

// Leaves fileblob out, so that showing a list does not read the files themselves; extract and
// saveCopy fetch it by id. A failed query gives an empty list, just like a record without
// attachments.
QList<Attachment> AttachmentStore::load(int ownerId, int ownerKind)
{
    QList<Attachment> out;
    QVariantList params;
    const QString where = ownerCondition(ownerId, ownerKind, params);
    SqlQuery q(&Db());
    if (!RunSql(q, QStringLiteral("select id, dbid, dbtype, filename, filedatetime, filesize from doc where ") + where +
                       QStringLiteral(" order by id"),
                params))
        return out;
    const QString attachDir = attachmentFolder();
    for (; !q.eof(); q.next()) {
        Attachment d;
        d.docId = q.toInt(QStringLiteral("id"));
        d.ownerId = q.toInt(QStringLiteral("dbid"));
        d.ownerKind = q.toInt(QStringLiteral("dbtype"));
        d.attachKind = kindOf(q.str(QStringLiteral("filesize")));
        d.addedTime = q.dateTime(QStringLiteral("filedatetime"));
        const QString name = slashes(q.str(QStringLiteral("filename")));
        const QString shown = withoutTrailingSlash(d.attachKind == AttachCopy ? attachDir + name : name);
        d.caption = lastComponent(shown);
        // An old copy gets its full path here, while a newer copy keeps the relative one, such as
        // 2024/a.pdf, which fileOf completes. Putting the folder in front here as well would add
        // it twice.
        d.filePath = d.attachKind == AttachOldCopy ? attachDir + FileNameOf(name) : withoutTrailingSlash(name);
        out << d;
    }
    return out;
}

// A stored item can change in its bytes alone, so it is either updated from its extracted file or
// left as it is. A new item has its file copied or read before the insert, so a failure there
// leaves no row behind.
bool AttachmentStore::store(Attachment& doc, int ownerId, int ownerKind)
{
    Database& db = Db();
    if (!db.isOpen()) return false;

    if (doc.isStored()) {
        // Without the extracted file there is nothing to read back, and the bytes in the database
        // stay as they are.
        if (!doc.blobChanged || !QFileInfo(doc.filePath).isFile()) return true;
        QByteArray bytes;
        if (!readBytes(doc.filePath, bytes)) return false;
        SqlQuery q(&db);
        if (!RunSql(q, QStringLiteral("update doc set fileblob=? where id=?"), {bytes, doc.docId})) return false;
        ChangeNotices::announce(RecordKind::Attachment, doc.docId, ChangeKind::Updated);
        // Cleared after the update has succeeded, so a failed one is tried again by the next
        // store.
        doc.blobChanged = false;
        return true;
    }

    const QFileInfo source(doc.filePath);
    if (!source.exists()) return false;
    int kind = doc.attachKind;
    // Checked again because the path may have become a folder since the item was made.
    if (source.isDir() && kind != AttachCopy) kind = AttachFolder;
    QString filename = doc.filePath;
    QVariant blob;
    if (kind == AttachCopy) {
        const QString sub = cleanSubFolder(doc.targetFolder);
        const QString folder = attachmentFolder() + sub;
        // With no attachments folder set, the path would be relative and the copy would land in
        // the working directory.
        if (attachmentFolder().isEmpty() || !SafeWrite::makeFolder(folder)) return false;
        const QString name = source.fileName();
        if (source.isDir()) {
            // A folder that is already in its place is not copied into itself.
            if (!samePath(source.absoluteFilePath(), folder + name) && !CopyFolder(source.absoluteFilePath(), folder))
                return false;
        } else if (!copyFileOver(source.absoluteFilePath(), folder + name)) {
            return false;
        }
        // Without the attachments folder in front, the row stays valid when that folder is set to
        // another place.
        filename = sub + name;
    } else if (kind == AttachStored) {
        QByteArray bytes;
        if (!readBytes(doc.filePath, bytes)) return false;
        blob = bytes;
    }

    SqlQuery q(&db);
    if (!RunSql(q,
                QStringLiteral("insert into doc (dbid, dbtype, filename, filedatetime, filesize, fileblob) "
                               "values (?, ?, ?, ?, ?, ?)"),
                {ownerId, ownerKind, filename, doc.addedTime, QString::number(kind), blob}))
        return false;
    doc.docId = int(db.lastInsertId());
    ChangeNotices::announce(RecordKind::Attachment, doc.docId, ChangeKind::Inserted);
    doc.ownerId = ownerId;
    doc.ownerKind = ownerKind;
    doc.attachKind = kind;
    // An item kept in the database still has its source path in filePath. With this flag false,
    // extract and saveCopy take the bytes from the database and not from that path.
    doc.blobChanged = false;
    doc.targetFolder.clear();
    // From now on the item reads as a loaded one.
    if (kind == AttachCopy) doc.filePath = filename;
    return true;
}

QStringList AttachmentStore::storeAll(QList<Attachment>& docs, int ownerId, int ownerKind)
{
    QStringList failed;
    for (Attachment& d : docs) {
        // Taken before store changes the item, so that an unchanged stored item is not reported
        // when the database is closed.
        const bool pending = !d.isStored() || d.blobChanged;
        if (store(d, ownerId, ownerKind) || !pending) continue;
        QString name = d.filePath;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        failed << name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    }
    return failed;
}

bool AttachmentStore::remove(int docId)
{
    Database& db = Db();
    SqlQuery q(&db);
    if (!RunSql(q, QStringLiteral("select filename, filesize from doc where id=?"), {docId})) return false;
    // A row that is already gone counts as removed.
    if (q.eof()) return true;
    const QString filename = q.str(QStringLiteral("filename"));
    const int kind = kindOf(q.str(QStringLiteral("filesize")));
    SqlQuery del(&db);
    if (!RunSql(del, QStringLiteral("delete from doc where id=?"), {docId})) return false;
    ChangeNotices::announce(RecordKind::Attachment, docId, ChangeKind::Deleted);
    // Runs after the row's delete, or the count of rows naming the file would include this one.
    // Files of the newer copy kind stay in the folder.
    if (kind == AttachOldCopy) deleteOldCopyWhenUnused(filename);
    return true;
}

bool AttachmentStore::deleteRecordAttachments(int ownerId, int ownerKind)
{
    Database& db = Db();
    QVariantList params;
    const QString where = ownerCondition(ownerId, ownerKind, params);
    QStringList oldCopies;
    {
        Transaction t(db);
        SqlQuery q(&db);
        if (!RunSql(q, QStringLiteral("select filename, filesize from doc where ") + where, params)) return false;
        // The names have to be collected before the delete, as the rows are their only source.
        for (; !q.eof(); q.next())
            if (kindOf(q.str(QStringLiteral("filesize"))) == AttachOldCopy) oldCopies << q.str(QStringLiteral("filename"));
        SqlQuery del(&db);
        if (!RunSql(del, QStringLiteral("delete from doc where ") + where, params)) return false;
        // The files go once the rows' delete sticks: inside a larger work
        // (a delete of many records) that may still be cancelled.
        if (!oldCopies.isEmpty())
            db.runAfterCommit([oldCopies] {
                // The list is captured by value because an enclosing transaction may commit after
                // this function has returned.
                for (const QString& name : oldCopies) deleteOldCopyWhenUnused(name);
            });
        if (!t.commit()) return false;
    }
    return true;
}

// A copy that is not stored yet still has its source in filePath, so the folder is put in front of
// stored ones alone.
QString AttachmentStore::fileOf(const Attachment& doc)
{
    if (doc.isStored() && doc.attachKind == AttachCopy) return withoutTrailingSlash(attachmentFolder() + doc.filePath);
    return doc.filePath;
}

// Writes the stored bytes to a temporary file and points the item at it. An empty result means
// that the item is of another kind or that reading or writing failed; the item is then unchanged.
QString AttachmentStore::extract(Attachment& doc)
{
    if (!doc.isStored() || doc.attachKind != AttachStored) return QString();
    // Opened before: the private copy may hold edits not stored yet.
    if (doc.blobChanged && QFileInfo(doc.filePath).isFile() && doc.filePath.startsWith(TempDir())) return doc.filePath;
    SqlQuery q(&Db());
    if (!RunSql(q, QStringLiteral("select filename, fileblob from doc where id=?"), {doc.docId}) || q.eof())
        return QString();
    // Every extraction gets a folder of its own: two stored files of one
    // name never share a path.
    QTemporaryDir dir(TempDir() + QStringLiteral("att-XXXXXX"));
    if (!dir.isValid()) return QString();
    // The file has to outlive this local object, since another program is about to open it. From
    // here on a failed write must remove the folder itself.
    dir.setAutoRemove(false);
    const QString path = dir.path() + QLatin1Char('/') + safeFileName(q.str(QStringLiteral("filename")));
    if (!writeBytes(path, q.blob(QStringLiteral("fileblob")))) {
        dir.remove();
        return QString();
    }
    doc.filePath = path;
    // Set without knowing whether the user will edit the file; the next store reads it back either
    // way.
    doc.blobChanged = true;
    return path;
}

// path is filled before the file is checked, so the caller can name a missing file in its message.
// It stays untouched when extraction fails.
AttachmentStore::OpenResult AttachmentStore::open(Attachment& doc, QString* path)
{
    if (doc.isStored() && doc.attachKind == AttachStored) {
        const QString file = extract(doc);
        if (file.isEmpty()) return OpenResult::Failed;
        if (path) *path = file;
        return ShellOpen(file) ? OpenResult::Extracted : OpenResult::Failed;
    }
    const QString file = fileOf(doc);
    if (path) *path = file;
    if (file.isEmpty() || !QFileInfo::exists(file)) return OpenResult::Missing;
    return ShellOpen(file) ? OpenResult::Opened : OpenResult::Failed;
}

bool AttachmentStore::saveCopy(const Attachment& doc, const QString& dest)
{
    if (dest.trimmed().isEmpty()) return false;
    // The bytes come from the database unless an extracted copy exists. That copy is preferred, so
    // edits not stored yet are part of what is saved.
    if (doc.isStored() && doc.attachKind == AttachStored &&
        !(doc.blobChanged && QFileInfo(doc.filePath).isFile())) {
        SqlQuery q(&Db());
        if (!RunSql(q, QStringLiteral("select fileblob from doc where id=?"), {doc.docId}) || q.eof()) return false;
        return writeBytes(dest, q.blob(QStringLiteral("fileblob")));
    }
    const QString source = fileOf(doc);
    const QFileInfo fi(source);
    if (fi.isDir()) return CopyFolder(source, dest);
    if (!fi.isFile()) return false;
    return copyFileOver(source, dest);
}

QString AttachmentStore::containingFolder(const Attachment& doc)
{
    const QString file = fileOf(doc);
    const QFileInfo fi(file);
    // A copy shows the folder that holds it, even when the copy is a folder.
    if (doc.attachKind == AttachCopy) return fi.exists() ? fi.absolutePath() : QString();
    // A linked folder opens itself and a linked file the folder around it: /docs/plan gives
    // /docs/plan, /docs/a.pdf gives /docs. A path that no longer exists gives an empty result.
    if (fi.isDir()) return fi.absoluteFilePath();
    if (fi.isFile()) return fi.absolutePath();
    return QString();
}

bool DeleteRecordAttachments(int ownerId, int ownerKind)
{
    return AttachmentStore::deleteRecordAttachments(ownerId, ownerKind);
}
