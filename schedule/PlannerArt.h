#pragma once
// The planners' own small pictures, drawn in code once and kept: the glow
// under the item the mouse is on, the out-of-office pattern of the status
// strip, the "more" marks of a full month cell, the scroll arrows of the
// time scale and the five shadow tiles around an item.
#include <QImage>

class PlannerArt {
public:
    // 8 x 3: a warm glow, stretched along the bottom of the hot item.
    static const QImage& glow();
    // 8 x 8 pattern of the out-of-office status strip.
    static const QImage& outOfOffice();
    // 15 x 8 mark of a cell with more items than fit (left-to-right and
    // right-to-left reading).
    static const QImage& moreLtr();
    static const QImage& moreRtl();
    // 20 x 8 arrows: items above / below the visible rows.
    static const QImage& barUpLeft();
    static const QImage& barUpRight();
    static const QImage& barDownLeft();
    static const QImage& barDownRight();

    enum ShadowTile { ShadowTopRight, ShadowRight, ShadowBottomRight, ShadowBottom, ShadowBottomLeft };
    // 4 x 4 black tiles with per-pixel alpha.
    static const QImage& shadow(ShadowTile tile);
};
