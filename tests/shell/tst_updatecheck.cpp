// The update check against a local HTTP server: the version file's build
// against ours, the question, the start of the update program and the
// silent failures.
#include "support/LocalHttpServer.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestMain.h"

#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "shell/UpdateCheck.h"

#include <QFile>
#include <QSignalSpy>
#include <QDir>
#include <memory>

namespace {

// Runs the update check against a server on this machine, whose address is written to the ini file
// as the update host before each test. A check fetches soft.txt, compares its number with build
// 540 and ends in checkFinished, which carries the build it read and whether the user was asked.
// The tests wait for that signal with a QSignalSpy, while a MsgBoxAnswerer gives the queued
// answers. The update program is a small shell script, and the file it writes shows whether it ran
// and with which argument.
void setUpdateHost(const QString& url)
{
    IniFile ini(ConfigIniPath());
    ini.writeString("WEB", "Update", url);
}

void clearProxies()
{
    // A proxy set in the environment of the test run would get the requests meant for the local
    // server, so both spellings of each variable are removed.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "ftp_proxy", "FTP_PROXY"})
        qunsetenv(name);
}

// An update program that writes its arguments next to itself, in a program
// folder of the test's own.
QString writeUpdater(const QString& folder)
{
    QDir().mkpath(folder);
    // The folder must end in a slash, since the name is appended as it is: program/ gives
    // program/update.
    const QString path = folder + "update";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    // $0 is the script's own path, so running program/update writes its arguments to
    // program/update.ran.
    f.write("#!/bin/sh\necho \"$@\" > \"$0.ran\"\n");
    // Closing writes out the buffered text before anything can start the script.
    f.close();
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

QString installUpdater()
{
    const QString folder = TestHome::path() + "program/";
    // The folder is a static setting that outlives this test; cleanup() takes it back.
    UpdateCheck::setProgramFolder(folder);
    return writeUpdater(folder);
}

QString readRun(const QString& updater, int timeoutMs = 5000)
{
    QFile f(updater + ".ran");
    // The shell creates the file before echo writes to it, so existence alone is not enough and
    // the size is checked too. On a timeout the result is empty.
    if (!QTest::qWaitFor([&] { return f.exists() && f.size() > 0; }, timeoutMs)) return {};
    f.open(QIODevice::ReadOnly);
    // Trimming removes the line break that echo adds, so 540 compares equal.
    return QString::fromUtf8(f.readAll()).trimmed();
}

const QString kQuestion = QStringLiteral("墨舟已有新版本，\n是升级？");

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestHome::reset();
        clearProxies();
        server_ = std::make_unique<LocalHttpServer>();
        server_->setFallback({"200 OK", ""});
        // The address is known only once the server exists, so the setting is written after it.
        setUpdateHost(server_->url());
    }
    void cleanup()
    {
        server_.reset();
        UpdateCheck::setProgramFolder(QString());
    }

    // The version files below are chosen around this number: 539 is older, 540 the same and 541
    // newer.
    void buildNumber() { QCOMPARE(UpdateCheck::BuildNumber, 540); }

    void versionFile_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("build");
        QTest::addColumn<bool>("asked");
        // The build column is the number the check must report, and 0 stands for no usable answer.
        // Only a build above 540 leads to the question.
        QTest::newRow("newer, line break") << QByteArray("200 OK") << QByteArray("541\n") << 541 << true;
        QTest::newRow("newer, CR LF and blanks") << QByteArray("200 OK") << QByteArray(" 600 \r\n") << 600 << true;
        QTest::newRow("same") << QByteArray("200 OK") << QByteArray("540") << 540 << false;
        QTest::newRow("older") << QByteArray("200 OK") << QByteArray("539") << 539 << false;
        QTest::newRow("no number") << QByteArray("200 OK") << QByteArray("abc") << 0 << false;
        // The whole text must be a number once the blanks around it are gone: this gives 0, not
        // 541.
        QTest::newRow("number and text") << QByteArray("200 OK") << QByteArray("541 beta") << 0 << false;
        QTest::newRow("empty") << QByteArray("200 OK") << QByteArray() << 0 << false;
        // 999 would count as newer, so this row shows that the body of a failed reply is not used.
        QTest::newRow("server error") << QByteArray("404 Not Found") << QByteArray("999") << 0 << false;
    }
    void versionFile()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(int, build);
        QFETCH(bool, asked);
        server_->setFallback({status, body});
        MsgBoxAnswerer boxes;
        // The answer is queued for every row but used only by those that ask.
        boxes.queue(QMessageBox::No);
        UpdateCheck check;
        QSignalSpy done(&check, &UpdateCheck::checkFinished);
        check.checkForUpdate();
        // The call returns while the request is still under way; the reply is handled in the event
        // loop that done.wait() runs.
        QVERIFY(check.isChecking());
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().at(0).toInt(), build);
        QCOMPARE(done.first().at(1).toBool(), asked);
        QCOMPARE(boxes.count(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(boxes.last(), kQuestion);
            QCOMPARE(boxes.requests().first().icon, QMessageBox::Question);
        }
        QCOMPARE(server_->requests().size(), 1);
        const QByteArray head = server_->requests().first();
        QVERIFY(head.startsWith("GET /soft.txt HTTP/1.1\r\n"));
        QVERIFY(head.contains("\r\nAccept: text/html, */*\r\n"));
    }

    void noServerIsSilent()
    {
        // The ini file still names the closed server, so the connection fails. The signal must
        // come all the same, with 0 and without a box.
        server_->close();
        MsgBoxAnswerer boxes;
        UpdateCheck check;
        QSignalSpy done(&check, &UpdateCheck::checkFinished);
        check.checkForUpdate();
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().at(0).toInt(), 0);
        QCOMPARE(boxes.count(), 0);
    }

    void yesStartsTheUpdateProgram()
    {
        const QString updater = installUpdater();
        QVERIFY(!updater.isEmpty());
        QCOMPARE(UpdateCheck::updaterPath(), updater);
        server_->setFallback({"200 OK", "541\n"});
        MsgBoxAnswerer boxes;
        boxes.queue(QMessageBox::Yes);
        UpdateCheck check;
        QSignalSpy done(&check, &UpdateCheck::checkFinished);
        check.checkForUpdate();
        QVERIFY(done.wait(10000));
        // The update program is given the build that is running, 540, not the 541 the server
        // offers.
        QCOMPARE(readRun(updater), QStringLiteral("540"));
    }

    void noStartsNothingAndTheNextCheckAsksAgain()
    {
        const QString updater = installUpdater();
        server_->setFallback({"200 OK", "541"});
        MsgBoxAnswerer boxes;
        boxes.queue(QMessageBox::No);
        boxes.queue(QMessageBox::No);
        UpdateCheck check;
        QSignalSpy done(&check, &UpdateCheck::checkFinished);
        check.checkForUpdate();
        QVERIFY(done.wait(10000));
        // The first No is not remembered: the same version brings the question again, which is why
        // two answers are queued.
        check.checkForUpdate();
        QVERIFY(done.wait(10000));
        QCOMPARE(boxes.texts(), (QStringList{kQuestion, kQuestion}));
        // A program started by mistake would need a moment to write its file, so its absence is
        // checked only after a pause.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(updater + ".ran"));
    }

    void checkRunsOnceAtATime()
    {
        server_->setFallback({"200 OK", "540"});
        UpdateCheck check;
        QSignalSpy done(&check, &UpdateCheck::checkFinished);
        check.checkForUpdate();
        // The first check is still running, so this call is dropped: one signal and one request
        // come of the two calls.
        check.checkForUpdate();
        QVERIFY(done.wait(10000));
        // The pause gives a second check time to show itself before the signals and requests are
        // counted.
        QTest::qWait(200);
        QCOMPARE(done.size(), 1);
        QCOMPARE(server_->requests().size(), 1);
    }

    void delayedCheck()
    {
        server_->setFallback({"200 OK", "540"});
        UpdateCheck check;
        QVERIFY(check.onlineTimer.isSingleShot());
        QCOMPARE(check.onlineTimer.interval(), 3000);
        QSignalSpy done(&check, &UpdateCheck::checkFinished);
        check.startDelayedCheck();
        QVERIFY(check.onlineTimer.isActive());
        // One second is well inside the delay of three, so the server must not have been asked
        // yet.
        QTest::qWait(1000);
        QCOMPARE(server_->requests().size(), 0);
        QVERIFY(done.wait(10000));
        QCOMPARE(server_->requests().size(), 1);
        QVERIFY(!check.onlineTimer.isActive());
    }

    void proxyOfTheEnvironment()
    {
        // The local server stands in for the proxy: it gets the whole address.
        setUpdateHost("http://update.quillmarch.invalid/");
        qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1/").arg(server_->port()).toUtf8());
        server_->setFallback({"200 OK", "541"});
        MsgBoxAnswerer boxes;
        boxes.queue(QMessageBox::No);
        UpdateCheck check;
        QSignalSpy done(&check, &UpdateCheck::checkFinished);
        check.checkForUpdate();
        QVERIFY(done.wait(10000));
        // The variables are cleared before the checks, because a failing check returns from the
        // test at once.
        clearProxies();
        QCOMPARE(done.first().at(0).toInt(), 541);
        QCOMPARE(server_->requests().size(), 1);
        // A proxy is sent the full address in the request line, where a direct request has only
        // /soft.txt, as in versionFile().
        QVERIFY(server_->requests().first().startsWith("GET http://update.quillmarch.invalid/soft.txt HTTP/1.1\r\n"));
    }

    // The updater replaces the files of its own folder: one lying in the
    // data folder is never started.
    void updaterInTheDataFolderIsNotStarted()
    {
        const QString program = TestHome::path() + "program/";
        UpdateCheck::setProgramFolder(program);
        QCOMPARE(UpdateCheck::updaterPath(), program + "update");
        // A script that could run is placed in the data folder, while the program folder set above
        // gets none. So a start could only come from looking in the wrong place.
        const QString inData = writeUpdater(AppDir());
        QVERIFY(!inData.isEmpty());
        QVERIFY(!UpdateCheck::updaterInstalled());
        QVERIFY(!UpdateCheck::startUpdater());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(inData + ".ran"));
    }

    void programFolderIsTheExecutablesByDefault()
    {
        // This holds only while no test folder is set, so it depends on cleanup() after the tests
        // that set one.
        QCOMPARE(UpdateCheck::programFolder(), QCoreApplication::applicationDirPath() + "/");
        QCOMPARE(UpdateCheck::updaterPath(), QCoreApplication::applicationDirPath() + "/update");
    }

    void missingUpdateProgram()
    {
        MsgBoxAnswerer boxes;
        // A missing program is reported by the return value alone, without a box.
        QVERIFY(!ShellOpenIfExists(AppDir() + "update", "540"));
        QVERIFY(!ShellOpenIfExists(AppDir(), "540")); // a folder is no program
        QCOMPARE(boxes.count(), 0);
    }

    void helpMenuStartsTheUpdaterWithoutACheck()
    {
        const QString updater = installUpdater();
        MsgBoxAnswerer boxes;
        // No UpdateCheck object is needed: the static call starts the program with 540 directly,
        // asking neither the server nor the user.
        QVERIFY(UpdateCheck::startUpdater());
        QCOMPARE(readRun(updater), QStringLiteral("540"));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(server_->requests().size(), 0);
    }

private:
    std::unique_ptr<LocalHttpServer> server_;
};

QM_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
