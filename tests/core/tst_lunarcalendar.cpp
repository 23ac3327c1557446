// The lunar calendar: date codes and names, solar terms, stem-branch years,
// lunar dates back to Gregorian ones, the stored table rows, and the tables'
// agreement with each other over their whole range.
#include "support/TestMain.h"

#include "core/LunarCalendar.h"
#include "core/LunarTables.h"

#include <QDate>
#include <QTest>
#include <vector>

using namespace LunarTables;

// Checks the lunar calendar functions first against hand-picked dates, then against each other
// over the whole span of the tables. A slot ending in _data fills a table of rows, and Qt Test
// runs the slot of the same name once per row, so each QFETCH must name a column and its exact
// type. Most checks rest on the day code of SolarToLunar: month times 100 plus day, negative in a
// leap month, 0 outside the tables. Gregorian dates are covered for 1901-2050, but conversion back
// from lunar dates only for the lunar years 1936-2030.
class TestLunarCalendar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void solarToLunar_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("lunarYear");
        QTest::addColumn<QString>("monthName");
        QTest::addColumn<QString>("text");

        QTest::newRow("new year 2000") << QDate(2000, 2, 5) << 101 << 2000 << "一月" << "一月初一";
        // Until the lunar new year a date belongs to the previous lunar year: 4 February 2000 has
        // code 1229, month 12 day 29, of lunar year 1999.
        QTest::newRow("eve of 2000") << QDate(2000, 2, 4) << 1229 << 1999 << "腊月" << "腊月廿九";
        QTest::newRow("1 January 2000") << QDate(2000, 1, 1) << 1125 << 1999 << "冬月" << "冬月廿五";
        QTest::newRow("day 30 in month 0") << QDate(2000, 1, 6) << 1130 << 1999 << "冬月" << "冬月三十";
        // A leap month repeats the number of the month before it, and only the sign tells them
        // apart: -401 is day 1 of the leap fourth month, 401 that of the ordinary one.
        QTest::newRow("leap fourth 2001") << QDate(2001, 5, 23) << -401 << 2001 << "闰四" << "闰四初一";
        QTest::newRow("after the leap") << QDate(2001, 6, 21) << 501 << 2001 << "五月" << "五月初一";
        QTest::newRow("leap eleventh 2033") << QDate(2033, 12, 22) << -1101 << 2033 << "闰冬" << "闰冬初一";
        // This leap month runs over 1 January, so the leap flag and the lunar year 2033 must both
        // carry into Gregorian 2034.
        QTest::newRow("leap across the year") << QDate(2034, 1, 19) << -1129 << 2033 << "闰冬" << "闰冬廿九";
        QTest::newRow("after the leap eleventh") << QDate(2034, 1, 20) << 1201 << 2033 << "腊月" << "腊月初一";
        QTest::newRow("new year 2034") << QDate(2034, 2, 19) << 101 << 2034 << "一月" << "一月初一";
        QTest::newRow("first day") << QDate(1901, 1, 1) << 1111 << 1900 << "冬月" << "冬月十一";
        QTest::newRow("new year 2030") << QDate(2030, 2, 3) << 101 << 2030 << "一月" << "一月初一";
        QTest::newRow("eve of 2030") << QDate(2030, 2, 2) << 1230 << 2029 << "腊月" << "腊月三十";
        QTest::newRow("last day") << QDate(2050, 12, 31) << 1118 << 2050 << "冬月" << "冬月十八";
        // One day outside either end gives code 0 and empty names, while the lunar year falls back
        // to the Gregorian one.
        QTest::newRow("before the tables") << QDate(1900, 12, 31) << 0 << 1900 << "" << "";
        QTest::newRow("after the tables") << QDate(2051, 1, 1) << 0 << 2051 << "" << "";
    }
    void solarToLunar()
    {
        QFETCH(QDate, date);
        QFETCH(int, code);
        QFETCH(int, lunarYear);
        QFETCH(QString, monthName);
        QFETCH(QString, text);
        QCOMPARE(SolarToLunar(date), code);
        // The sign is removed before splitting because C++ division keeps it: -401 would give
        // month -4 and day -1 instead of 4 and 1.
        QCOMPARE(LunarMonth(date), qAbs(code) / 100);
        QCOMPARE(LunarDay(date), qAbs(code) % 100);
        QCOMPARE(LunarYear(date), lunarYear);
        QCOMPARE(LunarMonthName(date), monthName);
        QCOMPARE(LunarDateText(date), text);
        // Ties the name taken from a date to the name taken from a day number. For code 0 this
        // asks for the name of day 0, which dayNameOf expects to be empty.
        QCOMPARE(LunarDayName(date), LunarDayNameOf(qAbs(code) % 100));
    }

    void outsideTheTablesHasNoNamesOrTerms()
    {
        // QDate(2001, 2, 29) does not exist and is a null date.
        for (const QDate& d : {QDate(1900, 12, 31), QDate(2051, 1, 1), QDate(1850, 1, 6), QDate(),
                               QDate(2001, 2, 29)}) {
            QCOMPARE(SolarToLunar(d), 0);
            QCOMPARE(LunarMonthName(d), QString());
            QCOMPARE(LunarDayName(d), QString());
            QCOMPARE(LunarDateText(d), QString());
            QCOMPARE(LunarYear(d), d.year());
            // Starts at a value that is no valid kind, so the 2 expected below must have been
            // written by LunarCellLabel even though the label is empty.
            int kind = -1;
            QCOMPARE(LunarCellLabel(d, kind), QString());
            QCOMPARE(kind, 2);
        }
        // SolarTermIndex takes plain numbers instead of a QDate, so its range limits are checked
        // separately.
        QCOMPARE(SolarTermIndex(1900, 12, 22), 0);
        QCOMPARE(SolarTermIndex(2051, 1, 5), 0);
    }

    void monthNameOf_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "一月";
        QTest::newRow("10") << 10 << "十月";
        QTest::newRow("11") << 11 << "冬月";
        QTest::newRow("12") << 12 << "腊月";
        QTest::newRow("leap 4") << -4 << "闰四";
        // The name is built from the number alone: a leap twelfth month gets a name whether or not
        // a year in the tables has one.
        QTest::newRow("leap 12") << -12 << "闰腊";
        QTest::newRow("0") << 0 << "";
        QTest::newRow("13") << 13 << "";
        // The sign must not get round the range check: -13 is refused just as 13 is.
        QTest::newRow("leap 13") << -13 << "";
    }
    void monthNameOf()
    {
        QFETCH(int, month);
        QFETCH(QString, name);
        QCOMPARE(LunarMonthNameOf(month), name);
    }

    void dayNameOf_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "初一";
        QTest::newRow("10") << 10 << "初十";
        QTest::newRow("11") << 11 << "十一";
        QTest::newRow("20") << 20 << "二十";
        QTest::newRow("21") << 21 << "廿一";
        QTest::newRow("29") << 29 << "廿九";
        QTest::newRow("30") << 30 << "三十";
        QTest::newRow("0") << 0 << "";
        QTest::newRow("31") << 31 << "";
        // Unlike months, days have no negative form, so -1 gives an empty name and not that of day
        // 1.
        QTest::newRow("-1") << -1 << "";
    }
    void dayNameOf()
    {
        QFETCH(int, day);
        QFETCH(QString, name);
        QCOMPARE(LunarDayNameOf(day), name);
    }

    void solarTermIndex_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        // Terms are numbered from 1 by Gregorian month: month m holds 2m-1 and 2m, so January has
        // 1 and 2 and December 23 and 24. Index 0 means no term on that day.
        QTest::newRow("小寒 2024") << 2024 << 1 << 6 << 1 << "小寒";
        QTest::newRow("大雪 2024") << 2024 << 12 << 6 << 23 << "大雪";
        QTest::newRow("冬至 2024") << 2024 << 12 << 21 << 24 << "冬至";
        QTest::newRow("大寒 2000") << 2000 << 1 << 21 << 2 << "大寒";
        QTest::newRow("立春 2000") << 2000 << 2 << 4 << 3 << "立春";
        QTest::newRow("雨水 2000") << 2000 << 2 << 19 << 4 << "雨水";
        // The term falls one minute before midnight, so the slightest shift in the time used would
        // move it to 22 December.
        QTest::newRow("冬至 2021 (23:59)") << 2021 << 12 << 21 << 24 << "冬至";
        QTest::newRow("no term") << 2024 << 1 << 7 << 0 << "";
        QTest::newRow("day 15") << 2024 << 1 << 15 << 0 << "";
        // Year, month and day arrive as separate numbers, so dates that do not exist can be passed
        // in and must yield 0.
        QTest::newRow("29 Feb of a common year") << 2001 << 2 << 29 << 0 << "";
        QTest::newRow("day 31 of a 30-day month") << 2024 << 4 << 31 << 0 << "";
        QTest::newRow("month 0") << 2024 << 0 << 6 << 0 << "";
        QTest::newRow("month 13") << 2024 << 13 << 6 << 0 << "";
        QTest::newRow("day 0") << 2024 << 1 << 0 << 0 << "";
        QTest::newRow("before the tables") << 1900 << 1 << 6 << 0 << "";
        QTest::newRow("after the tables") << 2051 << 12 << 22 << 0 << "";
    }
    void solarTermIndex()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, index);
        QFETCH(QString, name);
        QCOMPARE(SolarTermIndex(year, month, day), index);
        // For rows without a term this also checks that index 0 has an empty name.
        QCOMPARE(SolarTermName(index), name);
    }

    void cellLabel_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("kind");
        QTest::newRow("solar term") << QDate(2024, 1, 6) << "小寒" << 0;
        // This day is also day 29 of the twelfth month. The term, kind 0, takes precedence over
        // the day name, kind 2; a month name on day 1 is kind 1.
        QTest::newRow("term before month start") << QDate(2000, 2, 4) << "立春" << 0;
        QTest::newRow("first of a month") << QDate(2000, 2, 5) << "一月" << 1;
        QTest::newRow("first of a leap month") << QDate(2001, 5, 23) << "闰四" << 1;
        QTest::newRow("ordinary day") << QDate(2000, 2, 6) << "初二" << 2;
        // 5 March 2000 is day 30 of the first month, and again the term is shown in place of the
        // day name.
        QTest::newRow("term on a day 30") << QDate(2000, 3, 5) << "惊蛰" << 0;
        QTest::newRow("day 30") << QDate(2030, 2, 2) << "三十" << 2;
        QTest::newRow("day 28") << QDate(2000, 2, 3) << "廿八" << 2;
    }
    void cellLabel()
    {
        QFETCH(QDate, date);
        QFETCH(QString, label);
        QFETCH(int, kind);
        int gotKind = -1;
        // This call has to come before the check of gotKind, since it fills that variable.
        QCOMPARE(LunarCellLabel(date, gotKind), label);
        QCOMPARE(gotKind, kind);
    }

    void ganZhi_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("name");
        // Names repeat every 60 years, and the cycle starts where (year - 4) % 60 is 0. For 2024,
        // 2020 % 10 = 0 gives the stem 甲 and 2020 % 12 = 4 the branch 辰.
        QTest::newRow("1984") << 1984 << "甲子【鼠】年";
        QTest::newRow("2024") << 2024 << "甲辰【龙】年";
        QTest::newRow("2043") << 2043 << "癸亥【猪】年";
        QTest::newRow("1901") << 1901 << "辛丑【牛】年";
        QTest::newRow("4") << 4 << "甲子【鼠】年";
        // Here year - 4 is -1, and % in C++ leaves it negative. The result must wrap to the last
        // name of the cycle, the same as for 2043.
        QTest::newRow("3 stays in the cycle") << 3 << "癸亥【猪】年";
    }
    void ganZhi()
    {
        QFETCH(int, year);
        QFETCH(QString, name);
        QCOMPARE(GanZhiYearName(year), name);
    }

    void ganZhiOfADateFollowsTheLunarYear()
    {
        // The name changes at the lunar new year, not on 1 January: 4 and 5 February 2000 lie in
        // different lunar years and get neighbouring names.
        QCOMPARE(GanZhiYearOf(QDate(2000, 2, 4)), QStringLiteral("己卯【兔】年"));
        QCOMPARE(GanZhiYearOf(QDate(2000, 2, 5)), QStringLiteral("庚辰【龙】年"));
        QCOMPARE(GanZhiYearOf(QDate(2034, 1, 19)), QStringLiteral("癸丑【牛】年"));
    }

    void lunarToSolar_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("date");
        QTest::newRow("2001-4-1") << 2001 << 4 << 1 << QDate(2001, 4, 23);
        // The leap month has to be counted on the way. Month 4 starts on 23 April and has 30 days,
        // the leap month adds 29, and 59 days later is 21 June.
        QTest::newRow("after the leap fourth") << 2001 << 5 << 1 << QDate(2001, 6, 21);
        QTest::newRow("2023-3-1") << 2023 << 3 << 1 << QDate(2023, 4, 20);
        QTest::newRow("2030-1-1") << 2030 << 1 << 1 << QDate(2030, 2, 3);
        QTest::newRow("2019-2-1") << 2019 << 2 << 1 << QDate(2019, 3, 7);
        QTest::newRow("first lunar year") << 1936 << 1 << 1 << QDate(1936, 1, 24);
        // LunarToSolar has no way to ask for a leap month: in a year with a leap third month, 3
        // means the ordinary one that comes first.
        QTest::newRow("leap number names the ordinary month") << 1936 << 3 << 1 << QDate(1936, 3, 23);
        QTest::newRow("day 30 of a 30-day month") << 2000 << 1 << 30 << QDate(2000, 3, 5);
        // A late lunar month ends in the next Gregorian year, so results reach into January 2031
        // although 2030 is the last lunar year accepted.
        QTest::newRow("last day of the tables") << 2030 << 12 << 29 << QDate(2031, 1, 22);
        QTest::newRow("year before") << 1935 << 1 << 1 << QDate();
        QTest::newRow("year after") << 2031 << 1 << 1 << QDate();
        QTest::newRow("month 13") << 2000 << 13 << 1 << QDate();
        QTest::newRow("month 0") << 2000 << 0 << 1 << QDate();
        // The negative form that SolarToLunar codes and LunarMonthNameOf use for leap months is
        // not accepted here and gives a null date.
        QTest::newRow("negative month") << 2001 << -4 << 1 << QDate();
        QTest::newRow("day 31") << 2000 << 1 << 31 << QDate();
        // The day is checked against the real length of the month, not just against 30; otherwise
        // this would spill over into the first day of month 4.
        QTest::newRow("day 30 of a 29-day month") << 2000 << 3 << 30 << QDate();
        QTest::newRow("day 0") << 2000 << 1 << 0 << QDate();
    }
    void lunarToSolar()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QDate, date);
        QCOMPARE(LunarToSolar(year, month, day), date);
    }

    void lunarMonthDays_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::newRow("2000-1") << 2000 << 1 << 30;
        QTest::newRow("2000-3") << 2000 << 3 << 29;
        QTest::newRow("2001-4, not its leap month") << 2001 << 4 << 30;
        QTest::newRow("2001-5 after the leap") << 2001 << 5 << 30;
        QTest::newRow("2001-6") << 2001 << 6 << 29;
        // For a year or month out of range the third argument comes back unchanged. The test
        // passes -7, which cannot be mistaken for a month length.
        QTest::newRow("year before") << 1935 << 1 << -7;
        QTest::newRow("year after") << 2031 << 1 << -7;
        QTest::newRow("month 0") << 2000 << 0 << -7;
        QTest::newRow("month 13") << 2000 << 13 << -7;
    }
    void lunarMonthDays()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QCOMPARE(LunarMonthDays(year, month, -7), days);
    }

    void gregorianLeapYears()
    {
        QVERIFY(IsGregorianLeapYear(2000));
        QVERIFY(IsGregorianLeapYear(2024));
        // Century years are leap years only when divisible by 400, so 1900 is not one while 2000
        // is.
        QVERIFY(!IsGregorianLeapYear(1900));
        QVERIFY(!IsGregorianLeapYear(2023));
    }

    void storedRows_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("1901") << 1901 << QByteArray::fromHex("0B52BA00");
        QTest::newRow("2000") << 2000 << QByteArray::fromHex("19B25B00");
        QTest::newRow("2001") << 2001 << QByteArray::fromHex("876A5704");
        QTest::newRow("2020") << 2020 << QByteArray::fromHex("87BA5504");
        QTest::newRow("2033") << 2033 << QByteArray::fromHex("81A5750B");
        QTest::newRow("2050") << 2050 << QByteArray::fromHex("882AD803");
    }
    void storedRows()
    {
        QFETCH(int, year);
        QFETCH(QByteArray, bytes);
        // The length 4 is given explicitly because rows can contain zero bytes, at which a length
        // taken from a C string would stop.
        const QByteArray row(reinterpret_cast<const char*>(kYearInfo[year - kFirstYear]), 4);
        QCOMPARE(row.toHex(' '), bytes.toHex(' '));
    }

    void storedSolarTermAndLunarRows()
    {
        // The sizes fix the layout: 600 bytes are 150 years of 4 bytes, and 1800 are 150 years of
        // 12 entries, one per month.
        QCOMPARE(sizeof kYearInfo, size_t(600));
        QCOMPARE(sizeof kSolarTerms, size_t(1800));
        const QByteArray terms2000(reinterpret_cast<const char*>(&kSolarTerms[(2000 - kFirstYear) * 12]), 12);
        QCOMPARE(terms2000.toHex(' '), QByteArray("96 b4 a5 b5 a6 a6 87 88 88 78 87 86"));

        // This table counts from kFirstLunarYear, not kFirstYear as the two above do; mixing up
        // the bases would read another year's row.
        const std::vector<int> row1936(kLunarYears[1936 - kFirstLunarYear], kLunarYears[1936 - kFirstLunarYear] + 15);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into further macro arguments.
        QCOMPARE(row1936, (std::vector<int>{23, 3, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0}));
        const std::vector<int> row2001(kLunarYears[2001 - kFirstLunarYear], kLunarYears[2001 - kFirstLunarYear] + 15);
        QCOMPARE(row2001, (std::vector<int>{23, 4, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1}));
    }

    // Day by day over 1901-2050 the codes run on without a gap: the day grows
    // by one or a new month starts, months have 29 or 30 days, month numbers
    // follow each other with at most one leap month between two eleventh
    // months, and every Gregorian month has its two solar terms.
    void everyDayFollowsTheDayBefore()
    {
        int previous = SolarToLunar(QDate(1901, 1, 1));
        int monthLength = 11; // 1901 starts on day 11 of its month
        int leapMonths = 0;
        for (QDate d(1901, 1, 2); d.year() <= 2050; d = d.addDays(1)) {
            const int code = SolarToLunar(d);
            const int month = qAbs(code) / 100, day = qAbs(code) % 100;
            const int prevMonth = qAbs(previous) / 100, prevDay = qAbs(previous) % 100;
            // A code of 0 gives month 0, so this also catches a day the tables fail to cover. The
            // message carries the date because the loop has no row name to show.
            QVERIFY2(month >= 1 && month <= 12, qPrintable(d.toString(Qt::ISODate)));
            if (day == 1) {
                // On day 1 monthLength still holds the length of the month just ended; it must be
                // checked before it is reset below.
                QVERIFY2(monthLength == 29 || monthLength == 30, qPrintable(d.toString(Qt::ISODate)));
                if (code < 0) {
                    // A leap month must carry the number of the month it follows: after 430 comes
                    // -401.
                    QCOMPARE(month, prevMonth);
                    ++leapMonths;
                } else {
                    // After month 12 this gives 12 % 12 + 1 = 1. It holds after a leap month too,
                    // since the sign was dropped: -429 is followed by 501.
                    QCOMPARE(month, prevMonth % 12 + 1);
                }
                monthLength = 1;
            } else {
                // Within a month the sign may not change either, or a leap month would begin or
                // end in the middle.
                QVERIFY2(day == prevDay + 1 && (code < 0) == (previous < 0) && month == prevMonth,
                         qPrintable(d.toString(Qt::ISODate)));
                ++monthLength;
            }
            previous = code;
        }
        QCOMPARE(leapMonths, 55); // 150 years hold 55 leap months

        for (int y = kFirstYear; y <= kLastYear; ++y)
            for (int m = 1; m <= 12; ++m) {
                int found = 0;
                for (int day = 1; day <= QDate(y, m, 1).daysInMonth(); ++day) {
                    const int index = SolarTermIndex(y, m, day);
                    if (index == 0) continue;
                    // The first term found in month m must be 2m-1 and the next 2m. A third one
                    // would have to be 2m+1 to pass here, and the count below would still reject
                    // it.
                    QCOMPARE(index, 2 * m - 1 + found);
                    ++found;
                }
                QCOMPARE(found, 2);
            }
    }

    // Both directions of the lunar years 1936-2030 agree: every day of an
    // ordinary month converts back to itself, and month lengths match.
    void lunarToSolarInvertsSolarToLunar()
    {
        for (QDate d = LunarToSolar(1936, 1, 1); d <= LunarToSolar(2030, 12, 29); d = d.addDays(1)) {
            const int code = SolarToLunar(d);
            // LunarToSolar only returns days of ordinary months, so leap days have no way back.
            // Past this line the code is positive and can be split without qAbs.
            if (code < 0) continue;
            const int year = LunarYear(d), month = code / 100, day = code % 100;
            QCOMPARE(LunarToSolar(year, month, day), d);
            if (day == 1) {
                // If the month were refused, the fallback 0 would fail the next check, since no
                // day has number 0.
                const int length = LunarMonthDays(year, month, 0);
                // Together the two checks pin the length from both sides: the day at length - 1
                // must still carry the number length, and the one after it must be a day 1.
                QCOMPARE(qAbs(SolarToLunar(d.addDays(length - 1))) % 100, length);
                // The next month may be a leap month, hence qAbs: 30 days after 23 April 2001 the
                // code is -401.
                QCOMPARE(qAbs(SolarToLunar(d.addDays(length))) % 100, 1);
            }
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output is included below, after
// the class it refers to.
QM_TEST_MAIN(TestLunarCalendar)
#include "tst_lunarcalendar.moc"
