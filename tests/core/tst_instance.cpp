// One copy per installation: a second start asks the first one to bring its
// window to the front and ends without writing anything; startall lets
// copies run side by side.
#include "support/FileSizeLimit.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestMain.h"

#include "core/InstanceGuard.h"
#include "core/SharedServices.h"
#include "shell/Install.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace {
QProcess* start(QObject* parent, const QString& home, const QStringList& args = {})
{
    auto* p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLMARCH_HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/xdg-config");
    env.insert("XDG_DATA_HOME", home + "/xdg-data");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(QM_BINARY_DIR "/quillmarch"), args);
    return p;
}
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondCopyHandsOverAndEnds()
    {
        const QString home = TestHome::reset();
        QProcess* first = start(this, home);
        QVERIFY(first->waitForStarted());
        // The first copy holds the lock once it is up (slow builds take a while).
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home + "quillmarch.lock"), 60000);
        QTest::qWait(500);
        QCOMPARE(first->state(), QProcess::Running);
        const QByteArray iniBefore = fileBytes(home + "config.ini");
        QProcess* second = start(this, home);
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(fileBytes(home + "config.ini"), iniBefore);
        QCOMPARE(first->state(), QProcess::Running);
        first->terminate();
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitCode(), 0);
    }

    // A lock file that cannot be made (here a folder stands in its place) is
    // not another copy: the user is told, and the start ends with an error.
    void lockFileThatCannotBeMadeIsSaid()
    {
        const QString home = TestHome::reset();
        QVERIFY(QDir().mkpath(InstanceGuard::lockFilePath()));
        QString why;
        InstanceGuard guard;
        QCOMPARE(guard.take(&why), InstanceGuard::Result::Failed);
        QVERIFY(!why.isEmpty());
        MsgBoxAnswerer boxes;
        int exitCode = -1;
        InstanceGuard again;
        QVERIFY(!PassInstanceGuard(again, exitCode));
        QCOMPARE(exitCode, 1);
        QCOMPARE(boxes.texts(), QStringList{StartupLockFailedText(AppDir())});
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
        QDir().rmdir(InstanceGuard::lockFilePath());
    }

    // SIGTERM (the session's end) while the start's box says the lock file
    // cannot be made: the box closes and the program ends, as it does
    // anywhere else, with no SIGKILL needed.
    void signalEndsTheStartAtItsBox()
    {
        const QString home = TestHome::reset();
        QVERIFY(QDir().mkpath(InstanceGuard::lockFilePath()));
        QProcess* p = start(this, home);
        QVERIFY(p->waitForStarted());
        // The box shows once the log says why.
        QTRY_VERIFY_WITH_TIMEOUT(fileBytes(home + "debug.log").contains("instance guard: cannot make"), 60000);
        QTest::qWait(300);
        QCOMPARE(p->state(), QProcess::Running);
        p->terminate();
        QVERIFY(p->waitForFinished(15000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QDir().rmdir(InstanceGuard::lockFilePath());
    }

    // A full disk: the lock file is made but its owner cannot be written
    // into it. Not another copy either; no empty lock file is left behind.
    void fullDiskIsNotAnotherCopy()
    {
        TestHome::reset();
        InstanceGuard guard;
        {
            FileSizeLimit full;
            QCOMPARE(guard.take(), InstanceGuard::Result::Failed);
        }
        QVERIFY(!QFileInfo::exists(InstanceGuard::lockFilePath()));
        QCOMPARE(guard.take(), InstanceGuard::Result::Acquired);
    }

    void heldGuardIsAnotherCopy()
    {
        TestHome::reset();
        InstanceGuard first;
        QCOMPARE(first.take(), InstanceGuard::Result::Acquired);
        InstanceGuard second;
        QCOMPARE(second.take(), InstanceGuard::Result::Held);
    }

    void theFirstCopyReceivesTheShowRequest()
    {
        const QString home = TestHome::reset();
        InstanceGuard guard;
        QVERIFY(guard.acquire());
        int toggles = 0, shows = 0;
        connect(&guard, &InstanceGuard::toggleRequested, this, [&] { ++toggles; });
        connect(&guard, &InstanceGuard::showRequested, this, [&] { ++shows; });
        QProcess* second = start(this, home);
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 15000);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(shows, 1);
        QCOMPARE(toggles, 0);
    }

    // A second start brings the running copy's main window to the front,
    // from behind another window and from minimised; it never hides it.
    void secondStartBringsTheMainWindowToTheFront()
    {
        const QString home = TestHome::reset();
        MsgBoxAnswerer boxes;
        SharedServices services;
        InstallModules();
        MainWindow main;
        InstanceGuard guard;
        QVERIFY(guard.acquire());
        ConnectInstanceGuard(guard, main);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget other;
        other.setWindowTitle("另一个窗口");
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        // A second copy, started and ended (-1 when it does not end).
        auto secondStart = [&] {
            QProcess* second = start(this, home);
            if (!QTest::qWaitFor([second] { return second->state() == QProcess::NotRunning; }, 15000)) return -1;
            return second->exitCode();
        };
        QCOMPARE(secondStart(), 0);
        QTRY_COMPARE(QApplication::activeWindow(), &main);
        QVERIFY(main.isShowing());
        // Again while it is in front: it stays.
        QCOMPARE(secondStart(), 0);
        QTest::qWait(200);
        QVERIFY(main.isShowing());
        QCOMPARE(QApplication::activeWindow(), &main);
        // Minimised: it comes back.
        main.showMinimized();
        QTRY_VERIFY(!main.isShowing());
        QCOMPARE(secondStart(), 0);
        QTRY_VERIFY(main.isShowing());
        QVERIFY(boxes.texts().isEmpty());
    }

    void startallLetsCopiesRunSideBySide()
    {
        const QString home = TestHome::reset();
        {
            IniFile ini(home + "config.ini");
            ini.writeBool("SYS", "startall", true);
        }
        QProcess* first = start(this, home);
        QProcess* second = start(this, home);
        QVERIFY(first->waitForStarted());
        QVERIFY(second->waitForStarted());
        QTest::qWait(1500);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(second->state(), QProcess::Running);
        first->terminate();
        second->terminate();
        QVERIFY(first->waitForFinished(10000));
        QVERIFY(second->waitForFinished(10000));
    }
};

QM_TEST_MAIN(TestInstance)
#include "tst_instance.moc"
