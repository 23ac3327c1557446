// A 10 000-row CSV import killed (kill -9) in the middle, for every import
// the user has (文件 › 导入 › 任务, 人脉 and 日程 › CSV, the account book's
// 导入): the account then holds none of the file's rows or all of them,
// never a part. The import runs in a child: this same program started with
// the function childImport, which opens the account in the real main
// window, runs the command as the user does and tells on its output how
// many rows its own connection sees while it writes; this program kills it
// once that count has passed a mark drawn at random.
#include "CsvProgram.h"
#include "support/TestMain.h"
#include "support/WhenShown.h"
#include "support/Widgets.h"

#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/LongWork.h"
#include "core/DataModule.h"
#include "exchange/CsvImportWizard.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "records/AccountBookMainWindow.h"
#include "records/BookCsvImportWizard.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kKillRows = 10000;

struct KillCase {
    const char* kind;  // the command's kind (人脉, 任务, 日程) or 记帐本
    const char* table;
};

const KillCase kKillCases[] = {
    {"任务", "mytask"},
    {"人脉", "userinfo"},
    {"日程", "rctable"},
    {"记帐本", "moneylist"},
};

const char* KillTableOf(const QString& kind)
{
    for (const KillCase& c : kKillCases)
        if (kind == QString::fromUtf8(c.kind)) return c.table;
    return "";
}

// The rows a table holds of this test's file (contacts: not the groups).
QString KillCountSql(const QString& kind)
{
    QString sql = QStringLiteral("select count(*) from ") + QLatin1String(KillTableOf(kind));
    if (kind == QStringLiteral("人脉")) sql += QStringLiteral(" where nodetype=2");
    return sql;
}

} // namespace

class TestImportKill : public QObject, protected CsvProgram {
    Q_OBJECT

    // The file of the kind, kKillRows data rows.
    static void makeFile(const QString& kind, const QString& path)
    {
        QString text;
        if (kind == QStringLiteral("任务")) {
            text = QStringLiteral("主题,结束日期,行动备注\r\n");
            for (int i = 0; i < kKillRows; ++i)
                text += QStringLiteral("任务 %1,2026-%2-%3,\"备注, 第 %1 行\"\r\n").arg(i).arg(i % 12 + 1).arg(i % 28 + 1);
        } else if (kind == QStringLiteral("人脉")) {
            text = QStringLiteral("姓名,移动电话,备注\r\n");
            for (int i = 0; i < kKillRows; ++i) text += QStringLiteral("联系人%1,1390000%2,\"说明 %1\"\r\n").arg(i).arg(i, 4, 10, QLatin1Char('0'));
        } else if (kind == QStringLiteral("日程")) {
            text = QStringLiteral("主题,开始日期,结束日期,结束时间\r\n");
            for (int i = 0; i < kKillRows; ++i)
                text += QStringLiteral("日程 %1,2026-03-%2,2026-03-%2,%3:30\r\n").arg(i).arg(i % 28 + 1).arg(i % 24);
        } else {
            text = QStringLiteral("收支项目,日期,说明,金额,家庭成员\r\n");
            for (int i = 0; i < kKillRows; ++i)
                text += QStringLiteral("%1,2024-%2-%3,第 %4 笔,%5.%6,\r\n")
                            .arg(i % 2 ? QStringLiteral("工资") : QStringLiteral("汽油费"))
                            .arg(i % 12 + 1)
                            .arg(i % 28 + 1)
                            .arg(i)
                            .arg(i % 500 + 1)
                            .arg(i % 100, 2, 10, QLatin1Char('0'));
        }
        QVERIFY(writeFile(path, Gbk::encode(text)));
    }

    struct ChildRun {
        bool killed = false;
        int lastSeen = -1;  // the last count the child told before it ended
        bool midWrite = false; // killed while it had told of a part of the rows
        bool finished = false;
        int exitCode = -1;
    };

    // Runs the import of kind in a child on the account file; kills it once
    // it tells of killAt rows or more (never when killAt is 0).
    static ChildRun runChild(const QString& kind, const QString& account, const QString& file, int killAt)
    {
        ChildRun run;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QM_IMPORT_CHILD"), kind);
        env.insert(QStringLiteral("QM_IMPORT_ACCOUNT"), account);
        env.insert(QStringLiteral("QM_IMPORT_FILE"), file);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childImport")});
        if (!child.waitForStarted(20000)) return run;
        QElapsedTimer clock;
        clock.start();
        QByteArray pending;
        while (child.state() != QProcess::NotRunning && clock.elapsed() < 100000) {
            child.waitForReadyRead(20);
            pending += child.readAllStandardOutput();
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl).trimmed();
                pending.remove(0, nl + 1);
                if (!line.startsWith("IMPORT-ROWS ")) continue;
                run.lastSeen = line.mid(12).toInt();
                if (killAt > 0 && !run.killed && run.lastSeen >= killAt && run.lastSeen < kKillRows) {
                    child.kill(); // SIGKILL: no handler, no cleanup
                    run.killed = true;
                    run.midWrite = true;
                }
            }
        }
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(5000);
            return run;
        }
        child.waitForFinished(5000);
        run.finished = !run.killed;
        run.exitCode = child.exitCode();
        if (run.finished && run.exitCode != 0)
            qWarning("child: %s", child.readAllStandardError().right(2000).constData());
        return run;
    }

    // The count of the kind's rows in the account file, opened as the
    // program opens it (a write left unfinished is rolled back then).
    static int countRows(const QString& path, const QString& kind)
    {
        int n = -1;
        {
            DataModule data;
            AccountUi none;
            if (AccountService::openAccount(path, false, none)) n = Db().scalar(KillCountSql(kind)).toInt();
        }
        Account() = AccountState();
        return n;
    }

private Q_SLOTS:
    // The child's side (started by the function below; nothing otherwise).
    void childImport()
    {
        const QString kind = qEnvironmentVariable("QM_IMPORT_CHILD");
        if (kind.isEmpty()) return;
        const QString account = qEnvironmentVariable("QM_IMPORT_ACCOUNT");
        const QString file = qEnvironmentVariable("QM_IMPORT_FILE");
        DataModule data;
        startProgram(QString(), false);
        QVERIFY(main_->openAccount(account, false));
        // Every step lets the events through, so the count below is told
        // while the rows are written.
        LongWork::eventsEveryMs = 0;
        QTimer tell;
        tell.setInterval(5);
        const QString sql = KillCountSql(kind);
        QObject::connect(&tell, &QTimer::timeout, [&sql] {
            std::printf("IMPORT-ROWS %d\n", Db().scalar(sql).toInt());
            std::fflush(stdout);
        });
        tell.start();
        if (kind == QStringLiteral("记帐本")) {
            QVERIFY(TestWidgets::triggerAction(main_.get(), QStringLiteral("墨舟记帐本")));
            AccountBookMainWindow* book = AccountBookMainWindow::instance();
            QVERIFY(book);
            WhenShown<BookCsvImportWizard> wizard([&file](BookCsvImportWizard* d) {
                d->fileEdit->setText(file);
                d->nextButton->click(); // columns
                d->nextButton->click(); // items (both found by name)
                d->nextButton->click(); // writing
                d->nextButton->click();
                d->nextButton->click();
            });
            QVERIFY(TestWidgets::triggerAction(book->contextMenu, QStringLiteral("导入")));
            QVERIFY(wizard.fired());
        } else {
            CsvImportWizard::chooseFile = [file](QWidget*) { return file; };
            WhenShown<CsvImportWizard> wizard([](CsvImportWizard* d) {
                TestWidgets::clickButton(d, QStringLiteral("浏览"));
                d->nextButton->click(); // options: 不导入重复项目
                d->nextButton->click(); // the import
                d->nextButton->click(); // 完成
            });
            QVERIFY(runCsv(QStringLiteral("导入"), kind));
            QVERIFY(wizard.fired());
        }
        tell.stop();
        std::printf("IMPORT-ROWS %d\n", Db().scalar(sql).toInt());
        std::fflush(stdout);
        if (AccountBookMainWindow* w = AccountBookMainWindow::instance()) delete w;
        stopProgram();
    }

    void killedImportWritesAllOrNothing_data()
    {
        QTest::addColumn<QString>("kind");
        for (const KillCase& c : kKillCases) QTest::newRow(c.table) << QString::fromUtf8(c.kind);
    }
    void killedImportWritesAllOrNothing()
    {
        QFETCH(QString, kind);
        const QString file = outFolder() + QStringLiteral("rows.csv");
        makeFile(kind, file);

        // Not killed: the child imports the whole file.
        const QString whole = AccountService::pathForName(QStringLiteral("whole-%1").arg(QLatin1String(KillTableOf(kind))));
        QVERIFY(AccountService::createAccountFile(whole));
        const ChildRun done = runChild(kind, whole, file, 0);
        QVERIFY2(done.finished && done.exitCode == 0, "the child did not finish its import");
        QCOMPARE(countRows(whole, kind), kKillRows);

        // Killed at random marks while it writes.
        int midWrite = 0;
        QRandomGenerator* random = QRandomGenerator::global();
        for (int run = 0; run < 2; ++run) {
            const int mark = random->bounded(1, kKillRows - kKillRows / 10);
            const QString path =
                AccountService::pathForName(QStringLiteral("killed-%1-%2").arg(QLatin1String(KillTableOf(kind))).arg(run));
            QVERIFY(AccountService::createAccountFile(path));
            const ChildRun r = runChild(kind, path, file, mark);
            // Killed inside its transaction: the journal that undoes it is there.
            if (r.midWrite) QVERIFY(QFile::exists(path + QStringLiteral("-journal")));
            const int rows = countRows(path, kind);
            qInfo("%s: mark %d, last told %d, %s, %d rows after", KillTableOf(kind), mark, r.lastSeen,
                  r.killed ? "killed" : "not killed", rows);
            QVERIFY2(rows == 0 || rows == kKillRows, qPrintable(QStringLiteral("%1 rows of %2").arg(rows).arg(kKillRows)));
            if (r.midWrite) ++midWrite;
        }
        // The kills came while rows were being written, not before or after.
        QVERIFY2(midWrite > 0, "no kill came while the import wrote");
    }
};

QM_TEST_MAIN(TestImportKill)
#include "tst_importkill.moc"
