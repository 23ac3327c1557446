// Every day of 1901-2050 against ICU's Chinese calendar (month, leap flag,
// day), and the lunar years 1936-2030 converted back to Gregorian dates.
//
// ICU finds new moons and solar terms with a short theory; where an event
// lies minutes from midnight (China Standard Time) it can put a month start
// one day off or the leap month one month off. Our tables follow the
// published calendar there. Those months are listed below; on their days we
// must differ from ICU, everywhere else we must agree.
#include "support/TestMain.h"

#include "core/LunarCalendar.h"

#include <QDate>
#include <QTest>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

struct Deviation {
    QDate first;
    QDate last;
    const char* why;
};

const Deviation kDeviations[] = {
    {QDate(1914, 11, 17), QDate(1914, 12, 16), "new moon 18 Nov 00:02, month 10 starts on the 18th"},
    {QDate(1916, 2, 3), QDate(1916, 3, 3), "new moon 4 Feb 00:05, lunar new year on the 4th"},
    {QDate(1917, 3, 23), QDate(1917, 5, 20), "leap month after month 2, not 3"},
    {QDate(1920, 11, 10), QDate(1920, 12, 9), "new moon 11 Nov 00:05, month 10 starts on the 11th"},
    {QDate(1922, 6, 25), QDate(1922, 8, 22), "leap month after month 5, not 6"},
    {QDate(1954, 2, 3), QDate(1954, 3, 4), "new moon 3 Feb 23:55, lunar new year on the 3rd"},
    {QDate(1955, 2, 22), QDate(1955, 3, 23), "new moon 22 Feb 23:54, month 2 starts on the 22nd"},
    {QDate(1987, 7, 26), QDate(1987, 9, 22), "leap month after month 6, not 7"},
    {QDate(1999, 1, 17), QDate(1999, 2, 15), "new moon 17 Jan 23:46, month 12 starts on the 17th"},
    {QDate(2012, 8, 17), QDate(2012, 9, 15), "new moon 17 Aug 23:54, month 7 starts on the 17th"},
    {QDate(2018, 11, 7), QDate(2018, 12, 6), "new moon 8 Nov 00:02, month 10 starts on the 8th"},
    {QDate(2027, 2, 6), QDate(2027, 3, 7), "new moon 6 Feb 23:56, lunar new year on the 6th"},
    {QDate(2030, 2, 2), QDate(2030, 3, 3), "new moon 3 Feb 00:07, lunar new year on the 3rd"},
};

const Deviation* deviationOf(const QDate& d)
{
    for (const Deviation& dev : kDeviations)
        if (d >= dev.first && d <= dev.last) return &dev;
    return nullptr;
}

struct IcuDay {
    int year = 0; // Gregorian number of the lunar year
    int month = 0;
    bool leap = false;
    int day = 0;
};

class IcuChinese {
public:
    IcuChinese()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_cal.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(),
                                                  icu::Locale("zh@calendar=chinese"), status));
        if (U_FAILURE(status)) m_cal.reset();
    }
    bool ok() const { return m_cal != nullptr; }
    IcuDay at(const QDate& d)
    {
        UErrorCode status = U_ZERO_ERROR;
        const qint64 days = QDate(1970, 1, 1).daysTo(d);
        m_cal->setTime(UDate(days) * 86400000.0 + 12 * 3600000.0, status);
        IcuDay r;
        r.year = m_cal->get(UCAL_EXTENDED_YEAR, status) - 2637;
        r.month = m_cal->get(UCAL_MONTH, status) + 1;
        r.leap = m_cal->get(UCAL_IS_LEAP_MONTH, status) != 0;
        r.day = m_cal->get(UCAL_DATE, status);
        return U_SUCCESS(status) ? r : IcuDay{};
    }

private:
    std::unique_ptr<icu::Calendar> m_cal;
};

} // namespace

class TestLunarIcu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyDayAgreesWithIcu()
    {
        IcuChinese icu;
        QVERIFY(icu.ok());
        int deviatingDays = 0;
        for (QDate d(1901, 1, 1); d.year() <= 2050; d = d.addDays(1)) {
            const IcuDay ref = icu.at(d);
            QVERIFY(ref.month > 0);
            const int code = SolarToLunar(d);
            const bool same = qAbs(code) / 100 == ref.month && (code < 0) == ref.leap
                && qAbs(code) % 100 == ref.day;
            if (const Deviation* dev = deviationOf(d)) {
                QVERIFY2(!same, qPrintable(d.toString(Qt::ISODate) + " was listed: " + dev->why));
                ++deviatingDays;
                continue;
            }
            QVERIFY2(same, qPrintable(QStringLiteral("%1: ours %2, ICU %3%4/%5")
                                          .arg(d.toString(Qt::ISODate))
                                          .arg(code)
                                          .arg(ref.leap ? "leap " : "")
                                          .arg(ref.month)
                                          .arg(ref.day)));
            QCOMPARE(LunarYear(d), ref.year);
        }
        QCOMPARE(deviatingDays, 30 * 10 + 59 * 3);
    }

    void lunarDatesAgreeWithIcu()
    {
        IcuChinese icu;
        QVERIFY(icu.ok());
        for (QDate d(1936, 1, 1); d <= QDate(2031, 2, 28); d = d.addDays(1)) {
            const IcuDay ref = icu.at(d);
            if (ref.leap || ref.year < 1936 || ref.year > 2030 || deviationOf(d)) continue;
            QCOMPARE(LunarToSolar(ref.year, ref.month, ref.day), d);
        }
    }
};

QM_TEST_MAIN(TestLunarIcu)
#include "tst_lunaricu.moc"
