#pragma once
// The time grid of the schedule view: a run of days as columns over a
// vertical time scale (one day, a work week, a week, a month timetable or any
// number of days). Timed items that start and end on one day are drawn in
// their day column, side by side where they overlap; all-day items and items
// that run over midnight are bars in the all-day band above the columns.
#include "schedule/BasePlanner.h"

#include <QDate>
#include <QTime>
#include <memory>
#include <vector>

class PlannerLayout;

enum DayViewMode { vmDays, vmOneDay, vmWorkWeek, vmLongWorkWeek, vmWeek, vmMonth };

enum PlannerTimeScale { ts5Minutes, ts10Minutes, ts15Minutes, ts20Minutes, ts30Minutes, ts1Hour };

class DayPlanner : public BasePlanner {
    Q_OBJECT
public:
    explicit DayPlanner(QWidget* parent = nullptr);
    ~DayPlanner() override;

    DayViewMode viewMode() const { return viewMode_; }
    void setViewMode(DayViewMode value);
    int dayCount() const { return dayCount_; }
    // Switches to vmDays.
    void setDayCount(int value);
    // The first shown day.
    QDate date() const { return date_; }
    void setDate(const QDate& value);
    PlannerTimeScale timeScale() const { return timeScale_; }
    void setTimeScale(PlannerTimeScale value);
    QTime activeDayStart() const { return activeDayStart_; }
    // A start after the end moves the end along; scrolls to the working hours.
    void setActiveDayStart(const QTime& value);
    QTime activeDayEnd() const { return activeDayEnd_; }
    // Throws PlannerError("ActiveDayEnd cannot be smaller than ActiveDayStart")
    // for an end before the start; the old value stays.
    void setActiveDayEnd(const QTime& value);
    // 0 Sunday .. 6 Saturday (taken mod 7).
    void setFirstDayOfWeek(int day);
    void scrollToWorkingHours();
    // Recomputes the first day and the day count, asks for the shown range
    // and rebuilds the columns.
    void updateDates();
    // Places the source's items of the shown days into the column and band
    // lists (with the moved items of a drag in progress).
    void rebuildDisplay() override;

    static int slotMinutes(PlannerTimeScale scale);
    int slotMinutes() const { return slotMinutes(timeScale_); }
    int slotsPerHour() const { return 60 / slotMinutes(); }
    // The day a column shows, and its resource group.
    QDate columnDate(int col) const;
    // The date text a column's header shows (with the lunar date when there
    // is one column).
    QString headerDateText(int col) const;
    // The label of a row in the time scale ("08:00" or "30").
    QString sideLabel(int row) const;
    // The display lists: one per column, one all-day list per group.
    PlannerLayout* columnItems(int col) const;
    PlannerLayout* allDayItems(int group) const;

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
    void paintAllDay(QPainter& p, const QRect& rect) override;
    void paintSide(QPainter& p, const QRect& rect) override;
    void paintBody(QPainter& p, const QRect& rect) override;
    void doNewItem(PlannerItem* item) override;
    void weekStartChanged() override;

private:
    int groupCount() const;
    int groupOfColumn(int col) const;
    int dayOfColumn(int col) const;
    int columnOf(int day, int group) const;
    void addDisplayItem(PlannerItem* item, const QString& resource, qint64 offset, PlanTime windowStart);
    void bandRange(int col, int& firstDay, int& lastDay) const;
    QRect bandItemRect(PlannerDisplayItem* d, int group, int firstDay, int lastDay, bool& extendsBefore,
                       bool& extendsAfter) const;
    void paintTimedItem(QPainter& p, PlannerDisplayItem* d, int col, const QRect& clip);
    void paintBandItem(QPainter& p, PlannerDisplayItem* d, const QRect& itemRect, bool extendsBefore,
                       bool extendsAfter, const QRect& clip);
    QString dateText(const QDate& day, int pattern) const;
    int headerPattern() const;

    DayViewMode viewMode_ = vmOneDay;
    int dayCount_ = 1;
    QDate date_;
    PlannerTimeScale timeScale_ = ts30Minutes;
    QTime activeDayStart_{8, 0};
    QTime activeDayEnd_{17, 0};
    std::vector<std::unique_ptr<PlannerLayout>> columnLists_;
    std::vector<std::unique_ptr<PlannerLayout>> allDayLists_;
    int minEndSlot_ = 0;
    int maxStartSlot_ = -1;
    bool rebuilding_ = false;
};
