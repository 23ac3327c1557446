// The contact reminder rule under any input: intervals typed or stored of
// any size are bounded (9999), the dates follow arithmetically, and random
// forms never leave a date invalid, an occurrence before the start or more
// rows than the rule writes.
#include "support/FixedClock.h"
#include "support/TestMain.h"

#include "schedule/ContactReminderRule.h"
#include "schedule/ContactReminderDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>

namespace {

// The weekly rule's n-th occurrence found by walking day by day: every
// interval-th seven-day block from the start, on the ticked weekdays.
QDate walkedWeeklyOccurrence(const QDate& start, const bool (&weekdays)[7], int interval, int wanted)
{
    int found = 0;
    for (QDate d = start;; d = d.addDays(1))
        if (weekdays[d.dayOfWeek() - 1] && (start.daysTo(d) / 7) % interval == 0 && ++found == wanted) return d;
}

int walkedWeeklyCount(const QDate& start, const QDate& end, const bool (&weekdays)[7], int interval)
{
    int found = 0;
    for (QDate d = start; d <= end && found < 100; d = d.addDays(1))
        if (weekdays[d.dayOfWeek() - 1] && (start.daysTo(d) / 7) % interval == 0) ++found;
    return found;
}

QString randomNumberText(QRandomGenerator& rng)
{
    switch (rng.bounded(8)) {
    case 0: return QString();
    case 1: return QStringLiteral("abc");
    case 2: return QString::number(-qint64(rng.bounded(100)));
    case 3: return QString::number(rng.bounded(10000));
    case 4: return QString::number(qint64(rng.generate()) & 0x7fffffff);
    case 5: return QStringLiteral("2147483647");
    case 6: return QStringLiteral("99999999999");
    default: return QString::number(1 + rng.bounded(12));
    }
}

} // namespace

class TestContactReminderRule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The dialog's number boxes take four digits at most.
    void typedIntervalsAreBounded()
    {
        FixedClock clock(QDateTime(QDate(2025, 3, 3), QTime(8, 0)));
        ContactReminderDialog d;
        d.resetControls();
        d.loadRecurrenceRule({10, 2, QDateTime(QDate(2025, 3, 3), QTime(11, 0)), {}, "1,1,0,0,0,0,0,0"});
        QVERIFY(d.weeklyRadio->isChecked());
        for (QLineEdit* box : {d.dayEdit, d.weekEdit, d.monthDayEdit, d.monthIntervalEdit, d.yearEdit}) {
            box->clear();
            QTest::keyClicks(box, "1234567890");
            QCOMPARE(box->text(), QStringLiteral("1234"));
        }
        // Weekly by count, every 1234 weeks, ten times: the end follows at once.
        d.weekEdit->setText("1234");
        d.countRadio->setChecked(true);
        d.countEdit->setValue(10);
        QCOMPARE(d.form().end, QDate(2025, 3, 3).addDays(7LL * 1234 * 9));
    }

    // A stored interval beyond the bound reads as 9999, in the box and in
    // the dates.
    void storedIntervalsAreBounded_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("shown");     // the interval box's text
        QTest::addColumn<QDate>("second");      // the second occurrence
        const QDate start(2025, 1, 6);          // a Monday
        QTest::newRow("daily") << 1 << "2147483647" << "9999" << start.addDays(9999);
        QTest::newRow("weekly") << 2 << "999999999,1,0,0,0,0,0,0" << "9999" << start.addDays(7 * 9999);
        QTest::newRow("monthly") << 3 << "1,6,2147483647" << "9999" << start.addMonths(9999);
        QTest::newRow("monthly, too long for a number") << 3 << "1,6,99999999999" << "9999" << start.addMonths(9999);
    }
    void storedIntervalsAreBounded()
    {
        QFETCH(int, kind);
        QFETCH(QString, rule);
        QFETCH(QString, shown);
        QFETCH(QDate, second);
        const QDateTime start(QDate(2025, 1, 6), QTime(9, 0));
        ContactReminderForm f = ContactReminderRule::presets(start);
        ContactRecurrence stored{3, kind, start, {}, rule};
        ContactReminderRule::load(f, stored, start);
        const QString interval = kind == 1 ? f.dayInterval : kind == 2 ? f.weekInterval : f.monthInterval;
        QCOMPARE(interval, shown);
        const QList<QDateTime> rows = ContactReminderRule::occurrences(f);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).date(), start.date());
        QCOMPARE(rows.at(1).date(), second);
        QVERIFY(f.end.isValid());
        QCOMPARE(f.end, rows.at(2).date());
    }

    // The weekly rule's end and count, computed, agree with a walk over the
    // days for every weekday set and small intervals.
    void weeklyRuleAgreesWithAWalk()
    {
        QRandomGenerator rng(4711);
        for (int round = 0; round < 2000; ++round) {
            ContactReminderForm f;
            f.on = true;
            f.kind = 2;
            f.start = QDate(2024, 1, 1).addDays(rng.bounded(800));
            const int mask = 1 + rng.bounded(127);
            for (int w = 0; w < 7; ++w) f.weekdays[w] = mask & (1 << w);
            const int interval = 1 + rng.bounded(5);
            f.weekInterval = QString::number(interval);
            const int count = 1 + rng.bounded(100);
            f.byCount = true;
            f.countText = QString::number(count);
            ContactReminderRule::sync(f);
            QCOMPARE(f.end, walkedWeeklyOccurrence(f.start, f.weekdays, interval, count));
            f.byCount = false;
            f.end = f.start.addDays(rng.bounded(1500));
            const QDate end = f.end;
            ContactReminderRule::sync(f);
            QCOMPARE(f.countText, QString::number(walkedWeeklyCount(f.start, end, f.weekdays, interval)));
        }
    }

    // Random forms of every kind: sync, the occurrences and the stored
    // settings stay within the rule's bounds.
    void fuzzedForms()
    {
        QRandomGenerator rng(20251215);
        for (int round = 0; round < 20000; ++round) {
            ContactReminderForm f;
            f.on = true;
            f.kind = 1 + rng.bounded(4);
            f.dayInterval = randomNumberText(rng);
            f.weekInterval = randomNumberText(rng);
            const int mask = rng.bounded(128);
            for (int w = 0; w < 7; ++w) f.weekdays[w] = mask & (1 << w);
            f.monthDay = randomNumberText(rng);
            f.monthInterval = randomNumberText(rng);
            f.monthLastDay = rng.bounded(2);
            f.yearMonth = rng.bounded(12);
            f.yearDay = randomNumberText(rng);
            f.yearLastDay = rng.bounded(2);
            f.start = QDate(2000, 1, 1).addDays(rng.bounded(15000));
            f.byCount = rng.bounded(2);
            f.countText = randomNumberText(rng);
            f.end = f.start.addDays(qint64(rng.bounded(40000)) - 100);
            const QString what = QStringLiteral("round %1 kind %2 d=%3 w=%4 md=%5 mi=%6 yd=%7 count=%8")
                                     .arg(round)
                                     .arg(f.kind)
                                     .arg(f.dayInterval, f.weekInterval, f.monthDay, f.monthInterval, f.yearDay,
                                          f.countText);
            ContactReminderRule::sync(f);
            QVERIFY2(f.end.isValid(), qPrintable(what));
            const QList<QDateTime> rows = ContactReminderRule::occurrences(f);
            QVERIFY2(rows.size() <= 100, qPrintable(what));
            for (const QDateTime& m : rows) {
                QVERIFY2(m.isValid(), qPrintable(what));
                QVERIFY2(m.date() >= f.start, qPrintable(what));
            }
            // What the row keeps reads back into a form the rule takes again.
            const ContactRecurrence stored = ContactReminderRule::settings(f);
            QVERIFY2(stored.count >= 0 && stored.count <= 100, qPrintable(what));
            QVERIFY2(stored.heldInterval >= 1 && stored.heldInterval <= ContactReminderRule::MaxInterval, qPrintable(what));
            ContactReminderForm again = ContactReminderRule::presets(QDateTime(f.start, QTime(9, 0)));
            ContactReminderRule::load(again, stored, QDateTime(f.start, QTime(9, 0)));
            for (const QString& interval : {again.dayInterval, again.weekInterval, again.monthInterval}) {
                bool ok = false;
                const qint64 n = interval.trimmed().toLongLong(&ok);
                QVERIFY2(!ok || n <= ContactReminderRule::MaxInterval, qPrintable(what + QStringLiteral(" read ") + interval));
            }
            QVERIFY2(again.end.isValid(), qPrintable(what));
            QVERIFY2(ContactReminderRule::occurrences(again).size() <= 100, qPrintable(what));
        }
    }
};

QM_TEST_MAIN(TestContactReminderRule)
#include "tst_contactreminderrule.moc"
