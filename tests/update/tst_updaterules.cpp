// The update program's rules without its window: the announced build, the
// installed build, the update list, where a file may go and where it may come
// from, and the all-or-nothing install.
#include "support/TestMain.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "platform/InstallJournal.h"
#include "update/StagedInstall.h"
#include "update/UpdateList.h"
#include "update/UpdatePaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

using namespace updater;

namespace {

// Checks the rules by calling them directly, with tables of input where a rule has many cases. The
// first tests turn text into values: digits into a build number, XML into entries, a DeskFile into
// a target path, a FileName into an address. The later ones work on real files in a program folder
// under the test home, where StagedInstall goes through prepare, staged files, install and clear
// in that order. A refused text shows as 0, -1 or an empty result, while prepare and install
// return false. The test home is reset before each test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A QVERIFY that fails here leaves only this helper: the failure is recorded, but the calling
    // test runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one, so a comparison with
    // empty bytes fails for a missing file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Has the shape of a SHA-256 in hex, 64 digits, which is enough where the list is parsed and no
// file is hashed.
const QByteArray kDigest = QByteArray(64, 'a');

// toHex() gives lower-case digits.
QByteArray sha256Hex(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

} // namespace

class TestUpdateRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so links and
    // settings made for one row are gone in the next.
    void init() { TestHome::reset(); }

    void latestBuild_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("build");
        QTest::newRow("number and line break") << QByteArray("541\r\n") << 541;
        // The digits are joined across what stands between them: 5, 4 and 1 give 541.
        QTest::newRow("digits among text") << QByteArray("Build 5.4.1") << 541;
        QTest::newRow("no digit") << QByteArray("abc") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("nine digits") << QByteArray("999999999") << 999999999;
        QTest::newRow("ten digits") << QByteArray("9999999999") << 0;
        // The limit is the count of digits, not the range of int: 1000000000 would fit, yet ten
        // digits give 0.
        QTest::newRow("ten digits that fit an int") << QByteArray("Build 1.000.000.000") << 0;
        QTest::newRow("many digits") << QByteArray("12345678901234567890") << 0;
    }
    void latestBuild()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, build);
        QCOMPARE(LatestBuildFromText(text), build);
    }

    // Stricter than the announced build: apart from spaces around it, the whole argument must be a
    // number. "54x" gives 0, not 54, and so does a number too large for an int.
    void installedBuild()
    {
        QCOMPARE(InstalledBuildFromArgument("540"), 540);
        QCOMPARE(InstalledBuildFromArgument(" 540 "), 540);
        QCOMPARE(InstalledBuildFromArgument("abc"), 0);
        QCOMPARE(InstalledBuildFromArgument("54x"), 0);
        QCOMPARE(InstalledBuildFromArgument(""), 0);
        QCOMPARE(InstalledBuildFromArgument("99999999999"), 0);
    }

    void updateListInDocumentOrder()
    {
        // Six elements, four entries. The one without a FileName and the one with a blank FileName
        // are dropped; the element called "anything" counts, so an entry is known by its children
        // and not by its own name.
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<UpdateList>"
                               "<File><FileName>bin/b.bin</FileName><DeskFile>lib/b.bin</DeskFile>"
                               "<Size>12</Size><Sha256>" + kDigest.toUpper() + "</Sha256></File>"
                               "<anything><FileName>a.bin</FileName><Size>3</Size><Sha256>" + kDigest +
                               "</Sha256></anything>"
                               "<File><FileName>c.bin</FileName><DeskFile></DeskFile></File>"
                               "<File><DeskFile>no-name.bin</DeskFile><Size>1</Size></File>"
                               "<File><FileName> </FileName></File>"
                               "<File><FileName>d.bin</FileName><Size>-4</Size><Sha256>xyz</Sha256></File>"
                               "</UpdateList>";
        bool readable = false;
        const QList<UpdateEntry> list = ParseUpdateList(xml, &readable);
        QVERIFY(readable);
        QCOMPARE(list.size(), 4);
        QCOMPARE(list[0].fileName, QStringLiteral("bin/b.bin"));
        QCOMPARE(list[0].deskFile, QStringLiteral("lib/b.bin"));
        QCOMPARE(list[0].size, 12);
        // The list gave this digest in capitals; it comes back in lower case, the form toHex()
        // gives.
        QCOMPARE(list[0].sha256, kDigest);
        QCOMPARE(list[1].fileName, QStringLiteral("a.bin"));
        QCOMPARE(list[1].deskFile, QStringLiteral("a.bin"));
        // An empty DeskFile stands for the FileName; what is missing stays so.
        QCOMPARE(list[2].deskFile, QStringLiteral("c.bin"));
        QCOMPARE(list[2].size, -1);
        QVERIFY(list[2].sha256.isEmpty());
        // A negative Size and a Sha256 that is no digest read the same as missing ones, -1 and
        // empty, and the entry itself is kept.
        QCOMPARE(list[3].size, -1);
        QVERIFY(list[3].sha256.isEmpty());
    }

    void unreadableUpdateLists_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("readable");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("no XML") << QByteArray("<html>404") << false;
        // The first entry is complete, but the XML breaks after it, so the whole list is given up
        // rather than cut short.
        QTest::newRow("broken after an entry")
            << QByteArray("<l><f><FileName>a</FileName><Size>1</Size><Sha256>" + kDigest + "</Sha256></f><f>") << false;
        // Shows why the flag is needed: this list is empty as well, but it was read without error.
        QTest::newRow("no entry") << QByteArray("<UpdateList/>") << true;
    }
    void unreadableUpdateLists()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, readable);
        // Starts as the opposite of what is expected, so the test fails if the parser leaves the
        // flag unset.
        bool ok = !readable;
        QVERIFY(ParseUpdateList(xml, &ok).isEmpty());
        QCOMPARE(ok, readable);
    }

    void installTargets_data()
    {
        QTest::addColumn<QString>("deskFile");
        QTest::addColumn<QString>("target"); // under the program folder; empty: refused
        QTest::newRow("plain") << "a.bin" << "a.bin";
        QTest::newRow("sub-folder") << "res/style/a.png" << "res/style/a.png";
        // Backslashes count as separators and come out as slashes, which is also why "\x" below is
        // refused as an absolute path.
        QTest::newRow("backslashes") << "res\\a.png" << "res/a.png";
        QTest::newRow("parent") << "../x" << "";
        // Refused although it starts inside the program folder: after "res", the two parent steps
        // lead one level above it.
        QTest::newRow("parent inside") << "res/../../x" << "";
        QTest::newRow("dot") << "./a.bin" << "";
        QTest::newRow("absolute") << "/etc/x" << "";
        QTest::newRow("drive") << "C:\\x" << "";
        QTest::newRow("leading backslash") << "\\x" << "";
        QTest::newRow("empty segment") << "res//a" << "";
        QTest::newRow("account") << "data/a.lmz" << "";
        QTest::newRow("data folder") << "data" << "";
        // Protected names are compared without regard to case, even where the file system tells
        // "DATA" from "data".
        QTest::newRow("data in capitals") << "DATA/a.lmz" << "";
        QTest::newRow("settings") << "config.ini" << "";
        QTest::newRow("backup folder") << "bak/0101_a.lmz" << "";
        QTest::newRow("lock file") << "quillmarch.lock" << "";
        QTest::newRow("portable mark") << "portable" << "";
        QTest::newRow("staging folder") << ".update/new/0" << "";
        QTest::newRow("staging itself") << ".update" << "";
        // The protection covers the names given to staging folders that were moved aside, not just
        // ".update" itself.
        QTest::newRow("a staging folder kept aside") << ".update-20260304102030/old/0" << "";
        QTest::newRow("through a link out") << "out/x" << "";
        QTest::newRow("through a link to data") << "d/a.lmz" << "";
    }
    void installTargets()
    {
        QFETCH(QString, deskFile);
        QFETCH(QString, target);
        // A portable copy: the data folder is the program folder.
        const QString folder = AppDir();
        // The "backup folder" row depends on this setting: "bak" is the folder named here.
        IniFile(ConfigIniPath()).writeString("SYS", "BakPath", "bak");
        QDir().mkpath(folder + "data");
        // The two link rows look like plain relative paths. Following "out" leaves the program
        // folder, and following "d" ends in the data folder, so the text of the path alone cannot
        // decide them.
        QVERIFY(QFile::link(QDir::tempPath(), folder + "out"));
        QVERIFY(QFile::link(folder + "data", folder + "d"));
        const UpdatePaths paths(folder);
        QCOMPARE(paths.targetFor(deskFile), target.isEmpty() ? QString() : folder + target);
    }

    void dataFolderElsewhereIsProtectedToo()
    {
        // The program folder holds a link into the data folder.
        const QString program = TestHome::path() + "program/";
        // Here the program folder is not the data folder. "home/config.ini" names nothing
        // protected as seen from the program folder; the refusal has to come from the link and
        // where it leads.
        QDir().mkpath(program);
        QVERIFY(QFile::link(AppDir(), program + "home"));
        const UpdatePaths paths(program);
        QCOMPARE(paths.targetFor("a.bin"), program + "a.bin");
        QVERIFY(paths.targetFor("home/config.ini").isEmpty());
        QVERIFY(paths.targetFor("home/data/a.lmz").isEmpty());
        QVERIFY(paths.targetFor("home/data/backup/x").isEmpty());
    }

    void fileAddresses_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("url"); // empty: refused
        QTest::newRow("plain") << "http://127.0.0.1:8080/upd/" << "a.bin" << "http://127.0.0.1:8080/upd/a.bin";
        // The missing slash is added to the root; plain URL resolution would otherwise replace
        // "upd" with the file name.
        QTest::newRow("root without slash") << "http://127.0.0.1:8080/upd" << "a.bin" << "http://127.0.0.1:8080/upd/a.bin";
        // Each segment is encoded by itself, so "?" and "#" stay part of the name instead of
        // starting a query or fragment, and the backslash becomes a separator.
        QTest::newRow("segments encoded") << "https://example.org/u/" << "res\\墨 舟?#%.txt"
                                          << "https://example.org/u/res/%E5%A2%A8%20%E8%88%9F%3F%23%25.txt";
        QTest::newRow("localhost") << "http://localhost/" << "a" << "http://localhost/a";
        QTest::newRow("IPv6 loopback") << "http://[::1]:81/" << "a" << "http://[::1]:81/a";
        // As a relative reference, "//host2/x" would keep the scheme and switch to another host.
        QTest::newRow("other host") << "https://example.org/u/" << "//host2/x" << "";
        QTest::newRow("parent") << "https://example.org/u/" << "../x" << "";
        QTest::newRow("absolute") << "https://example.org/u/" << "/x" << "";
        QTest::newRow("plain http elsewhere") << "http://example.org/u/" << "a.bin" << "";
        QTest::newRow("ftp") << "ftp://127.0.0.1/u/" << "a.bin" << "";
        QTest::newRow("user in root") << "https://me@example.org/u/" << "a.bin" << "";
        QTest::newRow("no root") << "" << "a.bin" << "";
    }
    void fileAddresses()
    {
        QFETCH(QString, root);
        QFETCH(QString, fileName);
        QFETCH(QString, url);
        const QUrl u = UpdatePaths::fileUrl(UpdatePaths::rootFromSetting(root), fileName);
        // A refused root or name ends in an invalid QUrl, which is turned into the empty string
        // the table uses.
        QCOMPARE(u.isValid() ? u.toString(QUrl::FullyEncoded) : QString(), url);
    }

    // A step that fails half way puts back every file and removes the
    // folders made for new ones.
    void installIsAllOrNothing()
    {
        const QString folder = TestHome::path() + "program/";
        writeFile(folder + "a.bin", "old a");
        // The execute bit makes these permissions differ from those of a newly written file, so
        // the check after the second install means something.
        QVERIFY(QFile::setPermissions(folder + "a.bin", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QFileDevice::Permissions permissions = QFile::permissions(folder + "a.bin");
        // The third item below wants "c/inside.bin", which cannot be made while "c" is a file;
        // that is what makes the first install fail.
        writeFile(folder + "c", "a file stands where a folder goes");
        StagedInstall staging(folder);
        QVERIFY(staging.prepare());
        // Writes the bytes to staging slot i and describes them with their true size and digest,
        // so the items pass those checks. It needs a prepared staging folder.
        const auto item = [&](int i, const QByteArray& bytes, const QString& target) {
            writeFile(staging.stagedFile(i), bytes);
            return StagedInstall::Item{staging.stagedFile(i), folder + target, bytes.size(), sha256Hex(bytes)};
        };
        QVERIFY(!staging.install({item(0, "new a", "a.bin"), item(1, "new b", "sub/deeper/b.bin"),
                                  item(2, "new c", "c/inside.bin")}));
        QCOMPARE(readFile(folder + "a.bin"), QByteArray("old a"));
        // Both new levels, "sub" and "sub/deeper", have to go, not just the file in them.
        QVERIFY(!QFileInfo::exists(folder + "sub"));
        QCOMPARE(readFile(folder + "c"), QByteArray("a file stands where a folder goes"));
        staging.clear();
        QVERIFY(!QFileInfo::exists(folder + ".update"));

        // Installed whole: the replaced file keeps its permissions.
        QVERIFY(staging.prepare());
        // The same object is used again after clear(), this time without the item that cannot be
        // placed.
        QVERIFY(staging.install({item(0, "new a", "a.bin"), item(1, "new b", "sub/deeper/b.bin")}));
        QCOMPARE(readFile(folder + "a.bin"), QByteArray("new a"));
        QCOMPARE(readFile(folder + "sub/deeper/b.bin"), QByteArray("new b"));
        QCOMPARE(QFile::permissions(folder + "a.bin"), permissions);
        staging.clear();
        QVERIFY(!QFileInfo::exists(folder + ".update"));
    }

    // Something in the staging folder's place that is no plain folder is
    // never used nor followed: it is moved aside (said), and the run goes on.
    void stagingFolderIsNeverALink_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link") << true;
        QTest::newRow("a file") << false;
    }
    void stagingFolderIsNeverALink()
    {
        QFETCH(bool, link);
        const QString folder = TestHome::path() + "program/";
        writeFile(folder + "elsewhere/keep.txt", "keep");
        if (link) QVERIFY(QFile::link(folder + "elsewhere", folder + ".update"));
        else writeFile(folder + ".update", "a file");
        StagedInstall staging(folder);
        QString note;
        // Set to true beforehand, so prepare() has to write false itself: something odd in the
        // folder's place is not another run.
        bool busy = true;
        QVERIFY(staging.prepare(&note, &busy));
        QVERIFY(!busy);
        // The name starts with a dot, hence QDir::Hidden. The pattern needs the dash, so the new
        // ".update" is not counted.
        const QStringList aside = QDir(folder).entryList({".update-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
        QCOMPARE(aside.size(), 1);
        // It is the link itself that was renamed, not the folder it points to.
        QCOMPARE(QFileInfo(folder + aside.first()).isSymLink(), link);
        QVERIFY2(note.contains("不是普通文件夹") && note.contains(aside.first()), qPrintable(note));
        // isDir() follows links, so the second check is needed to show that ".update" is now a
        // real folder.
        QVERIFY(QFileInfo(folder + ".update/new").isDir() && !QFileInfo(folder + ".update").isSymLink());
        // If staging had gone through the link, its "new" folder would appear here beside
        // keep.txt.
        QCOMPARE(QDir(folder + "elsewhere").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"keep.txt"});
        QCOMPARE(readFile(folder + "elsewhere/keep.txt"), QByteArray("keep"));
        staging.clear();
        QVERIFY(!QFileInfo::exists(folder + ".update"));
    }

    // A new file never goes through a link, even one inside the program
    // folder: the install refuses it before anything changes.
    void installNeverGoesThroughALink()
    {
        const QString folder = TestHome::path() + "program/";
        writeFile(folder + "real/b.bin", "old b");
        QVERIFY(QFile::link(folder + "real", folder + "alias"));
        StagedInstall staging(folder);
        QVERIFY(staging.prepare());
        writeFile(staging.stagedFile(0), "new b");
        QString why;
        // Size 5 and the digest are right for "new b", which leaves the link in the target path as
        // the reason for the refusal.
        QVERIFY(!staging.install({{staging.stagedFile(0), folder + "alias/b.bin", 5, sha256Hex("new b")}}, &why));
        QVERIFY2(why.contains("要经过链接“" + QDir::toNativeSeparators(folder + "alias") + "”"), qPrintable(why));
        QCOMPARE(readFile(folder + "real/b.bin"), QByteArray("old b"));
        staging.clear();
    }

    // One update at a time: the staging folder is held while a run lasts,
    // and a held one is not touched by a start that finishes journals.
    void stagingFolderIsHeldByOneRun()
    {
        const QString folder = TestHome::path() + "program/";
        QDir().mkpath(folder);
        StagedInstall first(folder);
        QVERIFY(first.prepare());
        writeFile(first.stagedFile(0), "a download under way");
        // Both objects live in one process, so the hold has to keep out a second object, not just
        // a second process.
        StagedInstall second(folder);
        bool busy = false;
        QVERIFY(!second.prepare(nullptr, &busy));
        QVERIFY(busy);
        // Finishing an interrupted install reports Busy and leaves the folder alone; the download
        // must still be there afterwards.
        QCOMPARE(InstallJournal::finishInterrupted(folder), InstallJournal::Outcome::Busy);
        QCOMPARE(readFile(first.stagedFile(0)), QByteArray("a download under way"));
        first.clear();
        QVERIFY(!QFileInfo::exists(folder + ".update"));
        // The object that was turned away can try again once the first has let go.
        QVERIFY(second.prepare());
        second.clear();
    }
};

QM_TEST_MAIN(TestUpdateRules)
#include "tst_updaterules.moc"
