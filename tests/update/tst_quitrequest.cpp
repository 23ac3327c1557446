// The running program asked to quit by the update program over its
// single-instance socket: it takes its normal exit, asking about unsaved
// editors first, and answers whether it will end.
#include "shell/Install.h"
#include "support/MsgBoxAnswerer.h"
#include "support/TestAccount.h"
#include "support/TestMain.h"

#include "core/InstanceGuard.h"
#include "core/SharedServices.h"
#include "core/DataModule.h"
#include "shell/MainWindow.h"
#include "tasks/TaskEditor.h"
#include "tasks/Tasks.h"
#include "update/MainProgramCloser.h"

#include <QLineEdit>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTimer>

class TestQuitRequest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestHome::reset(); }
    void cleanup()
    {
        // The program's exit ends every event loop of this process; one
        // more turn of the application's loop clears that.
        if (!quitting_) return;
        quitting_ = false;
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    void answersOnTheSocket_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("quit, agreed") << QByteArray("quit\n") << true << true << QByteArray("yes\n");
        QTest::newRow("quit, refused") << QByteArray("quit\n") << true << false << QByteArray("no\n");
        QTest::newRow("quit without a handler") << QByteArray("quit") << false << false << QByteArray("no\n");
        QTest::newRow("toggle") << QByteArray("1224\n") << true << true << QByteArray("ok\n");
        QTest::newRow("show") << QByteArray("show\n") << true << true << QByteArray("ok\n");
        QTest::newRow("unknown") << QByteArray("format c:\n") << true << true << QByteArray();
    }
    void answersOnTheSocket()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, handler);
        QFETCH(bool, ends);
        QFETCH(QByteArray, answer);
        InstanceGuard guard;
        QCOMPARE(guard.take(), InstanceGuard::Result::Acquired);
        int quits = 0, toggles = 0;
        if (handler)
            guard.setQuitHandler([&] {
                ++quits;
                return ends;
            });
        connect(&guard, &InstanceGuard::toggleRequested, this, [&] { ++toggles; });
        QLocalSocket s;
        QSignalSpy gone(&s, &QLocalSocket::disconnected);
        s.connectToServer(InstanceGuard::serverName());
        QVERIFY(QTest::qWaitFor([&] { return s.state() == QLocalSocket::ConnectedState; }, 5000));
        s.write(request);
        s.flush();
        QVERIFY(gone.wait(5000));
        QCOMPARE(s.readAll(), answer);
        QCOMPARE(quits, request.startsWith("quit") && handler ? 1 : 0);
        QCOMPARE(toggles, request == "1224\n" ? 1 : 0);
    }

    void noRunningCopyMeansClosed()
    {
        QVERIFY(InstanceGuard::lockIsFree());
        updater::MainProgramCloser closer;
        QSignalSpy finished(&closer, &updater::MainProgramCloser::finished);
        closer.start();
        QVERIFY(finished.count() || finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), true);
    }
    // Last: once the program has ended, it stays so for this process's
    // event loops until cleanup() lets them run again.
    void unsavedEditorDecidesWhetherTheProgramEnds()
    {
        MsgBoxAnswerer boxes;
        SharedServices services;
        MainWindow w;
        TestAccount acc("quit");
        InstallModules();
        w.show();
        InstanceGuard guard;
        QCOMPARE(guard.take(), InstanceGuard::Result::Acquired);
        guard.setQuitHandler([&w] { return w.quitProgram(); }); // as at start-up
        Tasks::NewTask();
        QPointer<TaskEditor> editor = TaskEditor::sharedEditor(false);
        QVERIFY(editor);
        editor->subjectEdit->setText(QStringLiteral("买菜"));

        // Cancel at the unsaved editor: the program stays, the updater hears so.
        updater::MainProgramCloser closer;
        QSignalSpy finished(&closer, &updater::MainProgramCloser::finished);
        boxes.queue(QMessageBox::Cancel);
        closer.start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.takeFirst().first().toBool(), false);
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().startsWith(QStringLiteral("是否保存")));
        QVERIFY(Db().isOpen());
        QVERIFY(!SharedServices::quitRequested());
        QVERIFY(!InstanceGuard::lockIsFree());

        // No: the program takes its exit and answers that it ends.
        boxes.clear();
        boxes.queue(QMessageBox::No);
        QLocalSocket s;
        s.connectToServer(InstanceGuard::serverName());
        QVERIFY(s.waitForConnected(5000));
        s.write("quit\n");
        s.flush();
        quitting_ = true;
        QVERIFY(QTest::qWaitFor([] { return SharedServices::quitRequested(); }, 10000));
        QVERIFY(s.bytesAvailable() || s.waitForReadyRead(5000));
        QCOMPARE(s.readAll(), QByteArray("yes\n"));
        QCOMPARE(boxes.count(), 1);
        QVERIFY(!Db().isOpen());
    }

private:
    bool quitting_ = false;
};

QM_TEST_MAIN(TestQuitRequest)
#include "tst_quitrequest.moc"
