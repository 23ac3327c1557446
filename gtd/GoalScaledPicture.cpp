/*
 * Fits an image into a white canvas of the box's size, letting the tighter dimension decide the
 * scale and centring along the other.
 */
#include "gtd/GoalScaledPicture.h"

#include <QPainter>
#include <QRect>
#include <QSize>

QImage GoalScaledPicture(const QImage& img, const QSize& box)
{
    QImage out(box, QImage::Format_ARGB32);
    out.fill(Qt::white);
    const int w = img.width(), h = img.height(), W = box.width(), H = box.height();
    if (w <= 0 || h <= 0) return out;
    QRect target;
    // A 200x100 image in a 100x100 box gives g = 200, wider than 100, so it is drawn 100x50 at top
    // 25.
    const int g = w * H / h;
    if (W < g) {
        const int top = (H - h * W / w) / 2;
        target = QRect(0, top, W, h * W / w);
    } else {
        const int left = (W - g) / 2;
        target = QRect(left, 0, g, H);
    }
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, img);
    return out;
}
