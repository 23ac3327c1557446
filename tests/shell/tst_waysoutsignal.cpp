// SIGTERM (the end of the session) over every kind of editor the program
// opens, each in the states a user leaves it in: no question reaches a box
// no one answers; every typed text is saved or kept, and what was kept is
// offered back once at the next start, its text back in a window; no typed
// password can be read from the home with the built-in keys.
#include "WayOutSweep.h"
#include "support/TestMain.h"

using namespace waysout;

class TestWaysOutSignal : public QObject {
    Q_OBJECT

    QByteArray account_; // the account file with the safe's question set

private Q_SLOTS:
    void initTestCase() { account_ = accountWithSafeQuestion(); QVERIFY(!account_.isEmpty()); }

    void signalKeepsEveryText_data() { addSweepRows(); }
    void signalKeepsEveryText()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        Sweep s;
        s.prepare(account_);
        SafeAnswerer safe;
        QVERIFY(s.start());
        Typed typed;
        bool ended = false;
        QStringList unanswered;
        QVERIFY(s.withNewEditor(kind, [&](RecordEditor* e) {
            typed = s.leaveIn(e, LeftIn(state), kind);
            s.asked.clear();
            UnansweredBoxes boxes;
            Sweep::terminate();
            ended = Sweep::waitForTheEnd();
            unanswered = boxes.texts();
        }));
        QVERIFY(ended);
        // No one was asked anything, not even in a box no one saw.
        QCOMPARE(s.asked, QStringList());
        QCOMPARE(unanswered, QStringList());
        s.afterEnd();
        checkNoSecretReadable(typed);

        // The next start: every draft offered once and taken back.
        TakenBack back(s.takenBackTexts);
        QVERIFY(s.start());
        QTRY_VERIFY_WITH_TIMEOUT(UnsavedDrafts::all().isEmpty(), 20000);
        QTest::qWait(50);
        back.noteShown(s.main.get());
        s.checkKeptOrSaved(typed);
        s.finish();
    }
};

QM_TEST_MAIN(TestWaysOutSignal)
#include "tst_waysoutsignal.moc"
