#include "schedule/PlannerImageList.h"

#include <QPainter>

PlannerImageList::PlannerImageList(const QSize& size, QObject* parent) : QObject(parent), size_(size) {}

int PlannerImageList::Add(const QPixmap& picture)
{
    images_.append(picture.size() == size_ ? picture
                                           : picture.scaled(size_, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation));
    Q_EMIT Changed();
    return Count() - 1;
}

void PlannerImageList::Replace(int index, const QPixmap& picture)
{
    if (!IsValidIndex(index)) return;
    images_[index] = picture.size() == size_
                         ? picture
                         : picture.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Q_EMIT Changed();
}

void PlannerImageList::Clear()
{
    if (images_.isEmpty()) return;
    images_.clear();
    Q_EMIT Changed();
}

QPixmap PlannerImageList::Pixmap(int index) const
{
    return IsValidIndex(index) ? images_[index] : QPixmap();
}

void PlannerImageList::Draw(QPainter& painter, int x, int y, int index, int height) const
{
    if (!IsValidIndex(index) || height <= 0) return;
    const QPixmap& pm = images_[index];
    const int h = qMin(height, pm.height());
    painter.drawPixmap(QPoint(x, y), pm, QRect(0, 0, pm.width(), h));
}
