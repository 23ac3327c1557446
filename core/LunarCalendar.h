#pragma once
// The Chinese lunar calendar: Gregorian dates of 1901-2050 to lunar month and
// day, solar terms, stem-branch years and the short labels of the planner
// grids; lunar dates of the lunar years 1936-2030 back to Gregorian dates.
// Pure functions of their arguments and the tables in LunarTables.h.
//
// A lunar date code is month * 100 + day in an ordinary month and
// -(month * 100 + day) in a leap month (-401: first day of the leap fourth
// month); 0 means the date lies outside the tables or is not a valid date.
#include <QDate>
#include <QString>

// Gregorian to lunar --------------------------------------------------------

// The lunar date code of the day; 0 outside 1901-2050.
int SolarToLunar(const QDate& date);
// Lunar month 1-12 (positive also in a leap month); 0 outside the range.
int LunarMonth(const QDate& date);
// Lunar day 1-30; 0 outside the range.
int LunarDay(const QDate& date);
// The Gregorian year, less 1 when the Gregorian month is smaller than the
// lunar month (January and February days before the lunar new year).
int LunarYear(const QDate& date);

// "闰四" in a leap month, "四月" / "冬月" / "腊月" in an ordinary one; "" outside.
QString LunarMonthName(const QDate& date);
// The same for a month number, negative numbers naming leap months; "" for 0
// and for numbers beyond 12 either way.
QString LunarMonthNameOf(int month);
// "初一" ... "三十"; "" outside the range.
QString LunarDayName(const QDate& date);
QString LunarDayNameOf(int day);
// LunarMonthName followed by LunarDayName: "四月初五", "闰四初五".
QString LunarDateText(const QDate& date);

// 1-24 when a solar term falls on that Gregorian day (1 = 小寒 ... 24 = 冬至;
// terms 2m - 1 and 2m fall in month m), else 0. Years outside 1901-2050 and
// days that do not exist have none.
int SolarTermIndex(int year, int month, int day);
// Name of solar term 1-24; "" otherwise.
QString SolarTermName(int index);

// Label of a calendar cell: kind 0 the solar term's name, kind 1 the month
// name on the first day of a lunar month, kind 2 the day name ("" outside
// 1901-2050).
QString LunarCellLabel(const QDate& date, int& kind);

// Stem, branch, "【", animal, "】年": "甲子【鼠】年" for 1984.
QString GanZhiYearName(int year);
// GanZhiYearName(LunarYear(date)).
QString GanZhiYearOf(const QDate& date);

// Lunar to Gregorian ----------------------------------------------------------

// The Gregorian date of day `day` of the ordinary lunar month `month` of the
// lunar year `year` (a leap month cannot be addressed: its number names the
// ordinary month). A null QDate when the year lies outside 1936-2030, the month
// outside 1-12 or the day outside the month's length.
QDate LunarToSolar(int year, int month, int day);
// Length (29 or 30) of the ordinary lunar month; defaultValue when the year
// lies outside 1936-2030 or the month outside 1-12.
int LunarMonthDays(int year, int month, int defaultValue);

bool IsGregorianLeapYear(int year);
