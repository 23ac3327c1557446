/*
 * Paints the glyph centred on a rounded tile in a transparent pixmap and returns that as an icon.
 */
#include "gtd/GtdGlyphIcon.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>

QIcon GtdGlyphIcon(const QString& glyph, const QColor& tile, int side)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), 4, 4);
    QFont f = p.font();
    // The side must be over 8, as a pixel size has to be positive; 24 gives a 16-pixel glyph.
    f.setPixelSize(side - 8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, glyph);
    p.end();
    return QIcon(pm);
}
