/*
 * Paints the view's 16 by 16 icons from plain shapes and keeps each finished one by its number.
 * DocViewIcon is the way in; on a first request drawDocIcon combines a folder or page with a lock
 * where needed, the lock last so that it lies on top.
 */
#include "documents/DocIcons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

void drawDocFolder(QPainter& p, const QColor& fill)
{
    p.setPen(QColor(150, 110, 20));
    p.setBrush(fill);
    p.drawRect(1, 5, 13, 9);
    p.drawRect(1, 3, 5, 2);
}

void drawDocPage(QPainter& p, const QColor& band)
{
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 10, 14);
    p.setPen(band);
    // Gives three lines, at y 4, 7 and 10.
    for (int y = 4; y <= 12; y += 3) p.drawLine(5, y, 11, y);
}

void drawDocLock(QPainter& p, const QColor& body)
{
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, so 180 * 16 is a half circle. It runs
    // counterclockwise from the right, forming the shackle that meets the body at y 9.
    p.drawArc(8, 6, 6, 6, 0, 180 * 16);
    p.setBrush(body);
    p.drawRect(7, 9, 8, 6);
}

QPixmap drawDocIcon(int image)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined content, so it must be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    switch (image) {
    case 0:
        p.setPen(QColor(40, 70, 140));
        p.setBrush(QColor(90, 130, 210));
        p.drawRect(2, 2, 12, 12);
        p.setPen(Qt::white);
        p.drawLine(5, 5, 11, 5);
        break;
    case 1: drawDocFolder(p, QColor(250, 210, 90)); break;
    case 5:
        drawDocFolder(p, QColor(250, 210, 90));
        drawDocLock(p, QColor(200, 60, 40));
        break;
    case 3:
    case 4:
        drawDocPage(p, QColor(120, 120, 120));
        drawDocLock(p, image == 3 ? QColor(200, 60, 40) : QColor(150, 150, 150));
        break;
    case 7: drawDocPage(p, QColor(60, 120, 200)); break;
    case 8:
        drawDocPage(p, QColor(60, 120, 200));
        drawDocLock(p, QColor(200, 60, 40));
        break;
    // Numbers without a case of their own, 2 among them, get the plain grey page.
    default: drawDocPage(p, QColor(120, 120, 120)); break;
    }
    return pm;
}

} // namespace

QIcon DocViewIcon(int image)
{
    // Pixmaps need the running GUI application, so the first call must come after it is created.
    static QHash<int, QIcon> cache;
    auto it = cache.find(image);
    if (it == cache.end()) it = cache.insert(image, QIcon(drawDocIcon(image)));
    return *it;
}
