#include "exchange/ItemStore.h"

QDateTime StoreNoDate()
{
    return QDateTime(QDate(4501, 1, 1), QTime(0, 0));
}

bool IsStoreNoDate(const QDateTime& moment)
{
    return !moment.isValid() || moment.date() == QDate(4501, 1, 1);
}

QDateTime StoreItem::moment(const QString& name) const
{
    const QVariant v = property(name);
    if (!v.isValid()) return {};
    return v.toDateTime();
}
