// Another account opened over every window the program shows from its main
// window (WindowSweep.h): no one is asked; every text typed into the window
// is saved into the account it belongs to or kept there, offered back once
// when that account opens again, its text back in a window; no typed
// password can be read from the home with the built-in keys.
#include "WindowSweep.h"
#include "support/TestMain.h"

using namespace waysout;

class TestWindowSettleSwitch : public QObject {
    Q_OBJECT

    QByteArray account_; // an account with a record of every kind, the safe's question set

private Q_SLOTS:
    void initTestCase()
    {
        account_ = accountWithRecords();
        QVERIFY(!account_.isEmpty());
    }

    void switchKeepsEveryWindowsText_data() { addTypingWindowRows(account_); }
    void switchKeepsEveryWindowsText()
    {
        QFETCH(QString, path);
        sweepWindowWayOut(account_, path, WayOut::Switch);
    }
};

QM_TEST_MAIN(TestWindowSettleSwitch)
#include "tst_windowsettleswitch.moc"
