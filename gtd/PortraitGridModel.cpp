/*
 * Maps a flat list of file paths onto table cells and renders each picture on first request,
 * keeping the result by path. data() turns a cell into a list number with indexOf() and gets the
 * pixmap from cellPicture(), which fills the cache. Changes to the list reset the whole model,
 * because a removal shifts the cells behind it and the row count may change.
 */
#include "gtd/PortraitGridModel.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

PortraitGridModel::PortraitGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int PortraitGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    // Rounds up: 26 paths give (26 + 4) / 5 = 6 rows, while 0 to 25 paths stay at the minimum of
    // five.
    const int needed = (int(paths_.size()) + Columns - 1) / Columns;
    return qMax(5, needed);
}

int PortraitGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

Qt::ItemFlags PortraitGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int PortraitGridModel::indexOf(const QModelIndex& cell) const
{
    if (!cell.isValid()) return -1;
    const int i = cell.column() + Columns * cell.row();
    // Places behind the last picture are valid cells without a picture: with 7 paths, row 1 column
    // 2 gives 7, hence -1.
    return i < int(paths_.size()) ? i : -1;
}

QModelIndex PortraitGridModel::cellOf(int index) const
{
    if (index < 0) return QModelIndex();
    return this->index(index / Columns, index % Columns);
}

QSize PortraitGridModel::fittedSize(const QSize& picture)
{
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0) return QSize();
    // A 100 x 50 picture becomes 44 x 22. A very flat one such as 100 x 2 gets height 0, and
    // cellPicture() then leaves it blank.
    if (w > h) return QSize(PictureBox, h * PictureBox / w);
    return QSize(w * PictureBox / h, PictureBox);
}

QPixmap PortraitGridModel::cellPicture(int index) const
{
    if (index < 0 || index >= int(paths_.size())) return QPixmap();
    const QString& path = paths_[index];
    if (auto it = cache_.constFind(path); it != cache_.constEnd()) return *it;
    QPixmap out;
    if (QFileInfo(path).isFile()) {
        QImageReader reader(path);
        const QImage img = reader.read();
        const QSize fit = fittedSize(img.size());
        if (!img.isNull() && fit.isValid() && !fit.isEmpty()) {
            out = QPixmap(CellSize, CellSize);
            out.fill(Qt::transparent);
            QPainter p(&out);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(QPoint((CellSize - fit.width()) / 2, (CellSize - fit.height()) / 2), fit), img);
        }
    }
    // Failures are kept too, as null pixmaps, so an unreadable file isn't opened again at each
    // repaint.
    cache_.insert(path, out);
    return out;
}

QVariant PortraitGridModel::data(const QModelIndex& index, int role) const
{
    const int i = indexOf(index);
    if (i < 0) return QVariant();
    if (role == Qt::DecorationRole) {
        const QPixmap pm = cellPicture(i);
        return pm.isNull() ? QVariant() : QVariant(pm);
    }
    if (role == Qt::ToolTipRole) return QFileInfo(paths_[i]).fileName();
    return QVariant();
}

void PortraitGridModel::setPaths(const QStringList& paths)
{
    beginResetModel();
    paths_ = paths;
    cache_.clear();
    endResetModel();
}

void PortraitGridModel::append(const QString& path)
{
    // The file may have been replaced: draw it again.
    cache_.remove(path);
    beginResetModel();
    paths_.append(path);
    endResetModel();
}

void PortraitGridModel::removeAt(int index)
{
    if (index < 0 || index >= int(paths_.size())) return;
    beginResetModel();
    cache_.remove(paths_[index]);
    paths_.removeAt(index);
    endResetModel();
}
