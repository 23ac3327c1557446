#pragma once
// A date and time formatter with explicit settings, which also writes years
// and days in Chinese numerals ("二〇〇九年", "三十一日"). Patterns are read
// left to right, letters in any case, a run of one letter is one code:
//   y yy / yyy yyyy / 5+ y     two-digit year / four digits / Chinese + 年
//   m mm / mmm / 4+ m          month / short name / long name (minutes
//                              when the letter code before was h)
//   d dd / ddd / dddd / ddddd / 6+ d   day / short / long day name /
//                              short date / Chinese day + 日
//   aaa aaaa                   short / long day name
//   h hh, n nn, s ss, z zzz    hour (12-hour with a marker), minutes,
//                              seconds, milliseconds
//   AM/PM A/P AMPM             the marker as written / the settings' texts
//   / :                        the date and time separators
//   c t tt                     short date (+ long time), short / long time
//   '...' "..."                copied without the quotes
// The result is cut at 256 bytes (code page 936, no half character).
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

struct DateFormatSettings {
    QString dateSeparator = QStringLiteral("/");
    QString timeSeparator = QStringLiteral(":");
    QString shortDateFormat = QStringLiteral("yyyy/m/d");
    QString shortTimeFormat = QStringLiteral("h:nn");
    QString longTimeFormat = QStringLiteral("h:nn:ss");
    QString amText = QStringLiteral("AM");
    QString pmText = QStringLiteral("PM");
    QStringList shortMonthNames; // 12
    QStringList longMonthNames;  // 12
    QStringList shortDayNames;   // 7, Sunday first
    QStringList longDayNames;    // 7, Sunday first

    // Separators and short formats of a locale (its names not used).
    static DateFormatSettings fromLocale(const QLocale& locale);
    // The locale's settings with Chinese or English texts and names.
    static DateFormatSettings chinese(const QLocale& locale = QLocale::system());
    static DateFormatSettings english(const QLocale& locale = QLocale::system());
    // A Qt date or time format ("yyyy/M/d", "HH:mm") in the codes above.
    static QString fromQtFormat(const QString& qtFormat);
};

QString FormatDateTimeCn(const QString& pattern, const DateFormatSettings& settings, const QDateTime& moment);

// The digits of a number in Chinese numerals (2010 -> 二〇一〇), and a day
// 1 to 31 in Chinese (31 -> 三十一; other values in digits).
QString ChineseDigits(int value);
QString ChineseDayNumber(int day);
