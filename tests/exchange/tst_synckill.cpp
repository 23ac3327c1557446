// 文件 › OutLook同步 › 人脉 › 双向同步 killed (kill -9) while it writes the
// vdir folder, on an address book whose names repeat: the next pass takes
// every file the killed one wrote as its own row's (no row takes another's
// values, no row gets a second file), rewrites none of them, and ends with
// one file per contact. The pass runs in a child: this same program started
// with the function childSync, which opens the account in the real main
// window and runs the command from its menu, telling on its output how many
// files the folder holds; this program kills it once that count passed a
// mark drawn at random.
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/TestMain.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/DataModule.h"
#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"
#include "platform/IniFile.h"
#include "platform/SqlQuery.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kKillContacts = 3000;

// Every contact as "name|mobile|updatetime", sorted.
QStringList contactRows()
{
    QStringList out;
    SqlQuery q(&Db());
    if (!q.run(QStringLiteral("select uname,umtel,updatetime from userinfo where nodetype=2"))) return out;
    for (q.first(); !q.eof(); q.next())
        out << q.str(QStringLiteral("uname")) + QLatin1Char('|') + q.str(QStringLiteral("umtel")) + QLatin1Char('|') +
                   q.str(QStringLiteral("updatetime"));
    out.sort();
    return out;
}

// A card's value of a property ("FN", "TEL").
QString cardValue(const QByteArray& card, const char* name)
{
    for (const QByteArray& line : card.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.startsWith(name)) continue;
        const qsizetype colon = l.indexOf(':');
        const QByteArray head = l.left(colon);
        if (head == name || head.startsWith(QByteArray(name) + ';')) return QString::fromUtf8(l.mid(colon + 1));
    }
    return {};
}

} // namespace

class TestSyncKill : public QObject, protected SyncMainWindow {
    Q_OBJECT

    struct ChildRun {
        bool killed = false;
        bool finished = false;
        int lastSeen = -1;
    };

    // Runs the sync in a child on the account; kills it once it tells of
    // killAt files or more.
    static ChildRun runChild(const QString& account, int killAt)
    {
        ChildRun run;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QM_SYNC_CHILD_ACCOUNT"), account);
        env.insert(QStringLiteral("QM_SYNC_CHILD_STORE"), VdirClients::root());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childSync")});
        if (!child.waitForStarted(20000)) return run;
        QElapsedTimer clock;
        clock.start();
        QByteArray pending, log;
        while (child.state() != QProcess::NotRunning && clock.elapsed() < 100000) {
            child.waitForReadyRead(20);
            pending += child.readAllStandardOutput();
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl).trimmed();
                pending.remove(0, nl + 1);
                if (!line.startsWith("SYNC-FILES ")) {
                    log += line + '\n';
                    continue;
                }
                run.lastSeen = line.mid(11).toInt();
                if (!run.killed && run.lastSeen >= killAt && run.lastSeen < kKillContacts) {
                    child.kill(); // SIGKILL: no handler, no cleanup
                    run.killed = true;
                }
            }
        }
        if (child.state() != QProcess::NotRunning) child.kill();
        child.waitForFinished(5000);
        if (!run.killed)
            qWarning("child: %s", (log.right(1500) + child.readAllStandardError().right(1500)).constData());
        run.finished = !run.killed && child.exitCode() == 0;
        return run;
    }

private Q_SLOTS:
    // The child's side (started by the function below; nothing otherwise).
    void childSync()
    {
        const QString account = qEnvironmentVariable("QM_SYNC_CHILD_ACCOUNT");
        if (account.isEmpty()) return;
        // The parent's folder (this program has a home of its own).
        const QString store = qEnvironmentVariable("QM_SYNC_CHILD_STORE");
        {
            IniFile ini(ConfigIniPath());
            ini.writeString(QStringLiteral("SYNC"), QStringLiteral("StoreFolder"), store);
            QVERIFY(ini.save());
        }
        DataModule data;
        boxes_ = std::make_unique<MsgBoxAnswerer>();
        services_ = std::make_unique<SharedServices>();
        InstallModules();
        main_ = std::make_unique<MainWindow>();
        QVERIFY(main_->openAccount(account, false));
        main_->show();
        QTimer tell;
        tell.setInterval(5);
        const QDir contacts(store + QStringLiteral("contacts"));
        QObject::connect(&tell, &QTimer::timeout, [&contacts] {
            std::printf("SYNC-FILES %d\n", int(contacts.entryList({QStringLiteral("*.vcf")}, QDir::Files).size()));
            std::fflush(stdout);
        });
        tell.start();
        QVERIFY(runSync(QStringLiteral("人脉"), QStringLiteral("双向同步")));
        tell.stop();
        main_.reset();
        services_.reset();
        boxes_.reset();
    }

    void killedPassIsTakenUpByTheNext()
    {
        TestHome::reset();
        ResetAppDir();
        QString path;
        {
            TestAccount made(QStringLiteral("killed"));
            path = made.path();
            QVERIFY(Db().exec("delete from userinfo where nodetype=2"));
            // Three contacts of every name, told apart by their numbers.
            QVERIFY(Db().exec(
                "insert into userinfo (nodetype,nodeparentkey,nodelevel,nodeindex,uname,umtel,kzfield2,inserttime,updatetime) "
                "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                "select 2,0,1,i,'张'||(i%1000),'138'||substr('00000000'||i,-8),'2','2020-01-01 00:00:00',"
                "'2020-01-01 00:00:00' from n",
                {kKillContacts}));
        }
        Account() = AccountState();
        QVERIFY(QDir().mkpath(VdirClients::root() + QStringLiteral("contacts")));
        const int mark = QRandomGenerator::global()->bounded(300, kKillContacts / 2);
        const ChildRun r = runChild(path, mark);
        QVERIFY2(r.killed, qPrintable(QStringLiteral("not killed (last told %1 files)").arg(r.lastSeen)));
        // What the killed pass wrote, as it left it.
        QHash<QString, QByteArray> written;
        for (const QString& f : VdirClients::files(QStringLiteral("contacts"))) written.insert(f, VdirClients::read(f));
        qInfo("killed at %d files (mark %d)", int(written.size()), mark);
        QVERIFY(!written.isEmpty());

        DataModule data;
        AccountUi none;
        QVERIFY(AccountService::openAccount(path, false, none));
        const QStringList before = contactRows();
        QCOMPARE(before.size(), kKillContacts);
        {
            VdirItemStore store(VdirItemStore::configuredFolder());
            SyncPasses passes(Db(), store);
            const SyncResult again = passes.syncContacts(3);
            QVERIFY(again.ok());
            QCOMPARE(again.written, 0);
            QCOMPARE(again.sent, kKillContacts - int(written.size()));
        }
        // No row took another's values or was rewritten; the files the
        // killed pass wrote are as it wrote them.
        QCOMPARE(contactRows(), before);
        for (auto it = written.cbegin(); it != written.cend(); ++it) QCOMPARE(VdirClients::read(it.key()), it.value());
        // One file per contact: each name and number once.
        const QStringList files = VdirClients::files(QStringLiteral("contacts"));
        QCOMPARE(files.size(), kKillContacts);
        QSet<QString> pairs;
        for (const QString& f : files) {
            const QByteArray card = VdirClients::read(f);
            pairs.insert(cardValue(card, "FN") + QLatin1Char('|') + cardValue(card, "TEL"));
        }
        QSet<QString> rows;
        for (const QString& row : before) rows.insert(row.section(QLatin1Char('|'), 0, 1));
        QCOMPARE(pairs, rows);
        QCOMPARE(Db().scalar("select count(*) from syncstate where kind='contact' and coalesce(filename,'')<>''").toInt(),
                 kKillContacts);
        Account() = AccountState();
    }
};

QM_TEST_MAIN(TestSyncKill)
#include "tst_synckill.moc"
