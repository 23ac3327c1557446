#include "schedule/BasePlanner.h"

#include "platform/VclColor.h"
#include "schedule/PlannerError.h"
#include "schedule/PlannerPaint.h"
#include "schedule/PlannerItemSource.h"
#include "schedule/PlannerLayout.h"
#include "schedule/PlannerCaptionEditor.h"
#include "schedule/PlannerItem.h"

#include <QScopedValueRollback>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

const char* const BasePlanner::DragMimeType = "application/x-quillmarch-planner-items";

BasePlanner::BasePlanner(QWidget* parent)
    : QAbstractScrollArea(parent), backgroundColor_(VclColor::fromValue(0x00FFFF))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);

    link_.SourceChanged = [this] { SourceChanged(); };
    link_.ItemFreed = [this](PlannerItem* item) { ItemFreed(item); };
    link_.SourceDestroyed = [this] {
        source_ = nullptr;
        SourceChanged();
    };
    resources_.OnChange = [this] { UpdateColumns(); };
    columns_.OnChange = [this] {
        UpdateLayout();
        viewport()->update();
    };

    rowHeights_.fill(LineHeight + 6, 1);
    rowTops_.fill(0, 1);
    BasePlanner::UpdateColumns();
    BasePlanner::UpdateMetrics();
}

BasePlanner::~BasePlanner()
{
    if (source_) source_->UnregisterLink(&link_);
    selectedItems_.clear();
}

// ---- Properties ---------------------------------------------------------------

QColor BasePlanner::Color() const { return PlannerPaint::System(palette(), PlannerPaint::BtnFace); }

void BasePlanner::SetBackgroundColor(const QColor& value)
{
    if (backgroundColor_ == value) return;
    backgroundColor_ = value;
    viewport()->update();
}

void BasePlanner::SetBorderStyle(PlannerBorderStyle value)
{
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    setFrameStyle(value == bsSingle ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void BasePlanner::SetWeekStart(PlannerWeekStart value)
{
    if (weekStart_ == value) return;
    weekStart_ = value;
    WeekStartChanged();
}

void BasePlanner::SetSource(PlannerItemSource* value)
{
    if (source_ == value) return;
    if (source_) source_->UnregisterLink(&link_);
    source_ = value;
    if (value) value->RegisterLink(&link_);
    SourceChanged();
}

void BasePlanner::SetGroupBy(PlannerGroupBy value)
{
    if (groupBy_ == value) return;
    groupBy_ = value;
    UpdateColumns();
}

void BasePlanner::SetFilter(PlannerFilter value)
{
    if (filter_ == value) return;
    filter_ = value;
    FilterChanged();
}

bool BasePlanner::Grouping() const { return groupBy_ != grNone && resources_.Count() > 0; }

void BasePlanner::ForEachShownItem(const PlanTime& start, const PlanTime& end,
                                      const std::function<void(PlannerItem*, const QString&, qint64)>& place)
{
    BasePlanner* drag = DragSourcePlanner();
    if (PlannerItemSource* source = Source()) {
        for (int i = 0; i < source->Count(); ++i) {
            PlannerItem* item = source->GetItem(i);
            if (item->StartTime() >= end) break;
            if (item->EndTime() <= start) continue;
            if (drag && drag->Source() == source && drag->IsSelected(item)
                && !(Grouping() && item->Resource() != DropResource()))
                continue;
            place(item, item->Resource(), 0);
        }
    }
    if (drag) {
        const qint64 offset = DragOffset();
        for (int i = 0; i < drag->SelectedCount(); ++i) {
            PlannerItem* item = drag->GetSelected(i);
            if (item->EndTime().addMs(offset) > start && item->StartTime().addMs(offset) < end)
                place(item, DropResource(), offset);
        }
    }
}

// ---- Regions ----------------------------------------------------------------------

namespace {
void requireNonNegative(int value)
{
    if (value < 0) throw PlannerError("Value must be 0 or larger");
}

} // namespace

void BasePlanner::SetHeaderLines(int value)
{
    requireNonNegative(value);
    if (headerLines_ == value) return;
    headerLines_ = value;
    UpdateMetrics();
}

void BasePlanner::SetAllDayLines(int value)
{
    requireNonNegative(value);
    if (allDayLines_ == value) return;
    allDayLines_ = value;
    UpdateMetrics();
}

void BasePlanner::SetSideChars(int value)
{
    requireNonNegative(value);
    if (sideChars_ == value) return;
    sideChars_ = value;
    UpdateMetrics();
}

void BasePlanner::SetFooterLines(int value)
{
    requireNonNegative(value);
    if (footerLines_ == value) return;
    footerLines_ = value;
    UpdateMetrics();
}

QRect BasePlanner::ClientRect() const { return viewport()->rect(); }

void BasePlanner::UpdateMetrics()
{
    aveCharWidth_ = fontMetrics().averageCharWidth();
    headerHeight_ = headerLines_ > 0 ? headerLines_ * (LineHeight + 6) : 0;
    footerHeight_ = footerLines_ > 0 ? footerLines_ * (LineHeight + 6) : 0;
    sideWidth_ = sideChars_ > 0 ? sideChars_ * aveCharWidth_ + 6 : 0;
    allDayHeight_ = allDayLines_ > 0 ? allDayLines_ * (LineHeight + 6) + 8 : 0;
    UpdateLayout();
    UpdateRows();
    viewport()->update();
}

void BasePlanner::UpdateLayout()
{
    using PP = PlannerPaint;
    const QRect c = ClientRect();
    const int cl = c.left();
    const int ct = c.top();
    const int cr = PP::RightOf(c);
    const int cb = PP::BottomOf(c);
    const bool rtl = RightToLeft();

    const int hl = rtl ? cl : cl + sideWidth_;
    const int hr = rtl ? cr - sideWidth_ : cr;
    headerRect_ = PP::Box(hl, ct, hr, ct + headerHeight_);
    const int hb = PP::BottomOf(headerRect_);
    allDayRect_ = PP::Box(hl, hb, hr, hb + allDayHeight_);
    const int ab = PP::BottomOf(allDayRect_);
    const int sl = rtl ? cr - sideWidth_ : cl;
    const int sr = rtl ? cr : cl + sideWidth_;
    cornerRect_ = PP::Box(sl, ct, sr, ab);
    const int bb = qMax(ab, cb - footerHeight_);
    bodyRect_ = PP::Box(hl, ab, hr, bb);
    sideRect_ = PP::Box(sl, ab, sr, bb);
    footerRect_ = PP::Box(cl, bb, cr, qMax(bb, cb));

    const int n = columns_.Count();
    double rest = bodyRect_.width();
    int x = rtl ? PP::RightOf(bodyRect_) : bodyRect_.left();
    for (int i = 0; i < n; ++i) {
        const int w = int(std::nearbyint(rest / double(n - i)));
        rest -= w;
        PlannerColumn* col = columns_.Items(i);
        if (rtl) {
            col->Right = x;
            col->Left = x - w;
            x -= w;
        } else {
            col->Left = x;
            col->Right = x + w;
            x += w;
        }
    }
    LayoutChanged();
}

void BasePlanner::SetRowCount(int value)
{
    value = qMax(0, value);
    if (rowCount_ == value) return;
    rowCount_ = value;
    UpdateRows();
    viewport()->update();
}

void BasePlanner::SetFitRows(bool value)
{
    if (fitRows_ == value) return;
    fitRows_ = value;
    if (value) topRow_ = 0;
    UpdateRows();
    viewport()->update();
}

int BasePlanner::RowHeight(int index) const
{
    return index >= 0 && index < rowHeights_.size() ? rowHeights_[index] : LineHeight + 6;
}

int BasePlanner::RowTop(int index) const
{
    return index >= 0 && index < rowTops_.size() ? rowTops_[index] : 0;
}

void BasePlanner::UpdateRows()
{
    const int n = rowCount_;
    rowHeights_.resize(qMax(n, 1));
    rowTops_.resize(qMax(n, 1));
    if (fitRows_ && n > 0) {
        double rest = bodyRect_.height();
        for (int i = 0; i < n; ++i) {
            const int h = int(std::nearbyint(rest / double(n - i)));
            rowHeights_[i] = h;
            rest -= h;
        }
    } else {
        aveCharWidth_ = fontMetrics().averageCharWidth();
        rowHeights_.fill(LineHeight + 6);
    }
    rowTops_[0] = 0;
    for (int i = 1; i < rowTops_.size(); ++i) rowTops_[i] = rowTops_[i - 1] + rowHeights_[i - 1];
    SetTopRow(topRow_);
}

int BasePlanner::VisibleRows() const
{
    if (fitRows_) return rowCount_;
    const int h = RowHeight(0);
    return h > 0 ? bodyRect_.height() / h : 0;
}

void BasePlanner::SetTopRow(int row)
{
    if (fitRows_) {
        topRow_ = 0;
    } else {
        topRow_ = qMax(0, qMin(row, rowCount_ - VisibleRows()));
    }
    UpdateScrollBar();
    viewport()->update(bodyRect_);
    viewport()->update(sideRect_);
}

void BasePlanner::UpdateScrollBar()
{
    if (updatingScrollBar_) return;
    updatingScrollBar_ = true;
    QScrollBar* bar = verticalScrollBar();
    if (!fitRows_ && rowCount_ > 0) {
        const int visible = VisibleRows();
        bar->setRange(0, qMax(0, rowCount_ - visible));
        bar->setPageStep(qMax(1, visible));
        bar->setSingleStep(1);
        bar->setValue(topRow_);
    } else {
        bar->setRange(0, 0);
        bar->setPageStep(1);
        bar->setValue(0);
    }
    updatingScrollBar_ = false;
}

void BasePlanner::scrollContentsBy(int, int)
{
    if (updatingScrollBar_) return;
    EndInplaceEdit(true);
    SetTopRow(verticalScrollBar()->value());
}

PlannerCell BasePlanner::GetCellAt(int x, int y) const
{
    QRect ignored;
    return GetCellAt(x, y, ignored);
}

PlannerCell BasePlanner::GetCellAt(int x, int y, QRect& cellRect) const
{
    using PP = PlannerPaint;
    PlannerCell cell;
    cellRect = QRect();
    const QPoint pt(x, y);
    const bool inBody = bodyRect_.contains(pt);
    const bool inBand = allDayRect_.contains(pt);
    if (!inBody && !inBand) return cell; // -1, -2
    const PlannerColumn* column = nullptr;
    for (int i = 0; i < columns_.Count(); ++i) {
        const PlannerColumn* c = columns_.Items(i);
        if (c->Left <= x && x <= c->Right) {
            cell.Col = i;
            column = c;
            break;
        }
    }
    const int left = column ? column->Left : x;
    const int right = column ? column->Right : x;
    if (inBand) {
        cell.Row = -1;
        cellRect = PP::Box(left, allDayRect_.top(), right, PP::BottomOf(allDayRect_));
        return cell;
    }
    cell.Row = rowCount_;
    const int base = bodyRect_.top() - RowTop(topRow_);
    for (int r = topRow_; r < rowCount_; ++r) {
        const int top = base + RowTop(r);
        const int bottom = top + RowHeight(r);
        if (bottom >= y) {
            cell.Row = r;
            cellRect = PP::Box(left, top, right, bottom);
            break;
        }
    }
    return cell;
}

void BasePlanner::RequestRange(PlanTime startTime, PlanTime endTime)
{
    if (!source_) return;
    PlannerItemSource* s = source_;
    s->BeginUpdate();
    s->RequestItems(startTime, endTime);
    s->EndUpdate();
}

// ---- Virtual operations -------------------------------------------------------------

void BasePlanner::SourceChanged() { pruneSelectedItems(); }

void BasePlanner::FilterChanged() { SourceChanged(); }

PlannerItem* BasePlanner::GetItemAt(int, int) { return nullptr; }

bool BasePlanner::IsValidCell(int col, int row) const
{
    if (col < 0 || col >= columns_.Count()) return false;
    if (row == -1) return allDayLines_ > 0;
    return row >= 0 && row < rowCount_;
}

PlannerDisplayItem* BasePlanner::GetDisplayItem(PlannerItem*, int, int) { return nullptr; }

void BasePlanner::GetDisplayItemRect(PlannerDisplayItem*, int, int, bool& extendsBefore, bool& extendsAfter,
                                        QRect& rect)
{
    extendsBefore = false;
    extendsAfter = false;
    rect = PlannerPaint::Box(-1, -1, -1, -1);
}

void BasePlanner::GetItemRect(PlannerItem* item, int col, int row, bool& extendsBefore, bool& extendsAfter,
                                 QRect& rect)
{
    GetDisplayItemRect(GetDisplayItem(item, col, row), col, row, extendsBefore, extendsAfter, rect);
}

int BasePlanner::GetHitZone(PlannerItem*, const QPoint&) { return 0; }

bool BasePlanner::GetCellTimes(int, int, PlanTime&, PlanTime&) { return false; }

bool BasePlanner::AcceptsItem(const PlannerItem* item) const
{
    if (!item) return false;
    const bool kind = ((filter_ & flNormal) && !item->AllDay()) || ((filter_ & flAllDay) && item->AllDay());
    if (!kind) return false;
    if (!(filter_ & flPrivate) && item->Private()) return false;
    if (Grouping() && resources_.IndexOfName(item->Resource()) < 0) return false;
    return true;
}

QRect BasePlanner::GetEditRect(PlannerItem*, int, int) { return QRect(); }

void BasePlanner::UpdateColumns()
{
    EndInplaceEdit(false);
    viewport()->update();
}

PlannerResource* BasePlanner::GetCellResource(int, int) { return nullptr; }

bool BasePlanner::CanEdit() const { return source_ && source_->CanEdit() && !readOnly_; }

bool BasePlanner::DoDrawItem(PlannerItem* item, QPainter& p, const QRect& clipRect, bool highlighted,
                                bool selected, bool extendsAfter, bool extendsBefore, const QRect& itemRect)
{
    if (!OnDrawItem) return false;
    bool drawn = true;
    p.save();
    OnDrawItem(this, item, p, itemRect, extendsBefore, extendsAfter, selected, highlighted, clipRect, drawn);
    p.restore();
    return drawn;
}

void BasePlanner::DoNewItem(PlannerItem*) {}

void BasePlanner::WeekStartChanged() { viewport()->update(); }

// ---- Selection ------------------------------------------------------------------------

int BasePlanner::SelectedCount() const
{
    int n = 0;
    for (const auto& item : selectedItems_)
        if (item) ++n;
    return n;
}

PlannerItem* BasePlanner::GetSelected(int index) const
{
    int n = 0;
    for (const auto& item : selectedItems_) {
        if (!item) continue;
        if (n == index) return item;
        ++n;
    }
    return nullptr;
}

bool BasePlanner::IsSelected(const PlannerItem* item) const
{
    if (!item) return false;
    for (const auto& s : selectedItems_)
        if (s == item) return true;
    return false;
}

void BasePlanner::clearSelectedItems() { selectedItems_.clear(); }

void BasePlanner::addSelectedItem(PlannerItem* item)
{
    if (item && !IsSelected(item)) selectedItems_.append(item);
}

void BasePlanner::toggleSelectedItem(PlannerItem* item)
{
    if (!item) return;
    if (IsSelected(item)) {
        selectedItems_.removeIf([item](const PlannerItemRef& s) { return s == item; });
    } else {
        selectedItems_.append(item);
    }
}

void BasePlanner::pruneSelectedItems()
{
    PlannerItemSource* s = source_;
    selectedItems_.removeIf([s](const PlannerItemRef& item) { return !item || !s || item->Source() != s; });
}

void BasePlanner::ItemFreed(PlannerItem* item)
{
    selectedItems_.removeIf([item](const PlannerItemRef& s) { return !s || s == item; });
    if (hotItem_ == item) hotItem_ = nullptr;
    input_.itemFreed(item);
    if (editedItem_ == item) {
        // Close the editor without writing into the freed item.
        editedItem_ = nullptr;
        newItemPending_ = false;
        if (editor_) {
            if (editor_->hasFocus()) setFocus();
            editor_->hide();
        }
    }
}

void BasePlanner::SelectCell(int col, int row)
{
    PlannerCell cell{col < 0 ? currentCell_.Col : col, row < 0 ? currentCell_.Row : row};
    const PlannerSelection single{cell.Col, cell.Row, cell.Col, cell.Row};
    if (cell == currentCell_ && cell == anchorCell_ && selection_ == single) return;
    currentCell_ = cell;
    anchorCell_ = cell;
    SetSelection(single);
    InvalidateSelectionArea();
}

void BasePlanner::SetSelection(const PlannerSelection& value)
{
    PlannerSelection s = value;
    if (selectionByTime_) {
        if (s.Right < s.Left) {
            std::swap(s.Left, s.Right);
            std::swap(s.Top, s.Bottom);
        } else if (s.Left == s.Right && s.Bottom < s.Top) {
            std::swap(s.Top, s.Bottom);
        }
    } else {
        if (s.Bottom < s.Top) {
            std::swap(s.Left, s.Right);
            std::swap(s.Top, s.Bottom);
        } else if (s.Top == s.Bottom && s.Right < s.Left) {
            std::swap(s.Left, s.Right);
        }
    }
    if (s == selection_) return;
    selection_ = s;
    InvalidateSelectionArea();
}

bool BasePlanner::IsCellSelected(int col, int row) const
{
    if (selectionByTime_) {
        const int n = rowCount_;
        const int index = col * n + row;
        return index >= selection_.Left * n + selection_.Top && index <= selection_.Right * n + selection_.Bottom;
    }
    const int n = columns_.Count();
    const int index = row * n + col;
    return index >= selection_.Top * n + selection_.Left && index <= selection_.Bottom * n + selection_.Right;
}

bool BasePlanner::GetSelectedTimes(PlanTime& startTime, PlanTime& endTime)
{
    PlanTime s1, e1, s2, e2;
    const bool first = GetCellTimes(selection_.Left, selection_.Top, s1, e1);
    const bool last = GetCellTimes(selection_.Right, selection_.Bottom, s2, e2);
    if (!first || !last) return false;
    PlanTime end = e2;
    const PlannerResource* r1 = GetCellResource(selection_.Left, selection_.Top);
    const PlannerResource* r2 = GetCellResource(selection_.Right, selection_.Bottom);
    if (r1 != r2) end = e1;
    if (!(s1 < end)) return false;
    startTime = s1;
    endTime = end;
    return true;
}

bool BasePlanner::GetSelectedRange(QString& resource, PlanTime& startTime, PlanTime& endTime)
{
    resource.clear();
    startTime = PlanTime();
    endTime = PlanTime();
    if (!CanEdit()) return false;
    PlanTime s, e;
    if (!GetSelectedTimes(s, e)) return false;
    startTime = s;
    endTime = e;
    if (const PlannerResource* r = GetCellResource(selection_.Left, selection_.Top)) resource = r->Name();
    return true;
}

void BasePlanner::InvalidateSelectionArea()
{
    viewport()->update(bodyRect_);
    viewport()->update(allDayRect_);
}

// ---- Painting ------------------------------------------------------------------------

void BasePlanner::ReleaseDisplay()
{
    if (displayHold_ <= 0) return;
    if (--displayHold_ == 0 && displayStale_) RebuildDisplay();
}

bool BasePlanner::DeferDisplay()
{
    if (!displayForced_ && (displayHold_ > 0 || !isVisible())) {
        displayStale_ = true;
        return true;
    }
    displayStale_ = false;
    return false;
}

void BasePlanner::EnsureDisplay() const
{
    if (!displayStale_) return;
    auto* self = const_cast<BasePlanner*>(this);
    QScopedValueRollback forced(self->displayForced_, true);
    self->RebuildDisplay();
}

void BasePlanner::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    if (displayStale_ && displayHold_ == 0) RebuildDisplay();
}

void BasePlanner::paintEvent(QPaintEvent* e)
{
    EnsureDisplay();
    QPainter p(viewport());
    const QRect dirty = e->rect();
    struct Region {
        QRect rect;
        void (BasePlanner::*paint)(QPainter&, const QRect&);
    };
    const Region regions[] = {
        {headerRect_, &BasePlanner::PaintHeader}, {allDayRect_, &BasePlanner::PaintAllDay},
        {cornerRect_, &BasePlanner::PaintCorner}, {sideRect_, &BasePlanner::PaintSide},
        {footerRect_, &BasePlanner::PaintFooter}, {bodyRect_, &BasePlanner::PaintBody},
    };
    for (const Region& r : regions) {
        if (r.rect.isEmpty() || !r.rect.intersects(dirty)) continue;
        p.save();
        p.setClipRect(r.rect);
        p.setFont(font());
        p.setBrush(Color());
        p.setPen(palette().color(QPalette::WindowText));
        (this->*r.paint)(p, r.rect);
        p.restore();
    }
}

void BasePlanner::PaintBackground(QPainter& p, const QRect& rect) { p.fillRect(rect, Color()); }

void BasePlanner::PaintHeader(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PaintBackground(p, rect);
    PP::Edge(p, rect, PP::RaisedInner, PP::EdgeBottom, palette());
    int textTop = rect.top();
    if (groupBy_ != grNone && resources_.Count() > 0 && headerLines_ > 1) {
        const int y = PP::BottomOf(rect) - (LineHeight + 7);
        PP::Edge(p, PP::Box(rect.left(), y - 1, PP::RightOf(rect), y + 1), PP::Etched, PP::EdgeBottom, palette());
        textTop = y;
    }
    const bool rtl = RightToLeft();
    const int n = columns_.Count();
    p.setPen(palette().color(QPalette::ButtonText));
    for (int i = 0; i < n; ++i) {
        const PlannerColumn* c = columns_.Items(i);
        const QRect box = rtl ? PP::Box(c->Left - 1, textTop, c->Right, PP::BottomOf(rect))
                              : PP::Box(c->Left, textTop, c->Right + 1, PP::BottomOf(rect));
        const QRect text = box.adjusted(2, 3, -2, -3);
        p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, c->Header());
        if (i < n - 1)
            PP::Edge(p, PP::Box(c->Left, textTop, c->Right, PP::BottomOf(rect) - 1), PP::Etched,
                     rtl ? PP::EdgeLeft : PP::EdgeRight, palette());
    }
}

void BasePlanner::PaintAllDay(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PP::Gradient(p, rect, PP::System(palette(), PP::BtnFace), PP::System(palette(), PP::BtnShadow), true);
    const int n = columns_.Count();
    if (SelectedCount() == 0 && selection_.Top == -1 && n > 0) {
        const PlannerColumn* a = columns_.Items(qBound(0, selection_.Left, n - 1));
        const PlannerColumn* b = columns_.Items(qBound(0, selection_.Right, n - 1));
        const int left = qMin(a->Left, b->Left);
        const int right = qMax(a->Right, b->Right);
        p.fillRect(PP::Box(left, rect.top(), right, PP::BottomOf(rect) - 1), Qt::white);
    }
    const bool rtl = RightToLeft();
    const QColor gray = PP::Named("clGray");
    for (int i = 0; i < n - 1; ++i) {
        const PlannerColumn* c = columns_.Items(i);
        const int x = rtl ? c->Left : c->Right - 1;
        p.fillRect(QRect(x, rect.top(), 1, rect.height()), gray);
    }
}

void BasePlanner::PaintCorner(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PaintBackground(p, rect);
    PP::Edge(p, rect, PP::RaisedInner, PP::EdgeBottom, palette());
    if (RightToLeft()) PP::Edge(p, rect, PP::SunkenOuter, PP::EdgeLeft, palette());
    else PP::Edge(p, rect, PP::RaisedInner, PP::EdgeRight, palette());
}

void BasePlanner::PaintSide(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PaintBackground(p, rect);
    if (RightToLeft()) PP::Edge(p, rect, PP::SunkenOuter, PP::EdgeLeft, palette());
    else PP::Edge(p, rect, PP::RaisedInner, PP::EdgeRight, palette());
}

void BasePlanner::PaintBody(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    if (columns_.Count() == 0) {
        PaintBackground(p, rect);
        return;
    }
    for (int i = 0; i < columns_.Count(); ++i) {
        const PlannerColumn* c = columns_.Items(i);
        const QRect box = PP::Box(c->Left, rect.top(), c->Right, PP::BottomOf(rect));
        p.fillRect(box, c->BackColor().isValid() ? c->BackColor() : Color());
        PP::Edge(p, box, PP::Etched, PP::EdgeRight, palette());
    }
}

void BasePlanner::PaintFooter(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PaintBackground(p, rect);
    PP::Edge(p, rect, PP::Etched, PP::EdgeTop, palette());
}

// ---- Qt events -----------------------------------------------------------------------

bool BasePlanner::event(QEvent* e)
{
    try {
        return QAbstractScrollArea::event(e);
    } catch (const std::exception& ex) {
        qWarning("planner: %s", ex.what());
        return true;
    }
}

bool BasePlanner::viewportEvent(QEvent* e)
{
    try {
        if (e->type() == QEvent::ToolTip) return input_.showHint(static_cast<QHelpEvent*>(e)->pos());
        return QAbstractScrollArea::viewportEvent(e);
    } catch (const std::exception& ex) {
        qWarning("planner: %s", ex.what());
        return true;
    }
}

void BasePlanner::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    EndInplaceEdit(true);
    UpdateLayout();
    UpdateRows();
    viewport()->update();
}

void BasePlanner::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        UpdateMetrics();
    } else if (e->type() == QEvent::LayoutDirectionChange) {
        UpdateLayout();
        viewport()->update();
    }
}

void BasePlanner::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void BasePlanner::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void BasePlanner::wheelEvent(QWheelEvent* e)
{
    e->accept();
    if (InplaceEditing()) return;
    const int delta = e->angleDelta().y();
    if (delta < 0) SetTopRow(topRow_ + 1);
    else if (delta > 0 && topRow_ > 0) SetTopRow(topRow_ - 1);
}

// ---- Mouse, keys, drag and drop: the planner's input --------------------------------------

void BasePlanner::mousePressEvent(QMouseEvent* e) { input_.mousePress(e); }

void BasePlanner::mouseMoveEvent(QMouseEvent* e) { input_.mouseMove(e); }

void BasePlanner::mouseReleaseEvent(QMouseEvent* e) { input_.mouseRelease(e); }

void BasePlanner::mouseDoubleClickEvent(QMouseEvent* e) { input_.mouseDoubleClick(e); }

void BasePlanner::keyPressEvent(QKeyEvent* e) { input_.keyPress(e); }

void BasePlanner::dragEnterEvent(QDragEnterEvent* e) { input_.dragEnter(e); }

void BasePlanner::dragMoveEvent(QDragMoveEvent* e) { input_.dragMove(e); }

void BasePlanner::dragLeaveEvent(QDragLeaveEvent* e) { input_.dragLeave(e); }

void BasePlanner::dropEvent(QDropEvent* e) { input_.drop(e); }

// ---- In-place editing -----------------------------------------------------------------------

void BasePlanner::BeginInplaceEdit(PlannerItem* item)
{
    if (editedItem_ && editedItem_ != item) EndInplaceEdit(true);
    input_.forgetPendingEdit();
    if (!item || !CanEdit() || item->ReadOnly()) return;
    try {
        const QRect r = GetEditRect(item, mouseCell_.Col, mouseCell_.Row);
        if (r.width() < 1 || r.height() < 1) return;
        editedItem_ = item;
        if (!editor_) {
            editor_ = new PlannerCaptionEditor(viewport());
            const auto end = [this](bool accept) {
                try {
                    EndInplaceEdit(accept);
                } catch (const std::exception& ex) {
                    qWarning("planner: %s", ex.what());
                }
            };
            connect(editor_, &PlannerCaptionEditor::Accepted, this, [end] { end(true); });
            connect(editor_, &PlannerCaptionEditor::Cancelled, this, [end] { end(false); });
        }
        editor_->setFont(font());
        editor_->setGeometry(r);
        editor_->setPlainText(editText_ ? editText_(item) : item->Caption());
        editor_->moveCursor(QTextCursor::End);
        editor_->show();
        editor_->setFocus();
    } catch (const std::exception& ex) {
        qWarning("planner: %s", ex.what());
        editedItem_ = nullptr;
        if (editor_) editor_->hide();
    }
}

void BasePlanner::EndInplaceEdit(bool accept)
{
    PlannerItemRef item = editedItem_;
    const bool wasNew = newItemPending_;
    const bool open = editor_ && editor_->isVisible() && item;
    editedItem_ = nullptr;
    newItemPending_ = false;
    if (open) {
        if (accept) {
            item->SetCaption(editor_->toPlainText());
            if (item) item->Save();
        } else if (wasNew) {
            delete item.data();
        }
    }
    if (editor_ && editor_->isVisible()) {
        if (editor_->hasFocus()) setFocus();
        editor_->hide();
    }
}

bool BasePlanner::InplaceEditing() const { return editor_ && editor_->isVisible() && editedItem_; }
