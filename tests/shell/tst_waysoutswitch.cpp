// Another account opened over every kind of editor the program opens, each
// in the states a user leaves it in: no one is asked; every typed text is
// saved into the account it belongs to or kept there, offered back once when
// that account opens again, its text back in a window; no typed password can
// be read from the home with the built-in keys.
#include "WayOutSweep.h"
#include "support/TestMain.h"

#include "core/AccountService.h"

using namespace waysout;

class TestWaysOutSwitch : public QObject {
    Q_OBJECT

    QByteArray account_; // the account file with the safe's question set

private Q_SLOTS:
    void initTestCase()
    {
        account_ = accountWithSafeQuestion();
        QVERIFY(!account_.isEmpty());
    }

    void switchKeepsEveryText_data() { addSweepRows(); }
    void switchKeepsEveryText()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        Sweep s;
        s.prepare(account_);
        const QString other = AccountService::pathForName(QStringLiteral("另一个"));
        QVERIFY(AccountService::createAccountFile(other));
        SafeAnswerer safe;
        QVERIFY(s.start());
        Typed typed;
        bool switched = false;
        QVERIFY(s.withNewEditor(kind, [&](RecordEditor* e) {
            typed = s.leaveIn(e, LeftIn(state), kind);
            s.asked.clear();
            switched = s.main->openAccount(other, false);
        }));
        QVERIFY(switched);
        QCOMPARE(Account().currentDbFile, other);
        // Nothing of the first account asks on the way out of it.
        QCOMPARE(s.asked, QStringList());
        checkNoSecretReadable(typed);

        // The first account again: every draft offered once and taken back.
        TakenBack back(s.takenBackTexts);
        QVERIFY(s.main->openAccount(s.account->path(), false));
        QTRY_VERIFY_WITH_TIMEOUT(UnsavedDrafts::all().isEmpty(), 20000);
        QTest::qWait(50);
        back.noteShown(s.main.get());
        s.checkKeptOrSaved(typed);
        s.finish();
    }
};

QM_TEST_MAIN(TestWaysOutSwitch)
#include "tst_waysoutswitch.moc"
