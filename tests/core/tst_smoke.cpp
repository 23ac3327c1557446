// The real program starts offscreen against an empty home and ends cleanly.
#include "support/TestMain.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

class TestSmoke : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsAndEndsCleanly()
    {
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLMARCH_HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("xdg-config"));
        env.insert("XDG_DATA_HOME", home.filePath("xdg-data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QM_BINARY_DIR "/quillmarch"), {});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        // The instance lock is taken after the program handles SIGTERM: on a
        // busy machine start-up may take a while.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.filePath("quillmarch.lock")), 30000);
        QVERIFY(!p.waitForFinished(1500)); // still running
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
};

QM_TEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
