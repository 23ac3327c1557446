// What a failed write says: the cause each engine text names, in Chinese
// with what to do, never the engine's English text (which is logged).
#include "support/TestMain.h"

#include "core/SaveFailure.h"

#include <QRegularExpression>

// Lets the enum travel through a test data column, which stores its values as meta types.
Q_DECLARE_METATYPE(SaveFailureCause)

class TestSaveFailure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void causeAndAdvice_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<SaveFailureCause>("cause");
        // The advice is only a fragment the message must contain, so the wording around it may
        // change.
        QTest::addColumn<QString>("advice");
        QTest::newRow("full") << "database or disk is full" << SaveFailureCause::DiskFull << "腾出磁盘空间";
        QTest::newRow("read-only") << "attempt to write a readonly database" << SaveFailureCause::ReadOnly << "写入权限";
        QTest::newRow("locked") << "database is locked" << SaveFailureCause::Locked << "稍等片刻";
        // The engine words a locked table differently from a locked database; both must give the
        // same cause.
        QTest::newRow("table locked") << "database table is locked" << SaveFailureCause::Locked << "稍等片刻";
        QTest::newRow("i/o") << "disk I/O error" << SaveFailureCause::DiskError << "存储设备";
        QTest::newRow("damaged") << "database disk image is malformed" << SaveFailureCause::Damaged << "恢复数据库";
        QTest::newRow("no database") << "file is not a database" << SaveFailureCause::Damaged << "恢复数据库";
        // A text that names no known cause still gets advice, and so does the empty text below.
        QTest::newRow("other") << "no such column: xyz" << SaveFailureCause::Other << "检查磁盘空间";
        QTest::newRow("none") << "" << SaveFailureCause::Other << "检查磁盘空间";
    }
    void causeAndAdvice()
    {
        QFETCH(QString, engine);
        QFETCH(SaveFailureCause, cause);
        QFETCH(QString, advice);
        QCOMPARE(SaveFailureCauseOf(engine), cause);
        // A message handler is a plain function pointer, so its lambda cannot capture and needs a
        // static list. That list survives from row to row and has to be cleared.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { logged << m; });
        const QString text = SaveFailureMessage(engine);
        const QString deleted = SaveFailureMessage(engine, QStringLiteral("删除失败"));
        // The old handler returns before the first check, because a failing check leaves the
        // function at once and would keep the test's handler installed.
        qInstallMessageHandler(previous);
        QVERIFY2(text.startsWith(QStringLiteral("保存失败：")), qPrintable(text));
        // The second argument replaces the heading before the colon.
        QVERIFY2(deleted.startsWith(QStringLiteral("删除失败：")), qPrintable(deleted));
        QVERIFY2(text.contains(advice), qPrintable(text));
        // A single Latin letter would mean that engine text has slipped into the message.
        QVERIFY2(!text.contains(QRegularExpression("[A-Za-z]")), qPrintable(text));
        // Each of the two calls above logs exactly one line.
        QCOMPARE(logged.size(), 2);
        // The log must keep the engine's own words; an empty text is left out, as every string
        // contains it.
        if (!engine.isEmpty()) QVERIFY2(logged.first().contains(engine), qPrintable(logged.first()));
    }
};

QM_TEST_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
