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
    static QColor system(const QPalette& palette, SystemColor color);
    // A named colour ("clTeal") through the colour-text codec.
    static QColor named(const char* name);

    // The rectangle from (left, top) up to, not including, (right, bottom).
    static QRect box(int left, int top, int right, int bottom);
    // The first column right of / row below a rectangle.
    static int rightOf(const QRect& r) { return r.x() + r.width(); }
    static int bottomOf(const QRect& r) { return r.y() + r.height(); }

    // Per channel floor(a / 2) + floor(b / 2).
    static QColor blend(const QColor& a, const QColor& b);
    // The colour of a grid cell: lightest on work time in range, lighter in
    // range, $EAEAEA out of range.
    static QColor cellFillColor(bool workTime, bool inRange, const QColor& color);
    static QColor gridLineColor(bool hourLine, const QColor& color);

    // color1 at the top-left, color2 at the bottom-right; along x when
    // horizontal, else along y.
    static void gradient(QPainter& p, const QRect& r, const QColor& color1, const QColor& color2,
                         bool horizontal);
    static void cellFill(QPainter& p, const QRect& r, bool workTime, bool inRange, const QColor& color);
    static void gridLineFill(QPainter& p, const QRect& r, bool hourLine, const QColor& color);
    // 0 white, 1 the out-of-office pattern, 3 purple, anything else blue.
    static void statusStripFill(QPainter& p, const QRect& r, int busyStatus);
    // Draws the icons down the leading edge of r (a new column when one
    // would reach the bottom) and moves r's leading edge past them.
    static void icons(QPainter& p, QRect& r, bool rightToLeft, const PlannerItemIcons& icons,
                      const PlannerImageList* images);
    static void glow(QPainter& p, const QRect& r);
    // The shadow outside r's right and bottom edges.
    static void shadow(QPainter& p, const QRect& r);
    static void scrollArrows(QPainter& p, const QRect& r, bool rightToLeft, bool down, bool up);
    // The "more" mark at the bottom of r, 9 pixels above its bottom edge:
    // the arrow at r's left edge (right-to-left: 15 pixels left of its
    // right edge) and beside it, toward the cell, how many items are hidden
    // ("+3").
    static void moreMark(QPainter& p, const QRect& r, bool rightToLeft, int hidden);
    // Where moreMark draws the mark (the arrow and its count).
    static QRect moreMarkRect(const QRect& r, bool rightToLeft);
    // Where the arrow alone lies in a mark drawn at markRect.
    static QRect moreArrowRect(const QRect& markRect, bool rightToLeft);
    // The count's text and font.
    static QString moreText(int hidden);
    static QFont moreFont();

    // A one-pixel frame just inside r.
    static void drawFrame(QPainter& p, const QRect& r, const QColor& color);
    // A filled rectangle with a one-pixel frame.
    static void framedFill(QPainter& p, const QRect& r, const QColor& frame, const QColor& fill);

    enum EdgeKind { RaisedInner, SunkenOuter, Etched };
    enum EdgeSide { EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };
    // The chosen sides of a 3-D edge just inside r.
    static void edge(QPainter& p, const QRect& r, EdgeKind kind, int sides, const QPalette& palette);
};
