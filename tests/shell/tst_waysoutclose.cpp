// The main window's ✕ over every kind of editor the program opens, each in
// the states a user leaves it in, answered 否 (drop) or 取消 (stay): what the
// user said holds and nothing else. 否 keeps nothing of an editor that asked;
// 取消 keeps every text in its window; a window that stores its text on its
// own is saved or kept either way. No typed password can be read from the
// home with the built-in keys after either.
#include "WayOutSweep.h"
#include "support/TestMain.h"

#include <QWindow>

using namespace waysout;

class TestWaysOutClose : public QObject {
    Q_OBJECT

    QByteArray account_; // the account file with the safe's question set

    // The main window's ✕, as the window system sends it.
    static void closeBox(MainWindow& main)
    {
        QCloseEvent e;
        QCoreApplication::sendEvent(main.windowHandle(), &e);
    }

private Q_SLOTS:
    void initTestCase()
    {
        account_ = accountWithSafeQuestion();
        QVERIFY(!account_.isEmpty());
    }

    // ✕ answered 否: the user dropped the text; nothing of it is kept or
    // offered, and no password typed can be read. A window that stores its
    // text on its own is not asked: its text is saved or kept.
    void closeAnsweredNo_data() { addSweepRows(); }
    void closeAnsweredNo()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        Sweep s;
        s.prepare(account_);
        s.answer = [](const MsgBoxRequest& r) {
            return r.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        };
        SafeAnswerer safe;
        QVERIFY(s.start());
        Typed typed;
        bool ended = false, unasked = false;
        QVERIFY(s.withNewEditor(kind, [&](RecordEditor* e) {
            typed = s.leaveIn(e, LeftIn(state), kind);
            unasked = e->savesUnasked();
            closeBox(*s.main);
            ended = Sweep::waitForTheEnd();
        }));
        QVERIFY(ended);
        s.afterEnd();
        checkNoSecretReadable(typed);
        TakenBack back(s.takenBackTexts);
        QVERIFY(s.start());
        QTRY_VERIFY_WITH_TIMEOUT(UnsavedDrafts::all().isEmpty(), 20000);
        QTest::qWait(50);
        if (unasked) {
            back.noteShown(s.main.get());
            s.checkKeptOrSaved(typed);
        } else {
            QCOMPARE(s.offers, QStringList());
        }
        s.finish();
    }

    // ✕ answered 取消: the program stays, every text in its window.
    void closeAnsweredCancel_data() { addSweepRows(); }
    void closeAnsweredCancel()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        Sweep s;
        s.prepare(account_);
        s.answer = [](const MsgBoxRequest& r) {
            return r.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
        };
        SafeAnswerer safe;
        QVERIFY(s.start());
        Typed typed;
        QStringList stillShown;
        bool stayed = false;
        QVERIFY(s.withNewEditor(kind, [&](RecordEditor* e) {
            typed = s.leaveIn(e, LeftIn(state), kind);
            const QPointer<QWidget> window = e->editorWindow();
            const int before = int(s.asked.size());
            closeBox(*s.main);
            QTest::qWaitFor([&] { return s.asked.size() > before || SharedServices::quitRequested(); }, 5000);
            QTest::qWait(50);
            stayed = !SharedServices::quitRequested() && s.main->isVisible();
            // The window may be gone with the editor (it closed with the program).
            if (window && window->isVisible()) stillShown = Sweep::textsOf(window);
            // The user closes a dialog that stayed (its run ends).
            if (auto* d = qobject_cast<QDialog*>(window.data()); d && d->isVisible()) d->reject();
        }));
        if (stayed) {
            QStringList notShown;
            for (const QString& text : std::as_const(typed.texts))
                if (!Sweep::contains(stillShown, text)) notShown << text;
            const QStringList lost = Sweep::notHeld(notShown);
            QVERIFY2(lost.isEmpty(), qPrintable(lost.join(", ") + " neither stored nor in its window"));
        } else {
            // Nothing asked (windows that store on their own): all saved or kept.
            s.afterEnd();
            TakenBack back(s.takenBackTexts);
            QVERIFY(s.start());
            QTRY_VERIFY_WITH_TIMEOUT(UnsavedDrafts::all().isEmpty(), 20000);
            QTest::qWait(50);
            back.noteShown(s.main.get());
            s.checkKeptOrSaved(typed);
        }
        checkNoSecretReadable(typed);
        s.finish();
    }
};

QM_TEST_MAIN(TestWaysOutClose)
#include "tst_waysoutclose.moc"
