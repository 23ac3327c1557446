#include "schedule/TQMImageList.h"

#include <QPainter>

TQMImageList::TQMImageList(const QSize& size, QObject* parent) : QObject(parent), size_(size) {}

int TQMImageList::Add(const QPixmap& picture)
{
    images_.append(picture.size() == size_ ? picture
                                           : picture.scaled(size_, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation));
    Q_EMIT Changed();
    return Count() - 1;
}

void TQMImageList::Replace(int index, const QPixmap& picture)
{
    if (!IsValidIndex(index)) return;
    images_[index] = picture.size() == size_
                         ? picture
                         : picture.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Q_EMIT Changed();
}

void TQMImageList::Clear()
{
    if (images_.isEmpty()) return;
    images_.clear();
    Q_EMIT Changed();
}

QPixmap TQMImageList::Pixmap(int index) const
{
    return IsValidIndex(index) ? images_[index] : QPixmap();
}

void TQMImageList::Draw(QPainter& painter, int x, int y, int index, int height) const
{
    if (!IsValidIndex(index) || height <= 0) return;
    const QPixmap& pm = images_[index];
    const int h = qMin(height, pm.height());
    painter.drawPixmap(QPoint(x, y), pm, QRect(0, 0, pm.width(), h));
}
