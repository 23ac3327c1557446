// One program per account file. The built program runs on a data folder and
// holds its account; another program opening that same file, from another
// data folder (by its path, through a symbolic or a hard link, a bind mount
// of the file alone, by "..") or from the same one (where 启动多个墨舟 lets
// several run), is told which program holds it (its process and data
// folder) and opens nothing. Once the first program has ended, whether by
// its normal close or killed, the file opens. A file that takes the
// account's place (压缩数据) is held from that moment.
#include "support/MsgBoxAnswerer.h"
#include "support/OwnMounts.h"
#include "support/TestHome.h"
#include "support/TestMain.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/AccountUpgrade.h"
#include "core/Backup.h"
#include "core/DataModule.h"
#include "core/InstallSettings.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/IniFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A mount namespace of the test's own, for a bind mount of the account file.
const bool g_ownMounts = OwnMountNamespace();

namespace {

const QString kProgram = QStringLiteral(QM_BINARY_DIR "/quillmarch");

void useHome(const QString& home)
{
    qputenv("QUILLMARCH_HOME", home.toUtf8());
    ResetAppDir();
    Account() = AccountState();
}

// The built program started on home, its account open and its window
// painted; it then runs until it is ended.
bool startHolder(QProcess& p, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMARCH_HOME"), home);
    env.insert(QStringLiteral("QUILLMARCH_STARTUP_PROBE"), QStringLiteral("watch:120"));
    p.setProcessEnvironment(env);
    p.start(kProgram, {});
    if (!p.waitForStarted(30000)) return false;
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("painted") && clock.elapsed() < 90000) {
        if (!p.waitForReadyRead(1000) && p.state() != QProcess::Running) break;
        out += p.readAllStandardOutput();
    }
    if (!out.contains("painted")) qWarning("program: %s", p.readAllStandardError().right(2000).constData());
    return out.contains("painted");
}

// Whether another open of the file at path finds a write lock on it beyond
// the engine's bytes (the lock of the program that holds the file).
bool lockedItself(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    const bool asked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0;
    ::close(fd);
    return asked && fl.l_type == F_WRLCK;
}

} // namespace

class TestAccountLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondProgramIsToldWhoHoldsTheAccount_data()
    {
        QTest::addColumn<QString>("way");  // how the second program names the first one's account
        QTest::addColumn<bool>("killed"); // the first program is killed instead of closed
        QTest::addColumn<bool>("outside"); // the second program is asked first about a file outside its folder
        QTest::newRow("from another data folder by its path") << "path" << false << true;
        QTest::newRow("from another data folder through a link") << "link" << true << true;
        QTest::newRow("from another data folder through a hard link") << "hard link" << false << false;
        QTest::newRow("from another data folder through a bind mount") << "bind mount" << true << false;
        QTest::newRow("from another data folder by ..") << ".." << false << true;
        QTest::newRow("from the same data folder") << "same" << true << false;
    }
    void secondProgramIsToldWhoHoldsTheAccount()
    {
        QFETCH(QString, way);
        QFETCH(bool, killed);
        QFETCH(bool, outside);
        if (way == "bind mount" && !g_ownMounts) QSKIP("no mount namespace of the test's own");
        const QString base = TestHome::reset();
        const QString a = base + QStringLiteral("A/"), b = base + QStringLiteral("B/");
        const QString account = a + QStringLiteral("data/共用.lmz");
        QVERIFY(AccountService::createAccountFile(account));
        {
            IniFile ini(a + QStringLiteral("config.ini"));
            ini.writeString(QStringLiteral("SYS"), QStringLiteral("dbfile"), QStringLiteral("data/共用.lmz"));
            ini.writeBool(QStringLiteral("SYS"), QStringLiteral("HomePaths"), true);
            ini.writeBool(QStringLiteral("SYS"), QStringLiteral("showTopfrm"), false);
            ini.writeBool(QStringLiteral("SYS"), QStringLiteral("AUTOBak"), false);
            // Several programs may run on one data folder.
            ini.writeBool(QStringLiteral("SYS"), QStringLiteral("startall"), true);
        }
        QString path = account;
        QString home = b;
        if (way == "link") {
            QVERIFY(QDir().mkpath(b + QStringLiteral("data")));
            path = b + QStringLiteral("data/链接.lmz");
            QVERIFY(QFile::link(account, path));
        } else if (way == "hard link") {
            QVERIFY(QDir().mkpath(b + QStringLiteral("data")));
            path = b + QStringLiteral("data/硬链接.lmz");
            QCOMPARE(::link(QFile::encodeName(account).constData(), QFile::encodeName(path).constData()), 0);
        } else if (way == "bind mount") {
            QVERIFY(QDir().mkpath(b + QStringLiteral("data")));
            path = b + QStringLiteral("data/挂载.lmz");
            QFile stand(path);
            QVERIFY(stand.open(QIODevice::WriteOnly));
            stand.close();
            QCOMPARE(::mount(QFile::encodeName(account).constData(), QFile::encodeName(path).constData(), nullptr,
                             MS_BIND, nullptr),
                     0);
        } else if (way == "..") {
            path = b + QStringLiteral("../A/data/共用.lmz");
        } else if (way == "same") {
            home = a;
        }
        QVERIFY(QDir().mkpath(home));

        QProcess holder;
        QVERIFY(startHolder(holder, a));
        // The first program gave the account its identity when it opened it.
        {
            Database db;
            QVERIFY(db.open(account, DbPassword(), Database::Mode::ReadOnly));
            QVERIFY(!AccountMarkOf(db).isEmpty());
        }

        useHome(home);
        {
            MsgBoxAnswerer boxes;
            DataModule data;
            AccountUi ui;
            QVERIFY(!AccountService::openAccount(path, false, ui));
            QVERIFY(!data.isConnected());
            QVERIFY(!Account().accountOpen);
            // Outside this data folder the user was asked first (and said 是).
            QCOMPARE(boxes.count(), outside ? 2 : 1);
            const QString told = boxes.last();
            QVERIFY2(told.contains(QString::number(holder.processId())), qPrintable(told));
            QVERIFY2(told.contains(QDir::toNativeSeparators(a)), qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("已在另一个墨舟中打开")), qPrintable(told));
        }

        if (killed) {
            holder.kill();
        } else {
            ::kill(pid_t(holder.processId()), SIGTERM);
        }
        QVERIFY(holder.waitForFinished(60000));
        QCOMPARE(holder.exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit);
        {
            MsgBoxAnswerer boxes;
            DataModule data;
            AccountUi ui;
            QVERIFY(AccountService::openAccount(path, false, ui));
            QVERIFY(Account().accountOpen);
            for (const QString& text : boxes.texts())
                QVERIFY2(!text.contains(QStringLiteral("已在另一个墨舟中打开")), qPrintable(text));
            Account() = AccountState();
        }
        if (way == "bind mount") ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
        TestHome::reset();
    }

    // 压缩数据 puts a new file in the account's place: it is held from
    // that moment, and the file it replaced is let go (its room freed).
    void compactedAccountStaysHeld()
    {
        const QString home = TestHome::reset();
        useHome(home);
        const QString account = home + QStringLiteral("data/压缩.lmz");
        QVERIFY(AccountService::createAccountFile(account));
        MsgBoxAnswerer boxes;
        DataModule data;
        AccountUi ui;
        QVERIFY(AccountService::openAccount(account, true, ui));
        QVERIFY(lockedItself(account));
        const int before = ::open(QFile::encodeName(account).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(before >= 0);
        QVERIFY(Backup::compact());
        QVERIFY(lockedItself(account));
        // The replaced file, still open here, is no longer locked.
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        QCOMPARE(::fcntl(before, F_OFD_GETLK, &fl), 0);
        ::close(before);
        QCOMPARE(fl.l_type, short(F_UNLCK));
        data.dbConnection.close();
        QVERIFY(!lockedItself(account));
        Account() = AccountState();
        TestHome::reset();
    }
};

QM_TEST_MAIN(TestAccountLock)
#include "tst_accountlock.moc"
