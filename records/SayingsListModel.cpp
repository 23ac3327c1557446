/*
 * Turns dragged list rows into the text payload that the page's drop code splits again.
 */
#include "records/SayingsListModel.h"

#include "records/SayingsTreeModel.h"

#include <QMimeData>

QStringList SayingsListModel::mimeTypes() const { return {QLatin1String(SayingsTreeModel::kMime)}; }

QMimeData* SayingsListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList keys;
    for (const QModelIndex& i : indexes) {
        if (i.column() != 0) continue;
        const QString k = QString::number(i.data(KeyRole).toLongLong());
        if (!keys.contains(k)) keys << k;
    }
    if (keys.isEmpty()) return nullptr;
    auto* m = new QMimeData;
    // With kind 5 and the rows of keys 12 and 15 this gives "5:l:12,15"; the l marks the list as
    // source.
    m->setData(QLatin1String(SayingsTreeModel::kMime),
               (QString::number(kind) + QStringLiteral(":l:") + keys.join(QLatin1Char(','))).toUtf8());
    return m;
}
