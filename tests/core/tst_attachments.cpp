// The attachment store: kinds and their rows, loading, the shared old copies,
// deleting a record's attachments, stored files opened, edited and stored
// again, and opening what is gone.
#include "support/FixedClock.h"
#include "support/TestAccount.h"
#include "support/FileSizeLimit.h"
#include "support/TestMain.h"

#include "core/AccountState.h"
#include "core/Attachments.h"
#include "core/DataModule.h"
#include "platform/AppDir.h"
#include "platform/RunSql.h"
#include "platform/Shell.h"

#include <sys/stat.h>
#include "platform/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Given both to the fixed clock and to the rows inserted by hand, so that one value can be
// expected whether a row was written by the store or by insertRow().
const QDateTime kMoment(QDate(2024, 12, 13), QTime(22, 15, 30));

// Truncates an existing file, which storedFileOpenedEditedAndStoredAgain uses to act as an editor
// saving over the extracted copy.
QString makeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

// A missing file and an empty one both give an empty array, so the tests compare against content
// that isn't empty.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One row of doc as the database holds it. The found flag separates a missing row from one whose
// columns are empty.
struct Row {
    QString filename, filesize;
    QByteArray blob;
    bool found = false;
};

// Reads by id and past AttachmentStore, so the tests see the raw columns and not what load() makes
// of them.
Row rowOf(int id)
{
    Row r;
    SqlQuery q(&Db());
    if (RunSql(q, "select filename, filesize, fileblob from doc where id=?", {id}) && !q.eof()) {
        r.found = true;
        r.filename = q.str("filename");
        r.filesize = q.str("filesize");
        r.blob = q.blob("fileblob");
    }
    return r;
}

// Writes the row directly, without creating or checking a file. This allows names and kinds as
// older data has them: Windows paths, kind "0", even a filesize that is no number. The filesize
// argument is the kind as text.
int insertRow(int owner, int ownerKind, const QString& filename, const QString& filesize)
{
    Db().exec("insert into doc (dbid, dbtype, filename, filedatetime, filesize) values (?, ?, ?, ?, ?)",
              {owner, ownerKind, filename, kMoment, filesize});
    return int(Db().lastInsertId());
}

// The permission bits of a file (rwx for owner, group, others).
int modeBits(const QString& path)
{
    struct stat st {};
    // The mask drops the file type bits that st_mode also carries. A failed stat gives -1, which
    // equals no set of permissions, so a missing file can't pass a comparison.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Counts by id and kind together, because records of different kinds can have the same id.
int rowsOfOwner(int owner, int ownerKind)
{
    return Db().scalar("select count(*) from doc where dbid=? and dbtype=?", {owner, ownerKind}).toInt();
}

// Records what would have been handed to the desktop.
class OpenedUrls {
public:
    OpenedUrls()
    {
        Shell::setHandler([this](const QUrl& u) {
            urls << u;
            return true;
        });
    }
    ~OpenedUrls() { Shell::setHandler(nullptr); }
    QList<QUrl> urls;
};

} // namespace

// Works on AttachmentStore without any widget. NewAttachment() describes a source, store() writes
// the row and any copy and fills in docId, and load() reads the owner's rows back. Tests on older
// data replace the first two steps with insertRow().
class TestAttachments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so that a row of storedRowPerKind finds no files or
    // rows from the one before.
    void init() { TestHome::reset(); }

    void kindTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("link") << -1 << "附件链接";
        QTest::newRow("old copy") << 0 << "拷贝附件";
        // The old kind 0 and the present copy kind 3 read the same to the user, though they differ
        // in how their files are found and deleted.
        QTest::newRow("stored") << 1 << "数据库附件";
        QTest::newRow("folder") << 2 << "文件夹";
        QTest::newRow("copy") << 3 << "拷贝附件";
    }
    void kindTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QCOMPARE(AttachKindText(kind), text);
    }

    // The filesize column tells the kind that was really stored. It can differ from the one asked
    // for: a folder asked for as link (-1) or as database file (1) is stored as 2, without a blob,
    // while a copied folder stays 3.
    void storedRowPerKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("filesize");
        QTest::addColumn<QString>("filename"); // "$" = the source path
        QTest::addColumn<bool>("hasBlob");
        QTest::addColumn<QString>("copied");   // below AttachDir, empty: nothing copied
        QTest::newRow("file link") << -1 << false << "" << "-1" << "$" << false << "";
        QTest::newRow("folder link") << -1 << true << "" << "2" << "$" << false << "";
        QTest::newRow("stored file") << 1 << false << "" << "1" << "$" << true << "";
        QTest::newRow("stored folder") << 1 << true << "" << "2" << "$" << false << "";
        QTest::newRow("copy to root") << 3 << false << "" << "3" << "a.txt" << false << "a.txt";
        QTest::newRow("copy to sub") << 3 << false << "x/y/" << "3" << "x/y/a.txt" << false << "x/y/a.txt";
        // The ".." parts are dropped and the rest is kept, so "../../up/" ends as "up/" below the
        // attachments folder.
        QTest::newRow("copy no escape") << 3 << false << "../../up/" << "3" << "up/a.txt" << false << "up/a.txt";
        // The row names only the folder, but its content is copied with it, which the inner file
        // proves.
        QTest::newRow("copy folder") << 3 << true << "x/" << "3" << "x/dir" << false << "x/dir/inner.txt";
    }
    void storedRowPerKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, folder);
        QFETCH(QString, sub);
        QFETCH(QString, filesize);
        QFETCH(QString, filename);
        QFETCH(bool, hasBlob);
        QFETCH(QString, copied);
        FixedClock clock(kMoment);
        TestAccount acc("work");
        const QString source = folder ? AppDir() + "src/dir" : AppDir() + "src/a.txt";
        if (folder) makeFile(source + "/inner.txt", "inner");
        else makeFile(source, "content");

        // Only describes the source: caption and time are set here, while the row and the copy
        // come with store().
        Attachment d = NewAttachment(source, kind, sub);
        QCOMPARE(d.caption, folder ? QStringLiteral("dir") : QStringLiteral("a.txt"));
        QCOMPARE(d.addedTime, kMoment);
        QVERIFY(AttachmentStore::store(d, 42, OwnerTask));
        QVERIFY(d.isStored());
        const Row r = rowOf(d.docId);
        QCOMPARE(r.filesize, filesize);
        // Links and stored files keep the full source path; copies keep a path relative to the
        // attachments folder, such as "x/y/a.txt".
        QCOMPARE(r.filename, filename == "$" ? source : filename);
        QCOMPARE(!r.blob.isEmpty(), hasBlob);
        if (hasBlob) QCOMPARE(r.blob, QByteArray("content"));
        if (!copied.isEmpty()) QVERIFY(QFileInfo::exists(Account().attachDir + copied));
        // A copy must not turn into a move: the user's own file stays where it was, whatever the
        // kind.
        QVERIFY(QFileInfo::exists(source));
        // The database keeps the seconds that the list leaves out.
        QCOMPARE(Db().scalar("select filedatetime from doc where id=?", {d.docId}).toString(),
                 QStringLiteral("2024-12-13 22:15:30"));

        // Read back as a list would show it.
        const QList<Attachment> loaded = AttachmentStore::load(42, OwnerTask);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded[0].docId, d.docId);
        // The loaded kind is the one in the row, not the one asked for: a linked folder goes in as
        // -1 and comes back as 2.
        QCOMPARE(loaded[0].attachKind, filesize.toInt());
        QCOMPARE(loaded[0].caption, d.caption);
        // The fresh object and the loaded one must lead to the same file, although a copy's row
        // holds only a relative name.
        QCOMPARE(AttachmentStore::fileOf(loaded[0]), AttachmentStore::fileOf(d));
    }

    void missingSourceStaysUnstored()
    {
        TestAccount acc("work");
        // Describing a missing file is allowed; it is store() that refuses, leaving the object
        // without an id and the table without a row.
        Attachment d = NewAttachment(AppDir() + "gone.txt", AttachLink);
        QVERIFY(!AttachmentStore::store(d, 1, OwnerTask));
        QVERIFY(!d.isStored());
        QCOMPARE(rowsOfOwner(1, OwnerTask), 0);
    }

    void copyAlreadyInTheAttachmentsFolderKeepsItsBytes()
    {
        TestAccount acc("work");
        // Source and target are the same file here. Copying it onto itself could truncate it, so
        // the content is checked, and the row still gets the relative name.
        const QString inPlace = makeFile(Account().attachDir + "here.txt", "keep me");
        Attachment d = NewAttachment(inPlace, AttachCopy);
        QVERIFY(AttachmentStore::store(d, 1, OwnerTask));
        QCOMPARE(bytesOf(inPlace), QByteArray("keep me"));
        QCOMPARE(rowOf(d.docId).filename, QStringLiteral("here.txt"));
    }

    // Copies of the user's files are the user's alone; a copy that cannot be
    // written fails and leaves the file it would replace as it was.
    void copiesArePrivateAndFailWhole()
    {
        TestAccount acc("work");
        const QString source = makeFile(AppDir() + "outside/plan.txt", "the plan");
        // The source is readable by group and others (0644), so the 0600 found on the copy can't
        // have been taken over from it.
        QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther);
        Attachment copy = NewAttachment(source, AttachCopy);
        QVERIFY(AttachmentStore::store(copy, 1, OwnerTask));
        const QString inFolder = Account().attachDir + "plan.txt";
        QCOMPARE(bytesOf(inFolder), QByteArray("the plan"));
        QCOMPARE(modeBits(inFolder), 0600);

        Attachment stored = NewAttachment(source, AttachStored);
        QVERIFY(AttachmentStore::store(stored, 1, OwnerTask));
        const QString out = makeFile(AppDir() + "out/plan.txt", "older bytes");
        {
            // Writing fails only while this object lives. The inner block ends the limit before
            // the same saveCopy() call is tried again.
            FileSizeLimit full;
            QVERIFY(!AttachmentStore::saveCopy(stored, out));
            // The copy kind is read from the attachments folder and the stored one from the
            // database, so both ways of writing are tried under the limit.
            QVERIFY(!AttachmentStore::saveCopy(copy, AppDir() + "out/second.txt"));
        }
        // The failed attempt must not have touched the file it was to replace: no truncated or
        // half-written content.
        QCOMPARE(bytesOf(out), QByteArray("older bytes"));
        QVERIFY(AttachmentStore::saveCopy(stored, out));
        QCOMPARE(bytesOf(out), QByteArray("the plan"));
        QCOMPARE(modeBits(out), 0600);
    }

    void loadingOlderRows()
    {
        TestAccount acc("work");
        // For kind 0 only the last part of the old path counts, even with backslashes: the file is
        // looked for as "report.doc" directly in the attachments folder.
        insertRow(7, OwnerMemo, "C:\\Old\\files\\report.doc", "0");
        // Kind 3 keeps its sub-folders; just the separators change, giving "sub/deeper/copy.txt".
        insertRow(7, OwnerMemo, "sub\\deeper\\copy.txt", "3");
        // The slash at the end has to go, or the caption, taken from the last part of the path,
        // would be empty.
        insertRow(7, OwnerMemo, "/home/u/linked folder/", "2");
        insertRow(7, OwnerMemo, "/tmp/x.bin", "junk");
        // Belongs to owner 8 and must not appear, so four rows are expected and not five.
        insertRow(8, OwnerMemo, "/tmp/other", "-1");
        const QList<Attachment> docs = AttachmentStore::load(7, OwnerMemo);
        QCOMPARE(docs.size(), 4);
        QCOMPARE(docs[0].caption, QStringLiteral("report.doc"));
        QCOMPARE(docs[0].filePath, Account().attachDir + "report.doc");
        QCOMPARE(docs[1].caption, QStringLiteral("copy.txt"));
        QCOMPARE(AttachmentStore::fileOf(docs[1]), Account().attachDir + "sub/deeper/copy.txt");
        QCOMPARE(docs[2].caption, QStringLiteral("linked folder"));
        QCOMPARE(docs[2].filePath, QStringLiteral("/home/u/linked folder"));
        QCOMPARE(docs[3].attachKind, 0); // a filesize that is no number
        for (const Attachment& d : docs) {
            QCOMPARE(d.ownerId, 7);
            QCOMPARE(d.ownerKind, int(OwnerMemo));
            QCOMPARE(d.addedTime, kMoment);
        }
    }

    void sharedOldCopyGoesWithTheLastRow()
    {
        TestAccount acc("work");
        const QString file = makeFile(Account().attachDir + "a.txt", "shared");
        const QString lookalike = makeFile(Account().attachDir + "ba.txt", "other");
        // Both rows lead to the same file in the attachments folder, as only "a.txt" counts for
        // kind 0; the folders and the owners differ on purpose.
        const int first = insertRow(1, OwnerTask, "C:\\old\\a.txt", "0");
        const int second = insertRow(2, OwnerContact, "D:/elsewhere/a.txt", "0");
        // "ba.txt" ends in "a.txt". A search for other users of the file by mere ending would
        // count this row and keep a.txt for good.
        const int similar = insertRow(3, OwnerTask, "C:\\old\\ba.txt", "0");
        QVERIFY(AttachmentStore::remove(first));
        QVERIFY(!rowOf(first).found);
        // The second row still uses the file, so removing the first takes only the row.
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(AttachmentStore::remove(second));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(QFileInfo::exists(lookalike));
        QVERIFY(rowOf(similar).found);
    }

    void deletingNeverReachesOutsideTheAttachmentsFolder()
    {
        TestAccount acc("work");
        const QString outside = makeFile(AppDir() + "data/precious.txt", "mine");
        const QString copy = makeFile(Account().attachDir + "kept.txt", "copy");
        // Names a file outside the attachments folder. As an old copy it stands for "precious.txt"
        // inside that folder, so the file at the full path must survive.
        const int id = insertRow(1, OwnerTask, outside, "0");
        // A copy of kind 3 loses its row but keeps its file, unlike the last row of an old copy.
        const int copyRow = insertRow(1, OwnerTask, "kept.txt", "3");
        const int link = insertRow(1, OwnerTask, outside, "-1");
        QVERIFY(AttachmentStore::remove(id));
        QVERIFY(AttachmentStore::remove(copyRow));
        QVERIFY(AttachmentStore::remove(link));
        QVERIFY(QFileInfo::exists(outside));
        QVERIFY(QFileInfo::exists(copy));
    }

    void deleteRecordAttachmentsRemovesAllRowsOfTheOwner()
    {
        TestAccount acc("work");
        const QString shared = makeFile(Account().attachDir + "shared.txt", "s");
        const QString alone = makeFile(Account().attachDir + "alone.txt", "a");
        const QString copy = makeFile(Account().attachDir + "sub/copy.txt", "c");
        insertRow(5, OwnerInBasket, "C:\\x\\shared.txt", "0");
        insertRow(5, OwnerInBasket, "C:\\x\\alone.txt", "0");
        insertRow(5, OwnerInBasket, "sub/copy.txt", "3");
        insertRow(5, OwnerInBasket, "/tmp/link", "-1");
        // Another record of the same kind uses shared.txt, which keeps that file alive when owner
        // 5 is deleted.
        insertRow(6, OwnerInBasket, "C:\\y\\shared.txt", "0");
        // Same id, other kind: this row shows that the deletion looks at both columns.
        insertRow(5, OwnerTask, "/tmp/task-link", "-1");
        QVERIFY(DeleteRecordAttachments(5, OwnerInBasket));
        QCOMPARE(rowsOfOwner(5, OwnerInBasket), 0);
        QCOMPARE(rowsOfOwner(6, OwnerInBasket), 1);
        QCOMPARE(rowsOfOwner(5, OwnerTask), 1);
        QVERIFY(QFileInfo::exists(shared));
        // No other row names this file, so it goes with its row.
        QVERIFY(!QFileInfo::exists(alone));
        QVERIFY(QFileInfo::exists(copy));
    }

    void goalsFindTheirOlderRows()
    {
        TestAccount acc("work");
        // An older goal attachment filed under the contact kind. Loading goal 9 finds it together
        // with the new row, as long as no contact 9 exists.
        insertRow(9, OwnerContact, "/tmp/old-goal-file", "-1");
        Attachment d = NewAttachment(makeFile(AppDir() + "g.txt", "g"), AttachLink);
        QVERIFY(AttachmentStore::store(d, 9, OwnerGoal));
        QCOMPARE(AttachmentStore::load(9, OwnerGoal).size(), 2);
        // Once a contact of that id exists, the older row may be the contact's.
        QVERIFY(Db().exec("insert into userinfo (keyid) values (9)"));
        QCOMPARE(AttachmentStore::load(9, OwnerGoal).size(), 1);
        // With the contact present, deleting the goal's attachments must leave the contact's row,
        // which the next line counts.
        QVERIFY(DeleteRecordAttachments(9, OwnerGoal));
        QCOMPARE(AttachmentStore::load(9, OwnerContact).size(), 1);
    }

    void storedFileOpenedEditedAndStoredAgain()
    {
        OpenedUrls opened;
        TestAccount acc("work");
        // Both files are called notes.txt, so the extracted copies need separate folders; with one
        // shared folder the second would overwrite the first.
        Attachment a = NewAttachment(makeFile(AppDir() + "one/notes.txt", "first"), AttachStored);
        Attachment b = NewAttachment(makeFile(AppDir() + "two/notes.txt", "second"), AttachStored);
        QVERIFY(AttachmentStore::store(a, 1, OwnerTask));
        QVERIFY(AttachmentStore::store(b, 1, OwnerTask));

        QList<Attachment> docs = AttachmentStore::load(1, OwnerTask);
        QString pathA, pathB;
        QCOMPARE(AttachmentStore::open(docs[0], &pathA), AttachmentStore::OpenResult::Extracted);
        QCOMPARE(AttachmentStore::open(docs[1], &pathB), AttachmentStore::OpenResult::Extracted);
        QVERIFY(pathA != pathB);
        QVERIFY(pathA.startsWith(TempDir()));
        QCOMPARE(QFileInfo(pathA).fileName(), QStringLiteral("notes.txt"));
        QCOMPARE(bytesOf(pathA), QByteArray("first"));
        QCOMPARE(bytesOf(pathB), QByteArray("second"));
        QCOMPARE(opened.urls.size(), 2);
        QCOMPARE(opened.urls[0].toLocalFile(), pathA);
        // Set by opening alone, before any edit. It makes the next storeAll() read the extracted
        // file back into the row.
        QVERIFY(docs[0].blobChanged);

        // Edited in its private copy; opening again keeps the edit.
        makeFile(pathA, "first, edited");
        // Opening again must not extract over the private copy, or an edit that isn't saved yet
        // would be lost.
        QCOMPARE(AttachmentStore::open(docs[0]), AttachmentStore::OpenResult::Extracted);
        QCOMPARE(bytesOf(pathA), QByteArray("first, edited"));

        // Updates the rows that exist: the flag is cleared, the edited bytes are in the first
        // blob, the second is unchanged, and there are still two rows, not four.
        AttachmentStore::storeAll(docs, 1, OwnerTask);
        QVERIFY(!docs[0].blobChanged);
        QCOMPARE(rowOf(docs[0].docId).blob, QByteArray("first, edited"));
        QCOMPARE(rowOf(docs[1].docId).blob, QByteArray("second"));
        QCOMPARE(AttachmentStore::load(1, OwnerTask).size(), 2);

        // A copy saved elsewhere holds the stored bytes.
        QVERIFY(AttachmentStore::saveCopy(AttachmentStore::load(1, OwnerTask)[0], AppDir() + "out/saved.txt"));
        QCOMPARE(bytesOf(AppDir() + "out/saved.txt"), QByteArray("first, edited"));
    }

    void openingWhatIsGone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("link") << -1;
        QTest::newRow("copy") << 3;
    }
    void openingWhatIsGone()
    {
        QFETCH(int, kind);
        OpenedUrls opened;
        TestAccount acc("work");
        const QString source = makeFile(AppDir() + "src/report.txt", "r");
        Attachment d = NewAttachment(source, kind);
        QVERIFY(AttachmentStore::store(d, 1, OwnerTask));
        // The path depends on the kind: the source for a link, the file in the attachments folder
        // for a copy. Removing this one makes the second opening fail in both cases.
        const QString where = AttachmentStore::fileOf(d);
        QCOMPARE(AttachmentStore::open(d), AttachmentStore::OpenResult::Opened);
        QFile::remove(where);
        QString missing;
        QCOMPARE(AttachmentStore::open(d, &missing), AttachmentStore::OpenResult::Missing);
        QCOMPARE(missing, where);
        // Still the one URL from the first opening: a missing file is reported with its path and
        // never handed to the desktop.
        QCOMPARE(opened.urls.size(), 1);
    }

    void containingFolder()
    {
        TestAccount acc("work");
        const QString file = makeFile(AppDir() + "src/a.txt", "a");
        QCOMPARE(AttachmentStore::containingFolder(NewAttachment(file, AttachLink)), AppDir() + "src");
        // A linked folder is its own containing folder; the parent is taken only for files.
        QCOMPARE(AttachmentStore::containingFolder(NewAttachment(AppDir() + "src", AttachLink)), AppDir() + "src");
        Attachment copy = NewAttachment(file, AttachCopy, "sub/");
        // The copy exists in sub/ only after storing, and the folder is then the one of the copy,
        // not of the source.
        QVERIFY(AttachmentStore::store(copy, 1, OwnerTask));
        QCOMPARE(AttachmentStore::containingFolder(copy), Account().attachDir + "sub");
        // An empty result tells the caller that there is no file whose folder could be shown.
        QVERIFY(AttachmentStore::containingFolder(NewAttachment(AppDir() + "gone.txt", AttachLink)).isEmpty());
    }
};

QM_TEST_MAIN(TestAttachments)
#include "tst_attachments.moc"
