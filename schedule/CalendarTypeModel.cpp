/*
 * Serves the calendar types to Qt's item views: setTypes replaces the rows, data answers each role
 * from them, and iconOf fills a cache keyed by the resolved path. Row changes here touch only the
 * list in memory, so the caller writes the table first.
 */
#include "schedule/CalendarTypeModel.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

CalendarTypeModel::CalendarTypeModel(QObject* parent) : QAbstractListModel(parent) {}

void CalendarTypeModel::setTypes(const QList<CalendarTypeRow>& types)
{
    beginResetModel();
    types_ = types;
    // A picture replaced under the same file name is read again only because the cache is dropped
    // here.
    icons_.clear();
    endResetModel();
}

int CalendarTypeModel::rowOf(int id) const
{
    for (int i = 0; i < types_.size(); ++i)
        if (types_[i].id == id) return i;
    return -1;
}

// The rows trade contents without a move signal, so a view's selection stays on its row number and
// the caller has to move it.
void CalendarTypeModel::swapRows(int a, int b)
{
    if (a < 0 || b < 0 || a >= types_.size() || b >= types_.size() || a == b) return;
    types_.swapItemsAt(a, b);
    Q_EMIT dataChanged(index(std::min(a, b)), index(std::max(a, b)));
}

void CalendarTypeModel::removeRowOf(int id)
{
    const int row = rowOf(id);
    if (row < 0) return;
    beginRemoveRows({}, row, row);
    types_.removeAt(row);
    endRemoveRows();
}

int CalendarTypeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(types_.size()); }

QIcon CalendarTypeModel::iconOf(const CalendarTypeRow& type) const
{
    const QString path = CalendarTypeStore::iconPathOf(type.iconFile);
    auto it = icons_.find(path);
    if (it != icons_.end()) return *it;
    QImageReader reader(path);
    const QImage image = reader.read();
    const QIcon icon = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    // An unreadable file is cached as an empty icon too, so it is not tried again until setTypes.
    icons_.insert(path, icon);
    return icon;
}

QVariant CalendarTypeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= types_.size()) return {};
    const CalendarTypeRow& t = types_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return t.name;
    case Qt::DecorationRole:
        return iconOf(t);
    case IdRole:
        return t.id;
    case ColorRole:
        return t.color;
    case BuiltInRole:
        return t.builtIn;
    default:
        return {};
    }
}
