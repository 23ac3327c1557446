/*
 * Shows one month as a grid of six weeks, repeated downwards or sideways per resource when
 * grouping is on. recalcMonth derives the grid's dates, its row and column counts and one
 * PlannerLayout per week and group, then has rebuildDisplay fill these lists. getDisplayItemRect
 * turns a list entry into pixels, for painting and for hit tests alike. paintBody also records
 * where bars did not fit, in moreMarks_ and moreCounts_, so what getItemAt and moreCount know of
 * them dates from the last paint. A new month, week start or grouping has to pass through
 * recalcMonth before cells are asked for.
 */
#include "schedule/MonthPlanner.h"

#include "core/LunarCalendar.h"
#include "platform/Clock.h"
#include "schedule/PlannerPaint.h"
#include "schedule/PlannerItemSource.h"
#include "schedule/PlannerLayout.h"
#include "schedule/PlannerItem.h"

#include <QLocale>
#include <array>
#include <climits>
#include <QPainter>
#include <QVarLengthArray>

namespace {

const QLocale& monthGridLocale()
{
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

// 0 Sunday .. 6 Saturday.
int monthGridWeekday(const QDate& date) { return date.dayOfWeek() % 7; }

// The day numbers addWorkDay and friends take: 1 Monday .. 6 Saturday, 0 or 7 Sunday.
int workDayOfNumber(int day)
{
    // The result serves as a bit number in workWeeks_ and as a week start; on -1 the callers do
    // nothing.
    if (day == 0 || day == 7) return wSunday;
    if (day >= 1 && day <= 6) return day;
    return -1;
}

} // namespace

MonthPlanner::MonthPlanner(QWidget* parent) : BasePlanner(parent)
{
    const QDate today = Clock::today();
    // Has to be a valid date before recalcMonth runs: an invalid one has weekday 0 however far it
    // is moved, and the search for the first grid day would never end when the week starts on
    // another day.
    firstOfMonth_ = QDate(today.year(), today.month(), 1);
    resize(160, 120);
    setSelectionByTime(false);
    setHeaderLines(1);
    setAllDayLines(0);
    setFooterLines(0);
    setFitRows(true);
    setWeekStart(wsSunday);
    recalcMonth();
}

MonthPlanner::~MonthPlanner() = default;

// ---- Properties -----------------------------------------------------------------------

void MonthPlanner::setMonth(int value) { showMonthOf(QDate(year(), value, 1)); }

void MonthPlanner::setYear(int value) { showMonthOf(QDate(value, month(), 1)); }

void MonthPlanner::setShowChinaDate(bool value)
{
    if (showChinaDate_ == value) return;
    showChinaDate_ = value;
    recalcMonth();
}

void MonthPlanner::setShowChina(bool value)
{
    if (showChina_ == value) return;
    showChina_ = value;
    recalcMonth();
}

// Bit n stands for weekday n with Sunday as 0, as paintBody tests it, so Monday to Friday is 2 + 4
// + 8 + 16 + 32 = 62.
void MonthPlanner::setWorkWeeks(PlannerWorkWeeks value)
{
    if (workWeeks_ == value) return;
    workWeeks_ = value;
    recalcMonth();
}

void MonthPlanner::showMonthOf(const QDate& date)
{
    if (!date.isValid()) return;
    if (date.year() == year() && date.month() == month()) return;
    firstOfMonth_ = QDate(date.year(), date.month(), 1);
    // recalcMonth comes first because it sets the startDate_ and endDate_ that the request is made
    // for.
    recalcMonth();
    requestRange(PlanTime::fromDate(startDate_), PlanTime::fromDate(endDate_));
}

void MonthPlanner::addWorkDay(int day)
{
    const int d = workDayOfNumber(day);
    if (d < 0) return;
    workWeeks_ |= 1 << d;
    recalcMonth();
}

void MonthPlanner::removeWorkDay(int day)
{
    const int d = workDayOfNumber(day);
    if (d < 0) return;
    workWeeks_ &= ~(1 << d);
    recalcMonth();
}

void MonthPlanner::setFirstDayOfWeek(int day)
{
    const int d = workDayOfNumber(day);
    if (d < 0) return;
    setWeekStart(PlannerWeekStart(d));
    recalcMonth();
}

void MonthPlanner::weekStartChanged()
{
    recalcMonth();
    BasePlanner::weekStartChanged();
}

void MonthPlanner::updateColumns()
{
    recalcMonth();
    BasePlanner::updateColumns();
}

// ---- Grid ---------------------------------------------------------------------------------

QDate MonthPlanner::cellDate(int col, int row) const
{
    // The remainders fold all groups onto the same 42 days: by resource, column 9 in row 1 is 1 *
    // 7 + 2 = 9 days after startDate_; by date, column 3 in row 8 is 2 * 7 + 3 = 17 days after.
    return startDate_.addDays((row % 6) * 7 + col % 7);
}

// Gives the cell in the first group. endDate_ is the day after the last cell, and the validity
// test is needed since daysTo returns 0 for an invalid date.
bool MonthPlanner::getCellOfDate(int& col, int& row, const QDate& date) const
{
    const qint64 diff = startDate_.daysTo(date);
    if (!date.isValid() || diff < 0 || date >= endDate_) return false;
    col = int(diff % 7);
    row = int(diff / 7);
    return true;
}

bool MonthPlanner::cellHasMore(int col, int row) const
{
    if (col < 0 || col > 6 || row < 0 || row > 5) return false;
    return !moreMarkRect(col, row).isEmpty();
}

int MonthPlanner::moreCount(int col, int row) const
{
    if (col < 0 || col > 6 || row < 0 || row > 5) return 0;
    const int index = row * moreCols_ + col;
    return index < moreCounts_.size() ? moreCounts_[index] : 0;
}

// Empty until paintBody has found a bar that does not fit in this cell; recalcMonth clears the
// marks again.
QRect MonthPlanner::moreMarkRect(int col, int row) const
{
    if (col < 0 || col > 6 || row < 0 || row > 5) return QRect();
    const int index = row * moreCols_ + col;
    return index < moreMarks_.size() ? moreMarks_[index] : QRect();
}

int MonthPlanner::groupOfCell(int col, int row) const
{
    if (!grouping()) return 0;
    return groupBy() == grDate ? row / 6 : col / 7;
}

// The lists hold six weeks of the first group, then six of the next. By resource, column 9 in row
// 2 is week 2 of group 1, list 2 + 6 = 8; by date, the cells of row 8 use that list.
int MonthPlanner::listOfCell(int col, int row) const { return row % 6 + 6 * groupOfCell(col, row); }

// The pointer belongs to lists_ and ends when recalcMonth drops the list. An index out of range
// gives null, which the callers test.
PlannerLayout* MonthPlanner::weekItems(int index) const
{
    ensureDisplay();
    return index >= 0 && index < int(lists_.size()) ? lists_[size_t(index)].get() : nullptr;
}

void MonthPlanner::recalcMonth()
{
    // Steps back to the week start on or before the 1st. January 2024 with a Sunday start gives 31
    // December 2023, so indexOfFirst_ is 1 and startDay_ 31, and endDate_ is 11 February, the
    // first day past the grid. Six weeks hold any month: at most 6 days come before the 1st, and 6
    // + 31 = 37 is below 42.
    QDate start = firstOfMonth_;
    while (monthGridWeekday(start) != int(weekStart())) start = start.addDays(-1);
    startDate_ = start;
    endDate_ = start.addDays(42);
    indexOfFirst_ = int(startDate_.daysTo(firstOfMonth_));
    daysInMonth_ = firstOfMonth_.daysInMonth();
    startDay_ = startDate_.day();

    const bool grouped = grouping();
    const int n = grouped ? resources().count() : 1;
    int rows = 6, cols = 7, headerLines = 1, sideChars = 0;
    if (grouped && groupBy() == grDate) {
        rows = 6 * n;
        sideChars = 3;
    } else if (grouped && groupBy() == grResource) {
        cols = 7 * n;
        headerLines = 2;
    }
    setHeaderLines(headerLines);
    setSideChars(sideChars);
    setRowCount(rows);
    if (columns().size() != cols) {
        columns().setCount(cols);
        updateLayout();
    }
    moreCols_ = cols;
    // Marks found for the old grid no longer belong to these cells; fill also sets the new size.
    moreMarks_.fill(QRect(), rows * cols);
    moreCounts_.fill(0, rows * cols);

    // The loop adds lists, as resize alone would add null pointers; resize then drops those of
    // groups that are gone.
    const int lists = 6 * n;
    while (int(lists_.size()) < lists) lists_.push_back(std::make_unique<PlannerLayout>());
    lists_.resize(size_t(lists));
    for (int g = 0; g < n; ++g) {
        for (int i = 0; i < 6; ++i) {
            PlannerLayout* list = lists_[size_t(i + 6 * g)].get();
            list->beginUpdate();
            // Slots are days counted from the week's first day, so 0 to 6 lie in the week, a
            // negative start slot means that the item began earlier and an end slot above 6 that
            // it goes on.
            list->setOrigin(PlanTime::fromDate(startDate_.addDays(7 * i)));
            list->setSlotLength(PlanTime::MsPerDay);
            list->endUpdate();
        }
    }
    rebuildDisplay();
}

void MonthPlanner::sourceChanged()
{
    BasePlanner::sourceChanged();
    rebuildDisplay();
    requestRange(PlanTime::fromDate(startDate_), PlanTime::fromDate(endDate_));
}

void MonthPlanner::addDisplayItem(PlannerItem* item, const QString& resource, qint64 offset)
{
    if (!acceptsItem(item)) return;
    int group = 0;
    if (grouping()) {
        group = resources().indexOfName(resource);
        // While grouping, an item whose resource has no group is not shown.
        if (group < 0) return;
    }
    const PlanTime s = item->startTime().addMs(offset);
    const PlanTime e = item->endTime().addMs(offset);
    const PlanTime gridStart = PlanTime::fromDate(startDate_);
    // An item joins the list of each week it touches, so one from Saturday to Monday gets two
    // entries under a Sunday start. The end is exclusive: an item that ends at midnight as a week
    // begins stays out of that week.
    for (int week = 0; week < 6; ++week) {
        const PlanTime first = gridStart.addDays(7 * week);
        if (e > first && s < first.addDays(7))
            if (PlannerLayout* list = weekItems(week + 6 * group)) list->add(item, offset);
    }
}

void MonthPlanner::rebuildDisplay()
{
    if (deferDisplay()) return;
    for (auto& list : lists_) {
        list->beginUpdate();
        list->clear();
    }
    const PlanTime gridStart = PlanTime::fromDate(startDate_);
    const PlanTime gridEnd = PlanTime::fromDate(endDate_);
    forEachShownItem(gridStart, gridEnd, [this](PlannerItem* item, const QString& resource, qint64 offset) {
        addDisplayItem(item, resource, offset);
    });
    for (auto& list : lists_) list->endUpdate();
    viewport()->update();
}

// ---- Geometry ---------------------------------------------------------------------------------

bool MonthPlanner::sameDateTimed(const PlannerItem* item) const
{
    return !item->allDay() && item->startTime().dayNumber() == item->endTime().dayNumber();
}

int MonthPlanner::rowBottom(int row) const { return bodyRect().top() + rowTop(row) + rowHeight(row); }

bool MonthPlanner::barFits(const QRect& bar, int row) const
{
    // The strict comparison keeps the bar off the grey line on the row's last pixel.
    return bar.width() > 0 && PlannerPaint::bottomOf(bar) < rowBottom(row);
}

PlannerDisplayItem* MonthPlanner::getDisplayItem(PlannerItem* item, int col, int row)
{
    if (!item || !isValidCell(col, row) || row < 0) return nullptr;
    PlannerLayout* list = weekItems(listOfCell(col, row));
    return list ? list->find(item) : nullptr;
}

// The column picks the group and not a day: the rectangle covers all the days of the week that the
// item takes. An entry with nothing to show in the week leaves the -1 rectangle, which callers
// tell by its width.
void MonthPlanner::getDisplayItemRect(PlannerDisplayItem* d, int col, int row, bool& extendsBefore,
                                         bool& extendsAfter, QRect& rect)
{
    using PP = PlannerPaint;
    extendsBefore = false;
    extendsAfter = false;
    rect = PP::box(-1, -1, -1, -1);
    if (!d || !isValidCell(col, row) || row < 0) return;
    // The first LineHeight of the cell belongs to the day number. Lanes follow at steps of
    // LineHeight + 4 pixels and bars are LineHeight + 2 high, so 2 pixels stay free between them;
    // with a LineHeight of 14, lane 1 would run from 32 to 48 below the row's top.
    const int top = rowTop(row) + bodyRect().top() + LineHeight + (LineHeight + 4) * d->column;
    const int bottom = top + LineHeight + 2;
    const int shift = grouping() && groupBy() == grResource ? 7 * (col / 7) : 0;
    // An item from slot -2 to 1 is drawn over columns 0 and 1 and sets extendsBefore: its left end
    // touches the column edge, while its right end stops 4 pixels short of the column's right. In
    // the second resource group, shift moves this to columns 7 and 8.
    const int f = qMax(d->startSlot, 0) + shift;
    const int e = qMin(d->endSlot, 6) + shift;
    if (f - shift > 6 || e - shift < 0) return;
    extendsBefore = d->startSlot < 0;
    extendsAfter = d->endSlot > 6;
    const PlannerColumn* first = columns()[f];
    const PlannerColumn* last = columns()[e];
    if (rightToLeft()) {
        const int right = first->right - (extendsBefore ? 0 : 3);
        const int left = last->left + 1 + (extendsAfter ? 0 : 3);
        rect = PP::box(left, top, right, bottom);
    } else {
        const int left = first->left + (extendsBefore ? 0 : 3);
        const int right = last->right - 1 - (extendsAfter ? 0 : 3);
        rect = PP::box(left, top, right, bottom);
    }
}

PlannerItem* MonthPlanner::getItemAt(int x, int y)
{
    const PlannerCell c = getCellAt(x, y);
    if (!isValidCell(c.col, c.row) || c.row < 0) return nullptr;
    // The "more" mark lies on top of the bars: a click there is the mark's.
    if (moreMarkRect(c.col, c.row).contains(x, y)) return nullptr;
    PlannerLayout* list = weekItems(listOfCell(c.col, c.row));
    for (int i = 0; list && i < list->count(); ++i) {
        PlannerDisplayItem* d = list->get(i);
        if (!d->item || !d->item->visible()) continue;
        bool before = false, after = false;
        QRect r;
        getDisplayItemRect(d, c.col, c.row, before, after, r);
        if (r.contains(x, y)) return d->item;
    }
    return nullptr;
}

int MonthPlanner::getHitZone(PlannerItem* item, const QPoint& point)
{
    using PP = PlannerPaint;
    const PlannerCell c = getCellAt(point.x(), point.y());
    if (!item || !isValidCell(c.col, c.row) || c.row < 0) return 0;
    bool before = false, after = false;
    QRect r;
    getItemRect(item, c.col, c.row, before, after, r);
    if (!barFits(r, c.row) || !r.contains(point)) return 0;
    const bool rtl = rightToLeft();
    const int ave = aveCharWidth();
    if (sameDateTimed(item)) {
        // A bar within one day has a front part for its time, six average characters wide, once it
        // is wider than nine; a narrower bar answers 6 all over.
        if (r.width() > 9 * ave) {
            const bool inPrefix = rtl ? point.x() >= PP::rightOf(r) - 6 * ave : point.x() < r.left() + 6 * ave;
            return inPrefix ? 5 : 6;
        }
        return 6;
    }
    // The outer 3 pixels count as an end only where the item really starts or stops there; at an
    // end that runs on into another week they answer 6. Right to left, the left end is the item's
    // later one, so after is asked there.
    if (point.x() < r.left() + 3) return (rtl ? after : before) ? 6 : 1;
    if (point.x() >= PP::rightOf(r) - 3) return (rtl ? before : after) ? 6 : 3;
    return 6;
}

bool MonthPlanner::getCellTimes(int col, int row, PlanTime& startTime, PlanTime& endTime)
{
    if (!isValidCell(col, row) || row < 0) return false;
    startTime = PlanTime::fromDate(cellDate(col, row));
    endTime = startTime.addDays(1);
    return true;
}

PlannerResource* MonthPlanner::getCellResource(int col, int row)
{
    if (!grouping() || !isValidCell(col, row) || row < 0) return nullptr;
    if (groupBy() == grDate) return resources().items(row / 6);
    if (groupBy() == grResource) return resources().items(col / 7);
    return nullptr;
}

QRect MonthPlanner::getEditRect(PlannerItem* item, int col, int row)
{
    bool before = false, after = false;
    QRect r;
    getItemRect(item, col, row, before, after, r);
    if (r.width() <= 0 || r.height() <= 0) return QRect();
    r = r.intersected(bodyRect()).adjusted(1, 1, -1, -1);
    // The two pixels taken off above are added back to match the nine-character test in
    // getHitZone; the editor then leaves the time part uncovered.
    if (sameDateTimed(item) && r.width() + 2 > 9 * aveCharWidth()) {
        if (rightToLeft()) r.setRight(r.right() - 6 * aveCharWidth());
        else r.setLeft(r.left() + 6 * aveCharWidth());
    }
    return r;
}

// The fields are set before the base version runs, so that it sees them. Without grouping
// getCellResource gives null and the resource stays as it is.
void MonthPlanner::doNewItem(PlannerItem* item)
{
    if (resources().count() > 0) {
        if (const PlannerResource* r = getCellResource(selection().left, selection().top))
            item->setResource(r->name());
    }
    if (filter() & flAllDay) item->setAllDay(true);
    BasePlanner::doNewItem(item);
}

QString MonthPlanner::barCaption(const PlannerItem* item, int barWidth) const
{
    // The time and its blank make six characters, as in "09:05 ", for which getHitZone and
    // getEditRect reserve six average character widths.
    if (!item->allDay() && barWidth > 9 * aveCharWidth())
        return item->startTime().time().toString(QStringLiteral("hh:mm ")) + item->displayCaption();
    return item->displayCaption();
}

// ---- Painting -----------------------------------------------------------------------------------

void MonthPlanner::paintHeader(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    BasePlanner::paintHeader(p, rect);
    const int ncols = columns().size();
    if (ncols == 0) return;
    p.setPen(palette().color(QPalette::ButtonText));
    const bool rtl = rightToLeft();
    if (grouping() && groupBy() == grResource) {
        const int groups = resources().count();
        for (int g = 0; g < groups && 7 * g + 6 < ncols; ++g) {
            const PlannerColumn* a = columns()[7 * g];
            const PlannerColumn* b = columns()[7 * g + 6];
            // Right to left, the group's first column is its rightmost, so the outer edges come
            // from the smaller and the larger values.
            int left = qMin(a->left, b->left);
            int right = qMax(a->right, b->right);
            if (rtl) left -= 1;
            else right += 1;
            const QRect box = PP::box(left, rect.top(), right, rect.top() + LineHeight + 6);
            p.drawText(box.adjusted(0, 3, 0, -3), Qt::AlignCenter | Qt::TextSingleLine, resources().items(g)->name());
            if (g < groups - 1) PP::edge(p, box, PP::Etched, rtl ? PP::EdgeLeft : PP::EdgeRight, palette());
        }
    }
    const int lineTop = PP::bottomOf(rect) - (LineHeight + 6);
    for (int i = 0; i < ncols; ++i) {
        const PlannerColumn* c = columns()[i];
        p.drawText(PP::box(c->left, lineTop + 2, c->right, PP::bottomOf(rect) - 2),
                   Qt::AlignCenter | Qt::TextSingleLine, headerDayName(i));
    }
}

QString MonthPlanner::headerDayName(int col) const
{
    const int ncols = qMax(1, columns().size());
    const bool longNames = headerRect().width() / ncols > 10 * aveCharWidth();
    const int weekday = (col % 7 + int(weekStart())) % 7; // 0 Sunday
    // QLocale numbers the days 1 for Monday to 7 for Sunday, hence 0 becomes 7. With a Monday
    // start, column 6 gives (6 + 1) % 7 = 0 and so Sunday.
    return monthGridLocale().dayName(weekday == 0 ? 7 : weekday, longNames ? QLocale::LongFormat : QLocale::ShortFormat);
}

void MonthPlanner::paintSide(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    BasePlanner::paintSide(p, rect);
    if (rect.width() <= 0 || resources().count() == 0 || !grouping() || groupBy() != grDate) return;
    const bool rtl = rightToLeft();
    const QRect clip = rect.adjusted(2, 2, -2, -2);
    p.setPen(palette().color(QPalette::ButtonText));
    for (int g = 0; g < resources().count(); ++g) {
        const int top = bodyRect().top() + rowTop(6 * g);
        const int bottom = bodyRect().top() + rowTop(6 * g + 5) + rowHeight(6 * g + 5);
        const int mid = (top + bottom) / 2;
        // Saved and restored for each group, as the moves and turns would otherwise add up.
        p.save();
        p.setClipRect(clip, Qt::IntersectClip);
        const int x = rtl ? PP::rightOf(rect) - 16 : rect.left() + 16;
        // The origin moves to the middle of the group's height and the text is turned, so that
        // this height becomes the length the name is centred in. It reads upwards, or downwards
        // when right to left.
        p.translate(x, mid);
        p.rotate(rtl ? 90 : -90);
        const int len = bottom - top;
        p.drawText(QRect(-len / 2, -LineHeight, len, LineHeight), Qt::AlignCenter | Qt::TextSingleLine,
                   resources().items(g)->name());
        p.restore();
        if (g < resources().count() - 1)
            PP::edge(p, PP::box(rect.left(), top, PP::rightOf(rect), bottom), PP::Etched, PP::EdgeBottom, palette());
    }
}

void MonthPlanner::paintBody(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    const int ncols = columns().size();
    if (ncols == 0) {
        paintBackground(p, rect);
        return;
    }
    const bool rtl = rightToLeft();
    const QColor gray = PP::named("clGray");
    const QColor highlight = PP::system(palette(), PP::Highlight);
    const QColor highlightText = PP::system(palette(), PP::HighlightText);
    const QColor textColor = palette().color(QPalette::WindowText);
    const QDate today = Clock::today();
    const bool noItemSelected = selectedCount() == 0;
    moreMarks_.fill(QRect(), rowCount() * ncols);
    moreCounts_.fill(0, rowCount() * ncols);
    moreCols_ = ncols;
    const BarText barText(font());
    const int rows = rowCount();

    for (int row = 0; row < rows; ++row) {
        const int top = rect.top() + rowTop(row);
        const int bottom = top + rowHeight(row);
        for (int col = 0; col < ncols; ++col) {
            const PlannerColumn* c = columns()[col];
            const QRect cell = PP::box(c->left, top, c->right, bottom);
            const QDate d = cellDate(col, row);
            const int index = (row % 6) * 7 + col % 7;
            // January 2024 with a Sunday start has indexOfFirst_ 1, startDay_ 31 and 31 days:
            // index 0 shows 31, index 1 shows 1 + 1 - 1 = 1, and index 32 shows 33 - 32 = 1 for 1
            // February.
            int number;
            if (index < indexOfFirst_) number = startDay_ + index;
            else if (index < indexOfFirst_ + daysInMonth_) number = index + 1 - indexOfFirst_;
            else number = index + 1 - (indexOfFirst_ + daysInMonth_);
            const bool inMonth = d.month() == firstOfMonth_.month() && d.year() == firstOfMonth_.year();
            QColor color = backgroundColor();
            if (grouping()) {
                const PlannerResource* r = resources().items(groupOfCell(col, row));
                if (r && r->color().isValid()) color = r->color();
            }
            PP::cellFill(p, cell, workWeeks_ & (1 << monthGridWeekday(d)), inMonth, color);

            const QRect strip = PP::box(cell.left() + 1, cell.top() + 1, PP::rightOf(cell) - 1, cell.top() + 1 + LineHeight);
            QColor numberColor = textColor;
            // The cell selection shows only while no item is selected, so a cell and an item are
            // not highlighted together.
            if (noItemSelected && isCellSelected(col, row)) {
                p.fillRect(strip, highlight);
                numberColor = highlightText;
            }
            if (d == today) PP::gradient(p, strip, PP::named("clTeal"), Qt::white, false);
            p.setPen(numberColor);
            p.drawText(strip, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(number));
            if (showChinaDate_) {
                int kind = 2;
                const QString label = LunarCellLabel(d, kind);
                p.setPen(kind == 0 ? PP::named("clRed") : PP::system(palette(), PP::BtnShadow));
                p.drawText(strip, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
            }
            if (col < ncols - 1) {
                const int x = rtl ? cell.left() : PP::rightOf(cell) - 1;
                p.fillRect(PP::box(x, cell.top(), x + 1, PP::bottomOf(cell)), gray);
            }
            if (row < rows - 1) p.fillRect(PP::box(cell.left(), bottom - 1, PP::rightOf(cell), bottom), gray);
        }

        // The row's bars, per list of the row.
        const int groups = grouping() && groupBy() == grResource ? resources().count() : 1;
        // By resource, one row crosses several lists, one per group of seven columns; by date, the
        // row belongs to a single group.
        for (int g = 0; g < groups; ++g) {
            const int col0 = 7 * g;
            if (col0 >= ncols) break;
            PlannerLayout* list = weekItems(listOfCell(col0, row));
            // The marks are drawn after the row's bars, on top of them, where
            // a click reaches them; each place once, however many items it
            // stands for.
            // Each place counts the items it stands for ("+3").
            QVarLengthArray<std::pair<QRect, int>, 8> marks;
            // Bars whose marks would land on the same spot share one, told by its top left corner,
            // and add to its count.
            auto addMark = [&marks, rtl](const QRect& mark) {
                const QPoint at = PP::moreMarkRect(mark, rtl).topLeft();
                for (auto& m : marks)
                    if (PP::moreMarkRect(m.first, rtl).topLeft() == at) {
                        ++m.second;
                        return;
                    }
                marks.append({mark, 1});
            };
            // A bar's lane gives its height; the days it covers (its slots
            // clamped to the week, before and after it) give its width and so
            // the place of its mark, kept per span for the many bars of a
            // full week row that do not fit.
            const int firstBarBottom = bodyRect().top() + rowTop(row) + 2 * LineHeight + 2;
            const int barsEnd = rowBottom(row);
            struct SpanMark {
                bool known = false;
                bool shown = false; // the bar has a width
                bool marked = false; // its mark joined its cell's marks
                int startCol = 0;
                QRect mark;
                QRect markRect;
            };
            // Both slots are clamped to -1..7, nine values each, which makes 9 * 9 = 81 keys. A
            // bar from slot 1 that goes on past the week has (1 + 1) * 9 + 7 + 1 = 26. The table
            // is per row and group because the rectangles depend on both.
            std::array<SpanMark, 81> spans{};
            for (int i = 0; list && i < list->count(); ++i) {
                PlannerDisplayItem* item = list->get(i);
                if (!item->item || !item->item->visible()) continue;
                if (firstBarBottom + (LineHeight + 4) * item->column >= barsEnd) {
                    // Below the cell: only its mark.
                    const int key = (qBound(-1, item->startSlot, 7) + 1) * 9 + qBound(-1, item->endSlot, 7) + 1;
                    SpanMark& span = spans[size_t(key)];
                    if (!span.known) {
                        bool before = false, after = false;
                        QRect bar;
                        getDisplayItemRect(item, col0, row, before, after, bar);
                        span.known = true;
                        span.shown = bar.width() > 0;
                        span.startCol = qMin(qMax(item->startSlot, 0), 6);
                        span.mark = rtl ? PP::box(PP::rightOf(bar) - 20, top, PP::rightOf(bar) + 5, bottom)
                                        : PP::box(bar.left(), top, PP::rightOf(bar), bottom);
                        span.markRect = PP::moreMarkRect(span.mark, rtl);
                    }
                    if (!span.shown) continue;
                    // The hidden item counts for the first day it covers in this week, not for the
                    // later ones.
                    const int flag = row * ncols + col0 + span.startCol;
                    if (flag < moreCounts_.size()) ++moreCounts_[flag];
                    // Joining the same mark to the same cell again changes nothing.
                    if (!span.marked) {
                        span.marked = true;
                        if (flag < moreMarks_.size()) moreMarks_[flag] |= span.markRect;
                    }
                    addMark(span.mark);
                    continue;
                }
                bool before = false, after = false;
                QRect bar;
                getDisplayItemRect(item, col0, row, before, after, bar);
                if (bar.width() <= 0) continue;
                if (barFits(bar, row)) {
                    paintBar(p, item, bar, before, after, rect, barText);
                } else {
                    const int startCol = qMin(qMax(item->startSlot, 0), 6);
                    const int flag = row * ncols + col0 + startCol;
                    const QRect mark = rtl ? PP::box(PP::rightOf(bar) - 20, top, PP::rightOf(bar) + 5, bottom)
                                           : PP::box(bar.left(), top, PP::rightOf(bar), bottom);
                    const QRect markRect = PP::moreMarkRect(mark, rtl);
                    if (flag < moreMarks_.size()) moreMarks_[flag] |= markRect;
                    if (flag < moreCounts_.size()) ++moreCounts_[flag];
                    addMark(mark);
                }
            }
            for (const auto& mark : marks) PP::moreMark(p, mark.first, rtl, mark.second);
        }
    }
}

// One of these serves a whole body paint; the line height comes from a capital W, so it does not
// vary with the caption.
MonthPlanner::BarText::BarText(const QFont& font)
    : metrics(font), lineHeight(metrics.boundingRect(QStringLiteral("W")).height())
{
}

void MonthPlanner::paintBar(QPainter& p, PlannerDisplayItem* d, const QRect& bar, bool before, bool after,
                               const QRect& clip, const BarText& barText)
{
    using PP = PlannerPaint;
    PlannerItem* item = d->item;
    const bool selected = isSelected(item);
    const bool hot = item == hotItem();
    if (doDrawItem(item, p, clip, hot, selected, after, before, bar)) return;
    // Clamped to the week: an item from slot -2 to 0 covers a single day here and does not count
    // as spanning.
    const bool spansDays = qMin(d->endSlot, 6) > qMax(d->startSlot, 0);
    // A timed bar within one day that has no colour of its own stays unfilled until selected, so
    // the cell's background shows inside its frame.
    const bool filled = selected || item->allDay() || spansDays || item->color().isValid();
    if (filled) {
        const QColor fill = selected ? PP::system(palette(), PP::Highlight)
                                     : (item->color().isValid() ? item->color() : QColor(Qt::white));
        p.fillRect(bar, fill);
    }
    PP::drawFrame(p, bar, PP::named("clTeal"));
    QRect inner = bar.adjusted(1, 1, -1, -1);
    QColor color = selected ? PP::system(palette(), PP::HighlightText)
                            : (item->textColor().isValid() ? item->textColor() : palette().color(QPalette::WindowText));
    if (item->progress() == 100) {
        const int mid = inner.top() + inner.height() / 2 - 1;
        p.fillRect(PP::box(inner.left(), mid, PP::rightOf(inner), mid + 2), color);
    }
    const bool rtl = rightToLeft();
    PP::icons(p, inner, rtl, item->icons(), itemSource() ? itemSource()->images() : nullptr);
    const QString text = barCaption(item, bar.width());
    // Only a bar over whole days centres its text, and only text that fits:
    // the others never measure it.
    Qt::Alignment align = rtl ? Qt::AlignRight : Qt::AlignLeft;
    if ((item->allDay() || spansDays) && barText.metrics.horizontalAdvance(text) <= inner.width())
        align = Qt::AlignHCenter;
    const int textTop = inner.top() + (inner.height() - barText.lineHeight) / 2;
    // The clip keeps a long caption inside the frame; without the restore it would also cut off
    // the bars painted next.
    p.save();
    p.setPen(color);
    p.setClipRect(inner, Qt::IntersectClip);
    p.drawText(PP::box(inner.left(), textTop, PP::rightOf(inner), PP::bottomOf(inner)),
               align | Qt::AlignTop | Qt::TextSingleLine, text);
    p.restore();
}
