#pragma once
// Attachments of records: the rows of table doc and the files they name.
//
// Any record (task, schedule item, in-basket item, memo, document, contact,
// goal) can carry attachments. A row's filesize column holds the attachment
// kind, never a size:
//   -1 link to a file where it is     filename = its full path
//    0 copy of older data             the file is AttachDir + the file name
//    1 stored in the database         fileblob; filename = where it came from
//    2 link to a folder               filename = its full path
//    3 copy in the attachments folder filename = path below AttachDir
// This header holds the rules; the list control is core/AttachmentList.h.
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QString>

// Owner kinds (doc.dbtype).
enum AttachOwnerKind : int {
    OwnerTask = 1,
    OwnerSchedule = 2,
    OwnerInBasket = 3,
    OwnerMemo = 4,
    OwnerDocument = 5,
    OwnerContact = 6,
    // Goals of older data share 6 with contacts; new goal attachments use 7
    // and a goal still finds its older rows (see AttachmentStore::load).
    OwnerGoal = 7,
};

// Attachment kinds (doc.filesize as decimal text).
enum AttachKindValue : int {
    AttachLink = -1,
    AttachOldCopy = 0,
    AttachStored = 1,
    AttachFolder = 2,
    AttachCopy = 3,
};

// One attachment of a list.
struct Attachment {
    int docId = -1;        // doc.id; -1 = not stored yet
    int ownerId = 0;
    int ownerKind = 0;
    int attachKind = AttachLink;
    // New item: the source path. Stored item: doc.filename (kind 0: rebased
    // on AttachDir; kind 3: below AttachDir; kind 1 once opened: the
    // extracted private copy).
    QString filePath;
    QString targetFolder;  // new kind-3 item: sub-folder of AttachDir ("a/b/"), else empty
    QDateTime addedTime;
    bool blobChanged = false;  // an opened kind-1 item: its bytes are read back on the next store
    QString caption;           // the file or folder name shown in the list

    bool isStored() const { return docId >= 0; }
};

// "附件链接", "拷贝附件", "数据库附件", "文件夹" (kind 0 and 3 both "拷贝附件").
QString AttachKindText(int kind);

// A new, unstored attachment for sourcePath: a folder becomes kind 2 unless
// it is copied (kind 3); AddedTime is now.
Attachment NewAttachment(const QString& sourcePath, int kind, const QString& targetFolder = QString());

class AttachmentStore {
public:
    // The account's attachments folder (Account().AttachDir).
    static QString attachmentFolder();

    // The attachments of an owner, in the order they were stored.
    static QList<Attachment> load(int ownerId, int ownerKind);

    // Stores one item of a list for the owner:
    // - a new item whose source exists gets its row (kind 3 is copied into
    //   AttachDir + TargetFolder first, kind 1 has its bytes stored);
    // - a new item whose source is gone stays unstored (false);
    // - a stored kind-1 item that was opened has its bytes read back.
    static bool store(Attachment& doc, int ownerId, int ownerKind);
    // Store() for every item; a failure on one does not stop the others.
    // The file names of the new items that could not be stored.
    static QStringList storeAll(QList<Attachment>& docs, int ownerId, int ownerKind);

    // Deletes row docId. The file of a kind-0 row goes with the last row
    // naming it; every other kind leaves its file where it is.
    static bool remove(int docId);
    // Deletes every attachment row of the owner, with the same file rule.
    static bool deleteRecordAttachments(int ownerId, int ownerKind);

    // Where the item's file or folder is: stored kind 3 below AttachDir,
    // otherwise FilePath (kind 1: the extracted copy once opened).
    static QString fileOf(const Attachment& doc);

    // Writes a stored kind-1 item's bytes to a private path of its own under
    // TempDir (an item already extracted keeps its copy, with any edits) and
    // marks it changed. Returns the path; empty on failure.
    static QString extract(Attachment& doc);

    enum class OpenResult { Opened, Extracted, Missing, Failed };
    // Opens the item with the desktop. Extracted: a stored kind-1 item was
    // written out first (the owner should count the record as changed).
    // Missing: *path says which path does not exist.
    static OpenResult open(Attachment& doc, QString* path = nullptr);

    // Copies the item's content to dest, replacing it. False on failure.
    static bool saveCopy(const Attachment& doc, const QString& dest);

    // The folder that holds the item (a folder item: itself); empty when
    // there is nothing to show.
    static QString containingFolder(const Attachment& doc);
};

// Deletes every attachment of a record; called when the record is deleted.
bool DeleteRecordAttachments(int ownerId, int ownerKind);
