// Paths, folders, text files, resources, database files and the proxy list.
#include "support/TestMain.h"

#include "core/FileRoutines.h"
#include "platform/Database.h"
#include "platform/Gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardItem>
#include <QTemporaryDir>

namespace {

// Writes bytes as the whole content of a file. Missing parent folders are made first, so a test
// can lay out a tree just by naming its files, and WriteOnly truncates, so a longer file already
// at that path leaves no tail.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array both for an empty file and for one that cannot be opened. Tests that need
// to tell the two apart also ask QFileInfo::exists or list the folder.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Captions of the children of an item, folders shown as "name/" with their
// own children in brackets.
QString describe(const QStandardItem* item)
{
    QStringList parts;
    for (int i = 0; i < item->rowCount(); ++i) {
        const QStandardItem* c = item->child(i);
        QString s = c->text();
        // The slash comes from asking the disk about the path kept in Qt::UserRole, not from the
        // caption. An item with a missing or wrong path therefore loses its slash and fails the
        // comparison.
        if (QFileInfo(c->data(Qt::UserRole).toString()).isDir()) s += QLatin1Char('/');
        if (c->rowCount()) s += QLatin1Char('[') + describe(c) + QLatin1Char(']');
        parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

// Sets proxy variables for one test and restores the environment after it.
class ProxyEnv {
public:
    // Both spellings are listed because variable names are case-sensitive on Unix. The order ties
    // the names to the entries of saved_ and had_, which are matched by position.
    static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                              "ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY"};
    ProxyEnv()
    {
        for (const char* n : kNames) {
            saved_ << qgetenv(n);
            // qgetenv returns an empty array both for an unset variable and for one set to
            // nothing, so whether it was set has to be kept separately.
            had_ << qEnvironmentVariableIsSet(n);
            qunsetenv(n);
        }
    }
    // Walks the names in the constructor's order. A variable that was unset before is unset again,
    // which also removes values the test itself put there.
    ~ProxyEnv()
    {
        int i = 0;
        for (const char* n : kNames) {
            if (had_.at(i)) qputenv(n, saved_.at(i)); else qunsetenv(n);
            ++i;
        }
    }
private:
    QList<QByteArray> saved_;
    QList<bool> had_;
};

} // namespace

// The tests share one temporary folder, which lives as long as this object, so nearly every test
// works under names of its own inside it (f1, del, links, csrc, tree). Several tests count on the
// folder "no" being absent and expect failure from paths below it; a new test must not create it.
// Functions ending in _data fill the table whose rows the function of the same name then runs
// through, once per row.
class TestFileRoutines : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // Ends with a slash, so tests append relative names directly.
    QString root() const { return tmp.path() + QLatin1Char('/'); }

private Q_SLOTS:
    // One table serves four routines; the first column says which of them pathParts calls for the
    // row.
    void pathParts_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder of a path") << "FolderOf" << "/a/b/c.txt" << "/a/b/";
        QTest::newRow("folder of a bare name") << "FolderOf" << "c.txt" << "";
        // A backslash counts as a separator and is kept as written, not turned into a slash.
        QTest::newRow("folder of an old path") << "FolderOf" << "data\\sub\\a.png" << "data\\sub\\";
        // The trailing slash marks the whole path as a folder, so nothing is cut off; for the same
        // path FileNameOf has no name to give.
        QTest::newRow("folder of a folder") << "FolderOf" << "/a/b/" << "/a/b/";
        QTest::newRow("name of blanks") << "FileNameOf" << "   " << "";
        QTest::newRow("name of a path") << "FileNameOf" << "/a/b/c d.txt" << "c d.txt";
        QTest::newRow("name of an old path") << "FileNameOf" << "data\\sub\\a.png" << "a.png";
        QTest::newRow("name of a folder") << "FileNameOf" << "/a/b/" << "";
        QTest::newRow("ext in capitals") << "FileExtOf" << "/home/u/A.TXT" << "txt";
        QTest::newRow("ext none") << "FileExtOf" << "/home/u/readme" << "";
        // The last dot counts only after the last separator: "u.d" is a folder, so "readme" has no
        // extension. The row with "x.d\pic.JPG" asks the same of backslashes.
        QTest::newRow("ext dot in folder only") << "FileExtOf" << "/home/u.d/readme" << "";
        QTest::newRow("ext last of several") << "FileExtOf" << "a.tar.GZ" << "gz";
        QTest::newRow("ext of old path") << "FileExtOf" << "x.d\\pic.JPG" << "jpg";
        QTest::newRow("slash added") << "WithBackslash" << "/a" << "/a/";
        QTest::newRow("slash kept") << "WithBackslash" << "/a/" << "/a/";
        QTest::newRow("backslash kept") << "WithBackslash" << "a\\" << "a\\";
        // A separator added to an empty path would turn it into "/", the root folder.
        QTest::newRow("empty stays empty") << "WithBackslash" << "" << "";
    }
    void pathParts()
    {
        QFETCH(QString, routine);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The last branch has no test of its own, so a routine name that matches none of the three
        // before it runs WithBackslash.
        QString got = routine == "FolderOf"   ? FolderOf(path)
                      : routine == "FileNameOf" ? FileNameOf(path)
                      : routine == "FileExtOf"  ? FileExtOf(path)
                                                : WithBackslash(path);
        QCOMPARE(got, expected);
    }

    void folderOfProgram()
    {
        // The bare word "program" is a special case that stands for the folder of the running
        // executable. Other bare names, such as "c.txt" in the table above, give an empty folder.
        QCOMPARE(FolderOf("program"), QCoreApplication::applicationDirPath() + "/");
    }

    // Folders are made up to the last separator. With "f1/a/b/" that includes b itself, while in
    // "f2/x/y/file.txt" the last part is taken as a file name and not created.
    void forceFolderOf()
    {
        QVERIFY(ForceFolderOf(root() + "f1/a/b/"));
        QVERIFY(QFileInfo(root() + "f1/a/b").isDir());

        QVERIFY(ForceFolderOf(root() + "f2/x/y/file.txt"));
        QVERIFY(QFileInfo(root() + "f2/x/y").isDir());
        QVERIFY(!QFileInfo::exists(root() + "f2/x/y/file.txt"));

        // An old path with "\" makes nested folders, not one odd name.
        QVERIFY(ForceFolderOf(root() + "f3\\p\\q.png"));
        QVERIFY(QFileInfo(root() + "f3/p").isDir());
        QVERIFY(!QFileInfo::exists(root() + "f3/p/q.png"));
    }

    // Entries whose names start with a dot survive, and so do the folders that hold them. The
    // result is true only when the folder itself is gone, so the first call deletes what it can
    // and still returns false.
    void deleteFolderTree()
    {
        const QString t = root() + "del/";
        writeBytes(t + "a.txt", "a");
        writeBytes(t + "sub/b.txt", "b");
        writeBytes(t + "sub/deeper/c.txt", "c");
        writeBytes(t + "kept/.keep", "");
        writeBytes(t + "kept/gone.txt", "x");
        writeBytes(t + ".hidden/inside.txt", "h");
        QVERIFY(!DeleteFolderTree(t));
        QVERIFY(!QFileInfo::exists(t + "a.txt"));
        QVERIFY(!QFileInfo::exists(t + "sub"));
        QVERIFY(QFileInfo::exists(t + "kept/.keep"));
        // Only the dotted file holds "kept" in place; its ordinary neighbour is deleted all the
        // same.
        QVERIFY(!QFileInfo::exists(t + "kept/gone.txt"));
        QVERIFY(QFileInfo::exists(t + ".hidden/inside.txt"));
        QVERIFY(QFileInfo(t).isDir());

        // Without the dotted entries the folder goes, given with or without
        // its trailing separator.
        const QString u = root() + "del2";
        writeBytes(u + "/x/y.txt", "y");
        QVERIFY(DeleteFolderTree(u));
        QVERIFY(!QFileInfo::exists(u));
    }

    // Links inside the tree are removed as links and never followed, so what they point to stays.
    // They do not keep the folder alive either: the call returns true and the folder is gone.
    void deleteFolderTreeStaysInside()
    {
        const QString outside = root() + "outside/";
        writeBytes(outside + "precious.txt", "p");
        const QString t = root() + "links/";
        QDir().mkpath(t);
        QVERIFY(QFile::link(outside, t + "dirlink"));
        QVERIFY(QFile::link(outside + "precious.txt", t + "filelink"));
        QVERIFY(DeleteFolderTree(t));
        QVERIFY(!QFileInfo::exists(t));
        QCOMPARE(readBytes(outside + "precious.txt"), QByteArray("p"));

        // A folder that is itself a link, a blank path and the root are refused.
        QVERIFY(QFile::link(outside, root() + "toplink"));
        QVERIFY(!DeleteFolderTree(root() + "toplink"));
        // The trailing slash matters because the system then resolves the link and sees the target
        // folder, which would hide that the path is a link.
        QVERIFY(!DeleteFolderTree(root() + "toplink/"));
        QVERIFY(QFileInfo::exists(outside + "precious.txt"));
        QVERIFY(!DeleteFolderTree("  "));
        // This passes the real root folder, so the refusal has to come before anything is deleted.
        QVERIFY(!DeleteFolderTree("/"));
    }

    // The meaning of the target depends on whether it is already a folder: if so, the copy goes
    // inside it under the source's name, otherwise the target is the copy's new name. Dotted files
    // are copied too, unlike in DeleteFolderTree, which leaves them alone.
    void copyFolder()
    {
        const QString src = root() + "csrc/";
        writeBytes(src + "one.txt", "1");
        writeBytes(src + "inner/two.txt", "22");
        writeBytes(src + ".dot", "d");

        // Into an existing folder: the copy goes in under its own name.
        const QString into = root() + "cdest/";
        QDir().mkpath(into);
        // Longer than the one byte that replaces it, so a copy that wrote over the start without
        // truncating would show.
        writeBytes(into + "csrc/one.txt", "old and longer");
        QVERIFY(CopyFolder(root() + "csrc", into));
        QCOMPARE(readBytes(into + "csrc/one.txt"), QByteArray("1"));
        QCOMPARE(readBytes(into + "csrc/inner/two.txt"), QByteArray("22"));
        QCOMPARE(readBytes(into + "csrc/.dot"), QByteArray("d"));

        // To a new name: the copy takes that name.
        QVERIFY(CopyFolder(root() + "csrc", root() + "cnew/deep/copy"));
        QCOMPARE(readBytes(root() + "cnew/deep/copy/inner/two.txt"), QByteArray("22"));

        // A single file, into a folder and to a new name.
        QVERIFY(CopyFolder(src + "one.txt", into));
        QCOMPARE(readBytes(into + "one.txt"), QByteArray("1"));
        QVERIFY(CopyFolder(src + "one.txt", root() + "cfile/renamed.txt"));
        QCOMPARE(readBytes(root() + "cfile/renamed.txt"), QByteArray("1"));

        QVERIFY(!CopyFolder(root() + "nothere", into));
        // The target "inner" exists, so the copy would land in "inner/csrc" and then meet itself
        // while walking the source. The next check makes sure the refusal comes before that folder
        // is made.
        QVERIFY(!CopyFolder(root() + "csrc", src + "inner")); // inside itself
        QVERIFY(!QFileInfo::exists(src + "inner/csrc"));
    }

    // The third argument chooses whether files are listed beside the folders. Dotted entries are
    // left out either way, which is why "a", holding just .keep, appears without brackets.
    void fillFolderTree()
    {
        const QString t = root() + "tree/";
        writeBytes(t + "b/b1.txt", "");
        writeBytes(t + "b/bb/x.txt", "");
        writeBytes(t + "a/.keep", "");
        writeBytes(t + ".git/config", "");
        writeBytes(t + "top.txt", "");

        QStandardItem folders("root");
        FillFolderTree(&folders, t, false);
        QCOMPARE(describe(&folders), QString("a/ b/[bb/]"));
        // Each item carries its absolute path without a trailing slash.
        QCOMPARE(folders.child(1)->child(0)->data(Qt::UserRole).toString(), QFileInfo(t + "b/bb").absoluteFilePath());

        QStandardItem all("root");
        FillFolderTree(&all, t, true);
        // Files and folders are sorted together by name: "b1.txt" comes before "bb", which a
        // folders-first order would reverse.
        QCOMPARE(describe(&all), QString("a/ b/[b1.txt bb/[x.txt]] top.txt"));

        QStandardItem none("root");
        // QDir takes an empty path for the current folder, so without a special case this would
        // list wherever the test was started.
        FillFolderTree(&none, QString(), true);
        QCOMPARE(none.rowCount(), 0);
    }

    // Text is stored in GBK with one line end added. Reading turns each line end into a space and
    // adds one after the last line too, so "中文 line" comes back with a trailing space.
    void textFiles()
    {
        const QString p = root() + "text.txt";
        WriteTextFile(p, QStringLiteral("中文 line"));
        QCOMPARE(readBytes(p), Gbk::encode(QStringLiteral("中文 line")) + "\n");
        QCOMPARE(ReadTextFile(p), QStringLiteral("中文 line "));

        writeBytes(p, "a\r\nb\rc\nd");
        // A CR LF pair, a lone CR and a lone LF each count as one line end. Taking the pair as two
        // would give "a  b".
        QCOMPARE(ReadTextFile(p), QString("a b c d "));
        writeBytes(p, "x\n\ny\n");
        // The empty middle line still adds its space: "x " + " " + "y " gives two spaces between x
        // and y.
        QCOMPARE(ReadTextFile(p), QString("x  y "));
        writeBytes(p, "");
        // An empty file has no line at all, so no space is added.
        QCOMPARE(ReadTextFile(p), QString());

        QVERIFY_THROWS_EXCEPTION(FileError, ReadTextFile(root() + "missing.txt"));
        QVERIFY_THROWS_EXCEPTION(FileError, ReadTextFile(root()));
        QVERIFY_THROWS_EXCEPTION(FileError, WriteTextFile(root() + "no/such/folder/x.txt", "x"));
    }

    void resources()
    {
        // A picture built into Qt Widgets, so the test needs no resource file of its own. The
        // direct read below supplies the bytes to compare with.
        const QString res = ":/qt-project.org/qmessagebox/images/qtlogo-64.png";
        QFile direct(res);
        QVERIFY(direct.open(QIODevice::ReadOnly));
        const QByteArray bytes = direct.readAll();
        QVERIFY(bytes.startsWith("\x89PNG"));

        // Starts with content to show that loading appends and does not replace, and that a failed
        // load leaves the array as it was.
        QByteArray stream("head");
        QVERIFY(LoadResourceStream(res, stream));
        QCOMPARE(stream, QByteArray("head") + bytes);
        QVERIFY(!LoadResourceStream(":/no/such/resource", stream));
        QCOMPARE(stream, QByteArray("head") + bytes);

        const QString out = root() + "res.png";
        writeBytes(out, QByteArray(100000, 'x')); // replaced, not appended to
        QVERIFY(SaveResourceToFile(res, out));
        QCOMPARE(readBytes(out), bytes);
        // Files in Qt resources are read-only, and QFile::copy would pass that mode on to the
        // copy.
        QVERIFY(QFileInfo(out).isWritable());
        QVERIFY(!SaveResourceToFile(":/no/such/resource", root() + "none.bin"));
        // A missing resource must be noticed before the target is opened, or an empty file would
        // be left.
        QVERIFY(!QFileInfo::exists(root() + "none.bin"));
        QVERIFY(!SaveResourceToFile(res, root() + "no/such/folder/x.png"));
    }

    // A file written piece by piece replaces the old one only when it is
    // committed whole; a cancel, a tick that stops the flush or an end
    // before the commit leave the old file (or no file) and nothing beside it.
    void binaryFileInSteps_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("old");
        // Five endings, each with and without an earlier file, make ten rows. The names are
        // matched literally in binaryFileInSteps; "no commit" has no branch there and simply falls
        // through.
        for (const char* end : {"commit", "commit ticking", "cancel", "tick stops", "no commit"}) {
            QTest::newRow(qPrintable(QString("%1, new file").arg(end))) << QString(end) << false;
            QTest::newRow(qPrintable(QString("%1, over a file").arg(end))) << QString(end) << true;
        }
    }
    void binaryFileInSteps()
    {
        QFETCH(QString, end);
        QFETCH(bool, old);
        // A folder of its own for each row, so the listing at the end can name exactly what may be
        // there.
        QTemporaryDir dir;
        const QString path = dir.filePath("out.rtf");
        if (old) writeBytes(path, "old bytes");
        // One piece is large and one is empty; an empty write has to count as a success.
        const QByteArray pieces[] = {"{\\rtf1 ", QByteArray(300000, 'x'), "", "}\r\n"};
        int ticks = 0;
        bool committed = false;
        {
            // Lives in an inner block so that its destructor has run before the final checks. For
            // "no commit" that destructor is what ends the unfinished write.
            BinaryFileInSteps file(path);
            QString why;
            QVERIFY2(file.open(&why), qPrintable(why));
            for (const QByteArray& piece : pieces) QVERIFY(file.write(piece));
            if (end == "commit") {
                QVERIFY2(file.commit(&why), qPrintable(why));
                committed = true;
            } else if (end == "commit ticking") {
                // The tick is called during the commit and returns true to go on. ++ticks > 0
                // holds on each call, so the count proves that the tick was used without stopping
                // anything.
                QVERIFY2(file.commit(&why, [&ticks] { return ++ticks > 0; }), qPrintable(why));
                QVERIFY(ticks > 0);
                committed = true;
            } else if (end == "cancel") {
                file.cancel();
                QVERIFY(!file.commit(&why));
            } else if (end == "tick stops") {
                // ++ticks < 1 is already false on the first call (1 < 1), so the commit is stopped
                // at once and has to give a reason.
                QVERIFY(!file.commit(&why, [&ticks] { return ++ticks < 1; }));
                QVERIFY(!why.isEmpty());
            }
            // Until the commit the old file is untouched.
            if (!committed) QCOMPARE(readBytes(path), old ? QByteArray("old bytes") : QByteArray());
        }
        const QByteArray whole = pieces[0] + pieces[1] + pieces[2] + pieces[3];
        if (committed) QCOMPARE(readBytes(path), whole);
        else if (old) QCOMPARE(readBytes(path), QByteArray("old bytes"));
        // Hidden and system files are listed as well, to catch a temporary file left beside the
        // target. For a new file that was not committed the folder must be empty.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 committed || old ? QStringList{"out.rtf"} : QStringList());
    }

    // After a failed open the object stays usable but refuses: write and commit return false, and
    // the missing folder is not created.
    void binaryFileInStepsRefusals()
    {
        // No folder: nothing opens, nothing is written.
        BinaryFileInSteps nowhere(root() + "no/such/folder/x.rtf");
        QString why;
        QVERIFY(!nowhere.open(&why));
        QVERIFY(!why.isEmpty());
        QVERIFY(!nowhere.write("x"));
        QVERIFY(!nowhere.commit(&why));
        QVERIFY(!QFileInfo::exists(root() + "no/such/folder"));
        // An export outside the data folder keeps the mode of the file it replaces.
        QTemporaryDir dir;
        const QString path = dir.filePath("shared.txt");
        writeBytes(path, "old");
        // A replacement written as a new file would start with a mode of its own, so the old
        // file's mode has to be carried over. Reading by others is the bit checked after the
        // commit.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
        BinaryFileInSteps shared(path);
        QVERIFY(shared.open());
        QVERIFY(shared.write("new"));
        QVERIFY(shared.commit());
        QCOMPARE(readBytes(path), QByteArray("new"));
        QVERIFY(QFile::permissions(path).testFlag(QFileDevice::ReadOther));
    }

    // A database made with a key opens with that key alone; a wrong key and an empty one are both
    // refused. An empty key at creation gives a file that opens without one.
    void createDatabase()
    {
        const QString keyed = root() + "created.db";
        CreateDatabaseFile(keyed, "s3cret");
        QVERIFY(QFileInfo(keyed).size() > 0);
        Database db;
        QVERIFY(db.open(keyed, "s3cret"));
        QVERIFY(db.tables().isEmpty());
        db.close();
        QVERIFY(!db.open(keyed, QByteArray()));
        QVERIFY(!db.open(keyed, "wrong"));

        const QString plain = root() + "plain.db";
        CreateDatabaseFile(plain, QByteArray());
        QVERIFY(db.open(plain, QByteArray()));
        db.close();

        // Creating never overwrites: an existing path throws, and opening with the first key
        // afterwards shows that the file was not rekeyed.
        QVERIFY_THROWS_EXCEPTION(FileError, CreateDatabaseFile(keyed, "other"));
        QVERIFY(db.open(keyed, "s3cret")); // the existing file is untouched
        db.close();
        QVERIFY_THROWS_EXCEPTION(FileError, CreateDatabaseFile(root() + "no/folder/x.db", "k"));
        QVERIFY(!QFileInfo::exists(root() + "no/folder/x.db"));
    }

    void compactDatabase()
    {
        const QString missing = root() + "missing.db";
        // Compacting must not create the file it is asked to shrink, though opening a database in
        // CreateIfMissing mode would.
        QVERIFY(!CompactDatabaseFile(missing, "k"));
        QVERIFY(!QFileInfo::exists(missing));

        const QString p = root() + "compact.db";
        {
            // Opened in an inner block so that the connection is closed before the size is taken
            // and CompactDatabaseFile opens the file itself.
            Database db;
            QVERIFY(db.open(p, "k3y", Database::Mode::CreateIfMissing));
            QVERIFY(db.exec("create table t (id integer primary key autoincrement, name text, b blob)"));
            Transaction tr(db);
            // Ids start at 1, so the row made with i has id i + 1: id 7 holds "名6" and 500 bytes
            // of value 6. Deleting the even ids leaves 250 rows, 7 among them.
            for (int i = 0; i < 500; ++i)
                QVERIFY(db.exec("insert into t (name, b) values (?, ?)",
                                {QStringLiteral("名%1").arg(i), QByteArray(500, char(i))}));
            QVERIFY(tr.commit());
            QVERIFY(db.exec("delete from t where id % 2 = 0"));
        }
        // Deleting rows frees space inside the file without returning it, so there is something
        // for the compaction to win.
        const qint64 before = QFileInfo(p).size();
        QVERIFY(!CompactDatabaseFile(p, "wrong"));
        QVERIFY(CompactDatabaseFile(p, "k3y"));
        QVERIFY(QFileInfo(p).size() < before);

        Database db;
        // The rewritten file must still be keyed; opening it without a key has to fail.
        QVERIFY(!db.open(p, QByteArray()));
        QVERIFY(db.open(p, "k3y"));
        QCOMPARE(db.scalar("select count(*) from t").toInt(), 250);
        QCOMPARE(db.scalar("select name from t where id = 7").toString(), QStringLiteral("名6"));
        QCOMPARE(db.scalar("select b from t where id = 7").toByteArray(), QByteArray(500, char(6)));
    }

    // Entries are separated by ";" and may name a scheme before "=". An empty host with port 0
    // means no proxy for the scheme asked for.
    void httpProxy_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("per-scheme") << "http=proxy:3128;ftp=x:21" << "http" << "proxy" << 3128;
        QTest::newRow("per-scheme, other entry") << "http=proxy:3128;ftp=x:21" << "ftp" << "x" << 21;
        QTest::newRow("https before http") << "https=s:443;http=p:8080" << "http" << "p" << 8080;
        QTest::newRow("per-scheme, none for it") << "ftp=x:21" << "http" << "" << 0;
        QTest::newRow("plain") << "proxy:3128" << "http" << "proxy" << 3128;
        // Without a port the entry is dropped altogether, whereas an unusable port in the rows
        // below keeps the host and gives port 0.
        QTest::newRow("host without port") << "proxy" << "http" << "" << 0;
        QTest::newRow("url") << "http://proxy:3128/" << "http" << "proxy" << 3128;
        // Scheme, user, password and path are stripped, leaving host and port.
        QTest::newRow("url with user") << "http://u:pw@proxy:8080/x" << "http" << "proxy" << 8080;
        QTest::newRow("per-scheme url") << "http=http://proxy:3128/;https=b:1" << "http" << "proxy" << 3128;
        QTest::newRow("port no number") << "proxy:abc" << "http" << "proxy" << 0;
        // 70000 is above 65535, the highest port, and is treated like text that is no number.
        QTest::newRow("port out of range") << "proxy:70000" << "http" << "proxy" << 0;
        QTest::newRow("empty") << "" << "http" << "" << 0;
    }
    void httpProxy()
    {
        QFETCH(QString, list);
        QFETCH(QString, scheme);
        QFETCH(QString, host);
        QFETCH(int, port);
        HttpProxy p = ParseHttpProxy(list, scheme);
        QCOMPARE(p.host, host);
        QCOMPARE(p.port, port);
    }

    void proxyFromEnvironment()
    {
        ProxyEnv env;
        QCOMPARE(GetProxyList(), QString());
        QCOMPARE(GetHttpProxy().host, QString());

        // Both spellings are set with different hosts: the lower-case one must win.
        qputenv("HTTP_PROXY", "http://upper:1/");
        qputenv("http_proxy", "http://cache.lan:3128/");
        qputenv("all_proxy", "http://every:8000");
        HttpProxy p = GetHttpProxy("http");
        QCOMPARE(p.host, QString("cache.lan"));
        QCOMPARE(p.port, 3128);
        // No https variable is set, so all_proxy is used; the http entry must not be borrowed.
        p = GetHttpProxy("https");
        QCOMPARE(p.host, QString("every"));
        QCOMPARE(p.port, 8000);

        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        // A SOCKS proxy cannot serve as an HTTP proxy, so the list stays empty.
        qputenv("all_proxy", "socks5://tor:9050");
        QCOMPARE(GetProxyList(), QString());
    }
};

QM_TEST_MAIN(TestFileRoutines)
#include "tst_fileroutines.moc"
