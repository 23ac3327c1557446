/*
 * Strokes one open, unfilled path of lines and half ellipses; the pen and brush stay set on the
 * painter afterwards.
 */
#include "core/PaperClip.h"

#include <QPainter>
#include <QPainterPath>

void PaintPaperClip(QPainter& p, const QColor& colour, double penWidth)
{
    p.setPen(QPen(colour, penWidth));
    p.setBrush(Qt::NoBrush);
    QPainterPath clip;
    clip.moveTo(10, 5);
    clip.lineTo(10, 12);
    clip.arcTo(QRectF(6, 10, 4, 4), 0, -180);
    clip.lineTo(6, 3.5);
    // Runs clockwise from (6, 3.5) over the top to (12, 3.5).
    clip.arcTo(QRectF(6, 1.5, 6, 4), 180, -180);
    clip.lineTo(12, 12.5);
    p.drawPath(clip);
}
