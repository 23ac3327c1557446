/*
 * Paints the schedule view's small pictures and puts them into a list in which a picture's place
 * is its index. ScheduleImage draws one picture for an index on a transparent pixmap of 16 by 16,
 * so it depends on no image files. FillScheduleImages empties the list, adds the drawn pictures in
 * index order and only then one for each calendar type, in the order of the types passed in, so
 * changing either order changes which picture an index shows.
 */
#include "schedule/ScheduleImages.h"

#include "core/PaperClip.h"
#include "schedule/PlannerImageList.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The disc is shared by all importance levels, which differ only in the colour passed in; the
// outline is the same colour darkened, and the exclamation mark is a line with a point below it.
void drawImportance(QPainter& p, const QColor& c)
{
    p.setBrush(c);
    p.setPen(c.darker(140));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(8, 4.5), QPointF(8, 9));
    p.drawPoint(QPointF(8, 11.5));
}

} // namespace

QPixmap ScheduleImage(int index)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the painter opens on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0: { // a day page
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Qt::white);
        // The half-pixel corners centre the outline on whole pixel columns 1 and 14, which keeps
        // it sharp under antialiasing; the red band below starts at x 2 and ends at 14, inside
        // that outline.
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.fillRect(QRectF(2, 3, 12, 3), QColor(0xC0, 0x30, 0x30));
        p.setPen(QColor(0x40, 0x40, 0x40));
        for (int x : {5, 8, 11})
            for (int y : {8, 11}) p.drawPoint(x, y);
        break;
    }
    case 1: { // a bell
        p.setPen(QColor(0x90, 0x70, 0x00));
        p.setBrush(QColor(0xF5, 0xC5, 0x18));
        QPainterPath bell;
        bell.moveTo(3, 12);
        bell.cubicTo(4, 10, 4, 3, 8, 3);
        bell.cubicTo(12, 3, 12, 10, 13, 12);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawEllipse(QRectF(6.5, 12, 3, 3));
        break;
    }
    case 2: drawImportance(p, QColor(0xD0, 0x20, 0x20)); break;
    case 3: drawImportance(p, QColor(0xF0, 0x8C, 0x10)); break;
    case 4: drawImportance(p, QColor(0x30, 0x70, 0xD0)); break;
    case 7: drawImportance(p, QColor(0x90, 0x90, 0x90)); break;
    case 5: { // two arrows in a circle
        p.setPen(QPen(QColor(0x20, 0x90, 0x30), 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arcs run from 30 to 180 and from 210 to 360 degrees, which leaves two gaps of 30
        // degrees.
        p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 150 * 16);
        p.drawArc(QRectF(3, 3, 10, 10), 210 * 16, 150 * 16);
        p.setBrush(QColor(0x20, 0x90, 0x30));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(11, 1), QPointF(15, 5), QPointF(10, 6)}));
        p.drawPolygon(QPolygonF({QPointF(5, 15), QPointF(1, 11), QPointF(6, 10)}));
        break;
    }
    case 6: // a paper clip
        PaintPaperClip(p, QColor(0x50, 0x50, 0x60), 1.5);
        break;
    case 8: { // a cake with a candle
        p.setPen(QColor(0xA0, 0x40, 0x70));
        p.setBrush(QColor(0xF4, 0x9A, 0xC1));
        p.drawRect(QRectF(2.5, 8.5, 11, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 7.5, 11, 2));
        p.setPen(QColor(0x30, 0x60, 0xC0));
        p.drawLine(QPointF(8, 3.5), QPointF(8, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF5, 0xA0, 0x10));
        p.drawEllipse(QRectF(7, 1, 2, 3));
        break;
    }
    case 9: { // two rings
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xD4, 0xA0, 0x17), 2));
        p.drawEllipse(QRectF(2, 5, 7, 7));
        p.drawEllipse(QRectF(7, 5, 7, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x30, 0x50));
        p.drawEllipse(QRectF(4.5, 2, 2.5, 2.5));
        break;
    }
    case 10: { // a flag
        p.setPen(QPen(QColor(0x60, 0x40, 0x20), 1.5));
        p.drawLine(QPointF(3, 1.5), QPointF(3, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x20, 0x20));
        p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(14, 5), QPointF(4, 9)}));
        p.setBrush(QColor(0xFF, 0xE0, 0x30));
        p.drawEllipse(QRectF(5.5, 4, 2, 2));
        break;
    }
    case 11: { // a person
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x28, 0x6E, 0xC8));
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        QPainterPath body;
        body.moveTo(2, 15);
        body.cubicTo(2, 9, 14, 9, 14, 15);
        body.closeSubpath();
        p.drawPath(body);
        break;
    }
    // An index without a picture gives a blank pixmap, not a null one.
    default: break;
    }
    return pm;
}

void FillScheduleImages(PlannerImageList& list, const QVector<CalendarType>& styles)
{
    list.clear();
    for (int i = 0; i < StyleImageBase; ++i) list.add(ScheduleImage(i));
    for (const CalendarType& s : styles) {
        // An icon that is set can still yield a null pixmap, so the pixmap is tested as well and
        // the swatch covers both cases.
        QPixmap pm = s.icon.isNull() ? QPixmap() : s.icon.pixmap(16, 16);
        if (pm.isNull()) {
            pm = QPixmap(16, 16);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setPen(QColor(0x60, 0x60, 0x60));
            // A type without a valid colour gets a white swatch.
            p.setBrush(s.color.isValid() ? s.color : QColor(Qt::white));
            p.drawRect(QRect(2, 2, 11, 11));
        }
        list.add(pm);
    }
}
