#pragma once
// An update killed at every link, rename and removal of its install: a
// 50-file update whose list holds the built main program and the built update
// program in their real places. The update window runs in a child process
// that ends itself (as kill -9 does) at step N of the install; then the main
// program in the installation is started as a user starts it, finishes what
// the kill left and must come up; the installation must then be wholly old or
// wholly new, every file's SHA-256 checked. The steps are shared out among twelve
// test programs (tst_updatekill0 … 11, every twelfth step each) that CTest
// runs side by side. The installation and the home lie on a memory file system when
// there is one: the kills, not the disk, are what is tested here.
#include "UpdateFixture.h"
#include "support/HangWatch.h"
#include "support/TestHome.h"

#include "core/AccountService.h"
#include "platform/InstallJournal.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <unistd.h>

namespace updatekill {

using namespace updatetest;
using updater::UpdateWindow;

const QString kBinaryDir = QStringLiteral(QM_BINARY_DIR "/");
// The two programs, 46 replaced files and 2 added ones in a folder of their own.
constexpr int kReplaced = 46;
constexpr int kAdded = 2;

struct File {
    QString name; // under the program folder
    QString oldCopy; // empty for an added file
    QByteArray newBytes;
    QByteArray oldSha, newSha;
};

inline QByteArray fileSha(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// The child: the update window on the installation, 检查新版本 and 立即升级
// pressed, ended at step QM_KILL_AT (never with 0). An uncut run waits until
// the program it started has ended.
inline int runChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    MsgBoxAnswerer boxes;
    const int killAt = qEnvironmentVariableIntValue("QM_KILL_AT");
    InstallJournal::onStep = [killAt](int step) {
        if (step == killAt) ::kill(::getpid(), SIGKILL);
    };
    UpdateWindow w(540, qEnvironmentVariable("QM_KILL_FOLDER"));
    w.show();
    QSignalSpy checked(&w, &UpdateWindow::versionChecked);
    QTest::mouseClick(w.checkButton, Qt::LeftButton);
    if (!checked.wait(20000) || !w.upgradeButton->isEnabled()) return 2;
    boxes.queue(QMessageBox::Yes);
    QSignalSpy finished(&w, &UpdateWindow::updateFinished);
    QTest::mouseClick(w.upgradeButton, Qt::LeftButton);
    if (!finished.count() && !finished.wait(60000)) return 3;
    if (!finished.first().first().toBool()) return 5;
    const QString proc = QStringLiteral("/proc/%1/stat").arg(w.startedProgramPid());
    const auto ended = [&] {
        QFile f(proc);
        return !f.open(QIODevice::ReadOnly) || f.readAll().contains(") Z ");
    };
    if (!w.startedProgramPid() || !QTest::qWaitFor(ended, 60000)) return 6;
    return 4;
}

// The test's body; each program's test class hands its slots on to it.
class Kill {
public:
    Kill(int slice, int slices) : slice_(slice), slices_(slices) {}

    void initTestCase()
    {
        base_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/qmkill-XXXXXX");
        QVERIFY(base_->isValid());
        folder_ = base_->path() + "/program/";
        kept_ = base_->path() + "/kept/";
        QVERIFY(QDir().mkpath(kept_));
        server_ = std::make_unique<LocalHttpServer>();
        prepareInstallation(*server_);
        server_->set("/soft.txt", {"200 OK", "541\n"});
        QVERIFY(useRealAccount());

        // The old programs are the built ones; the new ones the same with
        // bytes added at the end (they run alike and differ in every digest).
        for (const char* name : {"quillmarch", "update"}) {
            const QString built = kBinaryDir + name;
            const QString old = kept_ + name;
            QVERIFY2(QFile::copy(built, old), name);
            QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            files_ << File{QString::fromLatin1(name), old, readFile(built) + "\n-- the new build --\n", {}, {}};
        }
        for (int i = 0; i < kReplaced + kAdded; ++i) {
            File f;
            const bool added = i >= kReplaced;
            f.name = added ? QStringLiteral("added/f%1.dat").arg(i) : QStringLiteral("res/part%1/f%2.dat").arg(i % 4).arg(i);
            if (!added) {
                f.oldCopy = kept_ + QStringLiteral("f%1").arg(i);
                writeFile(f.oldCopy, "old " + QByteArray::number(i) + QByteArray(100 + i * 37, 'o'));
            }
            f.newBytes = "new " + QByteArray::number(i) + QByteArray(90 + i * 41, 'n');
            files_ << f;
        }
        QList<ListEntry> list;
        for (File& f : files_) {
            f.oldSha = f.oldCopy.isEmpty() ? QByteArray() : fileSha(f.oldCopy);
            f.newSha = sha256Hex(f.newBytes);
            const QByteArray served = "f" + QByteArray::number(list.size());
            list << entryFor(served, f.newBytes, f.name.toUtf8());
            server_->set("/upd/" + served, {"200 OK", f.newBytes});
        }
        server_->set("/upd/UpdateList.xml", {"200 OK", listXml(list)});
    }

    void cleanupTestCase() { server_.reset(); }

    void killedAtEveryStep()
    {
        QVERIFY(!files_.isEmpty());
        // A link for each replaced file, a rename for each file, a folder
        // made for the added ones, the journal written and removed, then the
        // staging folder's backups and lock removed.
        const int replaced = kReplaced + 2, total = replaced + kAdded;
        const int steps = 1 + replaced + 1 + total + 1 + replaced + 1;
        for (int killAt = 1 + slice_; killAt <= steps + 1; killAt += slices_) {
            const bool uncut = killAt == steps + 1;
            const QString tag = uncut ? QStringLiteral("uncut") : QStringLiteral("killed at step %1 of %2").arg(killAt).arg(steps);
            resetToOld();
            if (QTest::currentTestFailed()) return;
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QM_KILL_CHILD", "1");
            env.insert("QM_KILL_FOLDER", folder_);
            env.insert("QM_KILL_AT", QString::number(uncut ? 0 : killAt));
            // The program the uncut run starts paints and ends.
            env.insert("QUILLMARCH_STARTUP_PROBE", "1");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY2(child.waitForStarted(20000), qPrintable(tag));
            // The server answers on this process's event loop meanwhile.
            {
                QEventLoop loop;
                QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
                QTimer::singleShot(90000, &loop, &QEventLoop::quit);
                if (child.state() != QProcess::NotRunning) loop.exec();
            }
            QVERIFY2(child.state() == QProcess::NotRunning, qPrintable(tag));
            if (uncut) {
                QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 4,
                         qPrintable(tag + ": exit code " + QString::number(child.exitCode())));
            } else {
                QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                         qPrintable(tag + ": not killed, exit code " + QString::number(child.exitCode())));
                // The next start, through the main program where it is.
                QProcess next;
                QProcessEnvironment nextEnv = QProcessEnvironment::systemEnvironment();
                nextEnv.insert("QUILLMARCH_STARTUP_PROBE", "1");
                next.setProcessEnvironment(nextEnv);
                next.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                next.start(folder_ + "quillmarch", {});
                QVERIFY2(next.waitForStarted(20000), qPrintable(tag + ": the main program does not start"));
                QVERIFY2(next.waitForFinished(60000), qPrintable(tag));
                QVERIFY2(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0, qPrintable(tag));
                QVERIFY2(next.readAllStandardOutput().contains("painted"), qPrintable(tag));
            }
            // The update program where it is runs too.
            QCOMPARE(QProcess::execute(folder_ + "update", {}), 0);
            checkWhole(tag, uncut || killAt > 1 + replaced + 1 + total);
            if (QTest::currentTestFailed()) return;
        }
    }

private:
    void resetToOld()
    {
        for (const QString& left : QDir(folder_).entryList({".update*"}, QDir::AllEntries | QDir::Hidden)) {
            QFileInfo fi(folder_ + left);
            if (fi.isDir() && !fi.isSymLink()) QDir(fi.filePath()).removeRecursively();
            else QFile::remove(fi.filePath());
        }
        QDir(folder_ + "res").removeRecursively();
        QDir(folder_ + "added").removeRecursively();
        QDir().mkpath(folder_);
        // The old files are second names of the kept copies: the install
        // never writes into a file it replaces, so they stay as they were.
        for (const File& f : std::as_const(files_)) {
            QFile::remove(folder_ + f.name);
            if (f.oldCopy.isEmpty()) continue;
            QDir().mkpath(QFileInfo(folder_ + f.name).absolutePath());
            QVERIFY2(::link(QFile::encodeName(f.oldCopy).constData(), QFile::encodeName(folder_ + f.name).constData()) == 0,
                     qPrintable(f.name));
        }
    }

    void checkWhole(const QString& tag, bool mustBeNew)
    {
        int olds = 0, news = 0;
        QString first;
        for (const File& f : std::as_const(files_)) {
            const QString path = folder_ + f.name;
            const bool there = QFileInfo::exists(path);
            const QByteArray sha = there ? fileSha(path) : QByteArray();
            if (there && sha == f.newSha) ++news;
            else if (f.oldCopy.isEmpty() ? !there : (there && sha == f.oldSha)) ++olds;
            else if (first.isEmpty()) first = f.name + (there ? " is neither old nor new" : " is missing");
        }
        const int all = int(files_.size());
        QVERIFY2(olds == all || news == all, qPrintable(QStringLiteral("%1: %2 old, %3 new; %4").arg(tag).arg(olds).arg(news).arg(first)));
        if (mustBeNew) QVERIFY2(news == all, qPrintable(tag + ": the install had ended, yet it was taken back"));
        if (olds == all) QVERIFY2(!QFileInfo::exists(folder_ + "added"), qPrintable(tag));
        // Nothing of the install is left, and the programs stay runnable.
        QVERIFY2(QDir(folder_).entryList({".update*"}, QDir::AllEntries | QDir::Hidden).isEmpty(), qPrintable(tag));
        QVERIFY(QFileInfo(folder_ + "quillmarch").isExecutable());
        QVERIFY(QFileInfo(folder_ + "update").isExecutable());
    }

    int slice_;
    int slices_;
    std::unique_ptr<QTemporaryDir> base_;
    QString folder_;
    QString kept_;
    QList<File> files_;
    std::unique_ptr<LocalHttpServer> server_;
};

template <class Test>
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QM_KILL_CHILD")) return runChild(argc, argv);
    // The home on a memory file system where there is one: the kills, not
    // the disk, are what is tested, and thousands of flushes a run would
    // otherwise wait for the disk.
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir() && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    TestHome::prepareEnvironment();
    HangWatch::start();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Test tc;
    return QTest::qExec(&tc, argc, argv);
}

} // namespace updatekill

