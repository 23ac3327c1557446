/*
 * Holds pictures of one common size, fitting each as it comes in, and emits changed after the list
 * was altered. Calls with a bad index do nothing or give a null pixmap, and send no signal.
 */
#include "schedule/PlannerImageList.h"

#include <QPainter>

PlannerImageList::PlannerImageList(const QSize& size, QObject* parent) : QObject(parent), size_(size) {}

int PlannerImageList::add(const QPixmap& picture)
{
    // A picture of another size is stretched to fit, without keeping its proportions.
    images_.append(picture.size() == size_ ? picture
                                           : picture.scaled(size_, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation));
    Q_EMIT changed();
    return count() - 1;
}

void PlannerImageList::replace(int index, const QPixmap& picture)
{
    if (!isValidIndex(index)) return;
    images_[index] = picture.size() == size_
                         ? picture
                         : picture.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Q_EMIT changed();
}

void PlannerImageList::clear()
{
    if (images_.isEmpty()) return;
    images_.clear();
    Q_EMIT changed();
}

QPixmap PlannerImageList::pixmap(int index) const
{
    return isValidIndex(index) ? images_[index] : QPixmap();
}

void PlannerImageList::draw(QPainter& painter, int x, int y, int index, int height) const
{
    if (!isValidIndex(index) || height <= 0) return;
    const QPixmap& pm = images_[index];
    // For pictures 16 pixels high, a height of 10 draws the top 10 rows and a height of 30 draws
    // all 16.
    const int h = qMin(height, pm.height());
    painter.drawPixmap(QPoint(x, y), pm, QRect(0, 0, pm.width(), h));
}
