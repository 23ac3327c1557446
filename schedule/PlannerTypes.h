#pragma once
// Small types the planner controls share: first day of the week, column
// grouping, the item filter, the border, a grid cell and a cell selection.

enum PlannerWeekStart { wsSunday, wsMonday, wsTueday, wsWedday, wsThuday, wsFriday, wsSatday };

enum PlannerGroupBy { grNone, grDate, grResource };

// Which items a planner shows: timed, all-day, and private ones.
enum PlannerFilterFlag { flNormal = 1, flAllDay = 2, flPrivate = 4 };
using PlannerFilter = int;
constexpr PlannerFilter PlannerFilterAll = flNormal | flAllDay | flPrivate;

enum PlannerBorderStyle { bsNone, bsSingle };

// A cell of a planner grid: Row -1 is the all-day band, -2 outside the grid;
// Col -1 no column.
struct PlannerCell {
    int col = -1;
    int row = -2;
    friend bool operator==(const PlannerCell& a, const PlannerCell& b) { return a.col == b.col && a.row == b.row; }
    friend bool operator!=(const PlannerCell& a, const PlannerCell& b) { return !(a == b); }
};

// A range of cells from (Left, Top) to (Right, Bottom): first column, first
// row, last column, last row.
struct PlannerSelection {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const PlannerSelection& a, const PlannerSelection& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend bool operator!=(const PlannerSelection& a, const PlannerSelection& b) { return !(a == b); }
};
