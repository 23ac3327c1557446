// 备份数据库 killed (SIGKILL) while it writes the copy to a name and a folder
// the user chose, outside the data folder ("manualbig.lmz"): at random
// moments of the copy, from its first page to its rename. The next start of
// the real program leaves nothing of the unfinished copy, wherever it lies:
// no "manualbig.lmz.part", no journal beside it, no record of it; a copy
// that reached its name before the kill opens whole. A file of the user's
// that merely ends in ".part" beside it stays.
//
// The backup runs in a child: this same program started with the function
// childBackup, which opens the account in the real main window and runs
// 备份数据库 from its menu as a user does; this program watches for the
// unfinished copy and kills the child.
#include "support/MsgBoxAnswerer.h"
#include "support/TestHome.h"
#include "support/TestMain.h"
#include "support/Widgets.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/Backup.h"
#include "core/DataModule.h"
#include "core/SharedServices.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/UnfinishedFiles.h"
#include "shell/BackupCommands.h"
#include "shell/Install.h"
#include "shell/MainWindow.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

namespace {

const QString kProgram = QStringLiteral(QM_BINARY_DIR "/quillmarch");

// The program as a start makes it: the services, the modules wired, the
// main window opening the account.
struct BackupChildProgram {
    MsgBoxAnswerer boxes;
    std::unique_ptr<SharedServices> services = std::make_unique<SharedServices>();
    std::unique_ptr<DataModule> data = std::make_unique<DataModule>();
    std::unique_ptr<MainWindow> main;

    BackupChildProgram()
    {
        InstallModules();
        main = std::make_unique<MainWindow>();
    }
    ~BackupChildProgram()
    {
        Backup::waitForBackgroundChecks();
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        data.reset();
        services.reset();
        Account() = AccountState();
    }
};

// An account with a large page of nothing secret, so that its copy takes
// long enough to be caught while it is written; config.ini opens it at start.
QString makeLargeAccount()
{
    const QString account = AccountService::pathForName(QStringLiteral("大账户"));
    if (!AccountService::createAccountFile(account)) return {};
    bool filled = false;
    {
        DataModule data;
        AccountUi ui;
        QByteArray filler(24 << 20, Qt::Uninitialized);
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(filler.data()), filler.size() / 4);
        filled = AccountService::openAccount(account, true, ui) &&
                 Db().exec(QStringLiteral("insert into dydoc (id, title, nodetype, filemsg) values (2, 'b', '2', ?)"),
                           {filler});
        Account() = AccountState();
    }
    if (!filled) return {};
    IniFile ini(ConfigIniPath());
    ini.writeString(QStringLiteral("SYS"), QStringLiteral("dbfile"), account);
    ini.writeBool(QStringLiteral("SYS"), QStringLiteral("showTopfrm"), false);
    ini.writeBool(QStringLiteral("SYS"), QStringLiteral("AUTOBak"), false);
    return account;
}

// What a run of the child came to: how long the copy's unfinished file was
// there before the kill (or the end), and whether it was there at the kill.
struct BackupRun {
    QString failure;
    qint64 partMs = 0;
    bool killedMidCopy = false;
};

// Runs 备份数据库 to target in a child and kills it killAfterMs after the
// copy's unfinished file appeared (never, when negative: the backup ends).
BackupRun runBackup(const QString& account, const QString& target, int killAfterMs)
{
    BackupRun run;
    const QString part = target + QStringLiteral(".part");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_BACKUP_ACCOUNT"), account);
    env.insert(QStringLiteral("QM_BACKUP_TARGET"), target);
    env.insert(QStringLiteral("QM_BACKUP_HOME"), AppDir());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childBackup")});
    if (!child.waitForStarted(20000)) {
        run.failure = QStringLiteral("the child did not start");
        return run;
    }
    QElapsedTimer clock, sincePart;
    clock.start();
    while (!sincePart.isValid() && clock.elapsed() < 90000 && !child.waitForFinished(1))
        if (QFileInfo::exists(part)) sincePart.start();
    if (!sincePart.isValid()) {
        child.kill();
        child.waitForFinished(10000);
        run.failure = QStringLiteral("no unfinished copy was seen: ") +
                      QString::fromLocal8Bit(child.readAllStandardError().right(2000));
        return run;
    }
    if (killAfterMs < 0) {
        while (QFileInfo::exists(part) && sincePart.elapsed() < 90000) QThread::usleep(200);
        run.partMs = sincePart.elapsed();
        if (!child.waitForFinished(60000) || child.exitCode() != 0)
            run.failure = QStringLiteral("the backup did not end: ") +
                          QString::fromLocal8Bit(child.readAllStandardError().right(2000));
        return run;
    }
    while (sincePart.elapsed() < killAfterMs) QThread::usleep(200);
    run.killedMidCopy = QFileInfo::exists(part);
    child.kill(); // SIGKILL: no handler, no cleanup
    child.waitForFinished(10000);
    run.partMs = sincePart.elapsed();
    return run;
}

// The real program started on the data folder (QUILLMARCH_HOME), ended by
// itself once its window is painted.
QString startTheProgram()
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMARCH_HOME"), AppDir());
    env.insert(QStringLiteral("QUILLMARCH_STARTUP_PROBE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(kProgram, {});
    if (!p.waitForStarted(30000)) return QStringLiteral("the program did not start");
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(10000);
        return QStringLiteral("the program did not end");
    }
    const QByteArray out = p.readAllStandardOutput();
    if (!out.contains("painted"))
        return QStringLiteral("the program did not paint: ") + QString::fromLocal8Bit(p.readAllStandardError().right(2000));
    return {};
}

QStringList partsUnder(const QString& folder)
{
    QStringList parts;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.contains(QLatin1String(".part"))) parts << f;
    }
    return parts;
}

} // namespace

class TestBackupKill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The child's side (started by runBackup; nothing otherwise).
    void childBackup()
    {
        const QString target = qEnvironmentVariable("QM_BACKUP_TARGET");
        if (target.isEmpty()) return;
        // The parent's data folder, as a start of the program on it.
        qputenv("QUILLMARCH_HOME", qgetenv("QM_BACKUP_HOME"));
        ResetAppDir();
        BackupChildProgram p;
        QVERIFY(p.main->openAccount(qEnvironmentVariable("QM_BACKUP_ACCOUNT"), false));
        BackupFileDialogs::save = [target](QWidget*, const QString&, const QString&, const QString&) { return target; };
        QVERIFY(TestWidgets::triggerAction(p.main.get(), QStringLiteral("备份数据库")));
        QVERIFY2(p.boxes.last().startsWith(QStringLiteral("数据备份完成")), qPrintable(p.boxes.last()));
    }

    void killedManualBackupLeavesNothingAtTheNextStart()
    {
        TestHome::reset();
        const QString account = makeLargeAccount();
        QVERIFY(!account.isEmpty());
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString target = elsewhere.path() + QStringLiteral("/manualbig.lmz");
        const QString usersPart = elsewhere.path() + QStringLiteral("/notes.txt.part");
        {
            QFile notes(usersPart);
            QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("我的笔记，写到一半") > 0);
        }

        // A whole backup first: how long its unfinished file is there, and
        // that nothing of it stays once it ended.
        const BackupRun whole = runBackup(account, target, -1);
        QVERIFY2(whole.failure.isEmpty(), qPrintable(whole.failure));
        QVERIFY(Backup::opensAsAccount(target));
        QCOMPARE(partsUnder(elsewhere.path()), QStringList{usersPart});
        QVERIFY(!QFileInfo::exists(UnfinishedFiles::folder()));
        QVERIFY(QFile::remove(target));

        // Moments spread over the whole copy, its rename included.
        QRandomGenerator random = QRandomGenerator::securelySeeded();
        int midCopy = 0;
        for (int round = 0; round < 5; ++round) {
            const int killAfter = int(random.bounded(qint64(whole.partMs) + 20));
            const BackupRun cut = runBackup(account, target, killAfter);
            QVERIFY2(cut.failure.isEmpty(), qPrintable(cut.failure));
            if (cut.killedMidCopy) ++midCopy;
            const QString started = startTheProgram();
            QVERIFY2(started.isEmpty(), qPrintable(started));
            const QStringList left = partsUnder(elsewhere.path());
            QVERIFY2(left == QStringList{usersPart},
                     qPrintable(QStringLiteral("killed after %1 ms: %2").arg(killAfter).arg(left.join(QLatin1Char(' ')))));
            QCOMPARE(partsUnder(AppDir()), QStringList());
            QVERIFY(!QFileInfo::exists(UnfinishedFiles::folder()));
            if (QFileInfo::exists(target)) {
                QVERIFY(Backup::testOpenBackup(target));
                QVERIFY(QFile::remove(target));
            }
        }
        QVERIFY2(midCopy > 0, "no kill fell while the copy was written");
        TestHome::reset();
    }
};

QM_TEST_MAIN(TestBackupKill)
#include "tst_backupkill.moc"
