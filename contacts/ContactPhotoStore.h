#pragma once
// The photos of a contact (table userpic): a link to a file where it lies
// (kind -1), a copy in the account's photo folder (kind 0), or the bytes
// stored in the row (kind 1). The editor keeps new photos in its list until
// its save; the contacts page and the editor delete stored ones at once.
#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

class Database;

enum ContactPhotoKind : int { PhotoLink = -1, PhotoCopy = 0, PhotoStored = 1 };

struct ContactPhoto {
    qint64 id = -1;       // userpic.id; -1 while not stored
    int kind = PhotoLink;
    QString path;         // the file shown and opened
    QString sourcePath;   // a new photo: the file the user chose
    QByteArray bytes;     // a stored photo's bytes as read

    bool isStored() const { return id >= 0; }
};

Q_DECLARE_METATYPE(ContactPhoto)

// A file to copy into the photo folder once the save has committed.
struct ContactPhotoCopy {
    QString from;
    QString to;
};

class ContactPhotoStore {
public:
    explicit ContactPhotoStore(Database& db) : db_(db) {}

    // The contact's photos in stored order. Stored bytes are written to a
    // private copy under folder (one sub-folder per photo) and shown from
    // there; with an empty folder they stay in memory (path: the name they
    // were added under). A copied photo is looked for in the photo folder by
    // its file name. Photos whose file does not exist are left out (their
    // rows stay).
    QVector<ContactPhoto> load(qint64 contactKey, const QString& folder) const;

    // Adds a photo of a contact at once (the contacts page): a copy (kind 0)
    // is made in the photo folder first, replacing a file of that name. False
    // when the copy or the row could not be made; *added is the stored photo.
    bool addNow(qint64 contactKey, const QString& source, int kind, ContactPhoto* added);

    // Stores a new photo (inside the caller's transaction): kind 1 reads the
    // source file's bytes, kind 0 names its future copy in the photo folder
    // (copyTargetFor), which *copy describes (the caller copies after the
    // commit). The photo keeps its fields until the caller applies the new id.
    bool insert(qint64 contactKey, const ContactPhoto& photo, qint64* newId, ContactPhotoCopy* copy);

    // Deletes one stored photo with its copied file (unless another copied
    // photo still names it).
    bool remove(qint64 photoId);
    // Deletes every photo row of a contact (inside the caller's transaction);
    // copiedNames receives the copied files to look at after the commit.
    bool removeRowsOf(qint64 contactKey, QStringList* copiedNames);
    // After the commit: the copied files no row names any more go.
    static void removeUnusedCopies(const QStringList& copiedNames);

    // Where a copy of source goes in the photo folder: under its own name,
    // unless a stored copied photo (of this or another contact) names that
    // file; then under a free name beside it. Empty when none is free.
    QString copyTargetFor(const QString& source) const;
    // Whether a copied photo's row names that path.
    bool namedByCopiedPhoto(const QString& path) const;

    // The photo folder path of a file name.
    static QString photoFolderPath(const QString& fileName);
    // Whether the photo folder already holds a file of that name.
    static bool photoFolderHas(const QString& fileName);
    // Whether a dropped file is a picture the list takes (by extension).
    static bool isPictureFile(const QString& path);

private:
    Database& db_;
};
