#include "schedule/PlannerPaint.h"

#include "platform/VclColor.h"
#include "schedule/PlannerArt.h"
#include "schedule/PlannerImageList.h"
#include "schedule/PlannerItemIcons.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

QColor PlannerPaint::System(const QPalette& palette, SystemColor color)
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

QColor PlannerPaint::Named(const char* name)
{
    return VclColor::decode(QLatin1String(name));
}

QRect PlannerPaint::Box(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

QColor PlannerPaint::Blend(const QColor& a, const QColor& b)
{
    return QColor(a.red() / 2 + b.red() / 2, a.green() / 2 + b.green() / 2, a.blue() / 2 + b.blue() / 2);
}

QColor PlannerPaint::CellFillColor(bool workTime, bool inRange, const QColor& color)
{
    if (!inRange) return QColor(0xEA, 0xEA, 0xEA);
    const QColor white(Qt::white);
    if (!workTime) return Blend(color, white);
    const QColor tint = Blend(Blend(color, white), white);
    return Blend(tint, white);
}

QColor PlannerPaint::GridLineColor(bool hourLine, const QColor& color)
{
    const QColor white(Qt::white);
    QColor tint = Blend(Blend(color, white), white);
    if (hourLine) tint = Blend(color, tint);
    return Blend(tint, QColor(0xC0, 0xC0, 0xC0));
}

void PlannerPaint::Gradient(QPainter& p, const QRect& r, const QColor& color1, const QColor& color2,
                            bool horizontal)
{
    if (r.isEmpty()) return;
    QLinearGradient g(r.topLeft(), horizontal ? QPointF(RightOf(r), r.top()) : QPointF(r.left(), BottomOf(r)));
    g.setColorAt(0, color1);
    g.setColorAt(1, color2);
    p.fillRect(r, g);
}

void PlannerPaint::CellFill(QPainter& p, const QRect& r, bool workTime, bool inRange, const QColor& color)
{
    p.fillRect(r, CellFillColor(workTime, inRange, color));
}

void PlannerPaint::GridLineFill(QPainter& p, const QRect& r, bool hourLine, const QColor& color)
{
    p.fillRect(r, GridLineColor(hourLine, color));
}

void PlannerPaint::StatusStripFill(QPainter& p, const QRect& r, int busyStatus)
{
    switch (busyStatus) {
    case 0: p.fillRect(r, Qt::white); break;
    case 1: {
        QBrush pattern(PlannerArt::OutOfOffice());
        p.save();
        p.setBrushOrigin(0, 0);
        p.fillRect(r, pattern);
        p.restore();
        break;
    }
    case 3: p.fillRect(r, QColor(128, 0, 128)); break;
    default: p.fillRect(r, QColor(0, 0, 255)); break;
    }
}

void PlannerPaint::Icons(QPainter& p, QRect& r, bool rightToLeft, const PlannerItemIcons& icons,
                         const PlannerImageList* images)
{
    if (!images || icons.Count() == 0) return;
    const int w = images->Width();
    const int h = images->Height();
    const int left = r.left();
    const int right = RightOf(r);
    const int top = r.top();
    const int bottom = BottomOf(r);
    int x = rightToLeft ? right - w : left;
    int y = top;
    bool drewAny = false;
    int lastX = x;
    for (int i = 0; i < icons.Count(); ++i) {
        if (i > 0 && y + h > bottom) {
            x += rightToLeft ? -w : w;
            y = top;
        }
        const int index = icons.Items(i);
        if (images->IsValidIndex(index) && x >= left && x + w <= right && y < bottom) {
            images->Draw(p, x, y, index, bottom - y);
            drewAny = true;
            lastX = x;
        }
        y += h;
    }
    if (!drewAny) return;
    if (rightToLeft) r.setRight(lastX - 1 - 1); // exclusive right edge at lastX - 1
    else r.setLeft(qMin(lastX + w + 2, right));
}

void PlannerPaint::Glow(QPainter& p, const QRect& r)
{
    const QImage& glow = PlannerArt::Glow();
    if (r.height() < glow.height()) return;
    p.drawImage(QRect(r.left(), BottomOf(r) - glow.height(), r.width(), glow.height()), glow);
}

void PlannerPaint::Shadow(QPainter& p, const QRect& r)
{
    const int left = r.left();
    const int top = r.top();
    const int right = RightOf(r);
    const int bottom = BottomOf(r);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QPoint(right, top), PlannerArt::Shadow(PlannerArt::ShadowTopRight));
    if (bottom > top + 4)
        p.drawImage(Box(right, top + 4, right + 4, bottom), PlannerArt::Shadow(PlannerArt::ShadowRight));
    p.drawImage(QPoint(right, bottom), PlannerArt::Shadow(PlannerArt::ShadowBottomRight));
    if (right > left + 4)
        p.drawImage(Box(left + 4, bottom, right, bottom + 4), PlannerArt::Shadow(PlannerArt::ShadowBottom));
    p.drawImage(QPoint(left, bottom), PlannerArt::Shadow(PlannerArt::ShadowBottomLeft));
    p.restore();
}

void PlannerPaint::ScrollArrows(QPainter& p, const QRect& r, bool rightToLeft, bool down, bool up)
{
    const int x = rightToLeft ? r.left() : RightOf(r) - 20;
    if (up) p.drawImage(QPoint(x, r.top()), rightToLeft ? PlannerArt::BarUpRight() : PlannerArt::BarUpLeft());
    if (down) {
        const QImage& img = rightToLeft ? PlannerArt::BarDownRight() : PlannerArt::BarDownLeft();
        p.drawImage(QPoint(x, BottomOf(r) - 8), img);
    }
}

QFont PlannerPaint::MoreFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(9);
    f.setBold(true);
    return f;
}

QString PlannerPaint::MoreText(int hidden) { return QStringLiteral("+") + QString::number(hidden); }

namespace {
// Room for the count beside the arrow: two digits and the sign.
int moreTextWidth()
{
    static const int w = QFontMetrics(PlannerPaint::MoreFont()).horizontalAdvance(QStringLiteral("+99")) + 2;
    return w;
}
} // namespace

QRect PlannerPaint::MoreMarkRect(const QRect& r, bool rightToLeft)
{
    const QImage& art = rightToLeft ? PlannerArt::MoreRtl() : PlannerArt::MoreLtr();
    const int textWidth = moreTextWidth();
    const int top = BottomOf(r) - 9;
    if (rightToLeft) return QRect(RightOf(r) - 15 - textWidth, top, art.width() + textWidth, art.height());
    return QRect(r.left(), top, art.width() + textWidth, art.height());
}

QRect PlannerPaint::MoreArrowRect(const QRect& markRect, bool rightToLeft)
{
    const QImage& art = rightToLeft ? PlannerArt::MoreRtl() : PlannerArt::MoreLtr();
    const QPoint at = rightToLeft ? QPoint(RightOf(markRect) - art.width(), markRect.top()) : markRect.topLeft();
    return QRect(at, art.size());
}

void PlannerPaint::MoreMark(QPainter& p, const QRect& r, bool rightToLeft, int hidden)
{
    const QRect mark = MoreMarkRect(r, rightToLeft);
    const QRect arrow = MoreArrowRect(mark, rightToLeft);
    p.drawImage(arrow.topLeft(), rightToLeft ? PlannerArt::MoreRtl() : PlannerArt::MoreLtr());
    if (hidden <= 0) return;
    const QRect text = rightToLeft ? QRect(mark.left(), mark.top() - 1, arrow.left() - mark.left(), mark.height() + 1)
                                   : QRect(arrow.right() + 1, mark.top() - 1, RightOf(mark) - arrow.right() - 1,
                                           mark.height() + 1);
    p.save();
    p.setFont(MoreFont());
    p.setPen(QColor(160, 0, 0));
    p.drawText(text, (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
               MoreText(hidden));
    p.restore();
}

void PlannerPaint::Frame(QPainter& p, const QRect& r, const QColor& color)
{
    if (r.width() <= 0 || r.height() <= 0) return;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
    p.fillRect(QRect(r.left(), BottomOf(r) - 1, r.width(), 1), color);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
    p.fillRect(QRect(RightOf(r) - 1, r.top(), 1, r.height()), color);
}

void PlannerPaint::FramedFill(QPainter& p, const QRect& r, const QColor& frame, const QColor& fill)
{
    if (r.width() <= 0 || r.height() <= 0) return;
    p.fillRect(r, fill);
    Frame(p, r, frame);
}

void PlannerPaint::Edge(QPainter& p, const QRect& r, EdgeKind kind, int sides, const QPalette& palette)
{
    const QColor light = System(palette, BtnHighlight);
    const QColor shadow = System(palette, BtnShadow);
    auto ring = [&](const QRect& box, const QColor& topLeft, const QColor& bottomRight) {
        if (box.width() <= 0 || box.height() <= 0) return;
        if (sides & EdgeLeft) p.fillRect(QRect(box.left(), box.top(), 1, box.height()), topLeft);
        if (sides & EdgeTop) p.fillRect(QRect(box.left(), box.top(), box.width(), 1), topLeft);
        if (sides & EdgeRight) p.fillRect(QRect(RightOf(box) - 1, box.top(), 1, box.height()), bottomRight);
        if (sides & EdgeBottom) p.fillRect(QRect(box.left(), BottomOf(box) - 1, box.width(), 1), bottomRight);
    };
    switch (kind) {
    case RaisedInner: ring(r, light, shadow); break;
    case SunkenOuter: ring(r, shadow, light); break;
    case Etched: {
        ring(r, shadow, light);
        QRect inner = r;
        if (sides & EdgeLeft) inner.setLeft(inner.left() + 1);
        if (sides & EdgeTop) inner.setTop(inner.top() + 1);
        if (sides & EdgeRight) inner.setRight(inner.right() - 1);
        if (sides & EdgeBottom) inner.setBottom(inner.bottom() - 1);
        ring(inner, light, shadow);
        break;
    }
    }
}
