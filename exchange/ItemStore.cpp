/*
 * Implements the non-virtual helpers of the store interface: the no-date sentinel with its test, a
 * moment reading and a folder search.
 */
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

StoreItemPtr StoreFolder::find(const QString& property, const QString& value)
{
    for (int i = 1, n = count(); i <= n; ++i) {
        StoreItemPtr it = item(i);
        // item may give null, so the pointer is tested before problem or text is called.
        if (it && it->problem().isEmpty() && it->text(property) == value) return it;
    }
    return {};
}
