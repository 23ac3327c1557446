/*
 * Helpers that pick colours and paint the parts of a planner grid, keeping nothing between calls
 * apart from one text width that is measured once. The cell and grid-line colours come from
 * repeated halving blends toward white or grey, and the fill routines paint the result. Edges
 * mostly go through rightOf and bottomOf, because QRect's own right() and bottom() lie one pixel
 * inside. The "more" mark is drawn from the same rectangle functions that callers can ask, so both
 * agree on its place. Routines that change painter state save and restore it.
 */
#include "schedule/PlannerPaint.h"

#include "platform/VclColor.h"
#include "schedule/PlannerArt.h"
#include "schedule/PlannerImageList.h"
#include "schedule/PlannerItemIcons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

// The two highlight roles are read from the Active group, so they keep their colours when the
// palette's current group is another one. A value outside the enum gives an invalid QColor.
QColor PlannerPaint::system(const QPalette& palette, SystemColor color)
{
    switch (color) {
    case BtnFace: return palette.color(QPalette::Button);
    case BtnShadow: return palette.color(QPalette::Dark);
    case BtnHighlight: return palette.color(QPalette::Light);
    case Highlight: return palette.color(QPalette::Active, QPalette::Highlight);
    case HighlightText: return palette.color(QPalette::Active, QPalette::HighlightedText);
    case InactiveCaptionText: return palette.color(QPalette::Disabled, QPalette::WindowText);
    case WindowColor: return palette.color(QPalette::Base);
    case WindowText: return palette.color(QPalette::WindowText);
    }
    return QColor();
}

QColor PlannerPaint::named(const char* name)
{
    return VclColor::decode(QLatin1String(name));
}

// QRect takes a size, so the edges are subtracted: left 10 and right 30 give width 20, whose own
// right() is 29.
QRect PlannerPaint::box(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// Halving before adding loses both remainders, so white with white gives 127 + 127 = 254, not 255.
// Alpha is not carried over; the result is opaque.
QColor PlannerPaint::blend(const QColor& a, const QColor& b)
{
    return QColor(a.red() / 2 + b.red() / 2, a.green() / 2 + b.green() / 2, a.blue() / 2 + b.blue() / 2);
}

// The range test comes first, so a cell out of range ignores both color and workTime. For a
// channel of 0, one blend with white gives 127 outside work time, while the three blends of work
// time give 127, 190 and then 222.
QColor PlannerPaint::cellFillColor(bool workTime, bool inRange, const QColor& color)
{
    if (!inRange) return QColor(0xEA, 0xEA, 0xEA);
    const QColor white(Qt::white);
    if (!workTime) return blend(color, white);
    const QColor tint = blend(blend(color, white), white);
    return blend(tint, white);
}

QColor PlannerPaint::gridLineColor(bool hourLine, const QColor& color)
{
    const QColor white(Qt::white);
    QColor tint = blend(blend(color, white), white);
    // Mixing the full colour back in makes hour lines stronger. A channel of 0 has a tint of 190
    // and ends at 95 + 96 = 191 on a plain line; on an hour line the tint drops to 95 and ends at
    // 47 + 96 = 143.
    if (hourLine) tint = blend(color, tint);
    return blend(tint, QColor(0xC0, 0xC0, 0xC0));
}

void PlannerPaint::gradient(QPainter& p, const QRect& r, const QColor& color1, const QColor& color2,
                            bool horizontal)
{
    if (r.isEmpty()) return;
    // The end point is the exclusive edge, one pixel past the last painted column or row.
    QLinearGradient g(r.topLeft(), horizontal ? QPointF(rightOf(r), r.top()) : QPointF(r.left(), bottomOf(r)));
    g.setColorAt(0, color1);
    g.setColorAt(1, color2);
    p.fillRect(r, g);
}

void PlannerPaint::cellFill(QPainter& p, const QRect& r, bool workTime, bool inRange, const QColor& color)
{
    p.fillRect(r, cellFillColor(workTime, inRange, color));
}

void PlannerPaint::gridLineFill(QPainter& p, const QRect& r, bool hourLine, const QColor& color)
{
    p.fillRect(r, gridLineColor(hourLine, color));
}

void PlannerPaint::statusStripFill(QPainter& p, const QRect& r, int busyStatus)
{
    switch (busyStatus) {
    case 0: p.fillRect(r, Qt::white); break;
    case 1: {
        QBrush pattern(PlannerArt::outOfOffice());
        p.save();
        // Anchors the pattern at the painter's origin instead of the strip's corner, so strips at
        // different places continue one pattern. The save and restore around it keep the caller's
        // brush origin.
        p.setBrushOrigin(0, 0);
        p.fillRect(r, pattern);
        p.restore();
        break;
    }
    case 3: p.fillRect(r, QColor(128, 0, 128)); break;
    default: p.fillRect(r, QColor(0, 0, 255)); break;
    }
}

void PlannerPaint::icons(QPainter& p, QRect& r, bool rightToLeft, const PlannerItemIcons& icons,
                         const PlannerImageList* images)
{
    if (!images || icons.count() == 0) return;
    const int w = images->width();
    const int h = images->height();
    const int left = r.left();
    const int right = rightOf(r);
    const int top = r.top();
    const int bottom = bottomOf(r);
    // Columns advance away from the leading edge: rightward from left, or leftward from right when
    // rightToLeft is set.
    int x = rightToLeft ? right - w : left;
    int y = top;
    bool drewAny = false;
    int lastX = x;
    for (int i = 0; i < icons.count(); ++i) {
        // The first icon never wraps, so in a rectangle lower than one icon it still gets drawn
        // with the height that is left.
        if (i > 0 && y + h > bottom) {
            x += rightToLeft ? -w : w;
            y = top;
        }
        const int index = icons.items(i);
        // An icon with an invalid index, or in a column that does not fit the width, is not drawn
        // but still takes up its place in the column.
        if (images->isValidIndex(index) && x >= left && x + w <= right && y < bottom) {
            images->draw(p, x, y, index, bottom - y);
            drewAny = true;
            lastX = x;
        }
        y += h;
    }
    // lastX is the column of the last icon really drawn, so skipped columns do not shrink r; with
    // nothing drawn r stays as it was. With left 0 and icons 16 wide in one column, the new left
    // is 18.
    if (!drewAny) return;
    if (rightToLeft) r.setRight(lastX - 1 - 1); // exclusive right edge at lastX - 1
    else r.setLeft(qMin(lastX + w + 2, right));
}

void PlannerPaint::glow(QPainter& p, const QRect& r)
{
    const QImage& glow = PlannerArt::glow();
    // The image keeps its height and is stretched only in width, so a rectangle lower than the
    // image gets no glow.
    if (r.height() < glow.height()) return;
    p.drawImage(QRect(r.left(), bottomOf(r) - glow.height(), r.width(), glow.height()), glow);
}

void PlannerPaint::shadow(QPainter& p, const QRect& r)
{
    const int left = r.left();
    const int top = r.top();
    const int right = rightOf(r);
    const int bottom = bottomOf(r);
    p.save();
    // The one-way strips below are stretched to length; without smoothing their pixels are
    // repeated, not interpolated.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QPoint(right, top), PlannerArt::shadow(PlannerArt::ShadowTopRight));
    // The strips start 4 pixels in from the top and left corners, and are left out when the
    // rectangle is too short to leave them any length.
    if (bottom > top + 4)
        p.drawImage(box(right, top + 4, right + 4, bottom), PlannerArt::shadow(PlannerArt::ShadowRight));
    p.drawImage(QPoint(right, bottom), PlannerArt::shadow(PlannerArt::ShadowBottomRight));
    if (right > left + 4)
        p.drawImage(box(left + 4, bottom, right, bottom + 4), PlannerArt::shadow(PlannerArt::ShadowBottom));
    p.drawImage(QPoint(left, bottom), PlannerArt::shadow(PlannerArt::ShadowBottomLeft));
    p.restore();
}

void PlannerPaint::scrollArrows(QPainter& p, const QRect& r, bool rightToLeft, bool down, bool up)
{
    const int x = rightToLeft ? r.left() : rightOf(r) - 20;
    if (up) p.drawImage(QPoint(x, r.top()), rightToLeft ? PlannerArt::barUpRight() : PlannerArt::barUpLeft());
    if (down) {
        const QImage& img = rightToLeft ? PlannerArt::barDownRight() : PlannerArt::barDownLeft();
        p.drawImage(QPoint(x, bottomOf(r) - 8), img);
    }
}

QFont PlannerPaint::moreFont()
{
    QFont f = QApplication::font();
    // A pixel size keeps the text height independent of the screen resolution, to suit the fixed
    // 9-pixel offset of the mark.
    f.setPixelSize(9);
    f.setBold(true);
    return f;
}

QString PlannerPaint::moreText(int hidden) { return QStringLiteral("+") + QString::number(hidden); }

namespace {
// Room for the count beside the arrow: two digits and the sign.
int moreTextWidth()
{
    // Measured on the first call and then reused, so a later change of the application font does
    // not alter the width.
    static const int w = QFontMetrics(PlannerPaint::moreFont()).horizontalAdvance(QStringLiteral("+99")) + 2;
    return w;
}
} // namespace

QRect PlannerPaint::moreMarkRect(const QRect& r, bool rightToLeft)
{
    const QImage& art = rightToLeft ? PlannerArt::moreRtl() : PlannerArt::moreLtr();
    const int textWidth = moreTextWidth();
    const int top = bottomOf(r) - 9;
    // The text room lies left of the arrow here. With a right edge of 100 and a text width of 20,
    // the mark starts at 65 and moreArrowRect puts the arrow at 85, 15 pixels from the edge.
    if (rightToLeft) return QRect(rightOf(r) - 15 - textWidth, top, art.width() + textWidth, art.height());
    return QRect(r.left(), top, art.width() + textWidth, art.height());
}

QRect PlannerPaint::moreArrowRect(const QRect& markRect, bool rightToLeft)
{
    const QImage& art = rightToLeft ? PlannerArt::moreRtl() : PlannerArt::moreLtr();
    const QPoint at = rightToLeft ? QPoint(rightOf(markRect) - art.width(), markRect.top()) : markRect.topLeft();
    return QRect(at, art.size());
}

void PlannerPaint::moreMark(QPainter& p, const QRect& r, bool rightToLeft, int hidden)
{
    const QRect mark = moreMarkRect(r, rightToLeft);
    const QRect arrow = moreArrowRect(mark, rightToLeft);
    p.drawImage(arrow.topLeft(), rightToLeft ? PlannerArt::moreRtl() : PlannerArt::moreLtr());
    // The arrow is drawn even without a count; only the text is left out when hidden is zero or
    // negative.
    if (hidden <= 0) return;
    const QRect text = rightToLeft ? QRect(mark.left(), mark.top() - 1, arrow.left() - mark.left(), mark.height() + 1)
                                   : QRect(arrow.right() + 1, mark.top() - 1, rightOf(mark) - arrow.right() - 1,
                                           mark.height() + 1);
    p.save();
    p.setFont(moreFont());
    p.setPen(QColor(160, 0, 0));
    p.drawText(text, (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
               moreText(hidden));
    p.restore();
}

void PlannerPaint::drawFrame(QPainter& p, const QRect& r, const QColor& color)
{
    // An empty rectangle must stop here, or the one-pixel lines would still be painted.
    if (r.width() <= 0 || r.height() <= 0) return;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
    p.fillRect(QRect(r.left(), bottomOf(r) - 1, r.width(), 1), color);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
    p.fillRect(QRect(rightOf(r) - 1, r.top(), 1, r.height()), color);
}

void PlannerPaint::framedFill(QPainter& p, const QRect& r, const QColor& frame, const QColor& fill)
{
    if (r.width() <= 0 || r.height() <= 0) return;
    // The fill covers all of r, so the frame has to come after it.
    p.fillRect(r, fill);
    drawFrame(p, r, frame);
}

void PlannerPaint::edge(QPainter& p, const QRect& r, EdgeKind kind, int sides, const QPalette& palette)
{
    const QColor light = system(palette, BtnHighlight);
    const QColor shadow = system(palette, BtnShadow);
    // Paints one one-pixel ring, limited to the chosen sides. Right and bottom come last and so
    // own the corners they share with top and left.
    auto ring = [&](const QRect& box, const QColor& topLeft, const QColor& bottomRight) {
        if (box.width() <= 0 || box.height() <= 0) return;
        if (sides & EdgeLeft) p.fillRect(QRect(box.left(), box.top(), 1, box.height()), topLeft);
        if (sides & EdgeTop) p.fillRect(QRect(box.left(), box.top(), box.width(), 1), topLeft);
        if (sides & EdgeRight) p.fillRect(QRect(rightOf(box) - 1, box.top(), 1, box.height()), bottomRight);
        if (sides & EdgeBottom) p.fillRect(QRect(box.left(), bottomOf(box) - 1, box.width(), 1), bottomRight);
    };
    switch (kind) {
    case RaisedInner: ring(r, light, shadow); break;
    case SunkenOuter: ring(r, shadow, light); break;
    case Etched: {
        ring(r, shadow, light);
        QRect inner = r;
        // The second ring moves in only on sides that are drawn, so lines still reach the full
        // length at an omitted side. With EdgeBottom alone and rows 0 to 9, row 9 gets the light
        // colour and row 8 the shadow.
        if (sides & EdgeLeft) inner.setLeft(inner.left() + 1);
        if (sides & EdgeTop) inner.setTop(inner.top() + 1);
        if (sides & EdgeRight) inner.setRight(inner.right() - 1);
        if (sides & EdgeBottom) inner.setBottom(inner.bottom() - 1);
        ring(inner, light, shadow);
        break;
    }
    }
}
