/*
 * Paints the contact pictures as vector shapes on a 16 x 16 grid and scales them to the wanted
 * size. An icon call renders the 16 and 32 pixel pixmaps once for each index and then answers from
 * a cache.
 */
#include "contacts/ContactIcons.h"

#include "contacts/ContactListRow.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// The offset dx is added after scaling and is itself in grid units. With dx 3 and scale 0.8 the
// head starts at x = 3 + 5 * 0.8 = 7.
void drawPerson(QPainter& p, const QColor& colour, qreal dx = 0, qreal scale = 1)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(dx + 5 * scale, 1.5 * scale, 6 * scale, 6 * scale));
    QPainterPath body;
    body.moveTo(dx + 2.5 * scale, 15 * scale);
    body.cubicTo(dx + 2.5 * scale, 8 * scale, dx + 13.5 * scale, 8 * scale, dx + 13.5 * scale, 15 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

void drawContactImage(QPainter& p, int index)
{
    // Drawn on a 16 x 16 grid.
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case ContactIconRoot: // two people
        // The paler, smaller person is painted first so that the front one overlaps it.
        drawPerson(p, QColor(0x8A, 0xA8, 0xC8), 3, 0.8);
        drawPerson(p, QColor(0x2E, 0x6F, 0xD0), -1, 1);
        break;
    case ContactIconMale: drawPerson(p, QColor(0x2E, 0x6F, 0xD0)); break;
    case ContactIconFemale: drawPerson(p, QColor(0xD9, 0x4F, 0x8A)); break;
    case ContactIconOther: drawPerson(p, QColor(0x8A, 0x8A, 0x8A)); break;
    case ContactIconGroup: { // a folder
        p.setPen(QPen(QColor(0xB0, 0x84, 0x20), 1));
        p.setBrush(QColor(0xF5, 0xC8, 0x4C));
        QPainterPath folder;
        folder.moveTo(1.5, 3.5);
        folder.lineTo(6, 3.5);
        folder.lineTo(7.5, 5);
        folder.lineTo(14.5, 5);
        folder.lineTo(14.5, 13.5);
        folder.lineTo(1.5, 13.5);
        folder.closeSubpath();
        p.drawPath(folder);
        p.setBrush(QColor(0xFB, 0xDD, 0x7E));
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
        break;
    }
    default: break;
    }
}

} // namespace

QPixmap ContactIcons::pixmap(int index, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is returned. At size 32 the scale is
        // 2, so the same grid coordinates fill the picture.
        QPainter p(&pm);
        p.scale(size / 16.0, size / 16.0);
        drawContactImage(p, index);
    }
    return pm;
}

QIcon ContactIcons::icon(int index)
{
    // An index without a drawing is cached as well, as a fully transparent icon.
    static QHash<int, QIcon> cache;
    auto it = cache.constFind(index);
    if (it != cache.cend()) return *it;
    QIcon icon;
    icon.addPixmap(pixmap(index, 16));
    icon.addPixmap(pixmap(index, 32));
    cache.insert(index, icon);
    return icon;
}
