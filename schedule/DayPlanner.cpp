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
    SetHeaderLines(1);
    SetAllDayLines(0);
    SetFooterLines(0);
    SetFitRows(false);
    SetRowCount(SlotsPerHour() * 24);
    UpdateDates();
}

DayPlanner::~DayPlanner() = default;

int DayPlanner::SlotMinutes(PlannerTimeScale scale)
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

void DayPlanner::SetViewMode(DayViewMode value)
{
    if (viewMode_ == value) return;
    viewMode_ = value;
    UpdateDates();
}

void DayPlanner::SetDayCount(int value)
{
    value = qMax(1, value);
    if (dayCount_ == value && viewMode_ == vmDays) return;
    dayCount_ = value;
    viewMode_ = vmDays;
    UpdateDates();
}

void DayPlanner::SetDate(const QDate& value)
{
    if (!value.isValid() || value == date_) return;
    date_ = value;
    UpdateDates();
}

void DayPlanner::SetTimeScale(PlannerTimeScale value)
{
    if (timeScale_ == value) return;
    timeScale_ = value;
    SetRowCount(SlotsPerHour() * 24);
    UpdateDates();
    ScrollToWorkingHours();
}

void DayPlanner::SetActiveDayStart(const QTime& value)
{
    if (value == activeDayStart_ || !value.isValid()) return;
    activeDayStart_ = value;
    if (activeDayStart_ > activeDayEnd_) activeDayEnd_ = activeDayStart_;
    ScrollToWorkingHours();
    viewport()->update();
}

void DayPlanner::SetActiveDayEnd(const QTime& value)
{
    if (value < activeDayStart_) throw PlannerError("ActiveDayEnd cannot be smaller than ActiveDayStart");
    if (value == activeDayEnd_) return;
    activeDayEnd_ = value;
    viewport()->update();
}

void DayPlanner::SetFirstDayOfWeek(int day)
{
    int d = day % 7;
    if (d < 0) d = 0;
    SetWeekStart(PlannerWeekStart(d));
    UpdateDates();
}

void DayPlanner::ScrollToWorkingHours()
{
    const qint64 ms = qint64(activeDayStart_.msecsSinceStartOfDay()) + 1;
    SetTopRow(int(ms / (qint64(SlotMinutes()) * PlanTime::MsPerMinute)));
}

void DayPlanner::WeekStartChanged()
{
    UpdateDates();
    BasePlanner::WeekStartChanged();
}

// ---- Dates and columns -----------------------------------------------------------------

void DayPlanner::UpdateDates()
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
        const int w = int(WeekStart()) + 1;            // 1 Sunday .. 7 Saturday
        const int d = (date_.dayOfWeek() % 7 + 1) % 7; // 1 Sunday .. 6 Friday, Saturday 0
        date_ = d < w ? date_.addDays(-d + w - 7) : date_.addDays(-d + w);
    }
    const PlanTime first = PlanTime::fromDate(date_);
    RequestRange(first, first.addDays(dayCount_));
    UpdateColumns();
}

int DayPlanner::groupCount() const { return Grouping() ? Resources().Count() : 1; }

int DayPlanner::groupOfColumn(int col) const
{
    if (!Grouping()) return 0;
    const int r = Resources().Count();
    return GroupBy() == grDate ? col % r : col / dayCount_;
}

int DayPlanner::dayOfColumn(int col) const
{
    if (!Grouping()) return col;
    return GroupBy() == grDate ? col / Resources().Count() : col % dayCount_;
}

int DayPlanner::columnOf(int day, int group) const
{
    if (!Grouping()) return day;
    return GroupBy() == grDate ? group + Resources().Count() * day : day + dayCount_ * group;
}

QDate DayPlanner::ColumnDate(int col) const { return date_.addDays(dayOfColumn(col)); }

PlannerLayout* DayPlanner::ColumnItems(int col) const
{
    EnsureDisplay();
    return col >= 0 && col < int(columnLists_.size()) ? columnLists_[size_t(col)].get() : nullptr;
}

PlannerLayout* DayPlanner::AllDayItems(int group) const
{
    EnsureDisplay();
    return group >= 0 && group < int(allDayLists_.size()) ? allDayLists_[size_t(group)].get() : nullptr;
}

void DayPlanner::UpdateColumns()
{
    const int groups = groupCount();
    const int ncols = dayCount_ * groups;
    Columns().SetCount(ncols);
    while (int(columnLists_.size()) < ncols) columnLists_.push_back(std::make_unique<PlannerLayout>());
    columnLists_.resize(size_t(ncols));
    while (int(allDayLists_.size()) < groups) allDayLists_.push_back(std::make_unique<PlannerLayout>());
    allDayLists_.resize(size_t(groups));

    const qint64 slot = qint64(SlotMinutes()) * PlanTime::MsPerMinute;
    const auto onColumnChange = Columns().OnChange;
    Columns().OnChange = nullptr; // one relayout below instead of one per column
    for (int col = 0; col < ncols; ++col) {
        PlannerLayout* list = columnLists_[size_t(col)].get();
        list->BeginUpdate();
        list->SetOrigin(PlanTime::fromDate(ColumnDate(col)));
        list->SetSlotLength(slot);
        list->EndUpdate();
        PlannerColumn* c = Columns()[col];
        if (Grouping()) {
            const PlannerResource* r = Resources().Items(groupOfColumn(col));
            c->SetBackColor(r->Color());
            c->SetHeader(GroupBy() == grDate ? r->Name() : QString());
        } else {
            c->SetBackColor(QColor());
            c->SetHeader(QString());
        }
    }
    Columns().OnChange = onColumnChange;
    for (auto& list : allDayLists_) {
        list->BeginUpdate();
        list->SetOrigin(PlanTime::fromDate(date_));
        list->SetSlotLength(PlanTime::MsPerDay);
        list->EndUpdate();
    }
    SetHeaderLines(GroupBy() != grNone && Resources().Count() > 0 ? 2 : 1);
    SetSideChars(timeScale_ == ts1Hour ? 8 : 10);
    UpdateLayout();
    RebuildDisplay();
    BasePlanner::UpdateColumns();
}

PlannerResource* DayPlanner::GetCellResource(int col, int row)
{
    if (!Grouping() || !IsValidCell(col, row)) return nullptr;
    return Resources().Items(groupOfColumn(col));
}

void DayPlanner::DoNewItem(PlannerItem* item)
{
    if (Resources().Count() > 0) {
        if (const PlannerResource* r = GetCellResource(Selection().Left, Selection().Top))
            item->SetResource(r->Name());
    }
    BasePlanner::DoNewItem(item);
}

// ---- Display lists ------------------------------------------------------------------------

void DayPlanner::SourceChanged()
{
    BasePlanner::SourceChanged();
    RebuildDisplay();
    const PlanTime first = PlanTime::fromDate(date_);
    RequestRange(first, first.addDays(dayCount_));
}

void DayPlanner::addDisplayItem(PlannerItem* item, const QString& resource, qint64 offset,
                                   PlanTime windowStart)
{
    if (!AcceptsItem(item)) return;
    int group = 0;
    if (Grouping()) {
        group = Resources().IndexOfName(resource);
        if (group < 0) return;
    }
    const PlanTime s = item->StartTime().addMs(offset);
    const PlanTime e = item->EndTime().addMs(offset);
    if (!item->AllDay() && item->EndTime().dayNumber() <= item->StartTime().dayNumber()) {
        const qint64 fromStart = s - windowStart;
        const int first = fromStart > 0 ? int(fromStart / PlanTime::MsPerDay) : 0;
        for (int day = first; day < dayCount_; ++day) {
            const PlanTime dayStart = windowStart.addDays(day);
            const PlanTime dayEnd = dayStart.addDays(1);
            if (e > dayStart && s < dayEnd) columnLists_[size_t(columnOf(day, group))]->Add(item, offset);
            if (dayEnd >= e) break;
        }
    } else if (PlannerLayout* list = AllDayItems(group)) {
        list->Add(item, offset);
    }
}

void DayPlanner::RebuildDisplay()
{
    if (DeferDisplay()) return;
    for (auto& list : columnLists_) {
        list->BeginUpdate();
        list->Clear();
    }
    for (auto& list : allDayLists_) {
        list->BeginUpdate();
        list->Clear();
    }
    const PlanTime windowStart = PlanTime::fromDate(date_);
    const PlanTime windowEnd = windowStart.addDays(dayCount_);
    ForEachShownItem(windowStart, windowEnd, [&](PlannerItem* item, const QString& resource, qint64 offset) {
        addDisplayItem(item, resource, offset, windowStart);
    });
    minEndSlot_ = RowCount() + 1;
    maxStartSlot_ = -1;
    for (auto& list : columnLists_) {
        list->EndUpdate();
        for (int i = 0; i < list->Count(); ++i) {
            minEndSlot_ = qMin(minEndSlot_, list->Get(i)->EndSlot);
            maxStartSlot_ = qMax(maxStartSlot_, list->Get(i)->StartSlot);
        }
    }
    int lines = 1;
    for (auto& list : allDayLists_) {
        list->EndUpdate();
        for (int i = 0; i < list->Count(); ++i) lines = qMax(lines, list->Get(i)->ColumnCount);
    }
    SetAllDayLines(lines);
    InvalidateSelectionArea();
    viewport()->update(SideRect());
}

PlannerDisplayItem* DayPlanner::GetDisplayItem(PlannerItem* item, int col, int row)
{
    if (!item || col < 0 || col >= Columns().Count()) return nullptr;
    if (row >= 0) return ColumnItems(col) ? ColumnItems(col)->Find(item) : nullptr;
    if (row == -1) {
        PlannerLayout* list = AllDayItems(groupOfColumn(col));
        return list ? list->Find(item) : nullptr;
    }
    return nullptr;
}

void DayPlanner::bandRange(int col, int& firstDay, int& lastDay) const
{
    if (Grouping() && GroupBy() == grDate) {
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
    if (d->EndSlot < firstDay || d->StartSlot > lastDay) return PP::Box(-1, -1, -1, -1);
    extendsBefore = d->StartSlot < firstDay;
    extendsAfter = d->EndSlot > lastDay;
    const PlannerColumn* a = Columns()[columnOf(qMax(d->StartSlot, firstDay), group)];
    const PlannerColumn* b = Columns()[columnOf(qMin(d->EndSlot, lastDay), group)];
    const int top = AllDayRect().top() + (LineHeight + 6) * d->Column + 2;
    const int bottom = top + LineHeight + 4;
    if (RightToLeft()) {
        const int right = a->Right - (extendsBefore ? 0 : 2);
        const int left = b->Left + (extendsAfter ? 0 : 3);
        return PP::Box(left, top, right, bottom);
    }
    const int left = a->Left + (extendsBefore ? 0 : 2);
    const int right = b->Right - (extendsAfter ? 0 : 3);
    return PP::Box(left, top, right, bottom);
}

void DayPlanner::GetDisplayItemRect(PlannerDisplayItem* d, int col, int row, bool& extendsBefore,
                                       bool& extendsAfter, QRect& rect)
{
    using PP = PlannerPaint;
    extendsBefore = false;
    extendsAfter = false;
    rect = PP::Box(-1, -1, -1, -1);
    if (!d || col < 0 || col >= Columns().Count()) return;
    if (row == -1) {
        int firstDay = 0, lastDay = 0;
        bandRange(col, firstDay, lastDay);
        rect = bandItemRect(d, groupOfColumn(col), firstDay, lastDay, extendsBefore, extendsAfter);
        return;
    }
    if (row < 0) return;
    const PlannerColumn* c = Columns()[col];
    const int w = c->Right - c->Left - 2;
    const int laneW = d->ColumnCount > 0 ? w / d->ColumnCount : w;
    const int span = d->Column < d->ColumnEnd ? d->ColumnEnd - d->Column : 1;
    int left, right;
    if (RightToLeft()) {
        right = c->Right - laneW * d->Column;
        left = right - laneW * span + 3;
    } else {
        left = c->Left + laneW * d->Column;
        right = left + laneW * span - 3;
    }
    const int first = qMax(d->StartSlot, 0);
    const int last = qMin(d->EndSlot, RowCount() - 1);
    const int rh = RowHeight(0);
    const int top = rh * (first - TopRow()) + BodyRect().top();
    const int bottom = rh * (last - TopRow() + 1) + BodyRect().top() - 1;
    extendsBefore = d->StartSlot < 0;
    extendsAfter = d->EndSlot > RowCount() - 1;
    rect = PP::Box(left, top, right, bottom);
}

PlannerItem* DayPlanner::GetItemAt(int x, int y)
{
    using PP = PlannerPaint;
    const PlannerCell c = GetCellAt(x, y);
    if (!IsValidCell(c.Col, c.Row)) return nullptr;
    if (c.Row >= 0) {
        PlannerLayout* list = ColumnItems(c.Col);
        for (int i = 0; list && i < list->Count(); ++i) {
            PlannerDisplayItem* d = list->Get(i);
            if (!d->Item || !d->Item->Visible()) continue;
            if (d->StartSlot > c.Row || c.Row > d->EndSlot) continue;
            bool before = false, after = false;
            QRect r;
            GetDisplayItemRect(d, c.Col, c.Row, before, after, r);
            if (x >= r.left() && x < PP::RightOf(r)) return d->Item;
        }
        return nullptr;
    }
    const int day = dayOfColumn(c.Col);
    const PlannerColumn* col = Columns()[c.Col];
    PlannerLayout* list = AllDayItems(groupOfColumn(c.Col));
    const bool rtl = RightToLeft();
    for (int i = 0; list && i < list->Count(); ++i) {
        PlannerDisplayItem* d = list->Get(i);
        if (!d->Item || !d->Item->Visible()) continue;
        if (d->StartSlot > day || day > d->EndSlot) continue;
        int left = col->Left;
        int right = col->Right;
        const int startIndent = d->StartSlot == day ? 2 : 0;
        const int endIndent = d->EndSlot == day ? 3 : 0;
        if (rtl) {
            right -= startIndent;
            left += endIndent;
        } else {
            left += startIndent;
            right -= endIndent;
        }
        const int top = AllDayRect().top() + (LineHeight + 6) * d->Column + 2;
        if (PP::Box(left, top, right, top + LineHeight + 4).contains(x, y)) return d->Item;
    }
    return nullptr;
}

int DayPlanner::GetHitZone(PlannerItem* item, const QPoint& point)
{
    using PP = PlannerPaint;
    const PlannerCell c = GetCellAt(point.x(), point.y());
    if (!item || !IsValidCell(c.Col, c.Row)) return 0;
    bool before = false, after = false;
    QRect r;
    GetItemRect(item, c.Col, c.Row, before, after, r);
    if (!r.contains(point)) return 0;
    const bool rtl = RightToLeft();
    if (c.Row == -1) {
        if (point.x() < r.left() + 3) return (rtl ? after : before) ? 6 : 1;
        if (point.x() >= PP::RightOf(r) - 3) return (rtl ? before : after) ? 6 : 3;
        return 6;
    }
    if (point.y() < r.top() + 4 && !before) return 2;
    if (point.y() >= PP::BottomOf(r) - 4 && !after) return 4;
    if (rtl ? point.x() >= PP::RightOf(r) - 6 : point.x() < r.left() + 6) return 5;
    return 6;
}

bool DayPlanner::GetCellTimes(int col, int row, PlanTime& startTime, PlanTime& endTime)
{
    if (!IsValidCell(col, row)) return false;
    const PlanTime day = PlanTime::fromDate(ColumnDate(col));
    if (row == -1) {
        startTime = day;
        endTime = day.addDays(1);
        return true;
    }
    const qint64 slot = qint64(SlotMinutes()) * PlanTime::MsPerMinute;
    startTime = day.addMs(slot * row);
    endTime = startTime.addMs(slot);
    return true;
}

QRect DayPlanner::GetEditRect(PlannerItem* item, int col, int row)
{
    bool before = false, after = false;
    QRect r;
    GetItemRect(item, col, row, before, after, r);
    if (r.width() <= 0 || r.height() <= 0) return QRect();
    r = r.intersected(row == -1 ? AllDayRect() : BodyRect()).adjusted(2, 2, -2, -2);
    if (row != -1) {
        if (RightToLeft()) r.setRight(r.right() - 5);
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
    const int ncols = qMax(1, Columns().Count());
    const int divisor = Grouping() && GroupBy() == grDate ? Resources().Count() : ncols;
    const int n = HeaderRect().width() / qMax(1, divisor) / qMax(1, AveCharWidth());
    if (n >= 37) return LongDayLongMonth;
    if (n >= 25) return ShortDayLongMonth;
    if (n < 8) return DayNumber;
    return ShortDayNumber;
}

QString DayPlanner::HeaderDateText(int col) const
{
    const QDate day = ColumnDate(col);
    QString text = dateText(day, headerPattern());
    if (Columns().Count() == 1) text += QStringLiteral(" 农历 ") + LunarDateText(day);
    return text;
}

QString DayPlanner::SideLabel(int row) const
{
    if (timeScale_ == ts1Hour) return QStringLiteral("%1:00").arg(row, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg((row * SlotMinutes()) % 60, 2, 10, QLatin1Char('0'));
}

// ---- Painting -------------------------------------------------------------------------------

void DayPlanner::PaintHeader(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    BasePlanner::PaintHeader(p, rect);
    const int ncols = Columns().Count();
    if (ncols == 0) return;
    const bool grouped = Grouping();
    const int textTop = grouped && HeaderLines() > 1 ? PP::BottomOf(rect) - (LineHeight + 7) : rect.top();
    const int pattern = headerPattern();
    const QString todayText = dateText(Clock::today(), pattern);
    p.setPen(palette().color(QPalette::ButtonText));
    if (!(grouped && GroupBy() == grDate)) {
        for (int col = 0; col < ncols; ++col) {
            const PlannerColumn* c = Columns()[col];
            const QRect box = PP::Box(c->Left, textTop, c->Right, PP::BottomOf(rect)).adjusted(2, 3, -2, -3);
            const QDate day = ColumnDate(col);
            if (dateText(day, pattern) == todayText && day == Clock::today())
                PP::Gradient(p, box, PP::Named("clTeal"), Qt::white, false);
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, HeaderDateText(col));
        }
    }
    if (!grouped || HeaderLines() < 2) return;
    const int k = GroupBy() == grDate ? Resources().Count() : dayCount_;
    const int groups = ncols / qMax(1, k);
    const bool rtl = RightToLeft();
    for (int g = 0; g < groups; ++g) {
        const PlannerColumn* a = Columns()[g * k];
        const PlannerColumn* b = Columns()[g * k + k - 1];
        const int left = qMin(a->Left, b->Left);
        const int right = qMax(a->Right, b->Right);
        const QRect box = PP::Box(left, rect.top(), right, rect.top() + LineHeight + 6);
        const QString text = GroupBy() == grDate ? dateText(date_.addDays(g), pattern) : Resources().Items(g)->Name();
        p.drawText(box.adjusted(2, 3, -2, -3), Qt::AlignCenter | Qt::TextSingleLine, text);
        if (g < groups - 1) PP::Edge(p, box, PP::Etched, rtl ? PP::EdgeLeft : PP::EdgeRight, palette());
    }
}

void DayPlanner::PaintSide(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    BasePlanner::PaintSide(p, rect);
    const bool rtl = RightToLeft();
    const int ave = AveCharWidth();
    const int rh = RowHeight(0);
    const int perHour = SlotsPerHour();
    const bool hourly = timeScale_ == ts1Hour;
    const int labelW = (hourly ? 7 : 4) * ave;
    const int tickW = (hourly ? 8 : 4) * ave;
    const int inner = rtl ? rect.left() : PP::RightOf(rect);
    auto fromInner = [&](int width) {
        return rtl ? PP::Box(inner, 0, inner + width, 0) : PP::Box(inner - width, 0, inner, 0);
    };

    // The current time, when today is shown.
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    if (today >= date_ && today < date_.addDays(dayCount_)) {
        const int tenMinutes = perHour * rh / 6;
        const int top = (now.time().hour() * perHour - TopRow()) * rh + rect.top()
                        + tenMinutes * (now.time().minute() / 10);
        const QRect span = fromInner(8 * ave);
        PP::Gradient(p, PP::Box(span.left(), top, PP::RightOf(span), top + tenMinutes), QColor(Qt::yellow),
                     Qt::white, false);
    }

    const QColor shadow = PP::System(palette(), PP::BtnShadow);
    p.setPen(palette().color(QPalette::ButtonText));
    const int lastRow = qMin(RowCount() - 1, TopRow() + rect.height() / qMax(1, rh) + 1);
    for (int row = TopRow(); row <= lastRow; ++row) {
        const int top = (row - TopRow()) * rh + rect.top();
        const QRect label = fromInner(labelW);
        p.drawText(PP::Box(label.left(), top + 3, PP::RightOf(label), top + rh - 3),
                   Qt::AlignCenter | Qt::TextSingleLine, SideLabel(row));
        const int y = top + rh - 1;
        const QRect tick = fromInner(tickW);
        p.fillRect(PP::Box(tick.left(), y, PP::RightOf(tick), y + 1), shadow);
        if (!hourly && (row + 1) % perHour == 0) {
            const int w = rect.width() - ave;
            const QRect full = fromInner(w);
            p.fillRect(PP::Box(full.left(), y, PP::RightOf(full), y + 1), shadow);
        }
    }

    if (!hourly) {
        QFont big = font();
        if (big.pixelSize() > 0) big.setPixelSize(big.pixelSize() * 2);
        else big.setPointSizeF(big.pointSizeF() * 2);
        const QFontMetrics fm(big);
        const int boxW = fm.horizontalAdvance(QStringLiteral("00"));
        const int offset = (perHour * rh - fm.height()) / 2;
        p.setFont(big);
        for (int hour = 0; hour < 24; ++hour) {
            const int top = (hour * perHour - TopRow()) * rh + rect.top() + offset;
            const QRect box = rtl ? PP::Box(inner + 5 * ave, top, inner + 5 * ave + boxW, top + fm.height())
                                  : PP::Box(inner - 5 * ave - boxW, top, inner - 5 * ave, top + fm.height());
            const QRect shown = box.intersected(rect);
            if (shown.isEmpty()) continue;
            const Qt::Alignment vertical = box.top() < rect.top() ? Qt::AlignBottom : Qt::AlignTop;
            p.drawText(shown, Qt::AlignRight | vertical | Qt::TextSingleLine,
                       QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
        }
        p.setFont(font());
    }

    const bool up = minEndSlot_ < TopRow();
    const bool down = TopRow() + VisibleRows() < maxStartSlot_;
    PP::ScrollArrows(p, rect, rtl, down, up);
}

void DayPlanner::PaintBody(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    const int ncols = Columns().Count();
    if (ncols == 0) {
        PaintBackground(p, rect);
        return;
    }
    const bool rtl = RightToLeft();
    const int rh = RowHeight(0);
    const int slotMin = SlotMinutes();
    const int startMin = activeDayStart_.hour() * 60 + activeDayStart_.minute();
    const int endMin = activeDayEnd_.hour() * 60 + activeDayEnd_.minute();
    const int workTop = (startMin / slotMin - TopRow()) * rh + rect.top();
    const int workBottom = (endMin / slotMin + (endMin % slotMin ? 1 : 0) - TopRow()) * rh + rect.top();
    const int bottom = PP::BottomOf(rect);
    const QColor gray = PP::Named("clGray");
    const QColor highlight = PP::System(palette(), PP::Highlight);
    const bool showCells = hasFocus() && SelectedCount() == 0;
    const PlannerSelection sel = Selection();
    const int lastRow = qMin(RowCount() - 1, TopRow() + rect.height() / qMax(1, rh) + 1);

    for (int col = 0; col < ncols; ++col) {
        const PlannerColumn* c = Columns()[col];
        const QColor color = c->BackColor().isValid() ? c->BackColor() : BackgroundColor();
        const int areaLeft = rtl ? c->Left : c->Left + 6;
        const int areaRight = rtl ? c->Right - 6 : c->Right;
        PP::CellFill(p, PP::Box(areaLeft, rect.top(), areaRight, qMin(workTop, bottom)), true, false, color);
        PP::CellFill(p, PP::Box(areaLeft, qMax(workTop, rect.top()), areaRight, qMin(workBottom, bottom)), true,
                     true, color);
        PP::CellFill(p, PP::Box(areaLeft, qMax(workBottom, rect.top()), areaRight, bottom), true, false, color);

        if (showCells && col >= sel.Left && col <= sel.Right) {
            const int a = col == sel.Left ? qMax(sel.Top, 0) : 0;
            const int b = col == sel.Right ? sel.Bottom : RowCount() - 1;
            if (b >= a)
                p.fillRect(PP::Box(areaLeft, (a - TopRow()) * rh + rect.top(), areaRight,
                                   (b - TopRow() + 1) * rh + rect.top()),
                           highlight);
        }

        if (rtl) {
            p.fillRect(PP::Box(c->Right - 5, rect.top(), c->Right, bottom), Qt::white);
            p.fillRect(PP::Box(c->Right - 6, rect.top(), c->Right - 5, bottom), gray);
        } else {
            p.fillRect(PP::Box(c->Left, rect.top(), c->Left + 5, bottom), Qt::white);
            p.fillRect(PP::Box(c->Left + 5, rect.top(), c->Left + 6, bottom), gray);
        }

        const bool lastCol = col == ncols - 1;
        for (int row = TopRow(); row <= lastRow; ++row) {
            const int y = (row - TopRow() + 1) * rh + rect.top() - 1;
            int x1 = areaLeft;
            int x2 = areaRight;
            if (!lastCol) {
                if (rtl) x1 += 1;
                else x2 -= 1;
            }
            PP::GridLineFill(p, PP::Box(x1, y, x2, y + 1), (row + 1) % SlotsPerHour() == 0, color);
        }
        if (!lastCol) {
            const int x = rtl ? c->Left : c->Right - 1;
            p.fillRect(PP::Box(x, rect.top(), x + 1, bottom), gray);
        }

        PlannerLayout* list = ColumnItems(col);
        for (int i = 0; list && i < list->Count(); ++i) {
            PlannerDisplayItem* d = list->Get(i);
            if (!d->Item || !d->Item->Visible()) continue;
            bool before = false, after = false;
            QRect r;
            GetDisplayItemRect(d, col, 0, before, after, r);
            if (PP::BottomOf(r) < rect.top() - rh || r.top() > bottom + rh) continue;
            paintTimedItem(p, d, col, rect);
        }
    }
}

void DayPlanner::paintTimedItem(QPainter& p, PlannerDisplayItem* d, int col, const QRect& clip)
{
    using PP = PlannerPaint;
    PlannerItem* item = d->Item;
    bool before = false, after = false;
    QRect r;
    GetDisplayItemRect(d, col, 0, before, after, r);
    const bool selected = IsSelected(item);
    const bool hot = item == HotItem();
    if (DoDrawItem(item, p, clip, hot, selected, after, before, r)) return;
    const bool rtl = RightToLeft();
    const int rh = RowHeight(0);
    const QColor gray = PP::Named("clGray");
    const QColor highlight = PP::System(palette(), PP::Highlight);
    const QRect strip = rtl ? PP::Box(PP::RightOf(r) - 6, r.top(), PP::RightOf(r), PP::BottomOf(r))
                            : PP::Box(r.left(), r.top(), r.left() + 6, PP::BottomOf(r));
    const QRect text = rtl ? PP::Box(r.left(), r.top(), PP::RightOf(r) - 6, PP::BottomOf(r))
                           : PP::Box(r.left() + 6, r.top(), PP::RightOf(r), PP::BottomOf(r));
    PP::FramedFill(p, strip, gray, Qt::white);
    QRect busy = strip;
    if (!before) busy.setTop(busy.top() + int(rh * d->StartFraction));
    if (!after) busy.setBottom(busy.bottom() - int((1.0 - d->EndFraction) * rh));
    if (busy.height() > 0) {
        PP::StatusStripFill(p, busy, item->BusyStatus());
        PP::Frame(p, busy, gray);
    }
    PP::Gradient(p, text, item->Color().isValid() ? item->Color() : QColor(Qt::white), Qt::white, false);
    if (selected) {
        PP::Frame(p, r, highlight);
        PP::Frame(p, r.adjusted(1, 1, -1, -1), highlight);
    } else {
        PP::Frame(p, r, gray);
    }
    if (hot) {
        const int inset = selected ? 2 : 1;
        PP::Glow(p, r.adjusted(inset, inset, -inset, -inset));
    }
    QRect area = text.adjusted(2, 1, -2, -1);
    PP::Icons(p, area, rtl, item->Icons(), Source() ? Source()->Images() : nullptr);
    area.adjust(0, 1, 0, -1);
    QFont f = font();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(item->Progress() == 100);
    p.save();
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.setClipRect(area, Qt::IntersectClip);
    p.drawText(area, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextWordWrap, item->DisplayCaption());
    p.restore();
    PP::Shadow(p, r);
}

void DayPlanner::PaintAllDay(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    BasePlanner::PaintAllDay(p, rect);
    const int groups = int(allDayLists_.size());
    const bool byDate = Grouping() && GroupBy() == grDate;
    // A band of many lines reaches below the window: its lines out of view
    // are not drawn.
    const QRect shown = rect.intersected(viewport()->rect());
    for (int g = 0; g < groups; ++g) {
        PlannerLayout* list = AllDayItems(g);
        const int runs = byDate ? dayCount_ : 1;
        for (int run = 0; run < runs; ++run) {
            const int firstDay = byDate ? run : 0;
            const int lastDay = byDate ? run : dayCount_ - 1;
            for (int i = 0; list && i < list->Count(); ++i) {
                PlannerDisplayItem* d = list->Get(i);
                if (!d->Item || !d->Item->Visible()) continue;
                bool before = false, after = false;
                const QRect r = bandItemRect(d, g, firstDay, lastDay, before, after);
                if (r.width() <= 0 || PP::BottomOf(r) > PP::BottomOf(rect) || !r.intersects(shown)) continue;
                paintBandItem(p, d, r, before, after, rect);
            }
        }
    }
}

void DayPlanner::paintBandItem(QPainter& p, PlannerDisplayItem* d, const QRect& r, bool before, bool after,
                                  const QRect& clip)
{
    using PP = PlannerPaint;
    PlannerItem* item = d->Item;
    const bool selected = IsSelected(item);
    const bool hot = item == HotItem();
    if (DoDrawItem(item, p, clip, hot, selected, after, before, r)) return;
    const QColor highlight = PP::System(palette(), PP::Highlight);
    PP::Gradient(p, r, Qt::white, item->Color().isValid() ? item->Color() : QColor(Qt::white), true);
    if (selected) {
        PP::Frame(p, r, highlight);
        PP::Frame(p, r.adjusted(1, 1, -1, -1), highlight);
    } else {
        PP::Frame(p, r, PP::Named("clGray"));
    }
    if (hot) PP::Glow(p, r.adjusted(1, 1, -1, -1));
    QRect area = r.adjusted(2, 1, -2, -1);
    const bool rtl = RightToLeft();
    PP::Icons(p, area, rtl, item->Icons(), Source() ? Source()->Images() : nullptr);
    const QColor textColor = palette().color(QPalette::WindowText);
    p.save();
    p.setPen(textColor);
    p.setClipRect(area, Qt::IntersectClip);
    p.drawText(area, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, item->DisplayCaption());
    p.restore();
    if (item->Progress() == 100) {
        const int mid = r.top() + r.height() / 2 - 1;
        p.fillRect(PP::Box(r.left() + 1, mid, PP::RightOf(r) - 1, mid + 2), textColor);
    }
}
