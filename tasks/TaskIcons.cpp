/*
 * Paints the task icons in code instead of loading image files. A request for an icon goes through
 * a cache kept by index; on a miss the pixmap is rendered at two sizes, each by scaling a painter
 * so that one set of 16-unit drawing steps serves both. The index alone selects the picture, so
 * the case numbers must stay in step with the callers' indexes.
 */
#include "tasks/TaskIcons.h"

#include "core/PaperClip.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

void drawImage(QPainter& p, int index)
{
    // Drawn on a 16 x 16 grid.
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3: {
        static const QColor colours[] = {QColor(0xD9, 0x2B, 0x2B), QColor(0xE8, 0x8A, 0x1A), QColor(0x2E, 0x6F, 0xD0),
                                         QColor(0x8A, 0x8A, 0x8A)};
        p.setPen(QPen(colours[index].darker(130), 1));
        p.setBrush(colours[index]);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        // The important quadrants carry a white mark.
        if (index <= 1) {
            p.setPen(QPen(Qt::white, 1.8));
            p.drawLine(QPointF(8, 5), QPointF(8, 8.5));
            p.drawPoint(QPointF(8, 11));
        }
        break;
    }
    case 4: { // repeating: a circular arrow
        p.setPen(QPen(QColor(0x2E, 0x9B, 0x4F), 1.8));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // this runs from 60 to 340 degrees, leaving a gap at the right for the arrow head.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(10.5, 1.5);
        head.lineTo(14, 4.5);
        head.lineTo(9.5, 6);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2E, 0x9B, 0x4F));
        p.drawPath(head);
        break;
    }
    case 5: // attachment: a paper clip
        PaintPaperClip(p, QColor(0x55, 0x60, 0x6E), 1.4);
        break;
    case 6: { // reminder: a clock
        p.setPen(QPen(QColor(0xC0, 0x6A, 0x00), 1.3));
        p.setBrush(QColor(0xFF, 0xF3, 0xD6));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
        break;
    }
    case 7: { // notes: a page with lines
        p.setPen(QPen(QColor(0x6B, 0x5B, 0x3A), 1));
        p.setBrush(QColor(0xFF, 0xF8, 0xC8));
        p.drawRect(QRectF(3.5, 2.5, 9, 11));
        for (int y = 5; y <= 11; y += 2) p.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
        break;
    }
    case 8: { // delegates: a person
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3A, 0x7C, 0xA5));
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        QPainterPath body;
        body.moveTo(2.5, 15);
        body.cubicTo(2.5, 8, 13.5, 8, 13.5, 15);
        body.closeSubpath();
        p.drawPath(body);
        break;
    }
    default: { // ranks 1..6
        // Index 9 gives rank 1 and index 14 gives rank 6.
        const int rank = index - 8;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xB8, 0x32, 0x7A));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        QFont f = p.font();
        // The size is in grid units, so the digit scales with the painter: 11 becomes 22 pixels in
        // a 32-pixel icon.
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString::number(rank));
        break;
    }
    }
}

} // namespace

QPixmap TaskIcons::pixmap(int index, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    // An index out of range yields a fully transparent pixmap; without this check the default case
    // would paint it as a rank number.
    if (index < 0 || index >= Count) return pm;
    QPainter p(&pm);
    p.scale(size / 16.0, size / 16.0);
    drawImage(p, index);
    return pm;
}

QIcon TaskIcons::icon(int index)
{
    // Shared by all callers without a lock and never emptied; blank icons for indexes out of range
    // are kept too.
    static QHash<int, QIcon> cache;
    auto it = cache.find(index);
    if (it != cache.end()) return *it;
    QIcon icon;
    for (int size : {16, 32}) icon.addPixmap(pixmap(index, size));
    cache.insert(index, icon);
    return icon;
}
