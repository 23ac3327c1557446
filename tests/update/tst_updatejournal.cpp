// The install journal left behind: a journal that cannot be read, or that
// the writer never makes, or whose paths lead out of the program folder,
// leaves the files alone and is said once; an interrupted install finished
// or taken back is told once; what an earlier run left never stands in the
// way of the next. (Kills during the install: tst_updatekill*,
// tst_updaterandomkill*.)
#include "UpdateFixture.h"
#include "support/HangWatch.h"
#include "support/TestHome.h"

#include "core/AccountService.h"
#include "platform/InstallJournal.h"

#include <QApplication>
#include <unistd.h>

using namespace updatetest;
using updater::UpdateWindow;

class TestUpdateJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        server_ = std::make_unique<LocalHttpServer>();
        prepareInstallation(*server_);
        server_->set("/soft.txt", {"200 OK", "541\n"});
        QVERIFY(useRealAccount());
    }
    void cleanup() { server_.reset(); }

    // A journal that cannot be read: nothing is renamed on a guess, the
    // staging folder with the replaced files is kept aside, said once, and
    // the next update runs.
    void unreadableJournalIsSaidOnce()
    {
        const QString folder = AppDir();
        writeFile(folder + "a.bin", "old a");
        writeFile(folder + ".update/journal", "{\"journal\": \"quillmarch-install\", \"items\": [");
        writeFile(folder + ".update/old/0", "old b");
        const auto before = snapshot(folder);
        QStringList firstLog;
        {
            UpdateWindow w(540, folder);
            firstLog = w.logLines();
        }
        QCOMPARE(firstLog.size(), 2);
        QVERIFY2(firstLog.last().startsWith("上次升级没有完成，其记录无法读取，程序文件保持原样。"), qPrintable(firstLog.last()));
        const QStringList aside = QDir(folder).entryList({".update-*"}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        QVERIFY(firstLog.last().contains(aside.first()));
        QCOMPARE(readFile(folder + aside.first() + "/old/0"), QByteArray("old b"));
        QCOMPARE(readFile(folder + "a.bin"), QByteArray("old a"));
        QVERIFY(!QFileInfo::exists(folder + ".update"));
        // Said once: the next start finds nothing to say.
        {
            UpdateWindow w(540, folder);
            QCOMPARE(w.logLines(), QStringList{"请先按“检查新版本”……"});
        }
        Q_UNUSED(before);

        const QByteArray a = "new a";
        server_->set("/upd/UpdateList.xml", {"200 OK", listXml({entryFor("a.bin", a)})});
        server_->set("/upd/a.bin", {"200 OK", a});
        MsgBoxAnswerer boxes;
        UpdateWindow w(540, folder);
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        QVERIFY(runUpdate(w, boxes));
        QCOMPARE(w.logLines().last(), QStringLiteral("升级完成......"));
        QCOMPARE(readFile(folder + "a.bin"), a);
    }

    // Journals the writer never makes, or whose paths lead out of the program
    // folder, are not carried out: the staging folder is moved aside, said
    // once, and not a file inside or outside the program folder changes.
    void refusedJournalsTouchNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a target through a link to a folder outside") << "link";
        QTest::newRow("a folder through a link to a folder outside") << "folder link";
        QTest::newRow("existed false on a file with its backup") << "existed";
        QTest::newRow("two entries on one backup") << "shared backup";
        QTest::newRow("a target twice") << "twice";
        QTest::newRow("a new file that is a link to a file outside") << "new link";
        QTest::newRow("a backup that is a link to a file outside") << "backup link";
        QTest::newRow("a backup that is another link than the target was") << "other link";
    }
    void refusedJournalsTouchNothing()
    {
        QFETCH(QString, kind);
        const QString folder = AppDir();
        const QString outside = TestHome::path() + "../outside-" + QString::number(QCoreApplication::applicationPid()) + "/";
        QDir(outside).removeRecursively();
        writeFile(outside + "keep.txt", "outside, kept");
        writeFile(outside + "new.bin", "new bytes");
        writeFile(folder + "a.bin", "old a");
        QVERIFY(QFile::link(QDir::cleanPath(outside), folder + "ext"));
        const QByteArray newBytes = "new bytes";
        const auto item = [&](const QByteArray& target, int n, int backup, bool existed) {
            return "{\"target\": \"" + target + "\", \"new\": \"new/" + QByteArray::number(n) + "\", \"backup\": \"old/" +
                   QByteArray::number(backup) + "\", \"existed\": " + (existed ? "true" : "false") + ", \"size\": \"" +
                   QByteArray::number(newBytes.size()) + "\", \"sha256\": \"" + sha256Hex(newBytes) + "\"}";
        };
        QList<QByteArray> items;
        QByteArray folders = "[]";
        if (kind == "link") {
            // The install had begun: the new file waits, the backup is made.
            items << item("ext/keep.txt", 0, 0, true);
            writeFile(folder + ".update/new/0", newBytes);
            writeFile(folder + ".update/old/0", "outside, kept");
        } else if (kind == "folder link") {
            items << item("ext/made/x.txt", 0, 0, false);
            folders = "[\"ext/made\"]";
            writeFile(folder + ".update/new/0", newBytes);
        } else if (kind == "existed") {
            // Taken back, it would remove quillmarch.
            items << item("quillmarch", 0, 0, false);
            writeFile(folder + ".update/old/0", "a backup");
        } else if (kind == "shared backup") {
            // Taken back, it would put a.bin's bytes into quillmarch.
            items << item("a.bin", 0, 0, true) << item("quillmarch", 1, 0, true);
            writeFile(folder + ".update/old/0", "old a");
        } else if (kind == "new link") {
            // Its digest is that of the file it leads to: carried forward,
            // a.bin would become the link.
            items << item("a.bin", 0, 0, true);
            QVERIFY(QDir().mkpath(folder + ".update/new"));
            QVERIFY(QFile::link(outside + "new.bin", folder + ".update/new/0"));
        } else if (kind == "backup link" || kind == "other link") {
            // The new file in place but not whole: taken back, a.bin would
            // become the link.
            QByteArray entry = item("a.bin", 0, 0, true);
            if (kind == "other link") {
                // The target was a link to the right folder, its backup leads outside.
                entry.replace("\"existed\": true", "\"existed\": true, \"link\": \"a.real\"");
                writeFile(folder + "a.real", "old a");
            }
            items << entry;
            QVERIFY(QDir().mkpath(folder + ".update/old"));
            QVERIFY(QFile::link(outside + "keep.txt", folder + ".update/old/0"));
        } else {
            items << item("a.bin", 0, 0, true) << item("a.bin", 1, 1, true);
            writeFile(folder + ".update/new/1", newBytes);
            writeFile(folder + ".update/old/0", "old a");
        }
        const QByteArray journal = "{\"journal\": \"quillmarch-install\", \"version\": 1, \"folders\": " + folders +
                                   ", \"items\": [" + items.join(", ") + "]}";
        writeFile(folder + ".update/journal", journal);
        const auto staging = snapshot(folder + ".update");
        auto inside = snapshot(folder);
        for (auto it = inside.begin(); it != inside.end();) it = it.key().startsWith(".update") ? inside.erase(it) : std::next(it);
        const auto beyond = snapshot(outside);

        QString message;
        QCOMPARE(InstallJournal::finishInterrupted(folder, &message), InstallJournal::Outcome::Unreadable);
        QVERIFY2(message.startsWith("上次升级没有完成，其记录无法读取，程序文件保持原样。"), qPrintable(message));
        QVERIFY(!QFileInfo::exists(folder + ".update"));
        const QStringList aside = QDir(folder).entryList({".update-*"}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        QVERIFY(message.contains(aside.first()));
        // The staging folder is kept whole, the rest as it was.
        auto kept = snapshot(folder + aside.first());
        kept.remove("lock");
        QCOMPARE(kept, staging);
        auto now = snapshot(folder);
        for (auto it = now.begin(); it != now.end();) it = it.key().startsWith(".update") ? now.erase(it) : std::next(it);
        QCOMPARE(now, inside);
        QCOMPARE(snapshot(outside), beyond);
        QVERIFY(!QFileInfo::exists(outside + "made"));
        QVERIFY(QFileInfo(folder + "ext").isSymLink());
        QVERIFY(!QFileInfo(folder + "a.bin").isSymLink());
        // Said once.
        QCOMPARE(InstallJournal::finishInterrupted(folder, &message), InstallJournal::Outcome::Nothing);
        QDir(outside).removeRecursively();
    }

    // A file in a target's place is the new one only by its own bytes: a
    // link there, though it leads to bytes of the right digest, is not what
    // the install put, and the install is taken back. A target that was a
    // link comes back as that link.
    void digestsNeverFollowLinks_data()
    {
        QTest::addColumn<bool>("targetWasLink");
        QTest::newRow("the target was a file") << false;
        QTest::newRow("the target was a link") << true;
    }
    void digestsNeverFollowLinks()
    {
        QFETCH(bool, targetWasLink);
        const QString folder = AppDir();
        const QString outside = TestHome::path() + "../elsewhere-" + QString::number(QCoreApplication::applicationPid()) + "/";
        QDir(outside).removeRecursively();
        const QByteArray newBytes = "new a";
        writeFile(outside + "a.bin", newBytes);
        writeFile(folder + "a.real", "old a");
        QVERIFY(QDir().mkpath(folder + ".update/old"));
        if (targetWasLink) QVERIFY(QFile::link("a.real", folder + ".update/old/0"));
        else writeFile(folder + ".update/old/0", "old a");
        QVERIFY(QFile::link(outside + "a.bin", folder + "a.bin"));
        QByteArray entry = "{\"target\": \"a.bin\", \"new\": \"new/0\", \"backup\": \"old/0\", \"existed\": true,"
                           " \"size\": \"5\", \"sha256\": \"" + sha256Hex(newBytes) + "\"";
        if (targetWasLink) entry += ", \"link\": \"a.real\"";
        writeFile(folder + ".update/journal",
                  "{\"journal\": \"quillmarch-install\", \"version\": 1, \"folders\": [], \"items\": [" + entry + "}]}");
        QString message;
        QCOMPARE(InstallJournal::finishInterrupted(folder, &message), InstallJournal::Outcome::RolledBack);
        QCOMPARE(message, QStringLiteral("上次升级被中断，已还原为升级前的文件。"));
        const QFileInfo back(folder + "a.bin");
        QCOMPARE(back.isSymLink(), targetWasLink);
        if (targetWasLink) QCOMPARE(back.symLinkTarget(), QFileInfo(folder + "a.real").absoluteFilePath());
        QCOMPARE(readFile(folder + "a.bin"), QByteArray("old a"));
        QCOMPARE(readFile(outside + "a.bin"), newBytes);
        QVERIFY(!QFileInfo::exists(folder + ".update"));
        QDir(outside).removeRecursively();
    }

    // An install finished or taken back at a start is told once, by the
    // main program as by the update program.
    void interruptedInstallIsToldOnce()
    {
        const QString folder = AppDir();
        const QByteArray newBytes = "new a";
        const QByteArray journal = "{\"journal\": \"quillmarch-install\", \"version\": 1, \"folders\": [], \"items\": ["
                                   "{\"target\": \"a.bin\", \"new\": \"new/0\", \"backup\": \"old/0\", \"existed\": true,"
                                   " \"size\": \"5\", \"sha256\": \"" + sha256Hex(newBytes) + "\"}]}";
        for (const bool whole : {true, false}) {
            writeFile(folder + "a.bin", "old a");
            writeFile(folder + ".update/journal", journal);
            writeFile(folder + ".update/new/0", whole ? newBytes : QByteArray("new"));
            QVERIFY(QDir().mkpath(folder + ".update/old"));
            QVERIFY(::link(QFile::encodeName(folder + "a.bin").constData(), QFile::encodeName(folder + ".update/old/0").constData()) == 0);
            QStringList log;
            {
                UpdateWindow w(540, folder);
                log = w.logLines();
            }
            QCOMPARE(log.size(), 2);
            QCOMPARE(log.last(), whole ? QStringLiteral("上次升级被中断，现已完成。") : QStringLiteral("上次升级被中断，已还原为升级前的文件。"));
            QCOMPARE(readFile(folder + "a.bin"), whole ? newBytes : QByteArray("old a"));
            QVERIFY(!QFileInfo::exists(folder + ".update"));
            UpdateWindow again(540, folder);
            QCOMPARE(again.logLines(), QStringList{"请先按“检查新版本”……"});
        }
    }

    // What an earlier run left in the staging folder (downloads that never
    // began to install, replaced files of an older layout, a journal that
    // cannot be carried out) never stops the next update.
    void leftoversNeverBlock_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("downloads only") << "new";
        QTest::newRow("replaced files without a journal") << "old";
        QTest::newRow("a journal whose backup cannot go back") << "stuck";
    }
    void leftoversNeverBlock()
    {
        QFETCH(QString, left);
        const QString folder = AppDir();
        writeFile(folder + "a.bin", "old a");
        if (left == "new") writeFile(folder + ".update/new/0", "half a download");
        if (left == "old") writeFile(folder + ".update/old/0", "a replaced file");
        if (left == "stuck") {
            // The journal says a.bin went to old/0, but a folder stands
            // where it must go back: it cannot be taken back.
            const QByteArray sha = sha256Hex("new a");
            writeFile(folder + ".update/journal",
                      "{\"journal\": \"quillmarch-install\", \"version\": 1, \"folders\": [], \"items\": ["
                      "{\"target\": \"b.bin\", \"new\": \"new/0\", \"backup\": \"old/0\", \"existed\": true,"
                      " \"size\": \"9\", \"sha256\": \"" + sha + "\"}]}");
            writeFile(folder + ".update/old/0", "old b");
            writeFile(folder + "b.bin/inside", "a folder now");
        }
        const QByteArray a = "new a";
        server_->set("/upd/UpdateList.xml", {"200 OK", listXml({entryFor("a.bin", a)})});
        server_->set("/upd/a.bin", {"200 OK", a});
        MsgBoxAnswerer boxes;
        UpdateWindow w(540, folder);
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        QVERIFY(runUpdate(w, boxes));
        QCOMPARE(w.logLines().last(), QStringLiteral("升级完成......"));
        QCOMPARE(readFile(folder + "a.bin"), a);
        QVERIFY(!QFileInfo::exists(folder + ".update"));
        if (left == "stuck") {
            // Kept aside for the user, said in the log.
            const QStringList aside = QDir(folder).entryList({".update-*"}, QDir::Dirs | QDir::Hidden);
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readFile(folder + aside.first() + "/old/0"), QByteArray("old b"));
            QVERIFY(w.logLines().join('\n').contains(aside.first()));
        }
    }

private:
    std::unique_ptr<LocalHttpServer> server_;
};

int main(int argc, char** argv)
{
    TestHome::prepareEnvironment();
    HangWatch::start();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TestUpdateJournal tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_updatejournal.moc"
