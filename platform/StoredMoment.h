#pragma once
// The fields of a stored moment of the common shape "yyyy-MM-dd HH:mm:ss",
// read from its bytes without a format string: large loads read thousands
// of them. Any other shape (or an impossible moment) is left to DbTime.
#include <QByteArrayView>

namespace StoredMoment {

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Whether bytes 10 to 18 of a stored moment of 19 bytes are the blank and a
// possible time "HH:mm:ss".
inline bool timeValid(const char* s)
{
    if (s[10] != ' ' || s[13] != ':' || s[16] != ':') return false;
    for (int i : {11, 12, 14, 15, 17, 18})
        if (s[i] < '0' || s[i] > '9') return false;
    return (s[11] - '0') * 10 + (s[12] - '0') < 24 && s[14] < '6' && s[17] < '6';
}

// Whether bytes 0 to 9 are a day "yyyy-MM-dd" that QDate accepts (no year 0,
// leap days by the Gregorian rule); its fields go to f.
inline bool readDay(const char* s, Fields& f)
{
    if (s[4] != '-' || s[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    auto two = [s](int at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
    f.year = two(0) * 100 + two(2);
    f.month = two(5);
    f.day = two(8);
    if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1) return false;
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (f.year % 4 == 0 && f.year % 100 != 0) || f.year % 400 == 0;
    const int lastDay = f.month == 2 && leap ? 29 : kMonthDays[f.month - 1];
    return f.day <= lastDay;
}

// The whole moment of 19 bytes; false for any other text.
inline bool read(QByteArrayView b, Fields& f)
{
    if (b.size() != 19) return false;
    const char* s = b.data();
    if (!timeValid(s) || !readDay(s, f)) return false;
    auto two = [s](int at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
    f.hour = two(11);
    f.minute = two(14);
    f.second = two(17);
    return true;
}

} // namespace StoredMoment
