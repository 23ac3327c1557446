#include "core/CsvValues.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// The time part of a moment or a time alone (captures: marker before,
// hours, minutes, seconds, marker after).
const QString& CsvTimePattern()
{
    static const QString p = QStringLiteral(
        "(?:(上午|下午|am|pm)\\s*)?(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*(上午|下午|am|pm))?");
    return p;
}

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
        hour = hour % 12 + (pm ? 12 : 0);
    }
    return QTime(hour, minute, second);
}

} // namespace

QDateTime CsvValues::dateTime(const QString& text)
{
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:(?:\\s+|T)") + CsvTimePattern() + QStringLiteral(")?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression chinese(QStringLiteral("^(\\d{4})年(\\d{1,2})月(\\d{1,2})日$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = numeric.match(t);
    if (!m.hasMatch()) m = chinese.match(t);
    if (!m.hasMatch()) return {};
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!day.isValid()) return {};
    QTime time(0, 0);
    if (m.lastCapturedIndex() >= 5 && !m.captured(5).isEmpty()) {
        time = CsvTimeOf(m, 4);
        if (!time.isValid()) return {};
    }
    return QDateTime(day, time);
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
    if (t == QLatin1String("true") || t == QStringLiteral("是")) return true;
    if (t == QLatin1String("false") || t == QStringLiteral("否")) return false;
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
