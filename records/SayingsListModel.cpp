#include "records/InfoListModel.h"

#include "records/InfoTreeModel.h"

#include <QMimeData>

QStringList InfoListModel::mimeTypes() const { return {QLatin1String(InfoTreeModel::kMime)}; }

QMimeData* InfoListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList keys;
    for (const QModelIndex& i : indexes) {
        if (i.column() != 0) continue;
        const QString k = QString::number(i.data(KeyRole).toLongLong());
        if (!keys.contains(k)) keys << k;
    }
    if (keys.isEmpty()) return nullptr;
    auto* m = new QMimeData;
    m->setData(QLatin1String(InfoTreeModel::kMime),
               (QString::number(kind) + QStringLiteral(":l:") + keys.join(QLatin1Char(','))).toUtf8());
    return m;
}
