// The main window's ✕ over every kind of editor the program opens, each in
// the states a user leaves it in, answered 否 (drop): what the user said
// holds and nothing else. 否 keeps nothing of an editor that asked; a window
// that stores its text on its own is saved or kept. No typed password can be
// read from the home with the built-in keys.
#include "WayOutSweep.h"
#include "support/TestMain.h"

#include <QWindow>

using namespace waysout;

class TestWaysOutClose : public QObject {
    Q_OBJECT

    QByteArray account_; // the account file with the safe's question set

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
            pressCloseBox(*s.main);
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

};

QM_TEST_MAIN(TestWaysOutClose)
#include "tst_waysoutclose.moc"
