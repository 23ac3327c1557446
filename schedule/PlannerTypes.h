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
    int Col = -1;
    int Row = -2;
    friend bool operator==(const PlannerCell& a, const PlannerCell& b) { return a.Col == b.Col && a.Row == b.Row; }
    friend bool operator!=(const PlannerCell& a, const PlannerCell& b) { return !(a == b); }
};

// A range of cells from (Left, Top) to (Right, Bottom): first column, first
// row, last column, last row.
struct PlannerSelection {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const PlannerSelection& a, const PlannerSelection& b)
    {
        return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
    friend bool operator!=(const PlannerSelection& a, const PlannerSelection& b) { return !(a == b); }
};
