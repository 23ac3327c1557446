#include "platform/DbTime.h"

namespace DbTime {

QString toText(const QDateTime& moment)
{
    if (!moment.isValid()) return {};
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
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
