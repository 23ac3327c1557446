// The update program's quit request over every kind of editor the program
// opens, each in the states a user leaves it in, answered 是 (save) at every
// question: what can be saved is saved and the rest stays in its window (the
// program then stays and the update installs nothing); where the program
// ends, what was kept is offered back once. No typed password can be read
// from the home with the built-in keys.
#include "WayOutSweep.h"
#include "support/TestMain.h"

#include "core/InstanceGuard.h"

#include <QLocalSocket>

using namespace waysout;

class TestWaysOutUpdate : public QObject {
    Q_OBJECT

    QByteArray account_; // the account file with the safe's question set

private Q_SLOTS:
    void initTestCase()
    {
        account_ = accountWithSafeQuestion();
        QVERIFY(!account_.isEmpty());
    }

    // 立即升级 in the update program asks this one to quit: 是 at every
    // question (save, and back to a subject that is missing), 取消 where the
    // text cannot be stored.
    void updateQuitAnsweredYes_data() { addSweepRows(); }
    void updateQuitAnsweredYes()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        Sweep s;
        s.prepare(account_);
        s.answer = [](const MsgBoxRequest& r) {
            if (r.buttons.testFlag(QMessageBox::Discard)) return QMessageBox::Cancel;
            return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        };
        SafeAnswerer safe;
        QVERIFY(s.start());
        InstanceGuard guard;
        QCOMPARE(guard.take(), InstanceGuard::Result::Acquired);
        ConnectInstanceGuard(guard, *s.main);
        Typed typed;
        QByteArray reply;
        QStringList stillShown;
        QVERIFY(s.withNewEditor(kind, [&](RecordEditor* e) {
            typed = s.leaveIn(e, LeftIn(state), kind);
            const QPointer<QWidget> window = e->editorWindow();
            QLocalSocket socket;
            QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&] { reply += socket.readAll(); });
            socket.connectToServer(InstanceGuard::serverName());
            QVERIFY(socket.waitForConnected(5000));
            socket.write("quit");
            socket.flush();
            QVERIFY(QTest::qWaitFor([&] { return !reply.isEmpty(); }, 20000));
            // The window may be gone with the editor (it closed with the program).
            if (window && window->isVisible()) stillShown = Sweep::textsOf(window);
            // The user closes a dialog that stayed (its run ends).
            if (auto* d = qobject_cast<QDialog*>(window.data()); d && d->isVisible()) d->reject();
        }));
        if (reply.trimmed() == "no") {
            // The program stays: each text is stored or still in its window.
            QVERIFY(!SharedServices::quitRequested());
            QStringList notShown;
            for (const QString& text : std::as_const(typed.texts))
                if (!Sweep::contains(stillShown, text)) notShown << text;
            const QStringList lost = Sweep::notHeld(notShown);
            QVERIFY2(lost.isEmpty(), qPrintable(lost.join(", ") + " neither stored nor in its window"));
            checkNoSecretReadable(typed);
            s.finish();
            return;
        }
        QCOMPARE(reply.trimmed(), QByteArray("yes"));
        QVERIFY(Sweep::waitForTheEnd());
        s.afterEnd();
        checkNoSecretReadable(typed);
        TakenBack back(s.takenBackTexts);
        QVERIFY(s.start());
        QTRY_VERIFY_WITH_TIMEOUT(UnsavedDrafts::all().isEmpty(), 20000);
        back.noteShown(s.main.get());
        s.checkKeptOrSaved(typed);
        s.finish();
    }

};

QM_TEST_MAIN(TestWaysOutUpdate)
#include "tst_waysoutupdate.moc"
