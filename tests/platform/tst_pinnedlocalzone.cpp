// The local zone named once at start (so the C library stops looking at
// /etc/localtime on every conversion) leaves every stored moment read as it
// was: each reader of stored moments, in zones that change their clocks,
// gives what the plain conversion gives with the zone set in TZ, times the
// change skips or repeats included; a zone the system moves to while the
// program runs is followed; a link that names no zone file, or a TZ the
// user set, is left alone.
#include "support/LocalZone.h"
#include "support/TestMain.h"

#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/PinnedLocalZone.h"
#include "platform/SqlCursor.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// What a moment answers, for comparing two conversions field by field.
struct MomentFacts {
    bool valid = false;
    qint64 msecs = 0;
    int offset = 0;
    QDate date;
    QTime time;
    Qt::TimeSpec spec = Qt::LocalTime;

    static MomentFacts of(const QDateTime& t)
    {
        MomentFacts f;
        f.valid = t.isValid();
        if (!f.valid) return f;
        f.msecs = t.toMSecsSinceEpoch();
        f.offset = t.offsetFromUtc();
        f.date = t.date();
        f.time = t.time();
        f.spec = t.timeSpec();
        return f;
    }
    bool operator==(const MomentFacts& o) const
    {
        return valid == o.valid && (!valid || (msecs == o.msecs && offset == o.offset && date == o.date &&
                                               time == o.time && spec == o.spec));
    }
};

QString describe(const MomentFacts& f)
{
    if (!f.valid) return QStringLiteral("invalid");
    return QStringLiteral("%1 %2 offset %3 epoch %4 spec %5")
        .arg(f.date.toString(Qt::ISODate), f.time.toString(QStringLiteral("HH:mm:ss")))
        .arg(f.offset)
        .arg(f.msecs)
        .arg(int(f.spec));
}

// The day and time of day a stored text names; false for none.
bool plainFields(const QVariant& stored, QDate& day, QTime& time)
{
    if (stored.isNull()) return false;
    const QString text = stored.toString();
    day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return false;
    time = QTime(0, 0);
    if (text.size() == 10) return true;
    for (const char* format : {"HH:mm:ss", "HH:mm"}) {
        time = QTime::fromString(text.mid(11), QLatin1String(format));
        if (time.isValid()) return true;
    }
    return false;
}

// The plain conversion of a stored text: the moment its day and time make in
// the zone in force.
QDateTime plainConversion(const QVariant& stored)
{
    QDate day;
    QTime time;
    return plainFields(stored, day, time) ? QDateTime(day, time) : QDateTime();
}

// The C library resolves a time the clocks show twice from where its last
// conversion landed: every conversion compared starts from the same one.
void settleConversions()
{
    (void)QDateTime(QDate(2021, 1, 15), QTime(12, 0)).toMSecsSinceEpoch();
}

} // namespace

class TestPinnedLocalZone : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    Database db_;

    // A link as /etc/localtime is, to the zone's file.
    QString linkTo(const QString& target, const QString& name = QStringLiteral("localtime"))
    {
        const QString link = dir_.filePath(name);
        QFile::remove(link);
        return QFile::link(target, link) ? link : QString();
    }
    static QString zoneFile(const QByteArray& zone)
    {
        return QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone);
    }
    // Every reader's moment for the stored value, from one statement.
    QList<QPair<QString, MomentFacts>> readersOf(const QVariant& stored)
    {
        QList<QPair<QString, MomentFacts>> out;
        if (!db_.exec("delete from m") || !db_.exec("insert into m (v) values (?)", {stored})) return out;
        SqlCursor c(db_, "select v from m");
        if (!c.next()) return out;
        settleConversions();
        out << qMakePair(QStringLiteral("moment"), MomentFacts::of(c.moment(0)));
        const LocalMoment later = c.localMoment(0);
        settleConversions();
        out << qMakePair(QStringLiteral("local moment"), MomentFacts::of(later.value()));
        settleConversions();
        out << qMakePair(QStringLiteral("fromDb"), MomentFacts::of(DbTime::fromDb(stored)));
        return out;
    }
    // The day reader's answer.
    QDate dayOf(const QVariant& stored)
    {
        if (!db_.exec("delete from m") || !db_.exec("insert into m (v) values (?)", {stored})) return {};
        SqlCursor c(db_, "select v from m");
        return c.next() ? c.day(0) : QDate();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(db_.open(dir_.filePath("m.db"), "k3y", Database::Mode::CreateIfMissing));
        QVERIFY(db_.exec("create table m (v)"));
    }

    void readsEveryMomentAsThePlainConversion_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QVariant>("stored");
        struct Case {
            const char* name;
            const char* zone;
            QVariant stored;
        };
        const Case cases[] = {
            {"berlin winter", "Europe/Berlin", QStringLiteral("2021-01-15 12:00:00")},
            {"berlin summer", "Europe/Berlin", QStringLiteral("2021-07-15 12:00:00")},
            {"berlin before the spring change", "Europe/Berlin", QStringLiteral("2021-03-28 01:59:59")},
            {"berlin in the skipped hour", "Europe/Berlin", QStringLiteral("2021-03-28 02:30:00")},
            {"berlin at the end of the skipped hour", "Europe/Berlin", QStringLiteral("2021-03-28 03:00:00")},
            {"berlin before the autumn change", "Europe/Berlin", QStringLiteral("2021-10-31 01:59:59")},
            {"berlin in the repeated hour", "Europe/Berlin", QStringLiteral("2021-10-31 02:30:00")},
            {"berlin after the repeated hour", "Europe/Berlin", QStringLiteral("2021-10-31 03:00:00")},
            {"berlin skipped hour to the minute", "Europe/Berlin", QStringLiteral("2021-03-28 02:15")},
            {"berlin day of the spring change", "Europe/Berlin", QStringLiteral("2021-03-28")},
            {"berlin with T", "Europe/Berlin", QStringLiteral("2021-10-31T02:30:00")},
            {"berlin before summer time", "Europe/Berlin", QStringLiteral("1960-06-01 12:00:00")},
            {"new york before the spring change", "America/New_York", QStringLiteral("2021-03-14 01:59:59")},
            {"new york in the skipped hour", "America/New_York", QStringLiteral("2021-03-14 02:30:00")},
            {"new york after the skipped hour", "America/New_York", QStringLiteral("2021-03-14 03:00:00")},
            {"new york in the repeated hour", "America/New_York", QStringLiteral("2021-11-07 01:30:00")},
            {"new york after the repeated hour", "America/New_York", QStringLiteral("2021-11-07 02:00:00")},
            {"new york summer", "America/New_York", QStringLiteral("2021-08-01 23:59:59")},
            {"new york leap day", "America/New_York", QStringLiteral("2024-02-29 00:00:00")},
            {"null", "Europe/Berlin", QVariant()},
            {"empty", "Europe/Berlin", QStringLiteral("")},
            {"junk", "America/New_York", QStringLiteral("2021-03-14 0x:30:00")},
            {"impossible day", "America/New_York", QStringLiteral("2021-02-29 10:00:00")},
        };
        for (const Case& c : cases) QTest::newRow(c.name) << QByteArray(c.zone) << c.stored;
    }
    void readsEveryMomentAsThePlainConversion()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QVariant, stored);
        // The plain conversion with the zone set in TZ.
        MomentFacts expected;
        {
            const LocalZone inZone(zone);
            settleConversions();
            expected = MomentFacts::of(plainConversion(stored));
        }
        // The system's zone as a link, TZ unset: the program names it once.
        const LocalZone noTz{QByteArray()};
        const QString link = linkTo(zoneFile(zone));
        QVERIFY(!link.isEmpty());
        QCOMPARE(PinnedLocalZone::pin(link), zone);
        QCOMPARE(qgetenv("TZ"), zone);
        const auto readers = readersOf(stored);
        QCOMPARE(readers.size(), 3);
        for (const auto& [reader, facts] : readers)
            QVERIFY2(facts == expected, qPrintable(reader + QStringLiteral(": ") + describe(facts) +
                                                   QStringLiteral(" expected ") + describe(expected)));
        // The day of a stored moment is its day in any zone.
        QDate day;
        QTime time;
        QCOMPARE(dayOf(stored), plainFields(stored, day, time) ? day : QDate());
    }

    void followsTheSystemToAnotherZone()
    {
        const LocalZone noTz{QByteArray()};
        const QString link = linkTo(zoneFile("Europe/Berlin"));
        QCOMPARE(PinnedLocalZone::pin(link), QByteArray("Europe/Berlin"));
        const QVariant summerNoon = QStringLiteral("2021-07-15 12:00:00");
        QCOMPARE(readersOf(summerNoon).first().second.offset, 7200);
        // Unchanged link: nothing to follow.
        QVERIFY(!PinnedLocalZone::followNow());
        // The system moves to New York: the next statement reads there.
        QVERIFY(!linkTo(zoneFile("America/New_York")).isEmpty());
        QVERIFY(PinnedLocalZone::followNow());
        QCOMPARE(qgetenv("TZ"), QByteArray("America/New_York"));
        for (const auto& [reader, facts] : readersOf(summerNoon)) {
            QVERIFY2(facts.offset == -4 * 3600, qPrintable(reader));
            QCOMPARE(facts.time, QTime(12, 0));
        }
        // A zone set by someone else meanwhile is theirs.
        {
            const LocalZone theirs("Asia/Shanghai");
            QVERIFY(!linkTo(zoneFile("Europe/Berlin")).isEmpty());
            QVERIFY(!PinnedLocalZone::followNow());
            QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
        }
    }

    void leavesWhatItCannotName_data()
    {
        QTest::addColumn<QString>("target"); // empty: a plain file, no link
        QTest::addColumn<bool>("tzSet");
        QTest::addColumn<QByteArray>("tz");
        QTest::newRow("tz set by the user") << zoneFile("Europe/Berlin") << true << QByteArray("America/New_York");
        QTest::newRow("tz set empty (UTC)") << zoneFile("Europe/Berlin") << true << QByteArray();
        QTest::newRow("not into a zone folder") << QStringLiteral("/etc/hostname") << false << QByteArray();
        QTest::newRow("no such zone") << QStringLiteral("/usr/share/zoneinfo/Nowhere/Town") << false << QByteArray();
        QTest::newRow("a copy, not a link") << QString() << false << QByteArray();
    }
    void leavesWhatItCannotName()
    {
        QFETCH(QString, target);
        QFETCH(bool, tzSet);
        QFETCH(QByteArray, tz);
        const LocalZone noTz{QByteArray()};
        QString link;
        if (target.isEmpty()) {
            link = dir_.filePath("copied-localtime");
            QFile::remove(link);
            QVERIFY(QFile::copy(zoneFile("Europe/Berlin"), link));
        } else {
            link = linkTo(target);
            QVERIFY(!link.isEmpty());
        }
        if (tzSet) qputenv("TZ", tz);
        QCOMPARE(PinnedLocalZone::pin(link), QByteArray());
        QCOMPARE(qEnvironmentVariableIsSet("TZ"), tzSet);
        QCOMPARE(qgetenv("TZ"), tz);
    }
};

QM_TEST_MAIN(TestPinnedLocalZone)
#include "tst_pinnedlocalzone.moc"
