// 取消 clicked in each step of a sync pass before it writes: while the
// vdir folder is listed, the sync state or the rows are read, or UIDs are
// given out. The pass ends in that step: nothing of the later steps runs,
// nothing is written, the sync state is as it was, and the next pass does
// all of it.
#include "SyncCancelProgram.h"
#include "support/StatementTrace.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTimer>

class TestSyncCancelSteps : public QObject, protected SyncCancelProgram {
    Q_OBJECT

    static constexpr int kSome = 600;
    static constexpr int kListed = 40000;

private Q_SLOTS:
    void init() { startFresh(); }
    void cleanup() { closeProgram(); }

    // 取消 clicked while the pass lists a large folder: the pass ends
    // there. It reads neither the sync state nor the rows, writes nothing,
    // and the next pass does all of it.
    void cancelWhileTheFolderIsListedChangesNothing()
    {
        QVERIFY(openProgram("listing", false));
        QVERIFY(addContacts(kSome));
        QVERIFY(runSync("人脉", "双向同步"));
        QCOMPARE(VdirClients::files("contacts").size(), kSome);
        // Files enough that the listing takes a while (only listed: the
        // pass is stopped before it reads any).
        const QString folder = VdirClients::root() + QStringLiteral("contacts");
        for (int i = 0; i < kListed; ++i) {
            QFile f(folder + QStringLiteral("/listed-%1.vcf").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Both sides change: a pass would write each way.
        QVERIFY(Db().exec("update userinfo set umtel='1', updatetime='2030-01-01 00:00:00' "
                          "where nodetype=2 and cast(substr(uname,4) as integer)%7=0"));
        const QString firstCard = VdirClients::holding("contacts", "\r\nFN:联系人1\r\n");
        QVERIFY(!firstCard.isEmpty());
        const QByteArray card = VdirClients::read(firstCard);
        QVERIFY(VdirClients::write(firstCard, QByteArray(card).replace("\r\nEND:VCARD", "\r\nNOTE:changed\r\nEND:VCARD")));
        const QString before = accountText();
        const QMap<QString, QByteArray> files = folderBytes();
        boxes_->clear();

        bool clicked = false;
        QStringList statements;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, [&] {
            if (clicked) return;
            SyncWindow* w = runningWindow();
            if (w && folderOpen(folder)) {
                clicked = true;
                QTest::mouseClick(w->cancelButton, Qt::LeftButton);
            }
        });
        watch.start();
        statements = StatementsRunBy([this] { QVERIFY(runSync("人脉", "双向同步")); });
        watch.stop();
        QVERIFY(clicked);
        QCOMPARE(boxes_->texts(),
                 QStringList{QStringLiteral("同步已取消。取消前已处理 0 条。\n写入墨舟 0 条，写入同步文件夹 0 条。")
                             + VdirClients::folderLine()});
        for (const QString& sql : std::as_const(statements))
            QVERIFY2(!sql.contains(QLatin1String("syncstate")) && !sql.contains(QLatin1String("+nodetype=2")), qPrintable(sql));
        QCOMPARE(accountText(), before);
        QCOMPARE(folderBytes(), files);

        for (int i = 0; i < kListed; ++i) QVERIFY(QFile::remove(folder + QStringLiteral("/listed-%1.vcf").arg(i)));
        boxes_->clear();
        QVERIFY(runSync("人脉", "双向同步"));
        QCOMPARE(boxes_->texts(),
                 QStringList{QStringLiteral("同步人脉完成。\n写入墨舟 1 条，写入同步文件夹 %1 条。").arg(kSome / 7)
                             + VdirClients::folderLine()});
    }

    // 取消 clicked in a later step ends the pass in that step: what the
    // steps after it do (their statements) never runs.
    void cancelInEachStepEndsThePassThere_data()
    {
        QTest::addColumn<QString>("clickAt");
        QTest::addColumn<QStringList>("never");
        QTest::newRow("reading the sync state") << "from syncstate where kind" << QStringList{"+nodetype=2", "into syncstate"};
        QTest::newRow("reading the rows") << "+nodetype=2" << QStringList{"into syncstate"};
        QTest::newRow("giving out UIDs") << "insert or ignore into syncstate" << QStringList{"insert or replace into syncstate"};
    }
    void cancelInEachStepEndsThePassThere()
    {
        QFETCH(QString, clickAt);
        QFETCH(QStringList, never);
        QVERIFY(openProgram("steps", false));
        QVERIFY(addContacts(kSome));
        const QStringList after = runClickingAt("人脉", "双向同步", clickAt);
        QVERIFY(after != QStringList{QStringLiteral("not clicked")});
        for (const QString& sql : after)
            for (const QString& part : never) QVERIFY2(!sql.contains(part), qPrintable(sql));
        QCOMPARE(boxes_->texts(),
                 QStringList{QStringLiteral("同步已取消。取消前已处理 0 条。\n写入墨舟 0 条，写入同步文件夹 0 条。")
                             + VdirClients::folderLine()});
        QVERIFY(VdirClients::files("contacts").isEmpty());
        QCOMPARE(recorded(), 0);
    }
};

QM_TEST_MAIN(TestSyncCancelSteps)
#include "tst_synccancelsteps.moc"
