// Repeating appointments python-icalendar wrote with each kind of rule,
// through the OutLook同步 on a machine in New York: the rules the repeat
// rules hold (the iCalendar export's own forms among them) come in as one
// series with dateutil's dates; the others are named and left as they are.
#include "SeriesFiles.h"
#include "SyncMainWindow.h"
#include "VdirClients.h"
#include "support/FixedClock.h"
#include "support/LocalZone.h"
#include "support/TestMain.h"

#include "exchange/SyncPasses.h"
#include "exchange/VdirItemStore.h"

using namespace SeriesFiles;

class TestSyncSeriesRules : public QObject, protected SyncMainWindow {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshHome(); }
    void cleanup() { closeProgram(); }

    void rulesTheRepeatRulesHold_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("refusal"); // empty: held
        QTest::newRow("every second day") << "2027-03-01T09:00" << "" << "FREQ=DAILY;INTERVAL=2;COUNT=5" << "";
        QTest::newRow("every second week, Monday and Friday, until")
            << "2027-03-01T09:00" << "" << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;UNTIL=20270415T235959" << "";
        QTest::newRow("weekly as the export writes it")
            << "2027-03-02T09:00" << "" << "FREQ=WEEKLY;COUNT=10;INTERVAL=1;BYDAY=TU;WKST=TU" << "";
        QTest::newRow("last day of the month") << "2027-03-31T09:00" << "" << "FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=4" << "";
        QTest::newRow("the 31st as the export writes it")
            << "2027-03-31T09:00" << "" << "FREQ=MONTHLY;COUNT=4;INTERVAL=1;BYMONTHDAY=28,29,30,31;BYSETPOS=-1" << "";
        QTest::newRow("second Tuesday") << "2027-03-09T09:00" << "" << "FREQ=MONTHLY;BYDAY=2TU;COUNT=3" << "";
        QTest::newRow("last Friday") << "2027-03-26T18:30" << "" << "FREQ=MONTHLY;BYDAY=-1FR;COUNT=3" << "";
        QTest::newRow("yearly") << "2027-03-15T09:00" << "" << "FREQ=YEARLY;COUNT=3" << "";
        QTest::newRow("all day, every third day") << "2027-03-02" << "" << "FREQ=DAILY;INTERVAL=3;COUNT=4" << "";
        QTest::newRow("in UTC") << "2027-03-01T13:00" << "Z" << "FREQ=WEEKLY;COUNT=2" << "";
        QTest::newRow("in Shanghai, the day before here") << "2027-04-05T09:00" << "Asia/Shanghai" << "FREQ=WEEKLY;COUNT=3" << "";
        QTest::newRow("the 31st, short months left out") << "2027-03-31T09:00" << "" << "FREQ=MONTHLY;BYMONTHDAY=31;COUNT=4"
                                                         << "不一致";
        QTest::newRow("every second week from a Wednesday")
            << "2027-03-03T09:00" << "" << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=6" << "不一致";
        QTest::newRow("no end") << "2027-03-01T09:00" << "" << "FREQ=WEEKLY;BYDAY=MO" << "截止";
        QTest::newRow("more than a hundred") << "2027-03-01T09:00" << "" << "FREQ=DAILY;COUNT=150" << "100";
        QTest::newRow("hourly") << "2027-03-01T09:00" << "" << "FREQ=HOURLY;COUNT=3" << "编辑器";
        QTest::newRow("Berlin across its summer time")
            << "2027-03-15T09:00" << "Europe/Berlin" << "FREQ=WEEKLY;COUNT=4" << "本地的时间";
    }
    void rulesTheRepeatRulesHold()
    {
        QFETCH(QString, start);
        QFETCH(QString, zone);
        QFETCH(QString, rule);
        QFETCH(QString, refusal);
        LocalZone local("America/New_York");
        FixedClock clock(kNow);
        account_ = std::make_unique<TestAccount>(QStringLiteral("rules"));
        emptySchedule();
        QString err;
        const QString expected = VdirClients::run("/usr/bin/python3", {"-c", QString::fromLatin1(kRuleEventScript),
                                                                         VdirClients::root(), "rule", start, zone, rule},
                                                  &err);
        QVERIFY2(!expected.isNull(), qPrintable(err));
        const QByteArray original = VdirClients::read(VdirClients::root() + "calendar/rule.ics");
        const SyncResult r = sync(3);
        QVERIFY(r.ok());
        if (!refusal.isEmpty()) {
            QVERIFY2(skipReason(r, "rule.ics").contains(refusal), qPrintable(skipReason(r, "rule.ics")));
            QCOMPARE(Db().scalar("select count(*) from rctable").toInt(), 0);
            QCOMPARE(VdirClients::read(VdirClients::root() + "calendar/rule.ics"), original);
            return;
        }
        QVERIFY2(r.skippedFiles.isEmpty(), qPrintable(skipReason(r, "rule.ics")));
        QCOMPARE(Db().scalar("select count(*) from rcmytask").toInt(), 1);
        QCOMPARE(rowDates(onlySeries()), expected);
        // Nothing goes back out: the rule the file holds gives the same dates.
        QCOMPARE(r.sent, 0);
        QCOMPARE(VdirClients::read(VdirClients::root() + "calendar/rule.ics"), original);
    }

};

QM_TEST_MAIN(TestSyncSeriesRules)
#include "tst_syncseriesrules.moc"
