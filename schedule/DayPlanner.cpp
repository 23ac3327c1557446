/*
 * Shows a run of days as columns of equal time slots under a band for all-day items, optionally
 * with one column per resource and day. A change of date, view mode or scale goes through
 * updateDates(), which fixes the first day and the day count, requests that range and calls
 * updateColumns(); this sets up the columns and their layouts and calls rebuildDisplay() to sort
 * the items into them. Hit testing and painting then read those layouts, with row -1 standing for
 * the band. groupOfColumn(), dayOfColumn() and columnOf() share one index scheme and must stay
 * inverse to each other.
 */
#include "schedule/DayPlanner.h"

#include "core/LunarCalendar.h"
#include "platform/Clock.h"
#include "schedule/PlannerError.h"
#include "schedule/PlannerPaint.h"
#include "schedule/PlannerItemSource.h"
#include "schedule/PlannerLayout.h"
#include "schedule/PlannerItem.h"

#include <QLocale>
#include <QPainter>

namespace {

// Header date patterns, widest first.
enum DayHeaderPattern { LongDayLongMonth, ShortDayLongMonth, ShortDayNumber, DayNumber };

const QLocale& chineseLocale()
{
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

} // namespace

DayPlanner::DayPlanner(QWidget* parent) : BasePlanner(parent)
{
    date_ = Clock::today();
    resize(160, 120);
    setHeaderLines(1);
    setAllDayLines(0);
    setFooterLines(0);
    setFitRows(false);
    setRowCount(slotsPerHour() * 24);
    updateDates();
}

DayPlanner::~DayPlanner() = default;

// Each length divides 60, so an hour fills a whole number of rows; the row count, hour lines and
// hour numbers depend on that.
int DayPlanner::slotMinutes(PlannerTimeScale scale)
{
    switch (scale) {
    case ts5Minutes: return 5;
    case ts10Minutes: return 10;
    case ts15Minutes: return 15;
    case ts20Minutes: return 20;
    case ts30Minutes: return 30;
    case ts1Hour: return 60;
    }
    return 30;
}

// ---- Properties ---------------------------------------------------------------------

void DayPlanner::setViewMode(DayViewMode value)
{
    if (viewMode_ == value) return;
    viewMode_ = value;
    updateDates();
}

void DayPlanner::setDayCount(int value)
{
    value = qMax(1, value);
    // The mode is part of the test: a week view also has 7 days, but it snaps to the week start,
    // so asking for 7 days there still has to switch to vmDays.
    if (dayCount_ == value && viewMode_ == vmDays) return;
    dayCount_ = value;
    viewMode_ = vmDays;
    updateDates();
}

void DayPlanner::setDate(const QDate& value)
{
    // In the week and month modes updateDates() moves the given date back to the first day of the
    // period, so date_ may differ from value afterwards.
    if (!value.isValid() || value == date_) return;
    date_ = value;
    updateDates();
}

void DayPlanner::setTimeScale(PlannerTimeScale value)
{
    if (timeScale_ == value) return;
    timeScale_ = value;
    // Rows first, because rebuildDisplay() reads the row count; scrolling last, because the top
    // row is counted in slots of the new scale.
    setRowCount(slotsPerHour() * 24);
    updateDates();
    scrollToWorkingHours();
}

void DayPlanner::setActiveDayStart(const QTime& value)
{
    if (value == activeDayStart_ || !value.isValid()) return;
    activeDayStart_ = value;
    // A later start pushes the end along, keeping the start at or before the end;
    // setActiveDayEnd() refuses a value that breaks this order.
    if (activeDayStart_ > activeDayEnd_) activeDayEnd_ = activeDayStart_;
    scrollToWorkingHours();
    viewport()->update();
}

void DayPlanner::setActiveDayEnd(const QTime& value)
{
    if (value < activeDayStart_) throw PlannerError("ActiveDayEnd cannot be smaller than ActiveDayStart");
    if (value == activeDayEnd_) return;
    activeDayEnd_ = value;
    viewport()->update();
}

void DayPlanner::setFirstDayOfWeek(int day)
{
    // 8 becomes 1, and a negative remainder becomes 0, which is Sunday.
    int d = day % 7;
    if (d < 0) d = 0;
    setWeekStart(PlannerWeekStart(d));
    updateDates();
}

void DayPlanner::scrollToWorkingHours()
{
    // With half-hour slots 09:00 gives 32400001 / 1800000 = row 18. The extra millisecond lifts a
    // start that lies one millisecond before a slot boundary into that slot.
    const qint64 ms = qint64(activeDayStart_.msecsSinceStartOfDay()) + 1;
    setTopRow(int(ms / (qint64(slotMinutes()) * PlanTime::MsPerMinute)));
}

void DayPlanner::weekStartChanged()
{
    updateDates();
    BasePlanner::weekStartChanged();
}

// ---- Dates and columns -----------------------------------------------------------------

void DayPlanner::updateDates()
{
    switch (viewMode_) {
    case vmMonth:
        dayCount_ = date_.daysInMonth();
        date_ = QDate(date_.year(), date_.month(), 1);
        break;
    case vmOneDay: dayCount_ = 1; break;
    case vmWorkWeek: dayCount_ = 5; break;
    case vmLongWorkWeek: dayCount_ = 6; break;
    case vmWeek: dayCount_ = 7; break;
    case vmDays: break;
    }
    if (viewMode_ == vmWorkWeek || viewMode_ == vmLongWorkWeek || viewMode_ == vmWeek) {
        const int w = int(weekStart()) + 1;            // 1 Sunday .. 7 Saturday
        const int d = (date_.dayOfWeek() % 7 + 1) % 7; // 1 Sunday .. 6 Friday, Saturday 0
        // Goes back to the latest week start on or before the date. With Monday as start w is 2:
        // Wednesday has d = 4 and moves -2 days, Sunday has d = 1 and moves -6, Saturday has d = 0
        // and moves -5.
        date_ = d < w ? date_.addDays(-d + w - 7) : date_.addDays(-d + w);
    }
    const PlanTime first = PlanTime::fromDate(date_);
    requestRange(first, first.addDays(dayCount_));
    updateColumns();
}

int DayPlanner::groupCount() const { return grouping() ? resources().count() : 1; }

int DayPlanner::groupOfColumn(int col) const
{
    if (!grouping()) return 0;
    const int r = resources().count();
    // By date the resources alternate within each day; otherwise each resource has its days side
    // by side. With 3 resources and 7 days, column 8 is resource 2 on day 2 by date, and resource
    // 1 on day 1 otherwise, both counted from 0.
    return groupBy() == grDate ? col % r : col / dayCount_;
}

int DayPlanner::dayOfColumn(int col) const
{
    if (!grouping()) return col;
    return groupBy() == grDate ? col / resources().count() : col % dayCount_;
}

int DayPlanner::columnOf(int day, int group) const
{
    if (!grouping()) return day;
    return groupBy() == grDate ? group + resources().count() * day : day + dayCount_ * group;
}

QDate DayPlanner::columnDate(int col) const { return date_.addDays(dayOfColumn(col)); }

// Brings the display up to date before reading. The layout stays owned by columnLists_, so the
// pointer must not be kept across updateColumns(), which may drop lists.
PlannerLayout* DayPlanner::columnItems(int col) const
{
    ensureDisplay();
    return col >= 0 && col < int(columnLists_.size()) ? columnLists_[size_t(col)].get() : nullptr;
}

PlannerLayout* DayPlanner::allDayItems(int group) const
{
    ensureDisplay();
    return group >= 0 && group < int(allDayLists_.size()) ? allDayLists_[size_t(group)].get() : nullptr;
}

void DayPlanner::updateColumns()
{
    const int groups = groupCount();
    const int ncols = dayCount_ * groups;
    columns().setCount(ncols);
    while (int(columnLists_.size()) < ncols) columnLists_.push_back(std::make_unique<PlannerLayout>());
    columnLists_.resize(size_t(ncols));
    while (int(allDayLists_.size()) < groups) allDayLists_.push_back(std::make_unique<PlannerLayout>());
    allDayLists_.resize(size_t(groups));

    const qint64 slot = qint64(slotMinutes()) * PlanTime::MsPerMinute;
    const auto onColumnChange = columns().changeHook;
    columns().changeHook = nullptr; // one relayout below instead of one per column
    for (int col = 0; col < ncols; ++col) {
        PlannerLayout* list = columnLists_[size_t(col)].get();
        list->beginUpdate();
        // The column's midnight as origin and one row as slot length make a slot number equal to a
        // row number.
        list->setOrigin(PlanTime::fromDate(columnDate(col)));
        list->setSlotLength(slot);
        list->endUpdate();
        PlannerColumn* c = columns()[col];
        if (grouping()) {
            const PlannerResource* r = resources().items(groupOfColumn(col));
            c->setBackColor(r->color());
            // By date the resource name goes here and the day into the upper header line;
            // otherwise paintHeader() writes the date over each column itself.
            c->setHeader(groupBy() == grDate ? r->name() : QString());
        } else {
            c->setBackColor(QColor());
            c->setHeader(QString());
        }
    }
    // Restored before updateLayout(); an early return between the two assignments would leave
    // later column changes without their hook.
    columns().changeHook = onColumnChange;
    for (auto& list : allDayLists_) {
        list->beginUpdate();
        list->setOrigin(PlanTime::fromDate(date_));
        // With day-long slots counted from the first shown day, a slot number in the band is a day
        // index, which bandItemRect() relies on.
        list->setSlotLength(PlanTime::MsPerDay);
        list->endUpdate();
    }
    setHeaderLines(groupBy() != grNone && resources().count() > 0 ? 2 : 1);
    setSideChars(timeScale_ == ts1Hour ? 8 : 10);
    updateLayout();
    rebuildDisplay();
    BasePlanner::updateColumns();
}

PlannerResource* DayPlanner::getCellResource(int col, int row)
{
    if (!grouping() || !isValidCell(col, row)) return nullptr;
    return resources().items(groupOfColumn(col));
}

void DayPlanner::doNewItem(PlannerItem* item)
{
    // The new item takes the resource of the selection's first cell before the base class goes on
    // with it; outside grouping getCellResource() gives null and the resource is not set here.
    if (resources().count() > 0) {
        if (const PlannerResource* r = getCellResource(selection().left, selection().top))
            item->setResource(r->name());
    }
    BasePlanner::doNewItem(item);
}

// ---- Display lists ------------------------------------------------------------------------

void DayPlanner::sourceChanged()
{
    BasePlanner::sourceChanged();
    rebuildDisplay();
    const PlanTime first = PlanTime::fromDate(date_);
    requestRange(first, first.addDays(dayCount_));
}

void DayPlanner::addDisplayItem(PlannerItem* item, const QString& resource, qint64 offset,
                                   PlanTime windowStart)
{
    if (!acceptsItem(item)) return;
    int group = 0;
    if (grouping()) {
        group = resources().indexOfName(resource);
        // While grouped, an item whose resource is not in the list appears nowhere.
        if (group < 0) return;
    }
    const PlanTime s = item->startTime().addMs(offset);
    const PlanTime e = item->endTime().addMs(offset);
    // Only an item that starts and ends on the same day goes into the time grid. One that runs
    // past midnight, say from 22:00 to 01:00, joins the all-day items in the band.
    if (!item->allDay() && item->endTime().dayNumber() <= item->startTime().dayNumber()) {
        const qint64 fromStart = s - windowStart;
        // Skips the days before the start: an item 2.5 days after windowStart begins at day 2, and
        // one that starts before the window begins at day 0.
        const int first = fromStart > 0 ? int(fromStart / PlanTime::MsPerDay) : 0;
        for (int day = first; day < dayCount_; ++day) {
            const PlanTime dayStart = windowStart.addDays(day);
            const PlanTime dayEnd = dayStart.addDays(1);
            // Touching a border is not an overlap: a shifted item that ends at midnight stays out
            // of the next day's column.
            if (e > dayStart && s < dayEnd) columnLists_[size_t(columnOf(day, group))]->add(item, offset);
            if (dayEnd >= e) break;
        }
    } else if (PlannerLayout* list = allDayItems(group)) {
        list->add(item, offset);
    }
}

void DayPlanner::rebuildDisplay()
{
    // When deferred, nothing is filled now; columnItems() and allDayItems() call ensureDisplay()
    // before they read.
    if (deferDisplay()) return;
    // The layouts are opened and emptied before the items come in, because one item can land in
    // several of them. Slots and lane counts are read only after the matching endUpdate().
    for (auto& list : columnLists_) {
        list->beginUpdate();
        list->clear();
    }
    for (auto& list : allDayLists_) {
        list->beginUpdate();
        list->clear();
    }
    const PlanTime windowStart = PlanTime::fromDate(date_);
    const PlanTime windowEnd = windowStart.addDays(dayCount_);
    forEachShownItem(windowStart, windowEnd, [&](PlannerItem* item, const QString& resource, qint64 offset) {
        addDisplayItem(item, resource, offset, windowStart);
    });
    // With no timed items these values keep both scroll arrows off: the end lies past the last row
    // and the start above the first.
    minEndSlot_ = rowCount() + 1;
    maxStartSlot_ = -1;
    for (auto& list : columnLists_) {
        list->endUpdate();
        for (int i = 0; i < list->count(); ++i) {
            minEndSlot_ = qMin(minEndSlot_, list->get(i)->endSlot);
            maxStartSlot_ = qMax(maxStartSlot_, list->get(i)->startSlot);
        }
    }
    int lines = 1;
    for (auto& list : allDayLists_) {
        list->endUpdate();
        // The band is as high as its most crowded stretch needs, taken over the groups together,
        // and one line high when empty.
        for (int i = 0; i < list->count(); ++i) lines = qMax(lines, list->get(i)->columnCount);
    }
    setAllDayLines(lines);
    invalidateSelectionArea();
    viewport()->update(sideRect());
}

PlannerDisplayItem* DayPlanner::getDisplayItem(PlannerItem* item, int col, int row)
{
    if (!item || col < 0 || col >= columns().size()) return nullptr;
    if (row >= 0) return columnItems(col) ? columnItems(col)->find(item) : nullptr;
    if (row == -1) {
        PlannerLayout* list = allDayItems(groupOfColumn(col));
        return list ? list->find(item) : nullptr;
    }
    return nullptr;
}

void DayPlanner::bandRange(int col, int& firstDay, int& lastDay) const
{
    if (grouping() && groupBy() == grDate) {
        // By date the neighbouring columns belong to other resources, so an item lasting several
        // days is drawn once per day instead of as one bar.
        firstDay = lastDay = dayOfColumn(col);
    } else {
        firstDay = 0;
        lastDay = dayCount_ - 1;
    }
}

QRect DayPlanner::bandItemRect(PlannerDisplayItem* d, int group, int firstDay, int lastDay, bool& extendsBefore,
                                  bool& extendsAfter) const
{
    using PP = PlannerPaint;
    extendsBefore = false;
    extendsAfter = false;
    if (d->endSlot < firstDay || d->startSlot > lastDay) return PP::box(-1, -1, -1, -1);
    extendsBefore = d->startSlot < firstDay;
    extendsAfter = d->endSlot > lastDay;
    // Days outside the run are cut to its first and last day before the column is looked up, so
    // the index stays valid.
    const PlannerColumn* a = columns()[columnOf(qMax(d->startSlot, firstDay), group)];
    const PlannerColumn* b = columns()[columnOf(qMin(d->endSlot, lastDay), group)];
    // Lanes are LineHeight + 6 apart and boxes LineHeight + 4 high, which leaves 2 pixels between
    // them. getItemAt() repeats this sum and has to change with it.
    const int top = allDayRect().top() + (LineHeight + 6) * d->column + 2;
    const int bottom = top + LineHeight + 4;
    // The margin is 2 pixels at the item's start and 3 at its end, and none where the item goes
    // on, so a cut bar runs flush to the edge.
    if (rightToLeft()) {
        const int right = a->right - (extendsBefore ? 0 : 2);
        const int left = b->left + (extendsAfter ? 0 : 3);
        return PP::box(left, top, right, bottom);
    }
    const int left = a->left + (extendsBefore ? 0 : 2);
    const int right = b->right - (extendsAfter ? 0 : 3);
    return PP::box(left, top, right, bottom);
}

// row only tells band from body: each row from 0 up gives the same box, so painting passes 0.
// Other negative rows leave the box empty.
void DayPlanner::getDisplayItemRect(PlannerDisplayItem* d, int col, int row, bool& extendsBefore,
                                       bool& extendsAfter, QRect& rect)
{
    using PP = PlannerPaint;
    extendsBefore = false;
    extendsAfter = false;
    rect = PP::box(-1, -1, -1, -1);
    if (!d || col < 0 || col >= columns().size()) return;
    if (row == -1) {
        int firstDay = 0, lastDay = 0;
        bandRange(col, firstDay, lastDay);
        rect = bandItemRect(d, groupOfColumn(col), firstDay, lastDay, extendsBefore, extendsAfter);
        return;
    }
    if (row < 0) return;
    const PlannerColumn* c = columns()[col];
    const int w = c->right - c->left - 2;
    // In a column from 0 to 122, w is 120 and three lanes are 40 wide each; an item with column 1
    // and columnEnd 3 spans two and runs from 40 to 40 + 80 - 3 = 117.
    const int laneW = d->columnCount > 0 ? w / d->columnCount : w;
    const int span = d->column < d->columnEnd ? d->columnEnd - d->column : 1;
    int left, right;
    if (rightToLeft()) {
        right = c->right - laneW * d->column;
        left = right - laneW * span + 3;
    } else {
        left = c->left + laneW * d->column;
        right = left + laneW * span - 3;
    }
    const int first = qMax(d->startSlot, 0);
    const int last = qMin(d->endSlot, rowCount() - 1);
    const int rh = rowHeight(0);
    const int top = rh * (first - topRow()) + bodyRect().top();
    // One pixel short of the row's end, so the grid line below the item stays visible.
    const int bottom = rh * (last - topRow() + 1) + bodyRect().top() - 1;
    extendsBefore = d->startSlot < 0;
    extendsAfter = d->endSlot > rowCount() - 1;
    rect = PP::box(left, top, right, bottom);
}

PlannerItem* DayPlanner::getItemAt(int x, int y)
{
    using PP = PlannerPaint;
    const PlannerCell c = getCellAt(x, y);
    if (!isValidCell(c.col, c.row)) return nullptr;
    if (c.row >= 0) {
        PlannerLayout* list = columnItems(c.col);
        for (int i = 0; list && i < list->count(); ++i) {
            PlannerDisplayItem* d = list->get(i);
            if (!d->item || !d->item->visible()) continue;
            if (d->startSlot > c.row || c.row > d->endSlot) continue;
            bool before = false, after = false;
            QRect r;
            getDisplayItemRect(d, c.col, c.row, before, after, r);
            // The row test above settles the height, so only x is compared; the right border
            // itself lies outside the box.
            if (x >= r.left() && x < PP::rightOf(r)) return d->item;
        }
        return nullptr;
    }
    const int day = dayOfColumn(c.col);
    const PlannerColumn* col = columns()[c.col];
    PlannerLayout* list = allDayItems(groupOfColumn(c.col));
    const bool rtl = rightToLeft();
    for (int i = 0; list && i < list->count(); ++i) {
        PlannerDisplayItem* d = list->get(i);
        if (!d->item || !d->item->visible()) continue;
        if (d->startSlot > day || day > d->endSlot) continue;
        int left = col->left;
        int right = col->right;
        // The test covers a single column, so the margins apply only on the item's first and last
        // day; on the days between, the whole width counts.
        const int startIndent = d->startSlot == day ? 2 : 0;
        const int endIndent = d->endSlot == day ? 3 : 0;
        if (rtl) {
            right -= startIndent;
            left += endIndent;
        } else {
            left += startIndent;
            right -= endIndent;
        }
        const int top = allDayRect().top() + (LineHeight + 6) * d->column + 2;
        if (PP::box(left, top, right, top + LineHeight + 4).contains(x, y)) return d->item;
    }
    return nullptr;
}

// Returns 0 outside the item, 1 and 3 for the left and right edge in the band, 2 and 4 for the top
// and bottom edge in the grid, 5 for the strip and 6 for the rest.
int DayPlanner::getHitZone(PlannerItem* item, const QPoint& point)
{
    using PP = PlannerPaint;
    const PlannerCell c = getCellAt(point.x(), point.y());
    if (!item || !isValidCell(c.col, c.row)) return 0;
    bool before = false, after = false;
    QRect r;
    getItemRect(item, c.col, c.row, before, after, r);
    if (!r.contains(point)) return 0;
    const bool rtl = rightToLeft();
    if (c.row == -1) {
        // Right to left, the left edge is the item's end, so after is tested there. An edge cut
        // off by the shown range is not the item's own and counts as 6.
        if (point.x() < r.left() + 3) return (rtl ? after : before) ? 6 : 1;
        if (point.x() >= PP::rightOf(r) - 3) return (rtl ? before : after) ? 6 : 3;
        return 6;
    }
    // Tested before the strip, so the strip's corners belong to the top and bottom edges.
    if (point.y() < r.top() + 4 && !before) return 2;
    if (point.y() >= PP::bottomOf(r) - 4 && !after) return 4;
    if (rtl ? point.x() >= PP::rightOf(r) - 6 : point.x() < r.left() + 6) return 5;
    return 6;
}

bool DayPlanner::getCellTimes(int col, int row, PlanTime& startTime, PlanTime& endTime)
{
    if (!isValidCell(col, row)) return false;
    const PlanTime day = PlanTime::fromDate(columnDate(col));
    if (row == -1) {
        startTime = day;
        endTime = day.addDays(1);
        return true;
    }
    const qint64 slot = qint64(slotMinutes()) * PlanTime::MsPerMinute;
    startTime = day.addMs(slot * row);
    endTime = startTime.addMs(slot);
    return true;
}

QRect DayPlanner::getEditRect(PlannerItem* item, int col, int row)
{
    bool before = false, after = false;
    QRect r;
    getItemRect(item, col, row, before, after, r);
    if (r.width() <= 0 || r.height() <= 0) return QRect();
    r = r.intersected(row == -1 ? allDayRect() : bodyRect()).adjusted(2, 2, -2, -2);
    if (row != -1) {
        // Leaves out the 6-pixel status strip, which lies on the side where reading starts.
        if (rightToLeft()) r.setRight(r.right() - 5);
        else r.setLeft(r.left() + 5);
    }
    return r;
}

// ---- Texts ----------------------------------------------------------------------------------

QString DayPlanner::dateText(const QDate& day, int pattern) const
{
    const QLocale& zh = chineseLocale();
    switch (pattern) {
    case LongDayLongMonth:
        return zh.dayName(day.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(" %1 ").arg(day.day(), 2, 10, QLatin1Char('0'))
               + zh.monthName(day.month(), QLocale::LongFormat);
    case ShortDayLongMonth:
        return zh.dayName(day.dayOfWeek(), QLocale::ShortFormat) + QStringLiteral(" %1 ").arg(day.day(), 2, 10, QLatin1Char('0'))
               + zh.monthName(day.month(), QLocale::LongFormat);
    case ShortDayNumber:
        return zh.dayName(day.dayOfWeek(), QLocale::ShortFormat) + QStringLiteral(" %1").arg(day.day());
    default: return QString::number(day.day());
    }
}

int DayPlanner::headerPattern() const
{
    const int ncols = qMax(1, columns().size());
    const int divisor = grouping() && groupBy() == grDate ? resources().count() : ncols;
    // Roughly the characters that fit one heading: 600 pixels over 5 columns at 6 pixels a
    // character give 20, so the short day name with the day number is used.
    const int n = headerRect().width() / qMax(1, divisor) / qMax(1, aveCharWidth());
    if (n >= 37) return LongDayLongMonth;
    if (n >= 25) return ShortDayLongMonth;
    if (n < 8) return DayNumber;
    return ShortDayNumber;
}

QString DayPlanner::headerDateText(int col) const
{
    const QDate day = columnDate(col);
    QString text = dateText(day, headerPattern());
    if (columns().size() == 1) text += QStringLiteral(" 农历 ") + LunarDateText(day);
    return text;
}

QString DayPlanner::sideLabel(int row) const
{
    if (timeScale_ == ts1Hour) return QStringLiteral("%1:00").arg(row, 2, 10, QLatin1Char('0'));
    // Finer scales show the minute within the hour, as paintSide() draws the hour itself large
    // beside it: row 19 at half hours gives 570 % 60 = 30.
    return QStringLiteral("%1").arg((row * slotMinutes()) % 60, 2, 10, QLatin1Char('0'));
}

// ---- Painting -------------------------------------------------------------------------------

void DayPlanner::paintHeader(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    BasePlanner::paintHeader(p, rect);
    const int ncols = columns().size();
    if (ncols == 0) return;
    const bool grouped = grouping();
    // With two header lines the dates keep to the lower one, below the group names.
    const int textTop = grouped && headerLines() > 1 ? PP::bottomOf(rect) - (LineHeight + 7) : rect.top();
    const int pattern = headerPattern();
    const QString todayText = dateText(Clock::today(), pattern);
    p.setPen(palette().color(QPalette::ButtonText));
    if (!(grouped && groupBy() == grDate)) {
        for (int col = 0; col < ncols; ++col) {
            const PlannerColumn* c = columns()[col];
            const QRect box = PP::box(c->left, textTop, c->right, PP::bottomOf(rect)).adjusted(2, 3, -2, -3);
            const QDate day = columnDate(col);
            if (dateText(day, pattern) == todayText && day == Clock::today())
                PP::gradient(p, box, PP::named("clTeal"), Qt::white, false);
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, headerDateText(col));
        }
    }
    if (!grouped || headerLines() < 2) return;
    // k is the number of columns under one heading: by date the resources of a day, otherwise the
    // days of a resource.
    const int k = groupBy() == grDate ? resources().count() : dayCount_;
    const int groups = ncols / qMax(1, k);
    const bool rtl = rightToLeft();
    for (int g = 0; g < groups; ++g) {
        const PlannerColumn* a = columns()[g * k];
        const PlannerColumn* b = columns()[g * k + k - 1];
        // Right to left the first column lies furthest right, so the outer edges are found by
        // comparison.
        const int left = qMin(a->left, b->left);
        const int right = qMax(a->right, b->right);
        const QRect box = PP::box(left, rect.top(), right, rect.top() + LineHeight + 6);
        const QString text = groupBy() == grDate ? dateText(date_.addDays(g), pattern) : resources().items(g)->name();
        p.drawText(box.adjusted(2, 3, -2, -3), Qt::AlignCenter | Qt::TextSingleLine, text);
        if (g < groups - 1) PP::edge(p, box, PP::Etched, rtl ? PP::EdgeLeft : PP::EdgeRight, palette());
    }
}

void DayPlanner::paintSide(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    BasePlanner::paintSide(p, rect);
    const bool rtl = rightToLeft();
    const int ave = aveCharWidth();
    const int rh = rowHeight(0);
    const int perHour = slotsPerHour();
    const bool hourly = timeScale_ == ts1Hour;
    const int labelW = (hourly ? 7 : 4) * ave;
    const int tickW = (hourly ? 8 : 4) * ave;
    const int inner = rtl ? rect.left() : PP::rightOf(rect);
    // Measures a width from the edge next to the columns, which changes sides when reading right
    // to left. Only left and right of the result are meant; its height is 0.
    auto fromInner = [&](int width) {
        return rtl ? PP::box(inner, 0, inner + width, 0) : PP::box(inner - width, 0, inner, 0);
    };

    // The current time, when today is shown.
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    if (today >= date_ && today < date_.addDays(dayCount_)) {
        // Marks the ten minutes that hold the present time. With half-hour rows 18 pixels high the
        // mark is 6 high, and at 14:37 it starts 3 * 6 pixels below the top of row 28.
        const int tenMinutes = perHour * rh / 6;
        const int top = (now.time().hour() * perHour - topRow()) * rh + rect.top()
                        + tenMinutes * (now.time().minute() / 10);
        const QRect span = fromInner(8 * ave);
        PP::gradient(p, PP::box(span.left(), top, PP::rightOf(span), top + tenMinutes), QColor(Qt::yellow),
                     Qt::white, false);
    }

    const QColor shadow = PP::system(palette(), PP::BtnShadow);
    p.setPen(palette().color(QPalette::ButtonText));
    const int lastRow = qMin(rowCount() - 1, topRow() + rect.height() / qMax(1, rh) + 1);
    for (int row = topRow(); row <= lastRow; ++row) {
        const int top = (row - topRow()) * rh + rect.top();
        const QRect label = fromInner(labelW);
        p.drawText(PP::box(label.left(), top + 3, PP::rightOf(label), top + rh - 3),
                   Qt::AlignCenter | Qt::TextSingleLine, sideLabel(row));
        const int y = top + rh - 1;
        const QRect tick = fromInner(tickW);
        p.fillRect(PP::box(tick.left(), y, PP::rightOf(tick), y + 1), shadow);
        // Rows count from 0, so row + 1 divisible by perHour marks an hour's last row: with half
        // hours rows 1, 3 and 5.
        if (!hourly && (row + 1) % perHour == 0) {
            const int w = rect.width() - ave;
            const QRect full = fromInner(w);
            p.fillRect(PP::box(full.left(), y, PP::rightOf(full), y + 1), shadow);
        }
    }

    if (!hourly) {
        QFont big = font();
        // A font set in points reports -1 as its pixel size, so whichever unit is in use gets
        // doubled.
        if (big.pixelSize() > 0) big.setPixelSize(big.pixelSize() * 2);
        else big.setPointSizeF(big.pointSizeF() * 2);
        const QFontMetrics fm(big);
        const int boxW = fm.horizontalAdvance(QStringLiteral("00"));
        const int offset = (perHour * rh - fm.height()) / 2;
        p.setFont(big);
        for (int hour = 0; hour < 24; ++hour) {
            const int top = (hour * perHour - topRow()) * rh + rect.top() + offset;
            const QRect box = rtl ? PP::box(inner + 5 * ave, top, inner + 5 * ave + boxW, top + fm.height())
                                  : PP::box(inner - 5 * ave - boxW, top, inner - 5 * ave, top + fm.height());
            const QRect shown = box.intersected(rect);
            if (shown.isEmpty()) continue;
            // A number cut off at the top is aligned to the bottom of what remains, so it slides
            // out of view with its rows instead of staying at the border.
            const Qt::Alignment vertical = box.top() < rect.top() ? Qt::AlignBottom : Qt::AlignTop;
            p.drawText(shown, Qt::AlignRight | vertical | Qt::TextSingleLine,
                       QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
        }
        p.setFont(font());
    }

    // Up means that some item ends above the first visible row, down that some item starts below
    // the last, taken over the columns together.
    const bool up = minEndSlot_ < topRow();
    const bool down = topRow() + visibleRows() < maxStartSlot_;
    PP::scrollArrows(p, rect, rtl, down, up);
}

void DayPlanner::paintBody(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    const int ncols = columns().size();
    if (ncols == 0) {
        paintBackground(p, rect);
        return;
    }
    const bool rtl = rightToLeft();
    const int rh = rowHeight(0);
    const int slotMin = slotMinutes();
    const int startMin = activeDayStart_.hour() * 60 + activeDayStart_.minute();
    const int endMin = activeDayEnd_.hour() * 60 + activeDayEnd_.minute();
    // The start is rounded down to a whole row and the end up: at half hours an end of 17:45 gives
    // 35 + 1 = row 36, which is 18:00.
    const int workTop = (startMin / slotMin - topRow()) * rh + rect.top();
    const int workBottom = (endMin / slotMin + (endMin % slotMin ? 1 : 0) - topRow()) * rh + rect.top();
    const int bottom = PP::bottomOf(rect);
    const QColor gray = PP::named("clGray");
    const QColor highlight = PP::system(palette(), PP::Highlight);
    // The time selection shows only while the widget has the focus and no item is selected.
    const bool showCells = hasFocus() && selectedCount() == 0;
    const PlannerSelection sel = selection();
    const int lastRow = qMin(rowCount() - 1, topRow() + rect.height() / qMax(1, rh) + 1);

    for (int col = 0; col < ncols; ++col) {
        const PlannerColumn* c = columns()[col];
        const QColor color = c->backColor().isValid() ? c->backColor() : backgroundColor();
        const int areaLeft = rtl ? c->left : c->left + 6;
        const int areaRight = rtl ? c->right - 6 : c->right;
        // Three fills: before, within and after working hours. The limits are cut to the visible
        // area, since either border may be scrolled out of view.
        PP::cellFill(p, PP::box(areaLeft, rect.top(), areaRight, qMin(workTop, bottom)), true, false, color);
        PP::cellFill(p, PP::box(areaLeft, qMax(workTop, rect.top()), areaRight, qMin(workBottom, bottom)), true,
                     true, color);
        PP::cellFill(p, PP::box(areaLeft, qMax(workBottom, rect.top()), areaRight, bottom), true, false, color);

        if (showCells && col >= sel.left && col <= sel.right) {
            // The selection runs on through the days: the first column from sel.top down, columns
            // between in full, the last column down to sel.bottom. A top in the band (-1) starts
            // at row 0.
            const int a = col == sel.left ? qMax(sel.top, 0) : 0;
            const int b = col == sel.right ? sel.bottom : rowCount() - 1;
            if (b >= a)
                p.fillRect(PP::box(areaLeft, (a - topRow()) * rh + rect.top(), areaRight,
                                   (b - topRow() + 1) * rh + rect.top()),
                           highlight);
        }

        if (rtl) {
            p.fillRect(PP::box(c->right - 5, rect.top(), c->right, bottom), Qt::white);
            p.fillRect(PP::box(c->right - 6, rect.top(), c->right - 5, bottom), gray);
        } else {
            p.fillRect(PP::box(c->left, rect.top(), c->left + 5, bottom), Qt::white);
            p.fillRect(PP::box(c->left + 5, rect.top(), c->left + 6, bottom), gray);
        }

        const bool lastCol = col == ncols - 1;
        for (int row = topRow(); row <= lastRow; ++row) {
            const int y = (row - topRow() + 1) * rh + rect.top() - 1;
            int x1 = areaLeft;
            int x2 = areaRight;
            if (!lastCol) {
                if (rtl) x1 += 1;
                else x2 -= 1;
            }
            PP::gridLineFill(p, PP::box(x1, y, x2, y + 1), (row + 1) % slotsPerHour() == 0, color);
        }
        if (!lastCol) {
            const int x = rtl ? c->left : c->right - 1;
            p.fillRect(PP::box(x, rect.top(), x + 1, bottom), gray);
        }

        PlannerLayout* list = columnItems(col);
        for (int i = 0; list && i < list->count(); ++i) {
            PlannerDisplayItem* d = list->get(i);
            if (!d->item || !d->item->visible()) continue;
            bool before = false, after = false;
            QRect r;
            getDisplayItemRect(d, col, 0, before, after, r);
            if (PP::bottomOf(r) < rect.top() - rh || r.top() > bottom + rh) continue;
            paintTimedItem(p, d, col, rect);
        }
    }
}

void DayPlanner::paintTimedItem(QPainter& p, PlannerDisplayItem* d, int col, const QRect& clip)
{
    using PP = PlannerPaint;
    PlannerItem* item = d->item;
    bool before = false, after = false;
    QRect r;
    getDisplayItemRect(d, col, 0, before, after, r);
    const bool selected = isSelected(item);
    const bool hot = item == hotItem();
    // A true result means the hook has dealt with the item, and the built-in look is skipped.
    if (doDrawItem(item, p, clip, hot, selected, after, before, r)) return;
    const bool rtl = rightToLeft();
    const int rh = rowHeight(0);
    const QColor gray = PP::named("clGray");
    const QColor highlight = PP::system(palette(), PP::Highlight);
    const QRect strip = rtl ? PP::box(PP::rightOf(r) - 6, r.top(), PP::rightOf(r), PP::bottomOf(r))
                            : PP::box(r.left(), r.top(), r.left() + 6, PP::bottomOf(r));
    const QRect text = rtl ? PP::box(r.left(), r.top(), PP::rightOf(r) - 6, PP::bottomOf(r))
                           : PP::box(r.left() + 6, r.top(), PP::rightOf(r), PP::bottomOf(r));
    PP::framedFill(p, strip, gray, Qt::white);
    QRect busy = strip;
    // Slots are whole rows, so the fractions narrow the strip to the true times: with rows of 20
    // pixels a startFraction of 0.5 moves its top down by 10. An edge cut by the day is left
    // alone.
    if (!before) busy.setTop(busy.top() + int(rh * d->startFraction));
    if (!after) busy.setBottom(busy.bottom() - int((1.0 - d->endFraction) * rh));
    if (busy.height() > 0) {
        PP::statusStripFill(p, busy, item->busyStatus());
        PP::drawFrame(p, busy, gray);
    }
    PP::gradient(p, text, item->color().isValid() ? item->color() : QColor(Qt::white), Qt::white, false);
    if (selected) {
        PP::drawFrame(p, r, highlight);
        PP::drawFrame(p, r.adjusted(1, 1, -1, -1), highlight);
    } else {
        PP::drawFrame(p, r, gray);
    }
    if (hot) {
        const int inset = selected ? 2 : 1;
        PP::glow(p, r.adjusted(inset, inset, -inset, -inset));
    }
    QRect area = text.adjusted(2, 1, -2, -1);
    PP::icons(p, area, rtl, item->icons(), itemSource() ? itemSource()->images() : nullptr);
    area.adjust(0, 1, 0, -1);
    QFont f = font();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(item->progress() == 100);
    // save() and restore() confine the clip, font and pen to the caption; the shadow drawn after
    // it would otherwise be clipped to the text area.
    p.save();
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.setClipRect(area, Qt::IntersectClip);
    p.drawText(area, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextWordWrap, item->displayCaption());
    p.restore();
    PP::shadow(p, r);
}

void DayPlanner::paintAllDay(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    BasePlanner::paintAllDay(p, rect);
    const int groups = int(allDayLists_.size());
    const bool byDate = grouping() && groupBy() == grDate;
    // A band of many lines reaches below the window: its lines out of view
    // are not drawn.
    const QRect shown = rect.intersected(viewport()->rect());
    for (int g = 0; g < groups; ++g) {
        PlannerLayout* list = allDayItems(g);
        // By date each day is a run of its own, because the columns of one resource do not lie
        // side by side and cannot be joined into one bar.
        const int runs = byDate ? dayCount_ : 1;
        for (int run = 0; run < runs; ++run) {
            const int firstDay = byDate ? run : 0;
            const int lastDay = byDate ? run : dayCount_ - 1;
            for (int i = 0; list && i < list->count(); ++i) {
                PlannerDisplayItem* d = list->get(i);
                if (!d->item || !d->item->visible()) continue;
                bool before = false, after = false;
                const QRect r = bandItemRect(d, g, firstDay, lastDay, before, after);
                // Skips items outside this run, whose box is empty, and lanes that do not fit the
                // band.
                if (r.width() <= 0 || PP::bottomOf(r) > PP::bottomOf(rect) || !r.intersects(shown)) continue;
                paintBandItem(p, d, r, before, after, rect);
            }
        }
    }
}

void DayPlanner::paintBandItem(QPainter& p, PlannerDisplayItem* d, const QRect& r, bool before, bool after,
                                  const QRect& clip)
{
    using PP = PlannerPaint;
    PlannerItem* item = d->item;
    const bool selected = isSelected(item);
    const bool hot = item == hotItem();
    if (doDrawItem(item, p, clip, hot, selected, after, before, r)) return;
    const QColor highlight = PP::system(palette(), PP::Highlight);
    PP::gradient(p, r, Qt::white, item->color().isValid() ? item->color() : QColor(Qt::white), true);
    if (selected) {
        PP::drawFrame(p, r, highlight);
        PP::drawFrame(p, r.adjusted(1, 1, -1, -1), highlight);
    } else {
        PP::drawFrame(p, r, PP::named("clGray"));
    }
    if (hot) PP::glow(p, r.adjusted(1, 1, -1, -1));
    QRect area = r.adjusted(2, 1, -2, -1);
    const bool rtl = rightToLeft();
    PP::icons(p, area, rtl, item->icons(), itemSource() ? itemSource()->images() : nullptr);
    const QColor textColor = palette().color(QPalette::WindowText);
    p.save();
    p.setPen(textColor);
    p.setClipRect(area, Qt::IntersectClip);
    p.drawText(area, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, item->displayCaption());
    p.restore();
    if (item->progress() == 100) {
        // A two-pixel bar across the box at mid height marks a finished item here, where
        // paintTimedItem() strikes out the caption's font instead.
        const int mid = r.top() + r.height() / 2 - 1;
        p.fillRect(PP::box(r.left() + 1, mid, PP::rightOf(r) - 1, mid + 2), textColor);
    }
}
