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

// The day numbers AddWorkDay and friends take: 1 Monday .. 6 Saturday, 0 or 7 Sunday.
int workDayOfNumber(int day)
{
    if (day == 0 || day == 7) return wSunday;
    if (day >= 1 && day <= 6) return day;
    return -1;
}

} // namespace

MonthPlanner::MonthPlanner(QWidget* parent) : BasePlanner(parent)
{
    const QDate today = Clock::today();
    firstOfMonth_ = QDate(today.year(), today.month(), 1);
    resize(160, 120);
    SetSelectionByTime(false);
    SetHeaderLines(1);
    SetAllDayLines(0);
    SetFooterLines(0);
    SetFitRows(true);
    SetWeekStart(wsSunday);
    RecalcMonth();
}

MonthPlanner::~MonthPlanner() = default;

// ---- Properties -----------------------------------------------------------------------

void MonthPlanner::SetMonth(int value) { ShowMonthOf(QDate(Year(), value, 1)); }

void MonthPlanner::SetYear(int value) { ShowMonthOf(QDate(value, Month(), 1)); }

void MonthPlanner::SetShowChinaDate(bool value)
{
    if (showChinaDate_ == value) return;
    showChinaDate_ = value;
    RecalcMonth();
}

void MonthPlanner::SetShowChina(bool value)
{
    if (showChina_ == value) return;
    showChina_ = value;
    RecalcMonth();
}

void MonthPlanner::SetWorkWeeks(PlannerWorkWeeks value)
{
    if (workWeeks_ == value) return;
    workWeeks_ = value;
    RecalcMonth();
}

void MonthPlanner::ShowMonthOf(const QDate& date)
{
    if (!date.isValid()) return;
    if (date.year() == Year() && date.month() == Month()) return;
    firstOfMonth_ = QDate(date.year(), date.month(), 1);
    RecalcMonth();
    RequestRange(PlanTime::fromDate(startDate_), PlanTime::fromDate(endDate_));
}

void MonthPlanner::AddWorkDay(int day)
{
    const int d = workDayOfNumber(day);
    if (d < 0) return;
    workWeeks_ |= 1 << d;
    RecalcMonth();
}

void MonthPlanner::RemoveWorkDay(int day)
{
    const int d = workDayOfNumber(day);
    if (d < 0) return;
    workWeeks_ &= ~(1 << d);
    RecalcMonth();
}

void MonthPlanner::SetFirstDayOfWeek(int day)
{
    const int d = workDayOfNumber(day);
    if (d < 0) return;
    SetWeekStart(PlannerWeekStart(d));
    RecalcMonth();
}

void MonthPlanner::WeekStartChanged()
{
    RecalcMonth();
    BasePlanner::WeekStartChanged();
}

void MonthPlanner::UpdateColumns()
{
    RecalcMonth();
    BasePlanner::UpdateColumns();
}

// ---- Grid ---------------------------------------------------------------------------------

QDate MonthPlanner::CellDate(int col, int row) const
{
    return startDate_.addDays((row % 6) * 7 + col % 7);
}

bool MonthPlanner::GetCellOfDate(int& col, int& row, const QDate& date) const
{
    const qint64 diff = startDate_.daysTo(date);
    if (!date.isValid() || diff < 0 || date >= endDate_) return false;
    col = int(diff % 7);
    row = int(diff / 7);
    return true;
}

bool MonthPlanner::CellHasMore(int col, int row) const
{
    if (col < 0 || col > 6 || row < 0 || row > 5) return false;
    return !MoreMarkRect(col, row).isEmpty();
}

int MonthPlanner::MoreCount(int col, int row) const
{
    if (col < 0 || col > 6 || row < 0 || row > 5) return 0;
    const int index = row * moreCols_ + col;
    return index < moreCounts_.size() ? moreCounts_[index] : 0;
}

QRect MonthPlanner::MoreMarkRect(int col, int row) const
{
    if (col < 0 || col > 6 || row < 0 || row > 5) return QRect();
    const int index = row * moreCols_ + col;
    return index < moreMarks_.size() ? moreMarks_[index] : QRect();
}

int MonthPlanner::groupOfCell(int col, int row) const
{
    if (!Grouping()) return 0;
    return GroupBy() == grDate ? row / 6 : col / 7;
}

int MonthPlanner::listOfCell(int col, int row) const { return row % 6 + 6 * groupOfCell(col, row); }

PlannerLayout* MonthPlanner::WeekItems(int index) const
{
    EnsureDisplay();
    return index >= 0 && index < int(lists_.size()) ? lists_[size_t(index)].get() : nullptr;
}

void MonthPlanner::RecalcMonth()
{
    QDate start = firstOfMonth_;
    while (monthGridWeekday(start) != int(WeekStart())) start = start.addDays(-1);
    startDate_ = start;
    endDate_ = start.addDays(42);
    indexOfFirst_ = int(startDate_.daysTo(firstOfMonth_));
    daysInMonth_ = firstOfMonth_.daysInMonth();
    startDay_ = startDate_.day();

    const bool grouped = Grouping();
    const int n = grouped ? Resources().Count() : 1;
    int rows = 6, cols = 7, headerLines = 1, sideChars = 0;
    if (grouped && GroupBy() == grDate) {
        rows = 6 * n;
        sideChars = 3;
    } else if (grouped && GroupBy() == grResource) {
        cols = 7 * n;
        headerLines = 2;
    }
    SetHeaderLines(headerLines);
    SetSideChars(sideChars);
    SetRowCount(rows);
    if (Columns().Count() != cols) {
        Columns().SetCount(cols);
        UpdateLayout();
    }
    moreCols_ = cols;
    moreMarks_.fill(QRect(), rows * cols);
    moreCounts_.fill(0, rows * cols);

    const int lists = 6 * n;
    while (int(lists_.size()) < lists) lists_.push_back(std::make_unique<PlannerLayout>());
    lists_.resize(size_t(lists));
    for (int g = 0; g < n; ++g) {
        for (int i = 0; i < 6; ++i) {
            PlannerLayout* list = lists_[size_t(i + 6 * g)].get();
            list->BeginUpdate();
            list->SetOrigin(PlanTime::fromDate(startDate_.addDays(7 * i)));
            list->SetSlotLength(PlanTime::MsPerDay);
            list->EndUpdate();
        }
    }
    RebuildDisplay();
}

void MonthPlanner::SourceChanged()
{
    BasePlanner::SourceChanged();
    RebuildDisplay();
    RequestRange(PlanTime::fromDate(startDate_), PlanTime::fromDate(endDate_));
}

void MonthPlanner::addDisplayItem(PlannerItem* item, const QString& resource, qint64 offset)
{
    if (!AcceptsItem(item)) return;
    int group = 0;
    if (Grouping()) {
        group = Resources().IndexOfName(resource);
        if (group < 0) return;
    }
    const PlanTime s = item->StartTime().addMs(offset);
    const PlanTime e = item->EndTime().addMs(offset);
    const PlanTime gridStart = PlanTime::fromDate(startDate_);
    for (int week = 0; week < 6; ++week) {
        const PlanTime first = gridStart.addDays(7 * week);
        if (e > first && s < first.addDays(7))
            if (PlannerLayout* list = WeekItems(week + 6 * group)) list->Add(item, offset);
    }
}

void MonthPlanner::RebuildDisplay()
{
    if (DeferDisplay()) return;
    for (auto& list : lists_) {
        list->BeginUpdate();
        list->Clear();
    }
    const PlanTime gridStart = PlanTime::fromDate(startDate_);
    const PlanTime gridEnd = PlanTime::fromDate(endDate_);
    ForEachShownItem(gridStart, gridEnd, [this](PlannerItem* item, const QString& resource, qint64 offset) {
        addDisplayItem(item, resource, offset);
    });
    for (auto& list : lists_) list->EndUpdate();
    viewport()->update();
}

// ---- Geometry ---------------------------------------------------------------------------------

bool MonthPlanner::sameDateTimed(const PlannerItem* item) const
{
    return !item->AllDay() && item->StartTime().dayNumber() == item->EndTime().dayNumber();
}

int MonthPlanner::rowBottom(int row) const { return BodyRect().top() + RowTop(row) + RowHeight(row); }

bool MonthPlanner::barFits(const QRect& bar, int row) const
{
    return bar.width() > 0 && PlannerPaint::BottomOf(bar) < rowBottom(row);
}

PlannerDisplayItem* MonthPlanner::GetDisplayItem(PlannerItem* item, int col, int row)
{
    if (!item || !IsValidCell(col, row) || row < 0) return nullptr;
    PlannerLayout* list = WeekItems(listOfCell(col, row));
    return list ? list->Find(item) : nullptr;
}

void MonthPlanner::GetDisplayItemRect(PlannerDisplayItem* d, int col, int row, bool& extendsBefore,
                                         bool& extendsAfter, QRect& rect)
{
    using PP = PlannerPaint;
    extendsBefore = false;
    extendsAfter = false;
    rect = PP::Box(-1, -1, -1, -1);
    if (!d || !IsValidCell(col, row) || row < 0) return;
    const int top = RowTop(row) + BodyRect().top() + LineHeight + (LineHeight + 4) * d->Column;
    const int bottom = top + LineHeight + 2;
    const int shift = Grouping() && GroupBy() == grResource ? 7 * (col / 7) : 0;
    const int f = qMax(d->StartSlot, 0) + shift;
    const int e = qMin(d->EndSlot, 6) + shift;
    if (f - shift > 6 || e - shift < 0) return;
    extendsBefore = d->StartSlot < 0;
    extendsAfter = d->EndSlot > 6;
    const PlannerColumn* first = Columns()[f];
    const PlannerColumn* last = Columns()[e];
    if (RightToLeft()) {
        const int right = first->Right - (extendsBefore ? 0 : 3);
        const int left = last->Left + 1 + (extendsAfter ? 0 : 3);
        rect = PP::Box(left, top, right, bottom);
    } else {
        const int left = first->Left + (extendsBefore ? 0 : 3);
        const int right = last->Right - 1 - (extendsAfter ? 0 : 3);
        rect = PP::Box(left, top, right, bottom);
    }
}

PlannerItem* MonthPlanner::GetItemAt(int x, int y)
{
    const PlannerCell c = GetCellAt(x, y);
    if (!IsValidCell(c.Col, c.Row) || c.Row < 0) return nullptr;
    // The "more" mark lies on top of the bars: a click there is the mark's.
    if (MoreMarkRect(c.Col, c.Row).contains(x, y)) return nullptr;
    PlannerLayout* list = WeekItems(listOfCell(c.Col, c.Row));
    for (int i = 0; list && i < list->Count(); ++i) {
        PlannerDisplayItem* d = list->Get(i);
        if (!d->Item || !d->Item->Visible()) continue;
        bool before = false, after = false;
        QRect r;
        GetDisplayItemRect(d, c.Col, c.Row, before, after, r);
        if (r.contains(x, y)) return d->Item;
    }
    return nullptr;
}

int MonthPlanner::GetHitZone(PlannerItem* item, const QPoint& point)
{
    using PP = PlannerPaint;
    const PlannerCell c = GetCellAt(point.x(), point.y());
    if (!item || !IsValidCell(c.Col, c.Row) || c.Row < 0) return 0;
    bool before = false, after = false;
    QRect r;
    GetItemRect(item, c.Col, c.Row, before, after, r);
    if (!barFits(r, c.Row) || !r.contains(point)) return 0;
    const bool rtl = RightToLeft();
    const int ave = AveCharWidth();
    if (sameDateTimed(item)) {
        if (r.width() > 9 * ave) {
            const bool inPrefix = rtl ? point.x() >= PP::RightOf(r) - 6 * ave : point.x() < r.left() + 6 * ave;
            return inPrefix ? 5 : 6;
        }
        return 6;
    }
    if (point.x() < r.left() + 3) return (rtl ? after : before) ? 6 : 1;
    if (point.x() >= PP::RightOf(r) - 3) return (rtl ? before : after) ? 6 : 3;
    return 6;
}

bool MonthPlanner::GetCellTimes(int col, int row, PlanTime& startTime, PlanTime& endTime)
{
    if (!IsValidCell(col, row) || row < 0) return false;
    startTime = PlanTime::fromDate(CellDate(col, row));
    endTime = startTime.addDays(1);
    return true;
}

PlannerResource* MonthPlanner::GetCellResource(int col, int row)
{
    if (!Grouping() || !IsValidCell(col, row) || row < 0) return nullptr;
    if (GroupBy() == grDate) return Resources().Items(row / 6);
    if (GroupBy() == grResource) return Resources().Items(col / 7);
    return nullptr;
}

QRect MonthPlanner::GetEditRect(PlannerItem* item, int col, int row)
{
    bool before = false, after = false;
    QRect r;
    GetItemRect(item, col, row, before, after, r);
    if (r.width() <= 0 || r.height() <= 0) return QRect();
    r = r.intersected(BodyRect()).adjusted(1, 1, -1, -1);
    if (sameDateTimed(item) && r.width() + 2 > 9 * AveCharWidth()) {
        if (RightToLeft()) r.setRight(r.right() - 6 * AveCharWidth());
        else r.setLeft(r.left() + 6 * AveCharWidth());
    }
    return r;
}

void MonthPlanner::DoNewItem(PlannerItem* item)
{
    if (Resources().Count() > 0) {
        if (const PlannerResource* r = GetCellResource(Selection().Left, Selection().Top))
            item->SetResource(r->Name());
    }
    if (Filter() & flAllDay) item->SetAllDay(true);
    BasePlanner::DoNewItem(item);
}

QString MonthPlanner::BarCaption(const PlannerItem* item, int barWidth) const
{
    if (!item->AllDay() && barWidth > 9 * AveCharWidth())
        return item->StartTime().time().toString(QStringLiteral("hh:mm ")) + item->DisplayCaption();
    return item->DisplayCaption();
}

// ---- Painting -----------------------------------------------------------------------------------

void MonthPlanner::PaintHeader(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    BasePlanner::PaintHeader(p, rect);
    const int ncols = Columns().Count();
    if (ncols == 0) return;
    p.setPen(palette().color(QPalette::ButtonText));
    const bool rtl = RightToLeft();
    if (Grouping() && GroupBy() == grResource) {
        const int groups = Resources().Count();
        for (int g = 0; g < groups && 7 * g + 6 < ncols; ++g) {
            const PlannerColumn* a = Columns()[7 * g];
            const PlannerColumn* b = Columns()[7 * g + 6];
            int left = qMin(a->Left, b->Left);
            int right = qMax(a->Right, b->Right);
            if (rtl) left -= 1;
            else right += 1;
            const QRect box = PP::Box(left, rect.top(), right, rect.top() + LineHeight + 6);
            p.drawText(box.adjusted(0, 3, 0, -3), Qt::AlignCenter | Qt::TextSingleLine, Resources().Items(g)->Name());
            if (g < groups - 1) PP::Edge(p, box, PP::Etched, rtl ? PP::EdgeLeft : PP::EdgeRight, palette());
        }
    }
    const int lineTop = PP::BottomOf(rect) - (LineHeight + 6);
    for (int i = 0; i < ncols; ++i) {
        const PlannerColumn* c = Columns()[i];
        p.drawText(PP::Box(c->Left, lineTop + 2, c->Right, PP::BottomOf(rect) - 2),
                   Qt::AlignCenter | Qt::TextSingleLine, HeaderDayName(i));
    }
}

QString MonthPlanner::HeaderDayName(int col) const
{
    const int ncols = qMax(1, Columns().Count());
    const bool longNames = HeaderRect().width() / ncols > 10 * AveCharWidth();
    const int weekday = (col % 7 + int(WeekStart())) % 7; // 0 Sunday
    return monthGridLocale().dayName(weekday == 0 ? 7 : weekday, longNames ? QLocale::LongFormat : QLocale::ShortFormat);
}

void MonthPlanner::PaintSide(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    BasePlanner::PaintSide(p, rect);
    if (rect.width() <= 0 || Resources().Count() == 0 || !Grouping() || GroupBy() != grDate) return;
    const bool rtl = RightToLeft();
    const QRect clip = rect.adjusted(2, 2, -2, -2);
    p.setPen(palette().color(QPalette::ButtonText));
    for (int g = 0; g < Resources().Count(); ++g) {
        const int top = BodyRect().top() + RowTop(6 * g);
        const int bottom = BodyRect().top() + RowTop(6 * g + 5) + RowHeight(6 * g + 5);
        const int mid = (top + bottom) / 2;
        p.save();
        p.setClipRect(clip, Qt::IntersectClip);
        const int x = rtl ? PP::RightOf(rect) - 16 : rect.left() + 16;
        p.translate(x, mid);
        p.rotate(rtl ? 90 : -90);
        const int len = bottom - top;
        p.drawText(QRect(-len / 2, -LineHeight, len, LineHeight), Qt::AlignCenter | Qt::TextSingleLine,
                   Resources().Items(g)->Name());
        p.restore();
        if (g < Resources().Count() - 1)
            PP::Edge(p, PP::Box(rect.left(), top, PP::RightOf(rect), bottom), PP::Etched, PP::EdgeBottom, palette());
    }
}

void MonthPlanner::PaintBody(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    const int ncols = Columns().Count();
    if (ncols == 0) {
        PaintBackground(p, rect);
        return;
    }
    const bool rtl = RightToLeft();
    const QColor gray = PP::Named("clGray");
    const QColor highlight = PP::System(palette(), PP::Highlight);
    const QColor highlightText = PP::System(palette(), PP::HighlightText);
    const QColor textColor = palette().color(QPalette::WindowText);
    const QDate today = Clock::today();
    const bool noItemSelected = SelectedCount() == 0;
    moreMarks_.fill(QRect(), RowCount() * ncols);
    moreCounts_.fill(0, RowCount() * ncols);
    moreCols_ = ncols;
    const BarText barText(font());
    const int rows = RowCount();

    for (int row = 0; row < rows; ++row) {
        const int top = rect.top() + RowTop(row);
        const int bottom = top + RowHeight(row);
        for (int col = 0; col < ncols; ++col) {
            const PlannerColumn* c = Columns()[col];
            const QRect cell = PP::Box(c->Left, top, c->Right, bottom);
            const QDate d = CellDate(col, row);
            const int index = (row % 6) * 7 + col % 7;
            int number;
            if (index < indexOfFirst_) number = startDay_ + index;
            else if (index < indexOfFirst_ + daysInMonth_) number = index + 1 - indexOfFirst_;
            else number = index + 1 - (indexOfFirst_ + daysInMonth_);
            const bool inMonth = d.month() == firstOfMonth_.month() && d.year() == firstOfMonth_.year();
            QColor color = BackgroundColor();
            if (Grouping()) {
                const PlannerResource* r = Resources().Items(groupOfCell(col, row));
                if (r && r->Color().isValid()) color = r->Color();
            }
            PP::CellFill(p, cell, workWeeks_ & (1 << monthGridWeekday(d)), inMonth, color);

            const QRect strip = PP::Box(cell.left() + 1, cell.top() + 1, PP::RightOf(cell) - 1, cell.top() + 1 + LineHeight);
            QColor numberColor = textColor;
            if (noItemSelected && IsCellSelected(col, row)) {
                p.fillRect(strip, highlight);
                numberColor = highlightText;
            }
            if (d == today) PP::Gradient(p, strip, PP::Named("clTeal"), Qt::white, false);
            p.setPen(numberColor);
            p.drawText(strip, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(number));
            if (showChinaDate_) {
                int kind = 2;
                const QString label = LunarCellLabel(d, kind);
                p.setPen(kind == 0 ? PP::Named("clRed") : PP::System(palette(), PP::BtnShadow));
                p.drawText(strip, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
            }
            if (col < ncols - 1) {
                const int x = rtl ? cell.left() : PP::RightOf(cell) - 1;
                p.fillRect(PP::Box(x, cell.top(), x + 1, PP::BottomOf(cell)), gray);
            }
            if (row < rows - 1) p.fillRect(PP::Box(cell.left(), bottom - 1, PP::RightOf(cell), bottom), gray);
        }

        // The row's bars, per list of the row.
        const int groups = Grouping() && GroupBy() == grResource ? Resources().Count() : 1;
        for (int g = 0; g < groups; ++g) {
            const int col0 = 7 * g;
            if (col0 >= ncols) break;
            PlannerLayout* list = WeekItems(listOfCell(col0, row));
            // The marks are drawn after the row's bars, on top of them, where
            // a click reaches them; each place once, however many items it
            // stands for.
            // Each place counts the items it stands for ("+3").
            QVarLengthArray<std::pair<QRect, int>, 8> marks;
            auto addMark = [&marks, rtl](const QRect& mark) {
                const QPoint at = PP::MoreMarkRect(mark, rtl).topLeft();
                for (auto& m : marks)
                    if (PP::MoreMarkRect(m.first, rtl).topLeft() == at) {
                        ++m.second;
                        return;
                    }
                marks.append({mark, 1});
            };
            // A bar's lane gives its height; the days it covers (its slots
            // clamped to the week, before and after it) give its width and so
            // the place of its mark, kept per span for the many bars of a
            // full week row that do not fit.
            const int firstBarBottom = BodyRect().top() + RowTop(row) + 2 * LineHeight + 2;
            const int barsEnd = rowBottom(row);
            struct SpanMark {
                bool known = false;
                bool shown = false; // the bar has a width
                bool marked = false; // its mark joined its cell's marks
                int startCol = 0;
                QRect mark;
                QRect markRect;
            };
            std::array<SpanMark, 81> spans{};
            for (int i = 0; list && i < list->Count(); ++i) {
                PlannerDisplayItem* item = list->Get(i);
                if (!item->Item || !item->Item->Visible()) continue;
                if (firstBarBottom + (LineHeight + 4) * item->Column >= barsEnd) {
                    // Below the cell: only its mark.
                    const int key = (qBound(-1, item->StartSlot, 7) + 1) * 9 + qBound(-1, item->EndSlot, 7) + 1;
                    SpanMark& span = spans[size_t(key)];
                    if (!span.known) {
                        bool before = false, after = false;
                        QRect bar;
                        GetDisplayItemRect(item, col0, row, before, after, bar);
                        span.known = true;
                        span.shown = bar.width() > 0;
                        span.startCol = qMin(qMax(item->StartSlot, 0), 6);
                        span.mark = rtl ? PP::Box(PP::RightOf(bar) - 20, top, PP::RightOf(bar) + 5, bottom)
                                        : PP::Box(bar.left(), top, PP::RightOf(bar), bottom);
                        span.markRect = PP::MoreMarkRect(span.mark, rtl);
                    }
                    if (!span.shown) continue;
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
                GetDisplayItemRect(item, col0, row, before, after, bar);
                if (bar.width() <= 0) continue;
                if (barFits(bar, row)) {
                    paintBar(p, item, bar, before, after, rect, barText);
                } else {
                    const int startCol = qMin(qMax(item->StartSlot, 0), 6);
                    const int flag = row * ncols + col0 + startCol;
                    const QRect mark = rtl ? PP::Box(PP::RightOf(bar) - 20, top, PP::RightOf(bar) + 5, bottom)
                                           : PP::Box(bar.left(), top, PP::RightOf(bar), bottom);
                    const QRect markRect = PP::MoreMarkRect(mark, rtl);
                    if (flag < moreMarks_.size()) moreMarks_[flag] |= markRect;
                    if (flag < moreCounts_.size()) ++moreCounts_[flag];
                    addMark(mark);
                }
            }
            for (const auto& mark : marks) PP::MoreMark(p, mark.first, rtl, mark.second);
        }
    }
}

MonthPlanner::BarText::BarText(const QFont& font)
    : metrics(font), lineHeight(metrics.boundingRect(QStringLiteral("W")).height())
{
}

void MonthPlanner::paintBar(QPainter& p, PlannerDisplayItem* d, const QRect& bar, bool before, bool after,
                               const QRect& clip, const BarText& barText)
{
    using PP = PlannerPaint;
    PlannerItem* item = d->Item;
    const bool selected = IsSelected(item);
    const bool hot = item == HotItem();
    if (DoDrawItem(item, p, clip, hot, selected, after, before, bar)) return;
    const bool spansDays = qMin(d->EndSlot, 6) > qMax(d->StartSlot, 0);
    const bool filled = selected || item->AllDay() || spansDays || item->Color().isValid();
    if (filled) {
        const QColor fill = selected ? PP::System(palette(), PP::Highlight)
                                     : (item->Color().isValid() ? item->Color() : QColor(Qt::white));
        p.fillRect(bar, fill);
    }
    PP::Frame(p, bar, PP::Named("clTeal"));
    QRect inner = bar.adjusted(1, 1, -1, -1);
    QColor color = selected ? PP::System(palette(), PP::HighlightText)
                            : (item->TextColor().isValid() ? item->TextColor() : palette().color(QPalette::WindowText));
    if (item->Progress() == 100) {
        const int mid = inner.top() + inner.height() / 2 - 1;
        p.fillRect(PP::Box(inner.left(), mid, PP::RightOf(inner), mid + 2), color);
    }
    const bool rtl = RightToLeft();
    PP::Icons(p, inner, rtl, item->Icons(), Source() ? Source()->Images() : nullptr);
    const QString text = BarCaption(item, bar.width());
    // Only a bar over whole days centres its text, and only text that fits:
    // the others never measure it.
    Qt::Alignment align = rtl ? Qt::AlignRight : Qt::AlignLeft;
    if ((item->AllDay() || spansDays) && barText.metrics.horizontalAdvance(text) <= inner.width())
        align = Qt::AlignHCenter;
    const int textTop = inner.top() + (inner.height() - barText.lineHeight) / 2;
    p.save();
    p.setPen(color);
    p.setClipRect(inner, Qt::IntersectClip);
    p.drawText(PP::Box(inner.left(), textTop, PP::RightOf(inner), PP::BottomOf(inner)),
               align | Qt::AlignTop | Qt::TextSingleLine, text);
    p.restore();
}
