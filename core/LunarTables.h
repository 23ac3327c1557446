#pragma once
// Constant tables of the Chinese lunar calendar. LunarTables.cpp is written
// by tools/lunargen; regenerate it rather than editing rows by hand.
//
// kYearInfo, one 4-byte record per Gregorian year 1901-2050, index year - 1901:
//   byte 0, bit 7    lunar month in progress on 1 January: set = 12, clear = 11
//   byte 0, bits 6-0 lunar day (1-30) of 1 January
//   bytes 1-2        lengths of the 16 lunar months counted from the one in
//                    progress on 1 January (month 0); byte 1 is the high byte,
//                    bit 15 belongs to month 0 ... bit 0 to month 15;
//                    set = 30 days, clear = 29 days
//   byte 3           leap month number, 0 = none: the month that follows the
//                    month with this number is its leap month
//
// kSolarTerms, one byte per Gregorian month 1901-2050, index
// (year - 1901) * 12 + (month - 1): the high nibble h puts the month's first
// solar term on day 15 - h, the low nibble l its second term on day 15 + l.
//
// kLunarYears, one record of 15 integers per lunar year 1936-2030, index
// year - 1936: [0] new-year offset (lunar new year's day is day offset + 1 of
// the Gregorian year of the same number), [1] leap month number (0 = none; the
// leap month follows the month with this number), [2..14] month lengths in
// calendar order with the leap month in its place, 0 = 29 days, 1 = 30 days
// (the last flag counts only in a year with a leap month).
#include <QtGlobal>

namespace LunarTables {

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2050;
constexpr int kYearCount = kLastYear - kFirstYear + 1;

constexpr int kFirstLunarYear = 1936;
constexpr int kLastLunarYear = 2030;
constexpr int kLunarYearCount = kLastLunarYear - kFirstLunarYear + 1;

extern const quint8 kYearInfo[kYearCount][4];
extern const quint8 kSolarTerms[kYearCount * 12];
extern const int kLunarYears[kLunarYearCount][15];

} // namespace LunarTables
