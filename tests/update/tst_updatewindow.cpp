// The update program's window as the user drives it, against a local update
// host: the version check, the staged download with its checks, the running
// program asked to quit only when every file is verified, the install all at
// once or not at all, and the restart.
#include "UpdateFixture.h"
#include "support/TestMain.h"

#include "platform/Shell.h"
#include "update/UpdateLinkLabel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

using namespace updatetest;
using updater::UpdateWindow;

// Drives the real window with clicks against a local server and compares what a user would see,
// the log lines and message boxes, with what happened on disk and on the wire. A run goes from the
// version check through the question, the list and the downloads to the running copy's quit, the
// install and the restart. The failure tests stop it at one of these points and then check that
// the program folder is unchanged and the program not started. Each test gets a fresh home and
// server, because both keep state such as files and requested paths.
class TestUpdateWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The order matters: the home is reset before the installation is set up in it, and
        // prepareInstallation needs a server that already exists.
        TestHome::reset();
        server_ = std::make_unique<LocalHttpServer>();
        prepareInstallation(*server_);
    }
    void cleanup() { server_.reset(); }

    void startState()
    {
        UpdateWindow w(540, AppDir());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("墨舟升级"));
        QCOMPARE(w.welcomeLabel->text(), QStringLiteral("欢迎使用 墨舟 升级向导"));
        QVERIFY(w.welcomeLabel->font().bold());
        QCOMPARE(w.introLabel->text(), QStringLiteral("升级程序会更新你的软件 -- Quillmarch "));
        QCOMPARE(w.upgradeButton->text(), QStringLiteral("立即升级"));
        QCOMPARE(w.closeButton->text(), QStringLiteral("取消"));
        QCOMPARE(w.checkButton->text(), QStringLiteral("检查新版本"));
        // The upgrade button stays off until a check has found a newer build.
        QVERIFY(!w.upgradeButton->isEnabled());
        QCOMPARE(w.logLines(), QStringList{QStringLiteral("请先按“检查新版本”……")});
        QVERIFY(w.messageLog->isReadOnly());
        // Without addresses the two links are not offered.
        QVERIFY(!w.manualDownloadLink->isVisible());
        QVERIFY(!w.releaseNotesLink->isVisible());
        QCOMPARE(w.programFolder(), AppDir());
        // The default is the folder of the running executable, here the test program's own, while
        // the window above works on the folder it was given.
        QCOMPARE(UpdateWindow::defaultProgramFolder(), QCoreApplication::applicationDirPath() + "/");
    }

    void linksOpenTheirPages()
    {
        {
            // The inner scope ends the IniFile object before the window is built and reads the
            // settings.
            IniFile ini(ConfigIniPath());
            ini.writeString("WEB", "ManualDownload", "https://example.org/download");
            ini.writeString("WEB", "ReleaseNotes", "https://example.org/notes");
        }
        QList<QUrl> opened;
        // Records the addresses instead of opening them; returning true reports success. The
        // handler refers to the local list, so it is taken away below before the list is gone.
        Shell::setHandler([&](const QUrl& u) {
            opened << u;
            return true;
        });
        UpdateWindow w(540, AppDir());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.manualDownloadLink->text(), QStringLiteral("手动下载最新安装版……  "));
        QCOMPARE(w.releaseNotesLink->text(), QStringLiteral("查看最新版升级说明……  "));
        QVERIFY(w.manualDownloadLink->isVisible());
        QCOMPARE(w.manualDownloadLink->palette().color(QPalette::WindowText), QColor(Qt::blue));
        // Enter and leave events are sent by hand, so the result does not depend on where the real
        // mouse pointer is.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(w.manualDownloadLink, &enter);
        QVERIFY(w.manualDownloadLink->font().underline());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w.manualDownloadLink, &leave);
        QVERIFY(!w.manualDownloadLink->font().underline());
        // After the pointer has left, the link does not go back to blue but takes the window's own
        // text colour.
        QCOMPARE(w.manualDownloadLink->palette().color(QPalette::WindowText), w.palette().color(QPalette::WindowText));
        QTest::mouseClick(w.manualDownloadLink, Qt::LeftButton);
        QTest::mouseClick(w.releaseNotesLink, Qt::LeftButton);
        Shell::setHandler(nullptr);
        QCOMPARE(opened, (QList<QUrl>{QUrl("https://example.org/download"), QUrl("https://example.org/notes")}));
    }

    void versionCheck_data()
    {
        QTest::addColumn<int>("installed");
        QTest::addColumn<QByteArray>("versionFile");
        QTest::addColumn<bool>("newer");
        QTest::newRow("541 and a line break") << 540 << QByteArray("541\r\n") << true;
        QTest::newRow("Build 5.4.1") << 540 << QByteArray("Build 5.4.1") << true;
        QTest::newRow("same build") << 540 << QByteArray("540") << false;
        QTest::newRow("older") << 540 << QByteArray("539") << false;
        QTest::newRow("no digit") << 540 << QByteArray("abc") << false;
        QTest::newRow("empty") << 540 << QByteArray() << false;
        // Eleven digits are over the limit of nine and read as 0, which is not newer than 540.
        QTest::newRow("more than 9 digits") << 540 << QByteArray("12345678901") << false;
        // An unusable argument makes the installed build 0, so any announced build above 0 counts
        // as newer: 1 is, while "0.0" reads as 0 and is not.
        QTest::newRow("argument abc, any digit") << 0 << QByteArray("v1") << true;
        QTest::newRow("argument abc, only zeros") << 0 << QByteArray("0.0") << false;
    }
    void versionCheck()
    {
        QFETCH(int, installed);
        QFETCH(QByteArray, versionFile);
        QFETCH(bool, newer);
        MsgBoxAnswerer boxes;
        UpdateWindow w(installed, AppDir());
        w.show();
        QVERIFY(checkVersion(w, *server_, versionFile));
        QCOMPARE(boxes.count(), 0);
        // A check fetches the version file and nothing more; the update list waits until the user
        // has agreed to the upgrade.
        QCOMPARE(server_->paths(), QList<QByteArray>{"/soft.txt"});
        if (newer)
            QCOMPARE(w.logLines(), (QStringList{"发现更新版本", "现在更新，请点击\"立即升级\"……"}));
        else
            QCOMPARE(w.logLines(), (QStringList{"没有发现更新版本", "当前版本为最新版本"}));
        QCOMPARE(w.upgradeButton->isEnabled(), newer);
    }

    void versionCheckFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("404") << "404";
        QTest::newRow("closed port") << "closed";
        QTest::newRow("timeout") << "silent";
    }
    void versionCheckFailures()
    {
        QFETCH(QString, fault);
        MsgBoxAnswerer boxes;
        UpdateWindow w(540, AppDir());
        // Half a second makes the silent server fail long before the ten seconds this test is
        // ready to wait.
        w.transferTimeoutMs = 500;
        w.show();
        // The error page carries a valid newer build, so the test also shows that the status
        // decides and not the body.
        if (fault == "404") server_->set("/soft.txt", {"404 Not Found", "541"});
        if (fault == "closed") server_->close();
        if (fault == "silent") server_->set("/soft.txt", {"200 OK", "541", true});
        // The spy is set up before the click, because the signal may come while the click is still
        // being handled.
        QSignalSpy checked(&w, &UpdateWindow::versionChecked);
        QTest::mouseClick(w.checkButton, Qt::LeftButton);
        // wait() returns true only for a signal that arrives after the call, so one that has
        // already come is counted first.
        QVERIFY(checked.count() || checked.wait(10000));
        // -1 stands for a check that failed, as opposed to 0, which is what a text without a
        // usable build gives.
        QCOMPARE(checked.first().first().toInt(), -1);
        QCOMPARE(boxes.texts(), QStringList{"网络无法连接！"});
        QCOMPARE(boxes.requests().first().caption, QStringLiteral("提示"));
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
        // The window stays as it was, and usable.
        QVERIFY(!w.upgradeButton->isEnabled());
        QVERIFY(w.checkButton->isEnabled());
        QCOMPARE(w.logLines(), QStringList{"请先按“检查新版本”……"});
    }

    // Without an update address the check says so, and where to set it;
    // nothing is fetched.
    void noUpdateAddressSaysWhereToSetIt_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opening");
        QTest::newRow("none") << "" << "未设置升级地址。";
        QTest::newRow("no address") << "soft" << "升级地址“soft”不是有效的网址。";
    }
    void noUpdateAddressSaysWhereToSetIt()
    {
        QFETCH(QString, address);
        QFETCH(QString, opening);
        // Replaces the setting before the window is built; in the second row it is text that does
        // not make a web address.
        IniFile(ConfigIniPath()).writeString("WEB", "Update", address);
        MsgBoxAnswerer boxes;
        UpdateWindow w(540, AppDir());
        w.show();
        QSignalSpy checked(&w, &UpdateWindow::versionChecked);
        QTest::mouseClick(w.checkButton, Qt::LeftButton);
        QVERIFY(checked.count() || checked.wait(10000));
        QCOMPARE(checked.first().first().toInt(), -1);
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().startsWith(opening), qPrintable(boxes.last()));
        // The message has to name the settings file, the section and the key, so that the user can
        // find the place to fill in.
        QVERIFY(boxes.last().contains(QDir::toNativeSeparators(ConfigIniPath())));
        QVERIFY(boxes.last().contains("[WEB]"));
        QVERIFY(boxes.last().contains("Update"));
        // A missing address must not be reported as a network fault, the message the failure test
        // above expects.
        QVERIFY(!boxes.last().contains("网络无法连接"));
        QCOMPARE(boxes.requests().first().caption, QStringLiteral("提示"));
        // No request at all, not even for the version file.
        QVERIFY(server_->paths().isEmpty());
        QVERIFY(!w.upgradeButton->isEnabled());
        QVERIFY(w.checkButton->isEnabled());
    }

    void noToTheQuestionSendsNothing()
    {
        MsgBoxAnswerer boxes;
        RunningCopy copy;
        QVERIFY(copy.start());
        UpdateWindow w(540, AppDir());
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        // The answer is queued before the click, because the question comes up and is answered
        // while the click is being handled.
        boxes.queue(QMessageBox::No);
        QTest::mouseClick(w.upgradeButton, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{"升级前请先关闭墨舟，\r\n确定升级吗？"});
        QCOMPARE(boxes.requests().first().icon, QMessageBox::Question);
        QVERIFY(boxes.requests().first().caption.isEmpty()); // the program's caption, 墨舟
        // Gives a request that should not be there time to arrive; without the wait, the checks
        // below could pass just because they ran too early.
        QTest::qWait(300);
        QCOMPARE(server_->paths(), QList<QByteArray>{"/soft.txt"});
        QCOMPARE(copy.quits, 0);
        QVERIFY(w.upgradeButton->isEnabled());
        // Saying no comes before staging, so no staging folder is left either.
        QVERIFY(!QFileInfo::exists(AppDir() + ".update"));
    }

    void fullRun_data()
    {
        QTest::addColumn<bool>("copyRuns");
        QTest::newRow("the program runs") << true;
        QTest::newRow("the program does not run") << false;
    }
    void fullRun()
    {
        QFETCH(bool, copyRuns);
        const QByteArray a = "new a", b = QByteArray(70000, 'b'), program = programScript("new");
        writeFile(AppDir() + "a.bin", "old a");
        server_->set("/upd/UpdateList.xml",
                     {"200 OK", listXml({entryFor("a.bin", a), entryFor("files/b.bin", b, "sub/deep/b.bin"),
                                         entryFor("quillmarch", program)})});
        server_->set("/upd/a.bin", {"200 OK", a});
        server_->set("/upd/files/b.bin", {"200 OK", b});
        server_->set("/upd/quillmarch", {"200 OK", program});
        MsgBoxAnswerer boxes;
        UpdateWindow w(540, AppDir());
        w.show();
        RunningCopy copy;
        // The callback copies the log and the requests at the moment the copy is asked to quit;
        // afterwards they could no longer show what had come first.
        QStringList logAtQuit;
        QList<QByteArray> requestsAtQuit;
        copy.onQuit = [&] {
            logAtQuit = w.logLines();
            requestsAtQuit = server_->paths();
        };
        if (copyRuns) QVERIFY(copy.start());
        // The new program must keep these permissions: it replaces a file that has to stay
        // executable for the restart.
        const auto permissions = QFile::permissions(AppDir() + "quillmarch");

        QVERIFY(checkVersion(w, *server_, "541"));
        QVERIFY(runUpdate(w, boxes));
        // The requests follow the order of the list, one after the other, and each file is fetched
        // once.
        QCOMPARE(server_->paths(), (QList<QByteArray>{"/soft.txt", "/upd/UpdateList.xml", "/upd/a.bin",
                                                      "/upd/files/b.bin", "/upd/quillmarch"}));
        // Log lines name the DeskFile, so the second file appears under its place in the program
        // folder and not under its address.
        const QStringList expected{"发现更新版本", "现在更新，请点击\"立即升级\"……", "正在更新a.bin......",
                                   "更新a.bin 完成......", "正在更新sub/deep/b.bin......",
                                   "更新sub/deep/b.bin 完成......", "正在更新quillmarch......",
                                   "更新quillmarch 完成......", "升级完成......"};
        QCOMPARE(w.logLines(), expected);
        if (copyRuns) {
            // Asked once, and only after the last file was verified.
            QCOMPARE(copy.quits, 1);
            // Nine lines are expected in the end. At the quit there were eight, all but the
            // closing line, so every file had been fetched and verified while nothing was yet
            // reported as installed.
            QCOMPARE(logAtQuit, expected.mid(0, expected.size() - 1));
            QCOMPARE(requestsAtQuit, server_->paths());
        }
        QCOMPARE(readFile(AppDir() + "a.bin"), a);
        QCOMPARE(readFile(AppDir() + "sub/deep/b.bin"), b);
        QCOMPARE(readFile(AppDir() + "quillmarch"), program);
        QCOMPARE(QFile::permissions(AppDir() + "quillmarch"), permissions);
        // The verified new program is started, once.
        QCOMPARE(startsOf(AppDir()), QByteArray("new\n"));
        QVERIFY(w.startedProgramPid() > 0);
        // Leaves time for a second start to show up; the file must still hold a single line.
        QTest::qWait(200);
        QCOMPARE(readFile(AppDir() + "started.txt"), QByteArray("new\n"));
        QCOMPARE(w.closeButton->text(), QStringLiteral("完成"));
        QVERIFY(!w.upgradeButton->isEnabled());
        QVERIFY(!QFileInfo::exists(AppDir() + ".update"));
        // The bar ends full whatever its maximum was.
        QCOMPARE(w.progressBar->value(), w.progressBar->maximum());
        // The one box is the question at the start; success is told in the log and needs no box.
        QCOMPARE(boxes.count(), 1);
        // The user's data stays as it was.
        QCOMPARE(readFile(AppDir() + "data/我的账户.lmz"), QByteArray("the account"));
    }

    void refusedEntries_data()
    {
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QByteArray>("deskFile");
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<QByteArray>("sha256");
        QTest::addColumn<QByteArray>("served"); // "404" for none
        QTest::addColumn<QString>("logged");
        const QByteArray x = "x bytes";
        // The good values for the 7 bytes of "x bytes". Each row below spoils one thing, or
        // several where its name says so, and keeps the others right.
        const QByteArray n = QByteArray::number(x.size()), h = sha256Hex(x);
        QTest::newRow("parent folder") << QByteArray("x") << QByteArray("../x") << n << h << x << "../x";
        QTest::newRow("absolute") << QByteArray("x") << QByteArray("/etc/x") << n << h << x << "/etc/x";
        QTest::newRow("drive") << QByteArray("x") << QByteArray("C:\\x") << n << h << x << "C:\\x";
        QTest::newRow("account") << QByteArray("x") << QByteArray("data/a.lmz") << n << h << x << "data/a.lmz";
        QTest::newRow("account over one") << QByteArray("x") << QByteArray("data/我的账户.lmz") << n << h << x
                                          << "data/我的账户.lmz";
        QTest::newRow("settings") << QByteArray("x") << QByteArray("config.ini") << n << h << x << "config.ini";
        QTest::newRow("backup folder") << QByteArray("x") << QByteArray("bak/0101_我的账户.lmz") << n << h << x
                                       << "bak/0101_我的账户.lmz";
        QTest::newRow("lock file") << QByteArray("x") << QByteArray("quillmarch.lock") << n << h << x
                                   << "quillmarch.lock";
        QTest::newRow("staging folder") << QByteArray("x") << QByteArray(".update/old/0") << n << h << x
                                        << ".update/old/0";
        // An empty DeskFile stands for the FileName, so the log speaks of "x" in the rows that
        // leave it out.
        QTest::newRow("wrong Sha256") << QByteArray("x") << QByteArray() << n << sha256Hex("other") << x << "x";
        QTest::newRow("Size too big") << QByteArray("x") << QByteArray() << QByteArray::number(x.size() + 1) << h
                                      << x << "x";
        QTest::newRow("Size too small") << QByteArray("x") << QByteArray() << QByteArray::number(x.size() - 1) << h
                                        << x << "x";
        QTest::newRow("no Size") << QByteArray("x") << QByteArray() << QByteArray() << h << x << "x";
        QTest::newRow("no Sha256") << QByteArray("x") << QByteArray() << n << QByteArray() << x << "x";
        QTest::newRow("neither given") << QByteArray("x") << QByteArray() << QByteArray() << QByteArray() << x << "x";
        QTest::newRow("404 for the file") << QByteArray("x") << QByteArray() << n << h << QByteArray("404") << "x";
        // Size, digest and target are all in order here; the address is the only thing to refuse.
        QTest::newRow("another host") << QByteArray("//host2/x") << QByteArray("x") << n << h << x << "x";
        // The target is that of the good entry placed first in the list. Two files for one place
        // would make the result depend on their order.
        QTest::newRow("twice the same target") << QByteArray("x") << QByteArray("a.bin") << n << h << x << "a.bin";
    }
    void refusedEntries()
    {
        QFETCH(QByteArray, fileName);
        QFETCH(QByteArray, deskFile);
        QFETCH(QByteArray, size);
        QFETCH(QByteArray, sha256);
        QFETCH(QByteArray, served);
        QFETCH(QString, logged);
        // A good entry first: it is not installed either.
        writeFile(AppDir() + "a.bin", "old a");
        const QByteArray a = "new a";
        server_->set("/upd/UpdateList.xml",
                     {"200 OK", listXml({entryFor("a.bin", a), {fileName, deskFile, size, sha256}})});
        server_->set("/upd/a.bin", {"200 OK", a});
        // For "404" the path gets no reply, so the server has nothing to give for it.
        if (served != "404") server_->set("/upd/x", {"200 OK", served});
        MsgBoxAnswerer boxes;
        RunningCopy copy;
        QVERIFY(copy.start());
        UpdateWindow w(540, AppDir());
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        // Taken after the version check and before the upgrade, so the comparison covers exactly
        // what the run did.
        const auto before = snapshot(AppDir());
        // The folder above the program folder is watched too, because "../x" would land there.
        const QString parent = QDir::cleanPath(AppDir() + "..") + "/";
        const auto outside = snapshot(parent).keys();

        QVERIFY(runUpdate(w, boxes));
        const QStringList log = w.logLines();
        QVERIFY2(log.contains("更新" + logged + " 失败......"), qPrintable(log.join('|')));
        QCOMPARE(log.last(), QStringLiteral("更新失败......"));
        QVERIFY(!log.contains("升级完成......"));
        // Every refused entry says why, right after it is named: a file that
        // differs from the list says how, a refused place says which rule.
        const qsizetype at = log.indexOf("更新" + logged + " 失败......");
        // value() gives an empty string when there is no further line, so a missing reason fails
        // the check below instead of reading past the end.
        const QString said = log.value(at + 1);
        QVERIFY2(!said.isEmpty() && said != QStringLiteral("更新失败......") && said.contains("“" + logged + "”"),
                 qPrintable(log.join('|')));
        // Keyed by the row names of the data function. The "no Size" and "neither given" rows have
        // no text here and get just the general check above. A row renamed there must be renamed
        // here too, or its exact reason is no longer compared.
        const QHash<QString, QString> reasons{
            {"wrong Sha256", "“x”与升级列表不符：SHA-256 校验值不同。"},
            {"Size too big", "“x”与升级列表不符：大小应为 8 字节，下载所得为 7 字节。"},
            {"Size too small", "“x”与升级列表不符：大小应为 6 字节，下载所得为 7 字节。"},
            {"404 for the file", "无法下载“x”："},
            {"parent folder", "“../x”不是程序文件夹中的相对路径"},
            {"absolute", "“/etc/x”不是程序文件夹中的相对路径"},
            {"drive", "“C:\\x”不是程序文件夹中的相对路径"},
            {"account", "“data/a.lmz”是用户的数据或设置"},
            {"account over one", "“data/我的账户.lmz”是用户的数据或设置"},
            {"settings", "“config.ini”是用户的数据或设置"},
            {"backup folder", "“bak/0101_我的账户.lmz”是用户的数据或设置"},
            {"lock file", "“quillmarch.lock”是用户的数据或设置"},
            {"staging folder", "“.update/old/0”在升级程序自己的暂存文件夹中"},
            {"no Sha256", "“x”没有校验值"},
            {"another host", "“x”的下载地址“//host2/x”不在升级地址之下"},
            {"twice the same target", "“a.bin”在更新列表中出现了不止一次"}};
        const QString reason = reasons.value(QString::fromLatin1(QTest::currentDataTag()));
        if (!reason.isEmpty()) QVERIFY2(said.startsWith(reason), qPrintable(log.join('|')));
        // A list with one bad entry must not cost the user the running program: the refusal comes
        // before the request to quit.
        QCOMPARE(copy.quits, 0);
        QVERIFY(!QFileInfo::exists(AppDir() + ".update"));
        const auto after = snapshot(AppDir());
        // The names are compared first, so that a file added or lost is reported by name; the next
        // line compares the whole snapshots.
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
        QCOMPARE(snapshot(parent).keys(), outside);
        QVERIFY(!QFileInfo::exists("/etc/x"));
        QVERIFY(!QFileInfo::exists(parent + "x"));
        QTest::qWait(200);
        QVERIFY(!QFile::exists(AppDir() + "started.txt"));
        // The upgrade can be tried again, although the other button already reads as finished.
        QVERIFY(w.upgradeButton->isEnabled());
        QCOMPARE(w.closeButton->text(), QStringLiteral("完成"));
        QVERIFY(!server_->paths().contains("/x")); // the request never left for another host
    }

    void noFilesToDownload_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("root");
        QTest::newRow("empty list") << QByteArray("200 OK") << QByteArray("<UpdateList/>") << QString();
        QTest::newRow("not XML") << QByteArray("200 OK") << QByteArray("<html><body>oops") << QString();
        // A valid first entry followed by an unfinished one: the closing tag is replaced with the
        // start of another entry. The good entry must not be fetched from a list that is broken.
        QTest::newRow("broken after an entry")
            << QByteArray("200 OK")
            << listXml({entryFor("a.bin", "new a")}).replace("</UpdateList>", "<File><FileName>b") << QString();
        QTest::newRow("404") << QByteArray("404 Not Found") << listXml({entryFor("a.bin", "new a")}) << QString();
        // List and status are good in this row; the root alone is the reason that nothing can be
        // downloaded.
        QTest::newRow("plain http to another host")
            << QByteArray("200 OK") << listXml({entryFor("a.bin", "new a")}) << "http://example.org/upd/";
    }
    void noFilesToDownload()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, list);
        QFETCH(QString, root);
        // An empty root means that the row keeps the address the installation was prepared with.
        if (!root.isEmpty()) IniFile(ConfigIniPath()).writeString("WEB", "UpdateRoot", root);
        server_->set("/upd/UpdateList.xml", {status, list});
        server_->set("/upd/a.bin", {"200 OK", "new a"});
        MsgBoxAnswerer boxes;
        RunningCopy copy;
        QVERIFY(copy.start());
        UpdateWindow w(540, AppDir());
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        const auto before = snapshot(AppDir());
        QVERIFY(runUpdate(w, boxes));
        // An empty list, a broken one, a failed fetch and a refused root all end in the same line.
        QCOMPARE(w.logLines().last(), QStringLiteral("没有发现可下载文件......"));
        // The file is there to be had, so its absence from the requests shows a decision and not a
        // failed download.
        QVERIFY(!server_->paths().contains("/upd/a.bin"));
        QCOMPARE(copy.quits, 0);
        QVERIFY(!QFileInfo::exists(AppDir() + ".update"));
        QVERIFY(snapshot(AppDir()) == before);
        QTest::qWait(200);
        QVERIFY(!QFile::exists(AppDir() + "started.txt"));
        QVERIFY(w.upgradeButton->isEnabled());
    }

    // A list the installation cannot take (a DeskFile naming a folder, a
    // target folder nobody may write to, a file where a folder must be made,
    // more than the disk holds) is refused before anything is fetched and
    // before the running program is asked to quit: nothing changes.
    void targetsThatCannotBeInstalledAreRefusedFirst_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        QTest::newRow("a folder stands there") << "folder" << "“b.bin”是一个文件夹，不能用文件替换它。";
        // %1 is filled in by the test, because the folder's path is known only when the test runs.
        QTest::newRow("read-only target folder") << "read-only" << "文件夹“%1”不可写，无法放入“ro/b.bin”。";
        QTest::newRow("a file where a folder goes") << "file" << "无法建立文件夹放入“plain/sub/b.bin”：“%1”不是文件夹。";
        QTest::newRow("more than the disk holds") << "space" << "磁盘空间不足：";
    }
    void targetsThatCannotBeInstalledAreRefusedFirst()
    {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        const QByteArray a = "new a", b = "new b";
        writeFile(AppDir() + "a.bin", "old a");
        // A correct entry to begin with; each fault then changes the folder, the DeskFile or the
        // size, so that one reason for refusal remains.
        ListEntry second = entryFor("b.bin", b);
        // Writing a file below "b.bin" makes "b.bin" itself a folder.
        if (fault == "folder") writeFile(AppDir() + "b.bin/inside", "a folder");
        if (fault == "read-only") {
            writeFile(AppDir() + "ro/b.bin", "old b");
            // Reading and entering stay allowed while writing is taken away from everyone: the old
            // file can be seen but no new one put beside it.
            QVERIFY(QFile::setPermissions(AppDir() + "ro", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
            second.deskFile = "ro/b.bin";
            said = said.arg(QDir::toNativeSeparators(AppDir() + "ro"));
        }
        if (fault == "file") {
            writeFile(AppDir() + "plain", "a file");
            second.deskFile = "plain/sub/b.bin";
            said = said.arg(QDir::toNativeSeparators(AppDir() + "plain"));
        }
        // 10^18 bytes, more than a disk has free. The Size in the list is enough for the refusal,
        // since the file itself is never fetched.
        if (fault == "space") second.size = "1000000000000000000";
        server_->set("/upd/UpdateList.xml",
                     {"200 OK", listXml({entryFor("a.bin", a), second, entryFor("quillmarch", programScript("new"))})});
        server_->set("/upd/a.bin", {"200 OK", a});
        server_->set("/upd/b.bin", {"200 OK", b});
        server_->set("/upd/quillmarch", {"200 OK", programScript("new")});
        MsgBoxAnswerer boxes;
        RunningCopy copy;
        QVERIFY(copy.start());
        UpdateWindow w(540, AppDir());
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        const auto before = snapshot(AppDir());
        QVERIFY(runUpdate(w, boxes));
        const QStringList log = w.logLines();
        QVERIFY2(log.join('|').contains(said), qPrintable(log.join('|')));
        QCOMPARE(log.last(), QStringLiteral("更新失败......"));
        QVERIFY(!log.contains("升级完成......"));
        QCOMPARE(copy.quits, 0);
        // The requests end with the list. Even "a.bin", which could be installed, is not fetched,
        // so all targets are checked before the first download.
        QCOMPARE(server_->paths(), (QList<QByteArray>{"/soft.txt", "/upd/UpdateList.xml"}));
        QVERIFY(snapshot(AppDir()) == before);
        QVERIFY(!QFileInfo::exists(AppDir() + ".update"));
        QTest::qWait(200);
        QVERIFY(!QFile::exists(AppDir() + "started.txt"));
        QVERIFY(w.upgradeButton->isEnabled());
        // Gives the folder back its write permission so that its contents can be deleted again. In
        // the rows without "ro" the call fails and changes nothing.
        QFile::setPermissions(AppDir() + "ro", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void programThatStaysOpen_data()
    {
        QTest::addColumn<bool>("agrees");
        QTest::addColumn<QString>("why");
        QTest::newRow("refuses (Cancel at an unsaved editor)") << false << QStringLiteral("其中有尚未保存的内容");
        // The 0.5 seconds in the text come from lockTimeoutMs, which the test sets to 500; change
        // one and the other must follow.
        QTest::newRow("agrees but does not end") << true << QStringLiteral("在 0.5 秒内没有结束");
    }
    void programThatStaysOpen()
    {
        QFETCH(bool, agrees);
        QFETCH(QString, why);
        const QByteArray a = "new a";
        writeFile(AppDir() + "a.bin", "old a");
        server_->set("/upd/UpdateList.xml", {"200 OK", listXml({entryFor("a.bin", a)})});
        server_->set("/upd/a.bin", {"200 OK", a});
        MsgBoxAnswerer boxes;
        RunningCopy copy;
        copy.agrees = agrees;
        // In both rows the copy stays alive; the rows differ in whether it agreed, and so in the
        // reason that is logged.
        copy.endsAfterAgreeing = false;
        QVERIFY(copy.start());
        UpdateWindow w(540, AppDir());
        w.closer().lockTimeoutMs = 500;
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        const auto before = snapshot(AppDir());
        QVERIFY(runUpdate(w, boxes));
        // The download went through, so the copy was asked, but once: neither a refusal nor a copy
        // that lingers is asked again.
        QCOMPARE(copy.quits, 1);
        // The log says why nothing was installed, then that the run failed.
        const QStringList log = w.logLines();
        QCOMPARE(log.last(), QStringLiteral("更新失败......"));
        // The size is tested first, so that the index of the last line but one is valid.
        QVERIFY2(log.size() > 1 && log.at(log.size() - 2).contains(why), qPrintable(log.join('|')));
        QVERIFY(log.at(log.size() - 2).contains(QStringLiteral("没有安装任何文件")));
        // The verified file was staged only; "a.bin" still holds its old contents.
        QVERIFY(snapshot(AppDir()) == before);
        QVERIFY(!QFileInfo::exists(AppDir() + ".update"));
        QTest::qWait(200);
        QVERIFY(!QFile::exists(AppDir() + "started.txt"));
        QVERIFY(w.upgradeButton->isEnabled());
    }

    void progressOfAMegabyte()
    {
        const QByteArray big(1048576, 'm');
        server_->set("/upd/UpdateList.xml", {"200 OK", listXml({entryFor("big.bin", big)})});
        server_->set("/upd/big.bin", {"200 OK", big});
        MsgBoxAnswerer boxes;
        UpdateWindow w(540, AppDir());
        w.show();
        QList<int> maxima, values;
        // Connected before the check, so each change of the bar during the whole test is recorded
        // together with the maximum that held at that moment.
        connect(w.progressBar, &QProgressBar::valueChanged, this, [&](int v) {
            values << v;
            maxima << w.progressBar->maximum();
        });
        QVERIFY(checkVersion(w, *server_, "541"));
        QVERIFY(runUpdate(w, boxes));
        QCOMPARE(w.logLines().last(), QStringLiteral("升级完成......"));
        QCOMPARE(w.progressBar->maximum(), 1048576);
        QCOMPARE(w.progressBar->value(), 1048576);
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.last(), 1048576);
        // The maximum was already the full 1048576 bytes at the first change, so the bar never
        // showed a share of some other total.
        for (int m : maxima) QCOMPARE(m, 1048576);
        // The bar may repeat a value but not fall back, for instance between the download and the
        // install.
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QCOMPARE(readFile(AppDir() + "big.bin"), big);
    }

    void closingDeletesTheUpdFile()
    {
        // A leftover in the program folder; closing the window removes it even though no update
        // was run.
        writeFile(AppDir() + "Quillmarch.upd", "left over");
        UpdateWindow w(540, AppDir());
        w.show();
        QVERIFY(w.isVisible());
        QTest::mouseClick(w.closeButton, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(!QFile::exists(AppDir() + "Quillmarch.upd"));
    }

    void unwritableProgramFolder()
    {
        MsgBoxAnswerer boxes;
        RunningCopy copy;
        QVERIFY(copy.start());
        // The folder does not exist, which counts as one that cannot be written to.
        UpdateWindow w(540, TestHome::path() + "no such folder/");
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        boxes.queue(QMessageBox::Yes);
        QTest::mouseClick(w.upgradeButton, Qt::LeftButton);
        // The folder is examined after the user has agreed, so the question comes first and the
        // refusal second. One answer is queued, for the question.
        QCOMPARE(boxes.texts(), (QStringList{"升级前请先关闭墨舟，\r\n确定升级吗？", "程序目录不可写，无法升级！"}));
        QCOMPARE(boxes.requests().last().icon, QMessageBox::Critical);
        QTest::qWait(200);
        QCOMPARE(server_->paths(), QList<QByteArray>{"/soft.txt"});
        QCOMPARE(copy.quits, 0);
        // The attempt must not create the missing folder to make itself work.
        QVERIFY(!QFileInfo::exists(TestHome::path() + "no such folder"));
    }

    // A second update window on the same installation while one runs.
    void anotherUpdateRunning()
    {
        MsgBoxAnswerer boxes;
        const QString folder = AppDir();
        updater::StagedInstall first(folder);
        // Plays the other update program: it holds the staging folder from here until clear() at
        // the end.
        QVERIFY(first.prepare());
        UpdateWindow w(540, folder);
        w.show();
        QVERIFY(checkVersion(w, *server_, "541"));
        boxes.queue(QMessageBox::Yes);
        QTest::mouseClick(w.upgradeButton, Qt::LeftButton);
        // The version check is still possible while another run holds the folder; the upgrade is
        // turned down once the question is answered.
        QCOMPARE(boxes.texts(), (QStringList{"升级前请先关闭墨舟，\r\n确定升级吗？", "另一个升级程序正在运行"}));
        QTest::qWait(100);
        QCOMPARE(server_->paths(), QList<QByteArray>{"/soft.txt"});
        // The window that was turned away must not tidy up a staging folder that belongs to the
        // other run.
        QVERIFY(QFileInfo(folder + ".update/new").isDir());
        first.clear();
    }

private:
    // Made anew in init() and dropped in cleanup(), so replies set, paths recorded or a port
    // closed in one row do not reach the next.
    std::unique_ptr<LocalHttpServer> server_;
};

QM_TEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
