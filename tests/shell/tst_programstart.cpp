// The built program at its start, as a user starts it (no test switches for
// the web engine): it sweeps the working folders that ended copies left in
// the temporary folder and leaves those of running ones; run by root it
// switches the web engine's sandbox off and writes why to its log, run by
// anyone else it keeps the sandbox and says nothing of it.
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/AccountService.h"
#include "platform/AppDir.h"
#include "platform/DebugLog.h"
#include "platform/IniFile.h"
#include "platform/TempDir.h"
#include "platform/WebSandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(QM_BINARY_DIR "/quillmarch");

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sandboxDecision()
    {
        QVERIFY(!WebSandbox::offReason(0).isEmpty());
        for (unsigned uid : {1u, 1000u, 65534u}) QVERIFY(WebSandbox::offReason(uid).isEmpty());
        QCOMPARE(WebSandbox::logLine(QStringLiteral("why")), QStringLiteral("web engine: sandbox off: why"));
    }

    void startSweepsAndSaysWhyTheSandboxIsOff()
    {
        // An account to start on, as a user has one.
        const QString account = AccountService::pathForName(QStringLiteral("开始"));
        QVERIFY(AccountService::createAccountFile(account));
        {
            IniFile ini(ConfigIniPath());
            ini.writeString("SYS", "dbfile", account);
            ini.writeBool("SYS", "showTopfrm", false);
            ini.writeBool("SYS", "AUTOBak", false);
        }
        const QString tmp = TestHome::path() + "tmp/";
        QProcess ended;
        ended.start("sleep", {"30"});
        QVERIFY(ended.waitForStarted(10000));
        const QByteArray endedMark = ProcessMark(ended.processId());
        ended.kill();
        QVERIFY(ended.waitForFinished(10000));
        writeFile(tmp + "quillmarch-Gone01/.owner", endedMark);
        writeFile(tmp + "quillmarch-Gone01/htmledit/1/page.htm", "<p>left by a killed copy</p>");
        writeFile(tmp + "quillmarch-Live01/.owner", WorkingFolderMark());
        writeFile(tmp + "quillmarch-NoMrk1/page.htm", "unmarked");

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QTWEBENGINE_DISABLE_SANDBOX");
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        env.insert("TMPDIR", tmp);
        env.insert("QUILLMARCH_STARTUP_PROBE", "1");
        p.setProcessEnvironment(env);
        p.start(kProgram, {});
        QVERIFY(p.waitForStarted(30000));
        QVERIFY(p.waitForFinished(90000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("painted"));

        QVERIFY(!QFileInfo::exists(tmp + "quillmarch-Gone01"));
        QVERIFY(QFileInfo::exists(tmp + "quillmarch-Live01/.owner"));
        QVERIFY(QFileInfo::exists(tmp + "quillmarch-NoMrk1/page.htm"));
        // The program's own folder went with its normal end.
        QCOMPARE(QDir(tmp).entryList({"quillmarch-*"}, QDir::Dirs | QDir::Hidden).size(), 2);

        const QByteArray log = readFile(DebugLog::path());
        const QByteArray line = WebSandbox::logLine(WebSandbox::offReason(0)).toUtf8();
        if (::geteuid() == 0) {
            QVERIFY2(log.contains("info default: " + line), log.constData());
            QCOMPARE(log.count(line), 1);
        } else {
            QVERIFY(!log.contains("sandbox"));
        }
    }
};

QM_TEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
