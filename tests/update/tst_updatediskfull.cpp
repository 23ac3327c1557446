// A disk that fills while the update runs: during a download, after the
// downloads and before the running program is asked to quit, or once it has
// quit, before the install. The program
// folder lies on a small memory file system the test mounts (it runs as
// root); where it cannot, a file-size limit on this process makes the writes
// of the download fail instead. Either way nothing is installed, the program
// is not asked to quit (or, when it had quit already, finds its files as they
// were), and the log says in words which file or folder and why.
#include "support/OwnMounts.h"
#include "UpdateFixture.h"
#include "support/TestMain.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace updatetest;
using updater::UpdateWindow;

namespace {

// Takes all but `leave` bytes of the file system that holds folder.
bool fillUp(const QString& folder, qint64 leave)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0) return false;
    const qint64 free = qint64(st.f_bavail) * qint64(st.f_frsize);
    const qint64 take = free - leave;
    if (take <= 0) return true;
    const int fd = ::open(QFile::encodeName(folder + "filler").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const QByteArray chunk(1 << 16, 'f');
    qint64 done = 0;
    while (done < take) {
        const ssize_t n = ::write(fd, chunk.constData(), size_t(qMin<qint64>(chunk.size(), take - done)));
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
    return true;
}

// The small file system is mounted in this process's own mount namespace,
// seen by nothing else and gone with the process.
const bool g_ownMounts = OwnMountNamespace();

} // namespace

class TestUpdateDiskFull : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        server_ = std::make_unique<LocalHttpServer>();
        prepareInstallation(*server_);
    }
    void cleanup()
    {
        server_.reset();
        if (!mounted_.isEmpty()) {
            ::umount2(QFile::encodeName(mounted_).constData(), MNT_DETACH);
            mounted_.clear();
        }
        ::setrlimit(RLIMIT_FSIZE, &unlimited_);
    }
    void initTestCase()
    {
        ::getrlimit(RLIMIT_FSIZE, &unlimited_);
        std::signal(SIGXFSZ, SIG_IGN);
    }

    void diskFills_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("during a download") << "download";
        QTest::newRow("after the downloads") << "before the quit";
        QTest::newRow("once the program has quit") << "install";
    }
    void diskFills()
    {
        QFETCH(QString, when);
        // The program folder on a file system of 8 MiB.
        const QString mountPoint = TestHome::path() + "small";
        QVERIFY(QDir().mkpath(mountPoint));
        const bool small = ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=8m,mode=0755") == 0;
        if (small) mounted_ = mountPoint;
        else if (when != "download") QFAIL("no small file system of its own could be mounted");
        const QString folder = mountPoint + "/program/";
        installProgram(folder, "old");
        writeFile(folder + "a.bin", "old a");
        writeFile(folder + "doc/c.txt", "old c");
        const QByteArray a = "new a", big(3 << 20, 'b'), c = QByteArray(200 << 10, 'c');
        server_->set("/upd/UpdateList.xml", {"200 OK", listXml({entryFor("a.bin", a), entryFor("big.bin", big, "lib/big.bin"),
                                                                entryFor("c.txt", c, "doc/c.txt")})});
        server_->set("/upd/a.bin", {"200 OK", a});
        server_->set("/upd/big.bin", {"200 OK", big});
        server_->set("/upd/c.txt", {"200 OK", c});
        const auto before = snapshot(folder);

        MsgBoxAnswerer boxes;
        RunningCopy copy;
        QVERIFY(copy.start());
        UpdateWindow w(540, folder);
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        bool filled = false;
        // Once the program agreed to quit, nothing is left for the install.
        if (when == "install") copy.onQuit = [&] { filled = fillUp(mountPoint + "/", 0); };
        // Else the disk fills the moment the log shows the step.
        const QString trigger = when == "download" ? "正在更新lib/big.bin......" : "更新doc/c.txt 完成......";
        connect(w.messageLog, &QPlainTextEdit::textChanged, this, [&] {
            if (when == "install" || filled || !w.logLines().contains(trigger)) return;
            filled = true;
            if (small) QVERIFY(fillUp(mountPoint + "/", 64 << 10));
            else {
                const rlimit limit{1 << 20, unlimited_.rlim_max};
                QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
            }
        });
        QVERIFY(runUpdate(w, boxes));
        ::setrlimit(RLIMIT_FSIZE, &unlimited_);
        QVERIFY(filled);
        const QStringList log = w.logLines();
        const QString all = log.join('\n');
        QCOMPARE(log.last(), QStringLiteral("更新失败......"));
        QVERIFY(!log.contains("升级完成......"));
        if (when == "download") {
            QVERIFY2(log.contains("更新lib/big.bin 失败......"), qPrintable(all));
            const QString why = small ? "磁盘已满" : "文件超出允许的大小";
            QVERIFY2(all.contains("无法保存“lib/big.bin”到“" + QDir::toNativeSeparators(folder + ".update/new") + "”：" + why),
                     qPrintable(all));
            QVERIFY(!log.contains("正在更新doc/c.txt......"));
        } else if (when == "install") {
            // Said in words, with what could not be written and where; the
            // program folder as it was.
            QVERIFY2(all.contains("新文件未能放入程序文件夹，原有文件保持不变：无法写入升级记录“" +
                                  QDir::toNativeSeparators(folder + ".update/journal") + "”：磁盘已满。"),
                     qPrintable(all));
            QCOMPARE(copy.quits, 1);
            QVERIFY(!QFileInfo::exists(folder + ".update"));
            auto now = snapshot(folder);
            now.remove("started.txt");
            QVERIFY(now == before);
            return;
        } else {
            QVERIFY2(all.contains("磁盘空间不足：升级需要") &&
                         all.contains("程序文件夹“" + QDir::toNativeSeparators(QDir::cleanPath(folder)) + "”所在的磁盘只剩"),
                     qPrintable(all));
        }
        // Nothing installed, the program not asked to quit, nothing started.
        QCOMPARE(copy.quits, 0);
        QVERIFY(!QFileInfo::exists(folder + ".update"));
        QVERIFY(snapshot(folder) == before);
        QTest::qWait(100);
        QVERIFY(!QFile::exists(folder + "started.txt"));
        QVERIFY(w.upgradeButton->isEnabled());
    }

private:
    std::unique_ptr<LocalHttpServer> server_;
    QString mounted_;
    rlimit unlimited_{};
};

QM_TEST_MAIN(TestUpdateDiskFull)
#include "tst_updatediskfull.moc"
