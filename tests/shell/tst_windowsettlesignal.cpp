// SIGTERM (the end of the session) over every window the program shows from
// its main window (WindowSweep.h): no question reaches a box no one answers;
// every text typed into the window is saved, or kept and offered back once
// at the next start, its text back in a window; no typed password can be
// read from the home with the built-in keys.
#include "WindowSweep.h"
#include "support/TestMain.h"

using namespace waysout;

class TestWindowSettleSignal : public QObject {
    Q_OBJECT

    QByteArray account_; // an account with a record of every kind, the safe's question set

private Q_SLOTS:
    void initTestCase()
    {
        account_ = accountWithRecords();
        QVERIFY(!account_.isEmpty());
    }

    void signalKeepsEveryWindowsText_data() { addTypingWindowRows(account_); }
    void signalKeepsEveryWindowsText()
    {
        QFETCH(QString, path);
        sweepWindowWayOut(account_, path, WayOut::Signal);
    }
};

QM_TEST_MAIN(TestWindowSettleSignal)
#include "tst_windowsettlesignal.moc"
