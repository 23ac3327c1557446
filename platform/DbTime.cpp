/*
 * Turns dates and moments into fixed-width database text and reads that text back. Writing rejects
 * invalid input first, giving an empty string or a null QVariant; reading accepts QDateTime and
 * QDate variants directly and parses the rest as text, with an invalid result for what it cannot
 * parse.
 */
#include "platform/DbTime.h"

namespace DbTime {

QString toText(const QDateTime& moment)
{
    if (!moment.isValid()) return {};
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// Writes n as `digits` decimal digits at out.
inline void PutDbTimeDigits(char16_t* out, int n, int digits)
{
    // Fills from the right, so short numbers get leading zeros: 7 with two digits becomes "07".
    for (int i = digits - 1; i >= 0; --i, n /= 10) out[i] = char16_t(u'0' + n % 10);
}

} // namespace

QString toText(const QDate& day, const QTime& time)
{
    if (!day.isValid()) return {};
    // The fixed layout below has room for exactly four year digits, so other years go through Qt's
    // formatter.
    if (day.year() < 1 || day.year() > 9999) return toText(QDateTime(day, time.isValid() ? time : QTime(0, 0)));
    // The buffer starts uninitialized: the digit groups and the separators at 4, 7, 10, 13 and 16
    // must together fill all 19 positions.
    QString out(19, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    PutDbTimeDigits(p, day.year(), 4);
    p[4] = u'-';
    PutDbTimeDigits(p + 5, day.month(), 2);
    p[7] = u'-';
    PutDbTimeDigits(p + 8, day.day(), 2);
    p[10] = u' ';
    const QTime t = time.isValid() ? time : QTime(0, 0);
    PutDbTimeDigits(p + 11, t.hour(), 2);
    p[13] = u':';
    PutDbTimeDigits(p + 14, t.minute(), 2);
    p[16] = u':';
    PutDbTimeDigits(p + 17, t.second(), 2);
    return out;
}

QString dayText(const QDate& day)
{
    const QString text = toText(day, QTime(0, 0));
    return text.left(10);
}

QVariant toDb(const QDateTime& moment)
{
    if (!moment.isValid()) return QVariant();
    return toText(moment);
}

QVariant toDb(const QDate& day)
{
    if (!day.isValid()) return QVariant();
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime fromDb(const QVariant& value)
{
    if (value.isNull()) return {};
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime();
    if (value.typeId() == QMetaType::QDate) return value.toDate().startOfDay();
    const QString t = value.toString().trimmed();
    if (t.size() < 10) return {};
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return {};
    if (t.size() == 10) return QDateTime(d, QTime(0, 0));
    // Skips position 10 without checking it, so a space and a "T" both work: "2024-03-05T07:08"
    // leaves "07:08", which the third format matches.
    QString rest = t.mid(11);
    for (const char* fmt : {"HH:mm:ss", "HH:mm:ss.zzz", "HH:mm", "H:mm:ss", "H:mm"}) {
        QTime tm = QTime::fromString(rest, QLatin1String(fmt));
        if (tm.isValid()) return QDateTime(d, tm);
    }
    return {};
}

QDate dateFromDb(const QVariant& value)
{
    return fromDb(value).date();
}

} // namespace DbTime
