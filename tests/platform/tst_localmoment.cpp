// Local moments made from their fields when first asked: the same answers
// as the QDateTime of the same fields, in zones with daylight saving,
// changes at midnight, half-hour changes and a skipped day.
#include "support/LocalZone.h"
#include "support/TestMain.h"

#include "platform/LocalMoment.h"

namespace {
// Builds a LocalMoment and a QDateTime from the same date and time and requires equal answers from
// both, so Qt's own conversion is the reference and no row spells out what a skipped or repeated
// time becomes. The data methods supply the zones and fields; the zone has to be in force before
// either object is made. A last method checks that a LocalMoment can be used where a QDateTime is
// expected. This format is shared by the text comparisons.
const char* const kStamp = "yyyy-MM-dd HH:mm:ss";
}

class TestLocalMoment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersAsTheDateTimeOfItsFields_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<int>("januaryOffset"); // the zone's offset on 2024-01-15, seconds east of UTC
        QTest::newRow("shanghai") << QByteArray("Asia/Shanghai") << "2024-05-18 12:00:00" << 28800;
        QTest::newRow("utc") << QByteArray("UTC") << "2024-05-18 23:59:59" << 0;
        QTest::newRow("before a spring gap") << QByteArray("Europe/Berlin") << "2024-03-31 01:59:59" << 3600;
        // Berlin's clocks go from 02:00 straight to 03:00 that night, so 02:30 never shows on
        // them.
        QTest::newRow("in a spring gap") << QByteArray("Europe/Berlin") << "2024-03-31 02:30:00" << 3600;
        QTest::newRow("after a spring gap") << QByteArray("Europe/Berlin") << "2024-03-31 03:00:00" << 3600;
        // The clocks go back from 03:00 to 02:00, so 02:30 comes twice, an hour apart, and both
        // sides have to settle on the same one.
        QTest::newRow("in an autumn overlap") << QByteArray("Europe/Berlin") << "2024-10-27 02:30:00" << 3600;
        QTest::newRow("after an autumn overlap") << QByteArray("Europe/Berlin") << "2024-10-27 03:00:00" << 3600;
        // The offset is that of January, summer in Santiago, not the one in force at the stamp.
        QTest::newRow("gap at midnight") << QByteArray("America/Santiago") << "2024-09-08 00:30:00" << -10800;
        QTest::newRow("overlap before midnight") << QByteArray("America/Santiago") << "2024-04-06 23:30:00" << -10800;
        // The clocks move from 02:00 to 02:30 only, so 02:15 is skipped although a whole-hour rule
        // would place the end of the gap at 03:00.
        QTest::newRow("half-hour change") << QByteArray("Australia/Lord_Howe") << "2024-10-06 02:15:00" << 39600;
        QTest::newRow("skipped day") << QByteArray("Pacific/Apia") << "2011-12-30 12:00:00" << 46800;
        QTest::newRow("day after the skipped one") << QByteArray("Pacific/Apia") << "2011-12-31 00:00:00" << 46800;
        QTest::newRow("start of the calendar") << QByteArray("Europe/Berlin") << "0001-01-01 00:00:00" << 3600;
        QTest::newRow("end of the calendar") << QByteArray("Europe/Berlin") << "9999-12-31 23:59:59" << 3600;
    }
    void answersAsTheDateTimeOfItsFields()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, stamp);
        QFETCH(int, januaryOffset);
        // Stays alive to the end of the method, so every conversion below runs in this zone.
        const LocalZone inZone(zone);
        // If the zone did not take effect, both sides would still agree in whatever zone was in
        // force, and the row would prove nothing.
        QCOMPARE(QDateTime(QDate(2024, 1, 15), QTime(12, 0)).offsetFromUtc(), januaryOffset); // the zone is in force
        // The stamp's first 10 characters are the date; the time starts at index 11, after the
        // blank.
        const QDate date = QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(stamp.mid(11), QStringLiteral("HH:mm:ss"));
        // Guards against a mistyped row: two invalid moments would compare equal and pass.
        QVERIFY(date.isValid() && time.isValid());
        const QDateTime expected(date, time);

        const LocalMoment m = LocalMoment::fromFields(date, time);
        const LocalMoment copied = m; // copied before any question
        QCOMPARE(m.isValid(), expected.isValid());
        QCOMPARE(m.date(), expected.date());
        QCOMPARE(m.time(), expected.time());
        QCOMPARE(m.toString(QLatin1String(kStamp)), expected.toString(QLatin1String(kStamp)));
        QCOMPARE(m.toSecsSinceEpoch(), expected.toSecsSinceEpoch());
        QCOMPARE(m.value(), expected);
        // Checked apart because QDateTime's equality compares the instant, not whether it is held
        // as local time or UTC.
        QCOMPARE(m.value().timeSpec(), Qt::LocalTime);
        QVERIFY(m == expected);
        QVERIFY(expected == m);
        // By now m has been asked and its copy has not: the copy has to reach the same moment from
        // what it held when it was taken.
        QCOMPARE(copied.toSecsSinceEpoch(), expected.toSecsSinceEpoch());
        QCOMPARE(copied.value(), expected);
        QVERIFY(copied == m);
        // Asked again: the same answer.
        QCOMPARE(m.toSecsSinceEpoch(), expected.toSecsSinceEpoch());
    }

    void missingFieldsAndDateTimes_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("no date") << QDate() << QTime(8, 0);
        // QDateTime takes a valid date without a valid time as midnight, so this row expects a
        // valid moment, 2024-05-18 00:00:00, unlike the other three.
        QTest::newRow("no time") << QDate(2024, 5, 18) << QTime();
        QTest::newRow("neither") << QDate() << QTime();
        QTest::newRow("impossible day") << QDate(2024, 2, 30) << QTime(8, 0);
    }
    void missingFieldsAndDateTimes()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const LocalMoment m = LocalMoment::fromFields(date, time);
        const QDateTime expected(date, time);
        QCOMPARE(m.isValid(), expected.isValid());
        QCOMPARE(m.date(), expected.date());
        QCOMPARE(m.toString(QLatin1String(kStamp)), expected.toString(QLatin1String(kStamp)));
        QCOMPARE(m.value(), expected);
    }

    void standsInForADateTime()
    {
        // None: what a missing completion time is.
        const LocalMoment none;
        QVERIFY(!none.isValid());
        QVERIFY(none == QDateTime());
        QCOMPARE(none.toString(QLatin1String(kStamp)), QString());

        // Made from a QDateTime it is exactly that one, zone included.
        const QDateTime utc(QDate(2024, 5, 18), QTime(12, 0), Qt::UTC);
        // Written with = so that it compiles only while the conversion from QDateTime is implicit.
        const LocalMoment given = utc;
        QCOMPARE(given.value().timeSpec(), Qt::UTC);
        QCOMPARE(given.toSecsSinceEpoch(), utc.toSecsSinceEpoch());
        QVERIFY(given == utc);
        // Binds as an argument of a function taking const QDateTime& would, which needs an
        // implicit conversion back.
        const QDateTime& handedOut = given;
        QCOMPARE(handedOut, utc);

        // Moments of different fields differ.
        QVERIFY(LocalMoment::fromFields(QDate(2024, 5, 18), QTime(12, 0)) !=
                LocalMoment::fromFields(QDate(2024, 5, 18), QTime(12, 0, 1)));
    }
};

QM_TEST_MAIN(TestLocalMoment)
#include "tst_localmoment.moc"
