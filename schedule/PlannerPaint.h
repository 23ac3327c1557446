#pragma once
// Painting routines the planner grids share: rectangles with exclusive right
// and bottom edges (Box), gradients, the half-and-half colour blend, the
// tinted cell and grid-line fills, the status strip, item icons, the glow,
// the drop shadow, the scroll arrows and the "more" mark, frames and edges.
#include <QColor>
#include <QPalette>
#include <QRect>

class QPainter;
class PlannerImageList;
class PlannerItemIcons;

class PlannerPaint {
public:
    // The system colours the planners draw with, taken from a palette.
    enum SystemColor {
        BtnFace, BtnShadow, BtnHighlight, Highlight, HighlightText, InactiveCaptionText,
        WindowColor, WindowText
    };
    static QColor System(const QPalette& palette, SystemColor color);
    // A named colour ("clTeal") through the colour-text codec.
    static QColor Named(const char* name);

    // The rectangle from (left, top) up to, not including, (right, bottom).
    static QRect Box(int left, int top, int right, int bottom);
    // The first column right of / row below a rectangle.
    static int RightOf(const QRect& r) { return r.x() + r.width(); }
    static int BottomOf(const QRect& r) { return r.y() + r.height(); }

    // Per channel floor(a / 2) + floor(b / 2).
    static QColor Blend(const QColor& a, const QColor& b);
    // The colour of a grid cell: lightest on work time in range, lighter in
    // range, $EAEAEA out of range.
    static QColor CellFillColor(bool workTime, bool inRange, const QColor& color);
    static QColor GridLineColor(bool hourLine, const QColor& color);

    // color1 at the top-left, color2 at the bottom-right; along x when
    // horizontal, else along y.
    static void Gradient(QPainter& p, const QRect& r, const QColor& color1, const QColor& color2,
                         bool horizontal);
    static void CellFill(QPainter& p, const QRect& r, bool workTime, bool inRange, const QColor& color);
    static void GridLineFill(QPainter& p, const QRect& r, bool hourLine, const QColor& color);
    // 0 white, 1 the out-of-office pattern, 3 purple, anything else blue.
    static void StatusStripFill(QPainter& p, const QRect& r, int busyStatus);
    // Draws the icons down the leading edge of r (a new column when one
    // would reach the bottom) and moves r's leading edge past them.
    static void Icons(QPainter& p, QRect& r, bool rightToLeft, const PlannerItemIcons& icons,
                      const PlannerImageList* images);
    static void Glow(QPainter& p, const QRect& r);
    // The shadow outside r's right and bottom edges.
    static void Shadow(QPainter& p, const QRect& r);
    static void ScrollArrows(QPainter& p, const QRect& r, bool rightToLeft, bool down, bool up);
    // The "more" mark at the bottom of r, 9 pixels above its bottom edge:
    // the arrow at r's left edge (right-to-left: 15 pixels left of its
    // right edge) and beside it, toward the cell, how many items are hidden
    // ("+3").
    static void MoreMark(QPainter& p, const QRect& r, bool rightToLeft, int hidden);
    // Where MoreMark draws the mark (the arrow and its count).
    static QRect MoreMarkRect(const QRect& r, bool rightToLeft);
    // Where the arrow alone lies in a mark drawn at markRect.
    static QRect MoreArrowRect(const QRect& markRect, bool rightToLeft);
    // The count's text and font.
    static QString MoreText(int hidden);
    static QFont MoreFont();

    // A one-pixel frame just inside r.
    static void Frame(QPainter& p, const QRect& r, const QColor& color);
    // A filled rectangle with a one-pixel frame.
    static void FramedFill(QPainter& p, const QRect& r, const QColor& frame, const QColor& fill);

    enum EdgeKind { RaisedInner, SunkenOuter, Etched };
    enum EdgeSide { EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };
    // The chosen sides of a 3-D edge just inside r.
    static void Edge(QPainter& p, const QRect& r, EdgeKind kind, int sides, const QPalette& palette);
};
