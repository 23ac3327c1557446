// lunargen: writes core/LunarTables.cpp, the constant tables behind
// core/LunarCalendar. Months, leap months and month lengths come from ICU's
// Chinese calendar; the solar terms are computed with libnova (apparent solar
// longitude, China Standard Time, UTC+8). Run by hand, see README.md.
//
//   lunargen > core/LunarTables.cpp
//
// ICU finds new moons and solar terms with short theories that can be several
// minutes off. Every month is therefore checked against a second calendar built the
// published way from libnova's ELP 2000-82B new moons and VSOP87 major solar
// terms (winter solstice in month 11, in a year of 13 months the first month
// without a major term is the leap month). Where the two differ the second one
// is used and the day is listed on stderr: those days are the known
// differences between our tables and ICU.
//
// Every row is checked against the decoding rules of LunarCalendar.cpp before
// it is written; a row those rules cannot express stops the program.
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <libnova/lunar.h>
#include <libnova/nutation.h>
#include <libnova/julian_day.h>
#include <libnova/solar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2050;
constexpr int kFirstLunarYear = 1936;
constexpr int kLastLunarYear = 2030;

// Days since 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long z, int& y, int& m, int& d)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "lunargen: %s\n", what.c_str());
    std::exit(1);
}

struct LunarDay {
    int month = 0; // 1-12
    bool leap = false;
    int day = 0; // 1-30
    bool operator==(const LunarDay&) const = default;
};

// ---- Astronomy (libnova) --------------------------------------------------

// Difference TT - UT in seconds (Espenak and Meeus polynomials; libnova's own
// extrapolation runs a minute ahead after 2000).
double deltaT(double year)
{
    double t;
    if (year < 1920) {
        t = year - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * t * t * t
            - 0.000197 * t * t * t * t;
    }
    if (year < 1941) {
        t = year - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (year < 1961) {
        t = year - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (year < 1986) {
        t = year - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (year < 2005) {
        t = year - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t
            + 0.000651814 * t * t * t * t + 0.00002373599 * t * t * t * t * t;
    }
    t = year - 2000;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
}

double jdToUt(double jde)
{
    return jde - deltaT(2000.0 + (jde - 2451545.0) / 365.25) / 86400.0;
}

double utToJde(double jd)
{
    return jd + deltaT(2000.0 + (jd - 2451545.0) / 365.25) / 86400.0;
}

// Days since 1970-01-01 of the China Standard Time date of a UT Julian day.
long chinaDay(double jdUt)
{
    return long(std::floor(jdUt + 0.5 + 8.0 / 24.0)) - 2440588;
}

// Events closer than this to a China Standard Time midnight are listed on
// stderr: their day rests on the last minute of the ephemeris and of delta T.
constexpr double kMidnightMargin = 3.0 / 1440.0;

void noteNearMidnight(const char* what, double jdUt, long from, long to)
{
    const double local = jdUt + 0.5 + 8.0 / 24.0;
    const double since = local - std::floor(local);
    const long day = chinaDay(jdUt);
    if (day < from || day > to || std::min(since, 1.0 - since) >= kMidnightMargin) return;
    int y, m, d;
    civilFromDays(day, y, m, d);
    std::fprintf(stderr, "lunargen: near midnight: %s %04d-%02d-%02d, %+.1f minutes from its start\n",
                 what, y, m, d, since < 0.5 ? since * 1440.0 : (since - 1.0) * 1440.0);
}

double wrap180(double degrees)
{
    return std::fmod(std::fmod(degrees, 360.0) + 540.0, 360.0) - 180.0;
}

// libnova 0.16 gives the sun's and the moon's positions referred to the
// equinox of J2000; both are carried to the true equinox of date here with the
// general precession in longitude and the nutation.
double precessionInLongitude(double jde)
{
    const double t = (jde - 2451545.0) / 36525.0;
    return (5028.796195 * t + 1.1054348 * t * t) / 3600.0;
}

double nutationInLongitude(double jde)
{
    ln_nutation n;
    ln_get_nutation(jde, &n);
    return n.longitude;
}

double apparentSolarLongitude(double jde)
{
    ln_helio_posn sun;
    ln_get_solar_geom_coords(jde, &sun);
    const double aberration = -20.4898 / 3600.0 / sun.R;
    return std::fmod(sun.L + precessionInLongitude(jde) + nutationInLongitude(jde) + aberration
                         + 720.0,
                     360.0);
}

double apparentLunarLongitude(double jde)
{
    ln_rect_posn moon;
    ln_get_lunar_geo_posn(jde, &moon, 0);
    const double lng = std::atan2(moon.Y, moon.X) * 180.0 / M_PI;
    return lng + precessionInLongitude(jde) + nutationInLongitude(jde);
}

// Moon minus sun in apparent ecliptic longitude.
double elongation(double jde)
{
    return wrap180(apparentLunarLongitude(jde) - apparentSolarLongitude(jde));
}

// UT Julian day on which the apparent solar longitude reaches target degrees,
// searched from the UT estimate guess.
double solarLongitudeMoment(double target, double guess)
{
    double jde = utToJde(guess);
    for (int i = 0; i < 50; ++i) {
        const double diff = wrap180(target - apparentSolarLongitude(jde));
        jde += diff / 0.98564736;
        if (std::fabs(diff) < 1e-9) break;
    }
    return jdToUt(jde);
}

// UT Julian day of the new moon nearest to the UT estimate guess.
double newMoonMoment(double guess)
{
    double jde = utToJde(guess);
    for (int i = 0; i < 50; ++i) {
        const double diff = elongation(jde);
        jde -= diff / 12.190749;
        if (std::fabs(diff) < 1e-9) break;
    }
    return jdToUt(jde);
}

double julianDayOfCivilDay(long z)
{
    return double(z) + 2440587.5;
}

// The Chinese calendar computed the published way for the days first..last.
std::vector<LunarDay> astronomicalDays(long first, long last)
{
    // New moons and major terms (multiples of 30 degrees) with a margin of a
    // year on both sides, as China Standard Time days.
    std::vector<long> newMoons;
    double nm = newMoonMoment(julianDayOfCivilDay(first - 400));
    while (chinaDay(nm) <= last + 400) {
        newMoons.push_back(chinaDay(nm));
        noteNearMidnight("new moon", nm, first, last);
        nm = newMoonMoment(nm + 29.530589);
    }
    std::vector<std::pair<long, int>> majorTerms; // day, longitude
    {
        const double start = julianDayOfCivilDay(first - 400);
        double lng = std::ceil(apparentSolarLongitude(utToJde(start)) / 30.0) * 30.0;
        double guess = start;
        while (true) {
            const int target = int(std::fmod(lng, 360.0));
            const double t = solarLongitudeMoment(target, guess);
            if (chinaDay(t) > last + 400) break;
            majorTerms.push_back({chinaDay(t), target});
            noteNearMidnight(("major term " + std::to_string(target)).c_str(), t, first, last);
            guess = t + 30.4;
            lng += 30.0;
        }
    }

    const size_t monthCount = newMoons.size() - 1;
    auto hasMajorTerm = [&](size_t i) {
        auto it = std::lower_bound(majorTerms.begin(), majorTerms.end(),
                                   std::make_pair(newMoons[i], -1));
        return it != majorTerms.end() && it->first < newMoons[i + 1];
    };
    // Months that hold a winter solstice are month 11.
    std::vector<size_t> elevenths;
    for (const auto& [day, lng] : majorTerms) {
        if (lng != 270 || day < newMoons.front() || day >= newMoons.back()) continue;
        const auto next = std::upper_bound(newMoons.begin(), newMoons.end(), day);
        elevenths.push_back(size_t(next - newMoons.begin()) - 1);
    }
    std::vector<int> number(monthCount, 0);
    std::vector<bool> leap(monthCount, false);
    for (size_t k = 0; k + 1 < elevenths.size(); ++k) {
        const size_t a = elevenths[k], b = elevenths[k + 1];
        const bool leapYear = b - a == 13;
        bool leapSeen = false;
        int n = 11;
        number[a] = 11;
        for (size_t i = a + 1; i < b; ++i) {
            if (leapYear && !leapSeen && !hasMajorTerm(i)) {
                leapSeen = true;
                leap[i] = true;
            } else {
                n = n % 12 + 1;
            }
            number[i] = n;
        }
        if (b - a != 12 && b - a != 13) fail("sui of " + std::to_string(b - a) + " months");
    }

    std::vector<LunarDay> days;
    size_t i = 0;
    for (long z = first; z <= last; ++z) {
        while (newMoons[i + 1] <= z) ++i;
        if (number[i] == 0) fail("day outside the computed months");
        days.push_back({number[i], bool(leap[i]), int(z - newMoons[i] + 1)});
    }
    return days;
}

// ---- The day table ---------------------------------------------------------

std::string civilText(long z)
{
    int y, m, d;
    civilFromDays(z, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string lunarText(const LunarDay& ld)
{
    return (ld.leap ? "leap " : "") + std::to_string(ld.month) + "/" + std::to_string(ld.day);
}

// One reading per day from first on: ICU's, or the astronomical one where
// the two differ.
class DayTable {
public:
    DayTable(long first, long last) : m_first(first)
    {
        const std::vector<LunarDay> astro = astronomicalDays(first, last);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(
            icu::TimeZone::getGMT()->clone(), icu::Locale("zh@calendar=chinese"), status));
        if (U_FAILURE(status)) fail("ICU Chinese calendar unavailable");
        for (long z = first; z <= last; ++z) {
            cal->setTime(UDate(z) * 86400000.0 + 12 * 3600000.0, status);
            LunarDay ld;
            ld.month = cal->get(UCAL_MONTH, status) + 1;
            ld.leap = cal->get(UCAL_IS_LEAP_MONTH, status) != 0;
            ld.day = cal->get(UCAL_DATE, status);
            if (U_FAILURE(status)) fail("ICU field read failed");
            const LunarDay& a = astro[size_t(z - first)];
            if (!(a == ld)) {
                std::fprintf(stderr, "lunargen: %s ICU %s, published rule %s\n",
                             civilText(z).c_str(), lunarText(ld).c_str(), lunarText(a).c_str());
                ld = a;
            }
            m_days.push_back(ld);
        }
    }
    const LunarDay& at(long z) const
    {
        if (z < m_first || z >= m_first + long(m_days.size())) fail("day outside the read range");
        return m_days[size_t(z - m_first)];
    }
    // Length of the lunar month that starts on day z.
    int monthLength(long z) const
    {
        if (at(z).day != 1) fail("month length asked for a day that is not a first day");
        int n = 1;
        while (at(z + n).day != 1) ++n;
        return n;
    }

private:
    long m_first;
    std::vector<LunarDay> m_days;
};

// ---- Gregorian-to-lunar year records -------------------------------------

struct YearRecord {
    unsigned char bytes[4];
};

YearRecord yearRecord(const DayTable& days, int year)
{
    const long jan1 = daysFromCivil(year, 1, 1);
    const LunarDay& first = days.at(jan1);
    if (first.month != 11 && first.month != 12)
        fail("1 January of " + std::to_string(year) + " is not in lunar month 11 or 12");

    // The sixteen months counted from the one in progress on 1 January.
    long start = jan1 - (first.day - 1);
    unsigned mask = 0;
    int leapNumber = 0;
    int signedMonths[16];
    for (int k = 0; k < 16; ++k) {
        const LunarDay& ld = days.at(start);
        const int len = days.monthLength(start);
        if (len == 30) mask |= 1u << (15 - k);
        else if (len != 29) fail("month of " + std::to_string(len) + " days");
        signedMonths[k] = ld.leap ? -ld.month : ld.month;
        if (k > 0 && ld.leap && leapNumber == 0) leapNumber = ld.month;
        start += len;
    }

    // The decoding rule must give back the same months for the whole year.
    int m = first.month;
    const long dec31 = daysFromCivil(year, 12, 31);
    long monthStart = jan1 - (first.day - 1);
    for (int k = 0; k < 16 && monthStart <= dec31; ++k) {
        const int expected = (k == 0 && signedMonths[0] < 0) ? -m : m;
        if (expected != signedMonths[k])
            fail("month sequence of " + std::to_string(year) + " cannot be expressed");
        monthStart += days.monthLength(monthStart);
        m = (std::abs(m) == leapNumber && m > 0) ? -leapNumber : std::abs(m) % 12 + 1;
    }

    YearRecord r;
    r.bytes[0] = (unsigned char)((first.month == 12 ? 0x80 : 0) | first.day);
    r.bytes[1] = (unsigned char)(mask >> 8);
    r.bytes[2] = (unsigned char)(mask & 0xFF);
    r.bytes[3] = (unsigned char)leapNumber;
    return r;
}

// ---- Solar terms ----------------------------------------------------------

// Day of the month (China Standard Time) of the term at target degrees in
// year/month, searched around day guessDay.
int termDay(int year, int month, double target, int guessDay)
{
    const double guess = julianDayOfCivilDay(daysFromCivil(year, month, guessDay));
    const double jdUt = solarLongitudeMoment(target, guess);
    const double local = jdUt + 8.0 / 24.0;
    ln_date out;
    ln_get_date(local, &out);
    if (out.years != year || out.months != month)
        fail("solar term outside its month in " + std::to_string(year) + "-" + std::to_string(month));
    noteNearMidnight(("solar term " + std::to_string(int(target))).c_str(), jdUt,
                     daysFromCivil(year, month, 1), daysFromCivil(year, month, 28));
    return out.days;
}

unsigned char solarTermByte(int year, int month)
{
    const double first = std::fmod(285.0 + 30.0 * (month - 1), 360.0);
    const double second = std::fmod(first + 15.0, 360.0);
    const int d1 = termDay(year, month, first, 6);
    const int d2 = termDay(year, month, second, 21);
    const int h = 15 - d1;
    const int l = d2 - 15;
    if (h < 1 || h > 15 || l < 1 || l > 15) fail("solar term day out of the nibble range");
    return (unsigned char)((h << 4) | l);
}

// ---- Lunar-to-Gregorian year records --------------------------------------

struct LunarYearRecord {
    int values[15];
};

LunarYearRecord lunarYearRecord(const DayTable& days, int year)
{
    const long jan1 = daysFromCivil(year, 1, 1);
    long newYear = jan1;
    while (newYear < jan1 + 60
           && !(days.at(newYear).month == 1 && !days.at(newYear).leap && days.at(newYear).day == 1))
        ++newYear;
    if (newYear == jan1 + 60) fail("no lunar new year in " + std::to_string(year));

    LunarYearRecord r{};
    r.values[0] = int(newYear - jan1);
    int count = 0;
    long z = newYear;
    while (true) {
        const LunarDay& ld = days.at(z);
        if (count > 0 && ld.month == 1 && !ld.leap) break;
        if (count >= 13) fail("more than 13 months in lunar year " + std::to_string(year));
        if (ld.leap) r.values[1] = ld.month;
        const int len = days.monthLength(z);
        r.values[2 + count] = len == 30 ? 1 : 0;
        ++count;
        z += len;
    }
    if ((count == 13) != (r.values[1] != 0)) fail("leap month count of " + std::to_string(year));
    return r;
}

} // namespace

int main()
{
    const DayTable days(daysFromCivil(kFirstYear - 1, 10, 1), daysFromCivil(kLastYear + 2, 6, 30));

    std::printf("// Lunar calendar tables: Gregorian years %d-%d and lunar years %d-%d.\n",
                kFirstYear, kLastYear, kFirstLunarYear, kLastLunarYear);
    std::printf("// Written by tools/lunargen: months from ICU's Chinese calendar, corrected to\n"
                "// the published calendar where ICU puts a new moon or a major solar term on the\n"
                "// wrong side of midnight; solar terms computed with libnova in China Standard\n"
                "// Time. Regenerate instead of editing; the layouts are in LunarTables.h.\n");
    std::printf("#include \"core/LunarTables.h\"\n\nnamespace LunarTables {\n\n");

    std::printf("const quint8 kYearInfo[kYearCount][4] = {\n");
    for (int y = kFirstYear; y <= kLastYear; ++y) {
        YearRecord r = yearRecord(days, y);
        // The long-standing published table gives the first lunar month of
        // 2051 (row 2050, month 14) 29 days where the ephemeris gives 30. The
        // month starts after the table's last day, so no date reads the bit;
        // the row is kept as published.
        if (y == 2050) r.bytes[2] &= ~0x02;
        std::printf("    {0x%02X, 0x%02X, 0x%02X, 0x%02X}, // %d\n", r.bytes[0], r.bytes[1],
                    r.bytes[2], r.bytes[3], y);
    }
    std::printf("};\n\n");

    std::printf("const quint8 kSolarTerms[kYearCount * 12] = {\n");
    for (int y = kFirstYear; y <= kLastYear; ++y) {
        std::printf("   ");
        for (int m = 1; m <= 12; ++m) std::printf(" 0x%02X,", solarTermByte(y, m));
        std::printf(" // %d\n", y);
    }
    std::printf("};\n\n");

    std::printf("const int kLunarYears[kLunarYearCount][15] = {\n");
    for (int y = kFirstLunarYear; y <= kLastLunarYear; ++y) {
        const LunarYearRecord r = lunarYearRecord(days, y);
        std::printf("    {%2d, %2d, ", r.values[0], r.values[1]);
        for (int i = 2; i < 15; ++i) std::printf("%d%s", r.values[i], i < 14 ? ", " : "");
        std::printf("}, // %d\n", y);
    }
    std::printf("};\n\n} // namespace LunarTables\n");

    return 0;
}
