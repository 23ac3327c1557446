/*
 * Writes a moment as text from a pattern, with names, separators and nested formats taken from a
 * settings object. FormatDateTimeCn runs a DateRenderer once over the pattern; the renderer
 * appends to one output string and calls itself again for codes that stand for a whole short date
 * or a time format. The factory functions build the settings: fromLocale translates the formats of
 * a locale through fromQtFormat, and chinese and english then put their own texts and names on
 * top. The numeral helpers serve the long year and day codes.
 */
#include "documents/FormatDateTimeCn.h"

#include "platform/Gbk.h"

namespace {

// The position of a character is its value, so index 3 holds 三.
const QString kChineseDigits = QStringLiteral("〇一二三四五六七八九");

// Keeps the last two digits of a year, so 2009 gives 09.
QString twoDigits(int v) { return QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0')); }
QString number(int v, bool padded) { return padded ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v); }

// Near the end of the pattern mid returns a shorter text, which then cannot equal what, so callers
// need no range check of their own.
bool startsWithAt(const QString& pattern, int at, const QLatin1StringView what)
{
    return pattern.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Whether the pattern holds a 12-hour marker outside quotes.
bool hasHourMarker(const QString& pattern)
{
    // Null means outside quotes. Otherwise it holds the mark that must close the text, so a double
    // quote inside single quotes does not end it.
    QChar quote;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (startsWithAt(pattern, i, QLatin1StringView("am/pm")) || startsWithAt(pattern, i, QLatin1StringView("a/p")) ||
            startsWithAt(pattern, i, QLatin1StringView("ampm")))
            return true;
    }
    return false;
}

// Holds the settings by reference, so they must outlive the renderer. Outer and nested runs append
// to the same out_, which keeps their text in order.
class DateRenderer {
public:
    DateRenderer(const DateFormatSettings& s, const QDateTime& m) : s_(s), date_(m.date()), time_(m.time()) {}

    void render(const QString& pattern, int depth)
    {
        // The marker may come after the hour, as in h:nn ampm, so the pattern is searched before
        // the first code is written. A nested format is searched on its own.
        const bool twelve = hasHourMarker(pattern);
        QChar lastCode;
        int i = 0;
        while (i < pattern.size()) {
            const QChar c = pattern[i];
            const QChar lower = c.toLower();
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                // Without a closing mark the rest of the pattern is copied as it stands.
                const int end = pattern.indexOf(c, i + 1);
                out_ += pattern.mid(i + 1, end < 0 ? -1 : end - i - 1);
                i = end < 0 ? int(pattern.size()) : end + 1;
                continue;
            }
            if (c == QLatin1Char('/')) {
                out_ += s_.dateSeparator;
                ++i;
                continue;
            }
            if (c == QLatin1Char(':')) {
                out_ += s_.timeSeparator;
                ++i;
                continue;
            }
            if (lower == QLatin1Char('a')) {
                if (startsWithAt(pattern, i, QLatin1StringView("am/pm"))) {
                    // The text is taken from the pattern so that its case is kept: at 13:00 am/pm
                    // writes pm, which starts three characters after i.
                    out_ += time_.hour() < 12 ? pattern.mid(i, 2) : pattern.mid(i + 3, 2);
                    i += 5;
                    continue;
                }
                if (startsWithAt(pattern, i, QLatin1StringView("a/p"))) {
                    out_ += time_.hour() < 12 ? pattern.mid(i, 1) : pattern.mid(i + 2, 1);
                    i += 3;
                    continue;
                }
                if (startsWithAt(pattern, i, QLatin1StringView("ampm"))) {
                    out_ += time_.hour() < 12 ? s_.amText : s_.pmText;
                    i += 4;
                    continue;
                }
            }
            // Only ASCII letters are codes. Chinese text in a pattern is copied below, and the
            // later cast to char loses nothing.
            const bool code = QStringLiteral("ymdahnszct").contains(lower) && c.unicode() < 128;
            if (!code) {
                out_ += c;
                ++i;
                continue;
            }
            int count = 1;
            while (i + count < pattern.size() && pattern[i + count].toLower() == lower) ++count;
            // From here on i is behind the run, whose start is i - count.
            i += count;
            const char letter = char(lower.unicode());
            // Separators, markers and quoted text leave lastCode alone, so the m in h:mm still
            // follows the h and means minutes. Setting lastCode to n makes a later m a month
            // again, and mmm is a month name even after an hour.
            if (letter == 'm' && count <= 2 && lastCode == QLatin1Char('h')) {
                out_ += number(time_.minute(), count == 2);
                lastCode = QLatin1Char('n');
                continue;
            }
            lastCode = lower;
            switch (letter) {
            case 'y':
                if (count <= 2) out_ += twoDigits(date_.year());
                else if (count <= 4) out_ += QStringLiteral("%1").arg(date_.year(), 4, 10, QLatin1Char('0'));
                else out_ += ChineseDigits(date_.year()) + QStringLiteral("年");
                break;
            case 'm':
                // The name lists are read with value, which gives an empty text for a missing
                // entry, so settings without names write nothing here.
                if (count <= 2) out_ += number(date_.month(), count == 2);
                else if (count == 3) out_ += s_.shortMonthNames.value(date_.month() - 1);
                else out_ += s_.longMonthNames.value(date_.month() - 1);
                break;
            case 'd':
                // dayOfWeek runs from 1 for Monday to 7 for Sunday; the remainder by 7 turns
                // Sunday into 0, the first entry of the name lists.
                if (count <= 2) out_ += number(date_.day(), count == 2);
                else if (count == 3) out_ += s_.shortDayNames.value(date_.dayOfWeek() % 7);
                else if (count == 4) out_ += s_.longDayNames.value(date_.dayOfWeek() % 7);
                else if (count == 5) nested(s_.shortDateFormat, depth);
                else out_ += ChineseDayNumber(date_.day()) + QStringLiteral("日");
                break;
            case 'a':
                // One or two letters that belong to no marker are copied as written.
                if (count == 3) out_ += s_.shortDayNames.value(date_.dayOfWeek() % 7);
                else if (count >= 4) out_ += s_.longDayNames.value(date_.dayOfWeek() % 7);
                else out_ += pattern.mid(i - count, count);
                break;
            case 'h': {
                int h = time_.hour();
                if (twelve) {
                    // Midnight and noon both give 0 here and are written as 12, while 13 becomes
                    // 1.
                    h %= 12;
                    if (h == 0) h = 12;
                }
                out_ += number(h, count >= 2);
                break;
            }
            case 'n': out_ += number(time_.minute(), count >= 2); break;
            case 's': out_ += number(time_.second(), count >= 2); break;
            case 'z':
                out_ += count >= 2 ? QStringLiteral("%1").arg(time_.msec(), 3, 10, QLatin1Char('0'))
                                   : QString::number(time_.msec());
                break;
            case 'c':
                nested(s_.shortDateFormat, depth);
                // A moment at exactly midnight is written as a date alone.
                if (time_ != QTime(0, 0)) {
                    out_ += QLatin1Char(' ');
                    nested(s_.longTimeFormat, depth);
                }
                break;
            case 't': nested(count >= 2 ? s_.longTimeFormat : s_.shortTimeFormat, depth); break;
            default: break;
            }
        }
    }

    QString result() const { return out_; }

private:
    // Runs a format of the settings inside the current pattern, one level deep. Within a nested
    // format c, t and ddddd add no further format, so a short date format that contains c cannot
    // recurse without end.
    void nested(const QString& format, int depth)
    {
        if (depth < 1) render(format, depth + 1);
    }

    const DateFormatSettings& s_;
    QDate date_;
    QTime time_;
    QString out_;
};

QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list) out << QString::fromUtf8(n);
    return out;
}

} // namespace

// Each digit is replaced by itself, without tens or hundreds; a minus sign is kept.
QString ChineseDigits(int value)
{
    QString out;
    for (const QChar d : QString::number(value))
        out += d.isDigit() ? kChineseDigits.at(d.digitValue()) : d;
    return out;
}

QString ChineseDayNumber(int day)
{
    if (day < 1 || day > 31) return QString::number(day);
    const int tens = day / 10;
    const int ones = day % 10;
    QString out;
    // From 10 to 19 the leading one is left out: 11 gives 十一, 20 gives 二十.
    if (tens > 1) out += kChineseDigits.at(tens);
    if (tens >= 1) out += QStringLiteral("十");
    if (ones > 0) out += kChineseDigits.at(ones);
    return out;
}

// Walks the format in runs of one character. Case matters here, since Qt writes months as M and
// minutes as m, while the renderer ignores case; minutes therefore become n, and HH:mm turns into
// hh:nn.
QString DateFormatSettings::fromQtFormat(const QString& qtFormat)
{
    QString out;
    int i = 0;
    while (i < qtFormat.size()) {
        const QChar c = qtFormat[i];
        if (c == QLatin1Char('\'')) {
            const int end = qtFormat.indexOf(c, i + 1);
            // The quotes are copied too, because the renderer needs them to recognise the text and
            // drops them itself.
            out += qtFormat.mid(i, end < 0 ? -1 : end - i + 1);
            i = end < 0 ? int(qtFormat.size()) : end + 1;
            continue;
        }
        int count = 1;
        while (i + count < qtFormat.size() && qtFormat[i + count] == c) ++count;
        const QString run = qtFormat.mid(i, count);
        i += count;
        switch (c.unicode()) {
        case 'M': out += QString(qMin(count, 4), QLatin1Char('m')); break;
        case 'm': out += QString(qMin(count, 2), QLatin1Char('n')); break;
        case 'H':
        case 'h': out += QString(qMin(count, 2), QLatin1Char('h')); break;
        // Longer runs are cut to dddd, as five or more letters would mean a short date or a
        // Chinese day to the renderer.
        case 'd': out += count == 3 ? QStringLiteral("ddd") : count >= 4 ? QStringLiteral("dddd") : run; break;
        case 'A':
        case 'a':
            // AP and a single A both become one marker, which also makes the renderer count hours
            // to 12.
            if (i < qtFormat.size() && qtFormat[i].toLower() == QLatin1Char('p')) ++i;
            out += QStringLiteral("ampm");
            break;
        case 't': break; // time zone: not written
        default: out += run; break;
        }
    }
    // Dropping the time zone can leave a blank at the end.
    return out.trimmed();
}

// Leaves the name lists empty and the AM and PM texts at their defaults.
DateFormatSettings DateFormatSettings::fromLocale(const QLocale& locale)
{
    DateFormatSettings s;
    s.shortDateFormat = fromQtFormat(locale.dateFormat(QLocale::ShortFormat));
    s.shortTimeFormat = fromQtFormat(locale.timeFormat(QLocale::ShortFormat));
    s.longTimeFormat = fromQtFormat(locale.timeFormat(QLocale::LongFormat));
    // The separators are the first mark between the numbers of each format.
    const auto separator = [](const QString& format, const QString& def) {
        // A character such as 年 counts as a letter, so yyyy年M月d日 has no separator and gets the
        // default, while dd.MM.yyyy gives a full stop.
        for (const QChar c : format)
            if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace()) return QString(c);
        return def;
    };
    s.dateSeparator = separator(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
    s.timeSeparator = separator(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
    return s;
}

DateFormatSettings DateFormatSettings::chinese(const QLocale& locale)
{
    DateFormatSettings s = fromLocale(locale);
    s.amText = QStringLiteral("上午");
    s.pmText = QStringLiteral("下午");
    s.longMonthNames = names({"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"});
    s.shortMonthNames = s.longMonthNames;
    s.longDayNames = names({"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"});
    s.shortDayNames = s.longDayNames;
    return s;
}

DateFormatSettings DateFormatSettings::english(const QLocale& locale)
{
    DateFormatSettings s = fromLocale(locale);
    s.amText = QStringLiteral("AM");
    s.pmText = QStringLiteral("PM");
    s.shortMonthNames = names({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    s.longMonthNames = names({"January", "February", "March", "April", "May", "June", "July", "August", "September",
                              "October", "November", "December"});
    s.shortDayNames = names({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
    s.longDayNames = names({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
    return s;
}

QString FormatDateTimeCn(const QString& pattern, const DateFormatSettings& settings, const QDateTime& moment)
{
    DateRenderer r(settings, moment);
    r.render(pattern, 0);
    // The cut comes after nested formats are written out, so the limit holds for the complete
    // text.
    return Gbk::cutToBytes(r.result(), 256);
}
