// The main window's ✕ over every kind of editor the program opens, each in
// the states a user leaves it in, answered 取消 (stay): the program stays
// with every text in its window (a window that stores its text on its own
// may have saved it); no typed password can be read from the home with the
// built-in keys.
#include "WayOutSweep.h"
#include "support/TestMain.h"

#include <QWindow>

using namespace waysout;

class TestWaysOutCancel : public QObject {
    Q_OBJECT

    QByteArray account_; // the account file with the safe's question set

private Q_SLOTS:
    void initTestCase()
    {
        account_ = accountWithSafeQuestion();
        QVERIFY(!account_.isEmpty());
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
            pressCloseBox(*s.main);
            (void)QTest::qWaitFor([&] { return s.asked.size() > before || SharedServices::quitRequested(); }, 5000);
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

QM_TEST_MAIN(TestWaysOutCancel)
#include "tst_waysoutcancel.moc"
