// 退出 (the tray's, reachable while a dialog runs) over every window the
// program shows from its main window (WindowSweep.h), answered 是 at every
// question: what can be saved is saved, what cannot stays in its window
// with the program; where the program ends, what was kept is offered back
// once. No typed password can be read from the home with the built-in keys.
#include "WindowSweep.h"
#include "support/TestMain.h"

using namespace waysout;

class TestWindowSettleQuit : public QObject {
    Q_OBJECT

    QByteArray account_; // an account with a record of every kind, the safe's question set

private Q_SLOTS:
    void initTestCase()
    {
        account_ = accountWithRecords();
        QVERIFY(!account_.isEmpty());
    }

    void quitKeepsEveryWindowsText_data() { addTypingWindowRows(account_); }
    void quitKeepsEveryWindowsText()
    {
        QFETCH(QString, path);
        sweepWindowWayOut(account_, path, WayOut::Quit);
    }
};

QM_TEST_MAIN(TestWindowSettleQuit)
#include "tst_windowsettlequit.moc"
