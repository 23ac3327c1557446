#pragma once
// The texts of imported files read as values, in fixed forms that do not
// depend on the user's locale:
// - a moment: year first, "-" or "/" between its parts (2026-3-5,
//   2026/03/05) or 2026年3月5日, optionally followed by a time; a time is
//   H:mm or H:mm:ss with an optional AM/PM (any case) or 上午/下午 before or
//   after it. Where the file's order allows it, also with the year last
//   (12/21/2026 2:00:00 PM as en-US writes it, 21/12/2026 or 21.12.2026
//   day first; a year of two digits is 1950-2049): the order of a file's
//   dates is decided from all of them (DateOrderFinder), not one at a time;
// - "0/0/00", the date a file writes for none, is no value at all;
// - yes/no: true/false, yes/no, on/off (any case), 是/否, 真/假, 开/关, or
//   a number where 0 is no;
// - a number with "." as the decimal point (a finite one); an integer with
//   an optional sign.
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

// How a file writes a date whose year comes last.
enum class CsvDateOrder {
    YearFirst,  // none of its dates has the year last: such a text is no date
    MonthFirst, // 12/21/2026
    DayFirst,   // 21/12/2026
};

class CsvValues {
public:
    // Invalid when the text is none of the forms or names no real day.
    static QDateTime dateTime(const QString& text, CsvDateOrder order = CsvDateOrder::YearFirst);
    // The same as its day and time of day (midnight when none is given),
    // without a time zone: what an import stores. Nothing for other texts.
    struct Moment {
        QDate day;
        QTime time;
        bool timeGiven = false;
    };
    static std::optional<Moment> moment(const QString& text, CsvDateOrder order = CsvDateOrder::YearFirst);
    // Whether the text is the date files write for no date ("0/0/00").
    static bool isNoDate(const QString& text);

    // Decides the order of a file's year-last dates from all of them: day
    // first when a first part exceeds 12 and no second part does, else
    // month first (as en-US writes them).
    class DateOrderFinder {
    public:
        void see(const QString& text);
        CsvDateOrder order() const;

    private:
        bool dayFirst_ = false;
        bool monthFirst_ = false;
    };
    // Invalid when the text is no time.
    static QTime time(const QString& text);
    static std::optional<bool> yesNo(const QString& text);
    static std::optional<double> number(const QString& text);
    static std::optional<qint64> integer(const QString& text);
    // A share written as a fraction ("0.35", "1", "1.00") or with a percent
    // sign ("35%") as whole hundredths, read from the digits so no rounding
    // loses one; nothing for other texts and shares outside 0 to 1.
    static std::optional<int> percent(const QString& text);
    // 轻重缓急 as the program names its four levels (重要且紧急, 重要不紧急,
    // 紧急不重要, 不紧急不重要; also written 重要紧急, 不重要紧急,
    // 不重要不紧急) as the level's number 0..3, and the priorities other
    // programs write (High/高 the first, Normal/普通 the second, Low/低 the
    // last); nothing for other texts.
    static std::optional<int> importance(const QString& text);
    // The program's caption of level 0..3; empty outside.
    static QString importanceCaption(int level);
};
