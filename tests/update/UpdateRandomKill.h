#pragma once
// An update cut off while it puts files in place: the update window, run in a
// child process, is killed at random moments of the install of 600 files;
// the next start of the built update program or of the built main program
// finishes the install forward or takes it back, so every file is wholly old
// or wholly new, all of them alike, and the next update succeeds. The 20 runs
// are shared out among four test programs (tst_updaterandomkill0 … 3, every
// fourth run each) that CTest runs side by side.
#include "UpdateFixture.h"
#include "support/HangWatch.h"
#include "support/TestHome.h"

#include "core/AccountService.h"
#include "platform/InstallJournal.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <csignal>
#include <unistd.h>

namespace randomkill {

using namespace updatetest;
using updater::UpdateWindow;


const QString kBinaryDir = QStringLiteral(QM_BINARY_DIR "/");
constexpr int kFiles = 600;
// Of them, this many are new to the installation (in folders of their own).
constexpr int kAdded = 100;

QString relativeName(int i)
{
    if (i >= kFiles - kAdded) return QStringLiteral("added/set%1/f%2.dat").arg(i % 7).arg(i);
    return QStringLiteral("res/part%1/f%2.dat").arg(i % 10).arg(i);
}
QByteArray oldBytes(int i) { return "old " + QByteArray::number(i) + QByteArray(40 + i % 50, 'o'); }
QByteArray newBytes(int i) { return "new " + QByteArray::number(i) + QByteArray(60 + i % 70, 'n'); }

// The child: the update window on the installation, 检查新版本 and 立即升级
// pressed, the process killed (as kill -9 does) at the given step.
int runInstallChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    MsgBoxAnswerer boxes;
    const int killAt = qEnvironmentVariableIntValue("QM_JOURNAL_KILL_AT");
    InstallJournal::onStep = [killAt](int step) {
        if (step == killAt) ::kill(::getpid(), SIGKILL);
    };
    UpdateWindow w(540, qEnvironmentVariable("QM_JOURNAL_FOLDER"));
    w.show();
    QSignalSpy checked(&w, &UpdateWindow::versionChecked);
    QTest::mouseClick(w.checkButton, Qt::LeftButton);
    if (!checked.wait(20000) || !w.upgradeButton->isEnabled()) return 2;
    boxes.queue(QMessageBox::Yes);
    QSignalSpy finished(&w, &UpdateWindow::updateFinished);
    QTest::mouseClick(w.upgradeButton, Qt::LeftButton);
    if (!finished.count() && !finished.wait(60000)) return 3;
    return 4; // never killed
}

enum class State { AllOld, AllNew, Mixed };

// What the installation holds: every file old, every file new, or a mix
// (with the first file that differs from the others).
State stateOf(const QString& folder, QString* detail)
{
    int olds = 0, news = 0;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = folder + relativeName(i);
        const bool added = i >= kFiles - kAdded;
        const QByteArray bytes = QFileInfo::exists(path) ? readFile(path) : QByteArray();
        if (bytes == newBytes(i)) ++news;
        else if ((added && !QFileInfo::exists(path)) || (!added && bytes == oldBytes(i))) ++olds;
        else if (detail && detail->isEmpty()) *detail = relativeName(i) + " holds " + bytes.left(20);
    }
    if (olds == kFiles) return State::AllOld;
    if (news == kFiles) return State::AllNew;
    if (detail && detail->isEmpty()) *detail = QStringLiteral("%1 old, %2 new").arg(olds).arg(news);
    return State::Mixed;
}

// A copy of a built program in the installation folder (a link to one copy
// on the test's own disk).
bool placeBuiltProgram(const QString& name, const QString& folder)
{
    const QString kept = TestHome::path() + "../built-" + name;
    if (!QFileInfo::exists(kept)) {
        if (!QFile::copy(kBinaryDir + name, kept)) return false;
        QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile::remove(folder + name);
    return ::link(QFile::encodeName(kept).constData(), QFile::encodeName(folder + name).constData()) == 0;
}

// The test's body; each program's test class hands its slots on to it.
class RandomKill {
public:
    RandomKill(int part, int parts) : part_(part), parts_(parts) {}

    void init()
    {
        TestHome::reset();
        server_ = std::make_unique<LocalHttpServer>();
        prepareInstallation(*server_);
        server_->set("/soft.txt", {"200 OK", "541\n"});
        QVERIFY(useRealAccount());
    }
    void cleanup() { server_.reset(); }

    void killedAtRandomMomentsOfTheInstall()
    {
        const QString folder = AppDir();
        QList<ListEntry> list;
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray name = "f" + QByteArray::number(i);
            list << entryFor(name, newBytes(i), relativeName(i).toUtf8());
            server_->set("/upd/" + name, {"200 OK", newBytes(i)});
        }
        server_->set("/upd/UpdateList.xml", {"200 OK", listXml(list)});
        // A link for each replaced file, a rename for each file, one for
        // each folder made, one for the journal written and one for it
        // removed, then the removal of each backup and of the lock.
        const int folders = 1 + 7;
        const int steps = 1 + (kFiles - kAdded) + folders + kFiles + 1 + (kFiles - kAdded) + 1;
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("kill steps drawn with seed %u", seed);
        constexpr int kRuns = 20;
        for (int run = part_; run < kRuns; run += parts_) {
            // The first and the last moment, then anywhere in between.
            const int killAt = run == 0 ? 1 : run == 1 ? steps : 2 + int(random.bounded(steps - 2));
            const QString tag = QStringLiteral("run %1, killed at step %2 of %3").arg(run).arg(killAt).arg(steps);
            QDir(folder + "res").removeRecursively();
            QDir(folder + "added").removeRecursively();
            for (int i = 0; i < kFiles - kAdded; ++i) writeFile(folder + relativeName(i), oldBytes(i));
            installProgram(folder, "old");

            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QM_JOURNAL_CHILD", "1");
            env.insert("QM_JOURNAL_FOLDER", folder);
            env.insert("QM_JOURNAL_KILL_AT", QString::number(killAt));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY2(child.waitForStarted(20000), qPrintable(tag));
            // The server answers on this process's event loop meanwhile
            // (a loop that never sleeps between its requests).
            {
                QEventLoop loop;
                QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
                QTimer::singleShot(90000, &loop, &QEventLoop::quit);
                if (child.state() != QProcess::NotRunning) loop.exec();
            }
            QVERIFY2(child.state() == QProcess::NotRunning, qPrintable(tag));
            QVERIFY2(child.exitStatus() == QProcess::CrashExit, qPrintable(tag + ": exit code " + QString::number(child.exitCode())));
            QVERIFY2(QFileInfo::exists(folder + ".update"), qPrintable(tag));
            // Now and then a new file still waiting is damaged, as a power
            // cut can leave it: the install must then go back.
            bool damaged = false;
            const QStringList waiting = QDir(folder + ".update/new").entryList(QDir::Files);
            if (run % 3 == 2 && !waiting.isEmpty()) {
                QFile f(folder + ".update/new/" + waiting.at(int(random.bounded(int(waiting.size())))));
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.resize(f.size() / 2));
                damaged = true;
            }

            // The next start: the update program, or the main program.
            const bool mainProgram = run % 4 == 1;
            QVERIFY(placeBuiltProgram(mainProgram ? "quillmarch" : "update", folder));
            QProcess next;
            QProcessEnvironment nextEnv = QProcessEnvironment::systemEnvironment();
            if (mainProgram) nextEnv.insert("QUILLMARCH_STARTUP_PROBE", "1");
            next.setProcessEnvironment(nextEnv);
            next.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            next.start(folder + (mainProgram ? "quillmarch" : "update"), mainProgram ? QStringList() : QStringList{"540"});
            QVERIFY2(next.waitForStarted(20000), qPrintable(tag));
            QVERIFY2(QTest::qWaitFor([&] { return !QFileInfo::exists(folder + ".update"); }, 60000), qPrintable(tag));
            if (mainProgram) {
                QVERIFY2(next.waitForFinished(60000), qPrintable(tag));
                QCOMPARE(next.exitCode(), 0);
            } else {
                next.terminate();
                QVERIFY(next.waitForFinished(20000));
            }
            QFile::remove(folder + (mainProgram ? "quillmarch" : "update"));
            installProgram(folder, "old");
            QString detail;
            const State state = stateOf(folder, &detail);
            QVERIFY2(state != State::Mixed, qPrintable(tag + ": " + detail));
            // Forward when every new file is whole, else back.
            QVERIFY2(state == (damaged ? State::AllOld : State::AllNew), qPrintable(tag));
            if (state == State::AllOld) QVERIFY2(!QFileInfo::exists(folder + "added"), qPrintable(tag));
            QVERIFY(QDir(folder).entryList({".update*"}, QDir::AllEntries | QDir::Hidden).isEmpty());

            // The next update is not in the way of anything the run left.
            server_->set("/upd/UpdateList.xml", {"200 OK", listXml({entryFor("extra", "extra", "res/extra.txt")})});
            server_->set("/upd/extra", {"200 OK", "extra"});
            {
                MsgBoxAnswerer boxes;
                UpdateWindow w(540, folder);
                w.show();
                QVERIFY2(checkVersion(w, *server_, "541"), qPrintable(tag));
                QVERIFY2(runUpdate(w, boxes), qPrintable(tag));
                QCOMPARE(w.logLines().last(), QStringLiteral("升级完成......"));
            }
            QCOMPARE(readFile(folder + "res/extra.txt"), QByteArray("extra"));
            QVERIFY(!QFileInfo::exists(folder + ".update"));
            QFile::remove(folder + "res/extra.txt");
            QFile::remove(folder + "started.txt");
            server_->set("/upd/UpdateList.xml", {"200 OK", listXml(list)});
        }

        // And the whole update, uncut, from the old files.
        if (part_ != 0) return;
        QDir(folder + "added").removeRecursively();
        for (int i = 0; i < kFiles - kAdded; ++i) writeFile(folder + relativeName(i), oldBytes(i));
        MsgBoxAnswerer boxes;
        UpdateWindow w(540, folder);
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        QVERIFY(runUpdate(w, boxes, 60000));
        QCOMPARE(w.logLines().last(), QStringLiteral("升级完成......"));
        QCOMPARE(stateOf(folder, nullptr), State::AllNew);
        QVERIFY(!QFileInfo::exists(folder + ".update"));
    }

private:
    int part_;
    int parts_;
    std::unique_ptr<LocalHttpServer> server_;
};

template <class Test>
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QM_JOURNAL_CHILD")) return runInstallChild(argc, argv);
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

} // namespace randomkill
