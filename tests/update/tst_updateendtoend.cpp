// The built programs together: the real `quillmarch`, running on the test's
// home, is ended through its own close when the update window asks it to, the
// new files are put in place and the new `quillmarch` is started; and 帮助 ›
// 自动升级 in the running main window starts the built `update` with "540".
#include "UpdateFixture.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/SharedServices.h"
#include "shell/Install.h"
#include "shell/MainWindow.h"
#include "shell/UpdateCheck.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <csignal>
#include <sys/types.h>

using namespace updatetest;

namespace {

// The macro has to expand to a string literal: it is joined to "/" at compile time, so file names
// can be appended directly.
const QString kBinaryDir = QStringLiteral(QM_BINARY_DIR "/");

// The arguments a process was started with, and one variable of its
// environment (empty when the process is gone).
QStringList commandLineOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList args;
    // Arguments in cmdline are separated by NUL bytes, with one after the last, so the split
    // leaves an empty piece at the end. Dropping empty pieces also drops an argument that is
    // itself empty.
    for (const QByteArray& a : f.readAll().split('\0'))
        if (!a.isEmpty()) args << QString::fromLocal8Bit(a);
    return args;
}

QByteArray environmentOf(qint64 pid, const QByteArray& name)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The '=' is part of the match, so a longer variable name that merely begins with name is not
    // taken for it.
    for (const QByteArray& v : f.readAll().split('\0'))
        if (v.startsWith(name + '=')) return v.mid(name.size() + 1);
    return {};
}

// The processes of this test's home started with exactly these arguments.
QList<qint64> processesRunning(const QStringList& args)
{
    QList<qint64> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // A process that vanishes during the scan reads as an empty list, which differs from any
        // non-empty args.
        if (!number || commandLineOf(pid) != args) continue;
        // The same command line may belong to a run with another home; the environment tells them
        // apart.
        if (environmentOf(pid, "QUILLMARCH_HOME") == TestHome::path().toLocal8Bit()) found << pid;
    }
    return found;
}

// Gone, or ended and waiting to be reaped.
bool processEnded(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return true;
    const QByteArray stat = f.readAll();
    // The program name stands in parentheses and may itself contain ')' or spaces, so the state is
    // looked for after the last one. In "123 (a) b) Z 1" that is index 9, and the state letter Z
    // stands at 11.
    const int close = int(stat.lastIndexOf(')'));
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) == 'Z';
}

bool socketAnswers()
{
    QLocalSocket s;
    s.connectToServer(InstanceGuard::serverName());
    return s.waitForConnected(200);
}

qint64 lockHolder()
{
    // The lock is only read here, never taken. When its information cannot be read the result is
    // 0, which no running program has as its process id.
    QLockFile lock(InstanceGuard::lockFilePath());
    qint64 pid = 0;
    QString host, app;
    return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

} // namespace

class TestUpdateEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        clearProxies();
    }

    void updaterWithoutArgumentEndsAtOnce()
    {
        QProcess p;
        p.start(kBinaryDir + "update", {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    void updatesARunningInstallation()
    {
        LocalHttpServer server;
        {
            IniFile ini(ConfigIniPath());
            ini.writeString("WEB", "Update", server.url());
            ini.writeString("WEB", "UpdateRoot", server.url() + "upd/");
        }
        // The installation: the built program copied into a folder of its own.
        const QString program = TestHome::path() + "prog/";
        QDir().mkpath(program);
        const QByteArray built = readFile(kBinaryDir + "quillmarch");
        QVERIFY(built.size() > 1000);
        writeFile(program + "quillmarch", built);
        // The copy was written as plain bytes, so the right to execute it is set here; without it
        // the start below would fail.
        QFile::setPermissions(program + "quillmarch", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray notes = "第二版的说明\n";
        server.set("/soft.txt", {"200 OK", "541\n"});
        // The first name is what the server is asked for, the last where the file goes: notes.txt
        // ends up as res/notes.txt. The folder starts without that file, so finding it later shows
        // that the install took place.
        server.set("/upd/UpdateList.xml",
                   {"200 OK", listXml({entryFor("quillmarch", built), entryFor("notes.txt", notes, "res/notes.txt")})});
        server.set("/upd/quillmarch", {"200 OK", built});
        server.set("/upd/notes.txt", {"200 OK", notes});

        QProcess old;
        old.setProcessChannelMode(QProcess::ForwardedChannels);
        old.start(program + "quillmarch", {});
        QVERIFY(old.waitForStarted(30000));
        // Declared before the guard, which captures it by reference; 0 means that no new copy is
        // known yet.
        qint64 startedPid = 0;
        // Whatever happens, no program of the test outlives it.
        const auto endPrograms = qScopeGuard([&] {
            if (old.state() != QProcess::NotRunning) old.kill();
            if (startedPid > 0 && !processEnded(startedPid)) ::kill(pid_t(startedPid), SIGKILL);
        });
        // The socket alone could be answered by another copy, so the lock must also name this
        // process. The update starts only once both hold.
        QVERIFY(QTest::qWaitFor([&] { return socketAnswers() && lockHolder() == old.processId(); }, 60000));

        MsgBoxAnswerer boxes;
        updater::UpdateWindow w(540, program);
        w.show();
        QTest::mouseClick(w.checkButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return w.upgradeButton->isEnabled(); }, 10000));
        QVERIFY(runUpdate(w, boxes, 120000));
        QCOMPARE(boxes.texts(), QStringList{"升级前请先关闭墨舟，\r\n确定升级吗？"});
        QCOMPARE(w.logLines().last(), QStringLiteral("升级完成......"));

        // The old copy ended through its own close.
        QVERIFY(old.state() == QProcess::NotRunning || old.waitForFinished(30000));
        // A copy ended by a signal would be reported as CrashExit.
        QCOMPARE(old.exitStatus(), QProcess::NormalExit);
        QCOMPARE(old.exitCode(), 0);
        QCOMPARE(readFile(program + "quillmarch"), built);
        QCOMPARE(readFile(program + "res/notes.txt"), notes);
        QVERIFY(!QFileInfo::exists(program + ".update"));

        // The new copy runs and answers on its socket.
        const qint64 pid = startedPid = w.startedProgramPid();
        // A failed check leaves the test here, so the kill below never gets 0, which would signal
        // the test's own process group.
        QVERIFY(pid > 0);
        QVERIFY(QTest::qWaitFor([&] { return socketAnswers() && lockHolder() == pid; }, 60000));
        QCOMPARE(commandLineOf(pid), QStringList{program + "quillmarch"});
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        QVERIFY(QTest::qWaitFor([&] { return processEnded(pid); }, 30000));
    }

    void helpMenuStartsTheBuiltUpdater()
    {
        UpdateCheck::setProgramFolder(kBinaryDir);
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("update");
        InstallModules();
        w.show();
        // The menu is never opened on screen, so its signal is raised by hand to run whatever is
        // connected to it before the actions are read.
        QMetaObject::invokeMethod(w.helpMenu(), "aboutToShow");
        QAction* update = nullptr;
        for (QAction* a : w.helpMenu()->actions())
            if (a->text() == QStringLiteral("自动升级")) update = a;
        QVERIFY(update);
        QVERIFY(update->isVisible());
        const QStringList args{kBinaryDir + "update", "540"};
        // With none running beforehand, a process found after the trigger was started by it.
        QVERIFY(processesRunning(args).isEmpty());
        update->trigger();
        QList<qint64> started;
        const auto endUpdater = qScopeGuard([&] {
            for (qint64 pid : started) ::kill(pid_t(pid), SIGKILL);
        });
        // Each poll replaces the list, and the guard above sees the latest one through its
        // reference.
        QVERIFY(QTest::qWaitFor([&] { return !(started = processesRunning(args)).isEmpty(); }, 20000));
        QCOMPARE(started.size(), 1);
        QCOMPARE(boxes.count(), 0);
        UpdateCheck::setProgramFolder(QString());
        ::kill(pid_t(started.first()), SIGTERM);
        QVERIFY(QTest::qWaitFor([&] { return processEnded(started.first()); }, 20000));
    }
};

QM_TEST_MAIN(TestUpdateEndToEnd)
#include "tst_updateendtoend.moc"
