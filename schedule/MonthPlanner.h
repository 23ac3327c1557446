#pragma once
// The month grid of the schedule view: six weeks of seven days. Each day cell
// shows its number, optionally the lunar day or solar term, and the items of
// the day as one-line bars from the top; an item over several days is one
// bar across the days of each week row. A cell with more items than fit
// shows a "more" mark and remembers it until the next paint.
#include "schedule/BasePlanner.h"

#include <QDate>
#include <QFontMetrics>
#include <QRect>
#include <QVector>
#include <memory>
#include <vector>

class PlannerLayout;

// Work days, one bit per weekday (bit 0 Sunday .. bit 6 Saturday).
enum PlannerWorkDay { wSunday, wMonday, wTueday, wWedday, wThuday, wFriday, wSatday };
using PlannerWorkWeeks = int;
constexpr PlannerWorkWeeks WorkDayBit(PlannerWorkDay day) { return 1 << int(day); }
constexpr PlannerWorkWeeks MondayToFriday = (1 << wMonday) | (1 << wTueday) | (1 << wWedday) | (1 << wThuday)
                                           | (1 << wFriday);

class MonthPlanner : public BasePlanner {
    Q_OBJECT
public:
    explicit MonthPlanner(QWidget* parent = nullptr);
    ~MonthPlanner() override;

    // The first grid day (the week start on or before the 1st) and the day
    // after the last cell.
    QDate startDate() const { return startDate_; }
    QDate endDate() const { return endDate_; }
    int month() const { return firstOfMonth_.month(); }
    int year() const { return firstOfMonth_.year(); }
    void setMonth(int value);
    void setYear(int value);
    bool showChinaDate() const { return showChinaDate_; }
    void setShowChinaDate(bool value);
    bool showChina() const { return showChina_; }
    void setShowChina(bool value);
    PlannerWorkWeeks workWeeks() const { return workWeeks_; }
    void setWorkWeeks(PlannerWorkWeeks value);

    // Shows date's month (nothing when it is shown already).
    void showMonthOf(const QDate& date);
    // 1 Monday .. 6 Saturday, 0 or 7 Sunday; other values are ignored.
    void addWorkDay(int day);
    void removeWorkDay(int day);
    void setFirstDayOfWeek(int day);
    QDate cellDate(int col, int row) const;
    // The cell of a date of the grid; false (Col and Row untouched) outside.
    bool getCellOfDate(int& col, int& row, const QDate& date) const;
    // Whether the last paint found more items in the cell than fit.
    bool cellHasMore(int col, int row) const;
    // Where the last paint drew the cell's "more" mark (client
    // coordinates); an empty rectangle when the cell has none.
    QRect moreMarkRect(int col, int row) const;
    // How many of the cell's items the last paint left out (its mark shows
    // "+n"); 0 when it has no mark.
    int moreCount(int col, int row) const;
    void recalcMonth();
    void rebuildDisplay() override;
    // The text a bar of that width shows: "hh:mm " before the caption of a
    // timed item on one date when the bar is wider than 9 average characters.
    QString barCaption(const PlannerItem* item, int barWidth) const;
    PlannerLayout* weekItems(int index) const;
    // The weekday name over a column: short ("周三") when a column is at
    // most 10 average characters wide, else long ("星期三").
    QString headerDayName(int col) const;

    void sourceChanged() override;
    PlannerItem* getItemAt(int x, int y) override;
    PlannerDisplayItem* getDisplayItem(PlannerItem* item, int col, int row) override;
    void getDisplayItemRect(PlannerDisplayItem* displayItem, int col, int row, bool& extendsBefore,
                            bool& extendsAfter, QRect& rect) override;
    int getHitZone(PlannerItem* item, const QPoint& point) override;
    bool getCellTimes(int col, int row, PlanTime& startTime, PlanTime& endTime) override;
    QRect getEditRect(PlannerItem* item, int col, int row) override;
    void updateColumns() override;
    PlannerResource* getCellResource(int col, int row) override;

protected:
    void paintHeader(QPainter& p, const QRect& rect) override;
    void paintSide(QPainter& p, const QRect& rect) override;
    void paintBody(QPainter& p, const QRect& rect) override;
    void doNewItem(PlannerItem* item) override;
    void weekStartChanged() override;

private:
    int groupOfCell(int col, int row) const;
    int listOfCell(int col, int row) const;
    bool sameDateTimed(const PlannerItem* item) const;
    bool barFits(const QRect& bar, int row) const;
    int rowBottom(int row) const;
    void addDisplayItem(PlannerItem* item, const QString& resource, qint64 offset);
    // The measures every bar's text takes from the planner's font, found
    // once per paint.
    struct BarText {
        explicit BarText(const QFont& font);
        QFontMetrics metrics;
        int lineHeight; // of "W", which the text is centred by
    };
    void paintBar(QPainter& p, PlannerDisplayItem* d, const QRect& bar, bool before, bool after, const QRect& clip,
                  const BarText& barText);

    QDate firstOfMonth_;
    QDate startDate_;
    QDate endDate_;
    int indexOfFirst_ = 0;
    int daysInMonth_ = 0;
    int startDay_ = 0;
    bool showChinaDate_ = false;
    bool showChina_ = false;
    PlannerWorkWeeks workWeeks_ = MondayToFriday;
    std::vector<std::unique_ptr<PlannerLayout>> lists_;
    QVector<QRect> moreMarks_; // per cell, the mark of the last paint
    QVector<int> moreCounts_;  // per cell, the items its mark stands for
    int moreCols_ = 7;
};
