/*
 * Draws small images in code, some pixel by pixel and some with a QPainter, and hands them out by
 * reference. Each accessor keeps its picture in a function-local static, so the drawing runs on
 * the first request and later calls return the same image. Mirrored and flipped variants share one
 * drawing function and differ by its flags.
 */
#include "schedule/PlannerArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

QImage drawGlowArt()
{
    QImage img(8, 3, QImage::Format_ARGB32_Premultiplied);
    const QColor rows[3] = {QColor(255, 224, 140), QColor(255, 196, 64), QColor(240, 160, 24)};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) img.setPixelColor(x, y, rows[y]);
    return img;
}

QImage drawOutOfOfficeArt()
{
    // Diagonal stripes of purple and white.
    QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
    // The sums 0 and 1 (modulo 4) are purple, 2 and 3 white. As 8 is a multiple of 4, the stripes
    // run on without a break when the tile is repeated.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixelColor(x, y, ((x + y) % 4) < 2 ? QColor(128, 0, 128) : QColor(Qt::white));
    return img;
}

QImage drawMoreArt(bool rightToLeft)
{
    // A small dark red down arrow beside two dots, on a transparent ground.
    QImage img(15, 8, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill they would show around the mark.
    img.fill(Qt::transparent);
    QPainter p(&img);
    const QColor mark(160, 0, 0);
    // Left to right the arrow covers x 0 to 6 and the dots start at 9 and 12; mirrored, the dots
    // start at 1 and 4 and the arrow at 8.
    const int ax = rightToLeft ? 8 : 0;
    const QPolygon arrow({QPoint(ax, 2), QPoint(ax + 6, 2), QPoint(ax + 3, 7)});
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawPolygon(arrow);
    const int dx = rightToLeft ? 1 : 9;
    p.fillRect(dx, 5, 2, 2, mark);
    p.fillRect(dx + 3, 5, 2, 2, mark);
    return img;
}

QImage drawBarArrowArt(bool up, bool rightToLeft)
{
    // A blue arrow on a light pad, pointing up or down.
    QImage img(20, 8, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(2, 0, 16, 8), QColor(255, 255, 225));
    p.setPen(QColor(128, 128, 128));
    // A one-pixel outline covers one pixel more than the rectangle's size, so 15 by 7 frames the
    // 16 by 8 pad exactly.
    p.drawRect(QRect(2, 0, 15, 7));
    const int cx = rightToLeft ? 8 : 11;
    QPolygon arrow;
    if (up) arrow << QPoint(cx - 3, 5) << QPoint(cx + 3, 5) << QPoint(cx, 2);
    else arrow << QPoint(cx - 3, 2) << QPoint(cx + 3, 2) << QPoint(cx, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 160));
    p.drawPolygon(arrow);
    return img;
}

QImage shadowTileArt(const int alpha[4][4])
{
    QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
    // setPixel stores the value as it is, in premultiplied form. Black needs no conversion,
    // because its colour parts are 0 at every alpha.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) img.setPixel(x, y, qRgba(0, 0, 0, alpha[y][x]));
    return img;
}

} // namespace

const QImage& PlannerArt::glow()
{
    static const QImage img = drawGlowArt();
    return img;
}

const QImage& PlannerArt::outOfOffice()
{
    static const QImage img = drawOutOfOfficeArt();
    return img;
}

const QImage& PlannerArt::moreLtr()
{
    static const QImage img = drawMoreArt(false);
    return img;
}

const QImage& PlannerArt::moreRtl()
{
    static const QImage img = drawMoreArt(true);
    return img;
}

const QImage& PlannerArt::barUpLeft()
{
    static const QImage img = drawBarArrowArt(true, false);
    return img;
}

const QImage& PlannerArt::barUpRight()
{
    static const QImage img = drawBarArrowArt(true, true);
    return img;
}

const QImage& PlannerArt::barDownLeft()
{
    static const QImage img = drawBarArrowArt(false, false);
    return img;
}

const QImage& PlannerArt::barDownRight()
{
    static const QImage img = drawBarArrowArt(false, true);
    return img;
}

const QImage& PlannerArt::shadow(ShadowTile tile)
{
    static const int topRight[4][4] = {{10, 7, 4, 1}, {30, 22, 11, 4}, {60, 45, 22, 7}, {80, 60, 30, 10}};
    static const int right[4][4] = {{90, 68, 34, 11}, {90, 68, 34, 11}, {90, 68, 34, 11}, {90, 68, 34, 11}};
    static const int bottomRight[4][4] = {{80, 60, 30, 10}, {60, 45, 22, 7}, {30, 22, 11, 4}, {10, 7, 4, 1}};
    static const int bottom[4][4] = {{90, 90, 90, 90}, {68, 68, 68, 68}, {34, 34, 34, 34}, {11, 11, 11, 11}};
    static const int bottomLeft[4][4] = {{10, 30, 60, 80}, {7, 22, 45, 60}, {4, 11, 22, 30}, {1, 4, 7, 10}};
    // The order must follow ShadowTile, whose value is the index below.
    static const QImage tiles[5] = {shadowTileArt(topRight), shadowTileArt(right),
                                    shadowTileArt(bottomRight), shadowTileArt(bottom),
                                    shadowTileArt(bottomLeft)};
    return tiles[tile];
}
