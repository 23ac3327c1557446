/*
 * Converts dates between the Gregorian and lunar calendars by adding up month lengths from tables,
 * and derives names and cell labels from the result. The two directions use separate tables:
 * SolarToLunar reads records keyed by Gregorian year, while LunarToSolar and LunarMonthDays read
 * records keyed by lunar year over a shorter span. The lunar naming functions that take a date
 * split the signed code from SolarToLunar into month and day, and its 0 ends as an empty name.
 */
#include "core/LunarCalendar.h"

#include "core/LunarTables.h"

#include <cstdlib>

using namespace LunarTables;

namespace {

const char* const kMonthNumerals[12] = {"一", "二", "三", "四", "五", "六",
                                        "七", "八", "九", "十", "冬", "腊"};

const char* const kDayNames[30] = {
    "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
    "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
    "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};

const char* const kSolarTermNames[24] = {
    "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨",
    "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋", "处暑",
    "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};

const char* const kStems[10] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
const char* const kBranches[12] = {"子", "丑", "寅", "卯", "辰", "巳",
                                   "午", "未", "申", "酉", "戌", "亥"};
const char* const kAnimals[12] = {"鼠", "牛", "虎", "兔", "龙", "蛇",
                                  "马", "羊", "猴", "鸡", "狗", "猪"};

constexpr int kSequenceLength = 16; // months described by one year record

// Position of an ordinary lunar month in its year's record: months after the
// leap month move one place on. -1 when the year or month is not covered.
int lunarMonthPosition(int year, int month)
{
    // With leap month 4, month 4 stays at position 3, the leap month takes position 4 and month 5
    // moves to position 5.
    if (year < kFirstLunarYear || year > kLastLunarYear || month < 1 || month > 12) return -1;
    const int leap = kLunarYears[year - kFirstLunarYear][1];
    return (leap != 0 && leap < month) ? month : month - 1;
}

// Indexes the table unchecked, so callers must first have a position from lunarMonthPosition that
// is not -1.
int lunarMonthLength(int year, int position)
{
    return 29 + kLunarYears[year - kFirstLunarYear][2 + position];
}

} // namespace

int SolarToLunar(const QDate& date)
{
    if (!date.isValid()) return 0;
    const int year = date.year();
    if (year < kFirstYear || year > kLastYear) return 0;

    const quint8* record = kYearInfo[year - kFirstYear];
    const int firstMonth = (record[0] & 0x80) ? 12 : 11;
    const int firstDay = record[0] & 0x7F;
    const unsigned lengthBits = (unsigned(record[1]) << 8) | record[2];
    const int leap = record[3];
    auto length = [lengthBits](int k) { return (lengthBits >> (15 - k)) & 1 ? 30 : 29; };

    // Month numbers of the sequence; a leap month is negative.
    int months[kSequenceLength];
    // With leap 4 the sequence runs 3, 4, -4, 5: -4 no longer equals leap, so counting goes on
    // from its absolute value. A leap of 0 matches no month.
    months[0] = firstMonth;
    for (int k = 0; k + 1 < kSequenceLength; ++k)
        months[k + 1] = months[k] == leap ? -leap : std::abs(months[k]) % 12 + 1;

    const int n = date.dayOfYear() - 1;
    const int rest = length(0) - firstDay; // days of month 0 after 1 January
    int month;
    int day;
    // With firstDay 11 in a 30-day month, rest is 19: n = 19 (20 January) is still day 30, and n =
    // 20 becomes day 1 of the next month. The look back at 31 December below lands in the else
    // branch, so the recursion goes one level deep.
    if (n <= rest) {
        month = firstMonth;
        day = firstDay + n;
        // 1 January inside a leap eleventh or twelfth month that began the
        // year before: the record cannot say so, the previous year can. A
        // month that starts on 1 January did not begin the year before.
        if (year > kFirstYear && firstDay > 1 && SolarToLunar(QDate(year - 1, 12, 31)) < 0)
            month = -firstMonth;
    } else {
        int i = 1;
        int counted = rest;
        while (i < kSequenceLength && n > counted + length(i)) {
            counted += length(i);
            ++i;
        }
        if (i >= kSequenceLength) return 0;
        month = months[i];
        day = n - counted;
    }
    // The day is subtracted in a leap month so that both parts share the sign: month -4 and day 5
    // give -405.
    return month > 0 ? month * 100 + day : month * 100 - day;
}

int LunarMonth(const QDate& date)
{
    return std::abs(SolarToLunar(date)) / 100;
}

int LunarDay(const QDate& date)
{
    return std::abs(SolarToLunar(date)) % 100;
}

int LunarYear(const QDate& date)
{
    // 20 January in lunar month 12 gives the year before, as 1 < 12. Outside the tables LunarMonth
    // is 0, so the Gregorian year comes back unchanged.
    return date.month() < LunarMonth(date) ? date.year() - 1 : date.year();
}

QString LunarMonthNameOf(int month)
{
    if (month == 0 || month > 12 || month < -12) return QString();
    if (month < 0) return QStringLiteral("闰") + QString::fromUtf8(kMonthNumerals[-month - 1]);
    return QString::fromUtf8(kMonthNumerals[month - 1]) + QStringLiteral("月");
}

QString LunarMonthName(const QDate& date)
{
    // Integer division truncates toward zero, so -405 gives -4 and the leap sign reaches the name.
    return LunarMonthNameOf(SolarToLunar(date) / 100);
}

QString LunarDayNameOf(int day)
{
    if (day < 1 || day > 30) return QString();
    return QString::fromUtf8(kDayNames[day - 1]);
}

QString LunarDayName(const QDate& date)
{
    return LunarDayNameOf(LunarDay(date));
}

QString LunarDateText(const QDate& date)
{
    const int code = SolarToLunar(date);
    return LunarMonthNameOf(code / 100) + LunarDayNameOf(std::abs(code) % 100);
}

int SolarTermIndex(int year, int month, int day)
{
    if (year < kFirstYear || year > kLastYear || !QDate::isValid(year, month, day)) return 0;
    // A byte of 0x96 for March means days 15 - 9 = 6 and 15 + 6 = 21, which return terms 5 and 6.
    const quint8 terms = kSolarTerms[(year - kFirstYear) * 12 + (month - 1)];
    if (day < 15) return day == 15 - (terms >> 4) ? 2 * month - 1 : 0;
    return day == 15 + (terms & 0x0F) ? 2 * month : 0;
}

QString SolarTermName(int index)
{
    if (index < 1 || index > 24) return QString();
    return QString::fromUtf8(kSolarTermNames[index - 1]);
}

// A solar term wins over the first day of a lunar month, which wins over the plain day name, so a
// month's name is not shown when a term falls on its first day.
QString LunarCellLabel(const QDate& date, int& kind)
{
    const int term = date.isValid() ? SolarTermIndex(date.year(), date.month(), date.day()) : 0;
    if (term > 0) {
        kind = 0;
        return SolarTermName(term);
    }
    const int code = SolarToLunar(date);
    if (code != 0 && std::abs(code) % 100 == 1) {
        kind = 1;
        return LunarMonthNameOf(code / 100);
    }
    kind = 2;
    return LunarDayNameOf(std::abs(code) % 100);
}

// The second modulo keeps n in 0-59 for years before 4: year 3 gives 59, 癸亥. For 2024, n is 40, so
// stem 0 and branch 4 make 甲辰.
QString GanZhiYearName(int year)
{
    // The cycle counted on from 4 AD (甲子); earlier years follow it backwards.
    const int n = ((year - 4) % 60 + 60) % 60;
    return QString::fromUtf8(kStems[n % 10]) + QString::fromUtf8(kBranches[n % 12])
        + QStringLiteral("【") + QString::fromUtf8(kAnimals[n % 12]) + QStringLiteral("】年");
}

QString GanZhiYearOf(const QDate& date)
{
    return GanZhiYearName(LunarYear(date));
}

QDate LunarToSolar(int year, int month, int day)
{
    const int position = lunarMonthPosition(year, month);
    // The position is tested first because lunarMonthLength would otherwise read outside the
    // table.
    if (position < 0 || day < 1 || day > lunarMonthLength(year, position)) return QDate();
    // With an offset of 30 and a first month of 29 days, day 5 of month 2 lies 30 + 29 + 4 = 63
    // days after 1 January.
    int offset = kLunarYears[year - kFirstLunarYear][0];
    for (int p = 0; p < position; ++p) offset += lunarMonthLength(year, p);
    return QDate(year, 1, 1).addDays(offset + day - 1);
}

int LunarMonthDays(int year, int month, int defaultValue)
{
    const int position = lunarMonthPosition(year, month);
    return position < 0 ? defaultValue : lunarMonthLength(year, position);
}

bool IsGregorianLeapYear(int year)
{
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}
