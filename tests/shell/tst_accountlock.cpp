// One program per account file. The built program runs on a data folder and
// holds its account; another program opening that same file, from another
// data folder (by its path, through a link, by "..") or from the same one
// (where 启动多个墨舟 lets several run), is told which program holds it (its
// process and data folder) and opens nothing. Once the first program has
// ended, whether by its normal close or killed, the file opens.
#include "support/MsgBoxAnswerer.h"
#include "support/TestHome.h"
#include "support/TestMain.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/AccountUpgrade.h"
#include "core/DataModule.h"
#include "core/InstallSettings.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/IniFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>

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

} // namespace

class TestAccountLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondProgramIsToldWhoHoldsTheAccount_data()
    {
        QTest::addColumn<QString>("way");  // how the second program names the first one's account
        QTest::addColumn<bool>("killed"); // the first program is killed instead of closed
        QTest::newRow("from another data folder by its path") << "path" << false;
        QTest::newRow("from another data folder through a link") << "link" << true;
        QTest::newRow("from another data folder by ..") << ".." << false;
        QTest::newRow("from the same data folder") << "same" << true;
    }
    void secondProgramIsToldWhoHoldsTheAccount()
    {
        QFETCH(QString, way);
        QFETCH(bool, killed);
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
            QVERIFY(!Account().AccountOpen);
            // Outside this data folder the user was asked first (and said 是).
            QCOMPARE(boxes.count(), way == "same" ? 1 : 2);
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
            QVERIFY(Account().AccountOpen);
            for (const QString& text : boxes.texts())
                QVERIFY2(!text.contains(QStringLiteral("已在另一个墨舟中打开")), qPrintable(text));
            Account() = AccountState();
        }
        TestHome::reset();
    }
};

QM_TEST_MAIN(TestAccountLock)
#include "tst_accountlock.moc"
