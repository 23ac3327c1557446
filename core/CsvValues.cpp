/*
 * Turns the text of an imported cell into a date, time, truth value, number, share or level. Text
 * that does not fit gives an empty optional or an invalid QTime or QDateTime, so callers must
 * check. Dates go through moment(), which tries a hand-written reader before the patterns;
 * dateTime() wraps its result. Year-last dates need an order, so DateOrderFinder has to see a
 * file's dates before its order() is passed on.
 */
#include "core/CsvValues.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// The time part of a moment or a time alone (captures: marker before,
// hours, minutes, seconds, marker after).
const QString& CsvTimePattern()
{
    // CsvTimeOf() and moment() find these five groups by offset, so adding or removing one breaks
    // both. AM and PM match in any case only because the patterns built on this set
    // CaseInsensitiveOption.
    static const QString p = QStringLiteral(
        "(?:(上午|下午|am|pm)\\s*)?(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*(上午|下午|am|pm))?");
    return p;
}

// first is the group of the marker before the time. Markers on both sides give an invalid time.
QTime CsvTimeOf(const QRegularExpressionMatch& m, int first)
{
    const QString before = m.captured(first).toLower(), after = m.captured(first + 4).toLower();
    if (!before.isEmpty() && !after.isEmpty()) return {};
    const QString marker = before.isEmpty() ? after : before;
    int hour = m.captured(first + 1).toInt();
    const int minute = m.captured(first + 2).toInt();
    const int second = m.captured(first + 3).isEmpty() ? 0 : m.captured(first + 3).toInt();
    if (!marker.isEmpty()) {
        if (hour < 1 || hour > 12) return {};
        const bool pm = marker == QLatin1String("pm") || marker == QStringLiteral("下午");
        // 12 % 12 is 0, so 12 am becomes hour 0, 12 pm hour 12 and 2 pm hour 14.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    // Parts out of range, such as 25:00, pass the pattern and give an invalid QTime here, which
    // moment() tests and time() hands on.
    return QTime(hour, minute, second);
}

} // namespace

namespace {

// The common numeric form read by hand, as the pattern below reads it:
// yyyy-M-d or yyyy/M/d, optionally a blank and H:mm or H:mm:ss. Nothing
// when the text has another shape (the pattern then decides).
std::optional<CsvValues::Moment> PlainCsvMoment(QStringView t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    // Fails on too few digits or when another digit follows, so 20261 is no year. i stays advanced
    // after a failure, which is harmless because each failure ends the whole reading.
    auto number = [&](int minDigits, int maxDigits, int& out) {
        int digits = 0;
        out = 0;
        while (i < n && digits < maxDigits && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
            out = out * 10 + (t[i].unicode() - u'0');
            ++i;
            ++digits;
        }
        return digits >= minDigits && (i >= n || t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'));
    };
    int year, month, day;
    if (!number(4, 4, year) || i >= n || (t[i] != QLatin1Char('-') && t[i] != QLatin1Char('/'))) return std::nullopt;
    ++i;
    if (!number(1, 2, month) || i >= n || (t[i] != QLatin1Char('-') && t[i] != QLatin1Char('/'))) return std::nullopt;
    ++i;
    if (!number(1, 2, day)) return std::nullopt;
    CsvValues::Moment m;
    // An impossible day such as 2026-2-30 is still returned; moment() then refuses the text
    // without trying the patterns.
    m.day = QDate(year, month, day);
    m.time = QTime(0, 0);
    if (i == n) return m;
    if (t[i] != QLatin1Char(' ')) return std::nullopt;
    ++i;
    int hour, minute, second = 0;
    if (!number(1, 2, hour) || i >= n || t[i] != QLatin1Char(':')) return std::nullopt;
    ++i;
    if (!number(2, 2, minute)) return std::nullopt;
    if (i < n) {
        if (t[i] != QLatin1Char(':')) return std::nullopt;
        ++i;
        if (!number(2, 2, second) || i != n) return std::nullopt;
    }
    m.time = QTime(hour, minute, second);
    m.timeGiven = true;
    return m;
}

} // namespace

namespace {

// A date with its year last (captures: first part, second part, year, then
// the time's as CsvTimePattern's).
const QRegularExpression& YearLastCsvDate()
{
    // The back reference demands the same separator twice, so 21.12/2026 is refused. The
    // separator's group also makes the time's groups start at 5 instead of 4.
    static const QRegularExpression p(QStringLiteral("^(\\d{1,2})([-/.])(\\d{1,2})\\2(\\d{4}|\\d{2})(?:(?:\\s+|T)") +
                                          CsvTimePattern() + QStringLiteral(")?$"),
                                      QRegularExpression::CaseInsensitiveOption);
    return p;
}

// Two digits split at 50: 49 gives 2049, 50 gives 1950.
int CsvYearOf(const QString& digits)
{
    const int y = digits.toInt();
    if (digits.size() != 2) return y;
    return y < 50 ? 2000 + y : 1900 + y;
}

} // namespace

// moment() gives nothing for these texts either, as month 0 makes no valid QDate; this test tells
// a missing date from an unreadable one.
bool CsvValues::isNoDate(const QString& text)
{
    const QString t = text.trimmed();
    return t == QLatin1String("0/0/00") || t == QLatin1String("0/0/0000") || t == QLatin1String("00/00/00");
}

// A part above 12 can only be a day: 21/12/2026 speaks for day first, 12/21/2026 for month first,
// 5/3/2026 for neither. Findings add up over the calls.
void CsvValues::DateOrderFinder::see(const QString& text)
{
    const QRegularExpressionMatch m = YearLastCsvDate().match(text.trimmed());
    if (!m.hasMatch()) return;
    if (m.captured(1).toInt() > 12) dayFirst_ = true;
    if (m.captured(3).toInt() > 12) monthFirst_ = true;
}

// Evidence for both orders, or for none, gives MonthFirst; YearFirst is never returned.
CsvDateOrder CsvValues::DateOrderFinder::order() const
{
    return dayFirst_ && !monthFirst_ ? CsvDateOrder::DayFirst : CsvDateOrder::MonthFirst;
}

std::optional<CsvValues::Moment> CsvValues::moment(const QString& text, CsvDateOrder order)
{
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:(?:\\s+|T)") + CsvTimePattern() + QStringLiteral(")?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression chinese(QStringLiteral("^(\\d{4})年(\\d{1,2})月(\\d{1,2})日$"));
    const QString t = text.trimmed();
    if (std::optional<Moment> plain = PlainCsvMoment(t)) {
        if (!plain->day.isValid() || !plain->time.isValid()) return std::nullopt;
        return plain;
    }
    QRegularExpressionMatch m = numeric.match(t);
    if (!m.hasMatch()) m = chinese.match(t);
    Moment out;
    int timeAt = 4;
    if (m.hasMatch()) {
        out.day = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (order != CsvDateOrder::YearFirst && (m = YearLastCsvDate().match(t)).hasMatch()) {
        const int first = m.captured(1).toInt(), second = m.captured(3).toInt();
        const bool dayFirst = order == CsvDateOrder::DayFirst;
        // 5/3/26 becomes 3 May 2026 month first and 5 March 2026 day first. A month above 12 makes
        // the day invalid, so the text is refused rather than read the other way round.
        out.day = QDate(CsvYearOf(m.captured(4)), dayFirst ? second : first, dayFirst ? first : second);
        timeAt = 5;
    } else {
        return std::nullopt;
    }
    if (!out.day.isValid()) return std::nullopt;
    out.time = QTime(0, 0);
    // lastCapturedIndex() leaves out unmatched groups at the end, so a bare date, like a match of
    // the Chinese pattern with its three groups, keeps midnight and timeGiven false. An impossible
    // time refuses the whole text, not just the time.
    if (m.lastCapturedIndex() >= timeAt + 1 && !m.captured(timeAt + 1).isEmpty()) {
        out.time = CsvTimeOf(m, timeAt);
        if (!out.time.isValid()) return std::nullopt;
        out.timeGiven = true;
    }
    return out;
}

// Whether a time was given is lost here: 2026-3-5 and 2026-3-5 0:00 come out equal.
QDateTime CsvValues::dateTime(const QString& text, CsvDateOrder order)
{
    const std::optional<Moment> m = moment(text, order);
    return m ? QDateTime(m->day, m->time) : QDateTime();
}

QTime CsvValues::time(const QString& text)
{
    static const QRegularExpression pattern(QLatin1Char('^') + CsvTimePattern() + QLatin1Char('$'),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    return m.hasMatch() ? CsvTimeOf(m, 1) : QTime();
}

std::optional<bool> CsvValues::yesNo(const QString& text)
{
    const QString t = text.trimmed().toLower();
    for (const char* yes : {"true", "yes", "on", "是", "真", "开"})
        if (t == QString::fromUtf8(yes)) return true;
    for (const char* no : {"false", "no", "off", "否", "假", "关"})
        if (t == QString::fromUtf8(no)) return false;
    // Tried after the words: 0.0 is no, -1 is yes, and an empty text gives nothing.
    if (const std::optional<double> n = number(t)) return *n != 0;
    return std::nullopt;
}

std::optional<double> CsvValues::number(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A number too large for a double is none (it would be stored as inf).
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<qint64> CsvValues::integer(const QString& text)
{
    // Eighteen digits always fit a qint64, whose largest value has nineteen, so the conversion
    // cannot overflow.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d{1,18}$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch()) return std::nullopt;
    return t.toLongLong();
}

std::optional<int> CsvValues::percent(const QString& text)
{
    static const QRegularExpression fraction(QStringLiteral("^\\+?(\\d+)(?:\\.(\\d*))?$"));
    static const QRegularExpression hundredths(QStringLiteral("^\\+?(\\d{1,3})\\s*%$"));
    const QString t = text.trimmed();
    if (!t.contains(QLatin1Char('%'))) {
        // A fraction, read by hand as the pattern below reads it.
        qsizetype i = 0;
        const qsizetype n = t.size();
        if (i < n && t[i] == QLatin1Char('+')) ++i;
        int whole = 0, wholeDigits = 0, decimals = 0, decimalDigits = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            // Keeps whole far from overflowing an int. Leading zeros count too, so 0001 is
            // refused.
            if (++wholeDigits > 3) return std::nullopt;
            whole = whole * 10 + (t[i].unicode() - u'0');
            ++i;
        }
        if (wholeDigits == 0) return std::nullopt;
        if (i < n && t[i] == QLatin1Char('.')) {
            ++i;
            while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
                // Whole hundredths: the first two decimals.
                if (decimalDigits < 2) decimals = decimals * 10 + (t[i].unicode() - u'0');
                // Further decimals are passed over, which cuts and does not round: 0.359 gives 35.
                ++decimalDigits;
                ++i;
            }
        }
        if (i != n) return std::nullopt;
        // A single decimal means tenths: 0.5 is read as 5 and becomes 50.
        if (decimalDigits == 1) decimals *= 10;
        const int v = whole * 100 + decimals;
        return v <= 100 ? std::optional<int>(v) : std::nullopt;
    }
    // Only whole percentages up to 100 count: 35% and 35 % give 35, 101% nothing.
    if (const QRegularExpressionMatch m = hundredths.match(t); m.hasMatch()) {
        const int v = m.captured(1).toInt();
        return v <= 100 ? std::optional<int>(v) : std::nullopt;
    }
    const QRegularExpressionMatch m = fraction.match(t);
    if (!m.hasMatch() || m.captured(1).size() > 3) return std::nullopt;
    // Whole hundredths: the integer part, then the first two decimals.
    QString decimals = m.captured(2);
    const int whole = m.captured(1).toInt();
    const int v = whole * 100 + (decimals + QStringLiteral("00")).left(2).toInt();
    if (v > 100) return std::nullopt;
    return v;
}

namespace {

// The levels' captions as the editors and views show them, by number.
const char* const kImportanceCaptions[4] = {"重要且紧急", "重要不紧急", "紧急不重要", "不紧急不重要"};

} // namespace

QString CsvValues::importanceCaption(int level)
{
    return level >= 0 && level <= 3 ? QString::fromUtf8(kImportanceCaptions[level]) : QString();
}

std::optional<int> CsvValues::importance(const QString& text)
{
    static const struct {
        const char* text;
        int level;
    } others[] = {{"重要紧急", 0}, {"不重要紧急", 2}, {"不重要不紧急", 3}, {"high", 0}, {"高", 0},
                  {"normal", 1}, {"普通", 1},        {"中", 1},          {"low", 3},  {"低", 3}};
    // Lowered so that High meets the lower-case entries above.
    const QString t = text.trimmed().toLower();
    for (int level = 0; level < 4; ++level)
        if (t == QString::fromUtf8(kImportanceCaptions[level])) return level;
    for (const auto& o : others)
        if (t == QString::fromUtf8(o.text)) return o.level;
    return std::nullopt;
}
