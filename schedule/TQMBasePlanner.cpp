/*
 * Lays out a planner grid, maps pixels to cells, and turns mouse, keyboard and drag input into
 * changes of the items in its source. Text sizes and line counts feed UpdateMetrics, which sets
 * the region sizes, then UpdateLayout places regions and columns, and UpdateRows divides the body
 * and corrects the scroll position; each step reads what the one before it set. The virtual
 * methods about items and cell times give empty answers here and are meant to be overridden.
 * Selection, hot item, edited item and drag state are shared by the event handlers, and item
 * references are checked again after calls that may free an item. Source changes arrive through
 * link_ and end in SourceChanged.
 */
#include "schedule/TQMBasePlanner.h"

#include "core/TextRoutines.h"
#include "platform/VclColor.h"
#include "schedule/PlannerError.h"
#include "schedule/PlannerPaint.h"
#include "schedule/TQMCustomSource.h"
#include "schedule/TQMDisplayItems.h"
#include "schedule/TQMInplaceEdit.h"
#include "schedule/TQMPlanItem.h"

#include <QApplication>
#include <QDrag>
#include <QScopedValueRollback>
#include <QEvent>
#include <QHash>
#include <QLocale>
#include <QMimeData>
#include <QToolTip>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {

// The live planners by serial number, so that a drag names its source
// planner without carrying a pointer.
QHash<quint64, TQMBasePlanner*>& plannerRegistry()
{
    // Created at first use. Planners enter in the constructor and leave in the destructor, so a
    // serial found here belongs to a living planner.
    static QHash<quint64, TQMBasePlanner*> registry;
    return registry;
}

quint64 nextPlannerSerial()
{
    // Counts from 1, so 0 names no planner. The plain counter is enough because widgets are
    // created in the GUI thread.
    static quint64 serial = 0;
    return ++serial;
}

// The resize a mouse-down on a hit zone starts: 1 the start, 2 the end.
int resizeModeOfZone(int zone, bool rightToLeft)
{
    // Zones 1 and 3 are the horizontal edges and trade places in a right-to-left layout, where
    // time runs the other way; the vertical edges 2 and 4 do not. Zones 0 and 5 give 0, which
    // means no resize.
    switch (zone) {
    case 1: return rightToLeft ? 2 : 1;
    case 2: return 1;
    case 3: return rightToLeft ? 1 : 2;
    case 4: return 2;
    default: return 0;
    }
}

} // namespace

// The data under this format is the serial number in decimal digits, written by startItemDrag and
// read by plannerOfDrag.
const char* const TQMBasePlanner::DragMimeType = "application/x-quillmarch-planner-items";

TQMBasePlanner::TQMBasePlanner(QWidget* parent)
    : QAbstractScrollArea(parent), backgroundColor_(VclColor::fromValue(0x00FFFF))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Moves without a pressed button must arrive too, since the hot item and the cursor shape
    // follow them.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before painting, so the Paint methods together have to fill
    // their regions completely.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);

    link_.SourceChanged = [this] { SourceChanged(); };
    link_.ItemFreed = [this](TQMPlanItem* item) { ItemFreed(item); };
    // The pointer is cleared first: SourceChanged then drops the whole selection, and the
    // destructor does not unregister from a source that is gone.
    link_.SourceDestroyed = [this] {
        source_ = nullptr;
        SourceChanged();
    };
    // New resources can change which columns exist, so the columns are updated; a change of the
    // columns themselves needs only new positions and a repaint.
    resources_.OnChange = [this] { UpdateColumns(); };
    columns_.OnChange = [this] {
        UpdateLayout();
        viewport()->update();
    };

    editTimer_.setSingleShot(true);
    // Exceptions must not travel through Qt's event loop, so the slot ends them with a warning.
    connect(&editTimer_, &QTimer::timeout, this, [this] {
        try {
            editTimerFired();
        } catch (const std::exception& ex) {
            qWarning("planner: %s", ex.what());
        }
    });

    serial_ = nextPlannerSerial();
    plannerRegistry().insert(serial_, this);

    // The lists keep at least one entry even without rows, because UpdateRows writes rowTops_[0]
    // unconditionally.
    rowHeights_.fill(LineHeight + 6, 1);
    rowTops_.fill(0, 1);
    // Named with the class because an override in a derived planner is not reached while the base
    // is being constructed.
    TQMBasePlanner::UpdateColumns();
    TQMBasePlanner::UpdateMetrics();
}

TQMBasePlanner::~TQMBasePlanner()
{
    // Leaves the registry first, so drag data that still carries the serial finds no planner.
    plannerRegistry().remove(serial_);
    editTimer_.stop();
    // Without this the source would go on calling the functions in link_, which capture this
    // planner.
    if (source_) source_->UnregisterLink(&link_);
    selectedItems_.clear();
}

// ---- Properties ---------------------------------------------------------------

QColor TQMBasePlanner::Color() const { return PlannerPaint::System(palette(), PlannerPaint::BtnFace); }

void TQMBasePlanner::SetBackgroundColor(const QColor& value)
{
    if (backgroundColor_ == value) return;
    backgroundColor_ = value;
    viewport()->update();
}

void TQMBasePlanner::SetBorderStyle(TQMBorderStyle value)
{
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    setFrameStyle(value == bsSingle ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void TQMBasePlanner::SetWeekStart(TQMWeekStart value)
{
    if (weekStart_ == value) return;
    weekStart_ = value;
    WeekStartChanged();
}

// The old source is left before the new one is joined, so link_ is registered with one source at a
// time. SourceChanged also runs for null and then empties the selection.
void TQMBasePlanner::SetSource(TQMCustomSource* value)
{
    if (source_ == value) return;
    if (source_) source_->UnregisterLink(&link_);
    source_ = value;
    if (value) value->RegisterLink(&link_);
    SourceChanged();
}

void TQMBasePlanner::SetGroupBy(TQMGroupBy value)
{
    if (groupBy_ == value) return;
    groupBy_ = value;
    UpdateColumns();
}

void TQMBasePlanner::SetFilter(TQMFilter value)
{
    if (filter_ == value) return;
    filter_ = value;
    FilterChanged();
}

// A grouping mode without resources counts as ungrouped, so items of any resource are accepted and
// shown.
bool TQMBasePlanner::Grouping() const { return groupBy_ != grNone && resources_.Count() > 0; }

// Calls place for each item that overlaps the half-open range start..end: first the source's items
// at their own times, then the items dragged over this planner, shifted to where a drop would put
// them. The last argument of place is that shift in milliseconds.
void TQMBasePlanner::ForEachShownItem(const PlanTime& start, const PlanTime& end,
                                      const std::function<void(TQMPlanItem*, const QString&, qint64)>& place)
{
    TQMBasePlanner* drag = DragSourcePlanner();
    if (TQMCustomSource* source = Source()) {
        for (int i = 0; i < source->Count(); ++i) {
            TQMPlanItem* item = source->GetItem(i);
            // Stopping here relies on the source keeping its items in order of start time. For
            // 9:00 to 10:00, an item starting at 10:00 ends the loop and one ending at 9:00 is
            // skipped.
            if (item->StartTime() >= end) break;
            if (item->EndTime() <= start) continue;
            // A dragged item is hidden at its old place because the second part shows it again at
            // the drop position. Under grouping it stays visible while the pointer is over another
            // resource.
            if (drag && drag->Source() == source && drag->IsSelected(item)
                && !(Grouping() && item->Resource() != DropResource()))
                continue;
            place(item, item->Resource(), 0);
        }
    }
    if (drag) {
        // Dragging from a 9:00 cell to an 11:00 cell gives plus two hours: an item from 9:30 to
        // 10:00 is placed at 11:30 to 12:00. The item itself does not change until the drop.
        const qint64 offset = DragOffset();
        for (int i = 0; i < drag->SelectedCount(); ++i) {
            TQMPlanItem* item = drag->GetSelected(i);
            if (item->EndTime().addMs(offset) > start && item->StartTime().addMs(offset) < end)
                place(item, DropResource(), offset);
        }
    }
}

// ---- Regions ----------------------------------------------------------------------

namespace {
// Throws before the setter has stored anything, so a refused value leaves the planner as it was.
void requireNonNegative(int value)
{
    if (value < 0) throw PlannerError("Value must be 0 or larger");
}

} // namespace

// Like the three setters after it, this checks the value first and then recomputes all sizes. 0
// removes the region, since UpdateMetrics gives it no size.
void TQMBasePlanner::SetHeaderLines(int value)
{
    requireNonNegative(value);
    if (headerLines_ == value) return;
    headerLines_ = value;
    UpdateMetrics();
}

void TQMBasePlanner::SetAllDayLines(int value)
{
    requireNonNegative(value);
    if (allDayLines_ == value) return;
    allDayLines_ = value;
    UpdateMetrics();
}

void TQMBasePlanner::SetSideChars(int value)
{
    requireNonNegative(value);
    if (sideChars_ == value) return;
    sideChars_ = value;
    UpdateMetrics();
}

void TQMBasePlanner::SetFooterLines(int value)
{
    requireNonNegative(value);
    if (footerLines_ == value) return;
    footerLines_ = value;
    UpdateMetrics();
}

QRect TQMBasePlanner::ClientRect() const { return viewport()->rect(); }

// Turns line and character counts into pixels; two all-day lines, for example, take 2 *
// (LineHeight + 6) + 8. The layout must come before the rows, because fitted rows divide the body
// height that UpdateLayout sets.
void TQMBasePlanner::UpdateMetrics()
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

// Places the regions from the top down: header, all-day band, body, footer. The bottom of each is
// the top of the next, and the side column lies left, or right in a right-to-left layout. Needs
// the sizes from UpdateMetrics.
void TQMBasePlanner::UpdateLayout()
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
    // In a window too low for header, band and footer, the body shrinks to nothing instead of
    // getting a negative height.
    const int bb = qMax(ab, cb - footerHeight_);
    bodyRect_ = PP::Box(hl, ab, hr, bb);
    sideRect_ = PP::Box(sl, ab, sr, bb);
    // The footer spans the full width, below the side column as well.
    footerRect_ = PP::Box(cl, bb, cr, qMax(bb, cb));

    const int n = columns_.Count();
    double rest = bodyRect_.width();
    int x = rtl ? PP::RightOf(bodyRect_) : bodyRect_.left();
    for (int i = 0; i < n; ++i) {
        // Dividing what is left by the columns left spreads the rounding, so the widths add up to
        // the body exactly: 100 pixels in three columns give 33, 34 and 33.
        const int w = int(std::nearbyint(rest / double(n - i)));
        rest -= w;
        TQMPlannerColumn* col = columns_.Items(i);
        // Column 0 starts at the right edge and the following ones go leftwards; Left stays the
        // smaller x in both directions.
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
    // Called last, when regions and columns have their final places.
    LayoutChanged();
}

// A negative count is taken as 0. UpdateRows then also moves the top row back if it now lies too
// far down.
void TQMBasePlanner::SetRowCount(int value)
{
    value = qMax(0, value);
    if (rowCount_ == value) return;
    rowCount_ = value;
    UpdateRows();
    viewport()->update();
}

// Fitted rows are all visible at once, so scrolling starts from row 0 again.
void TQMBasePlanner::SetFitRows(bool value)
{
    if (fitRows_ == value) return;
    fitRows_ = value;
    if (value) topRow_ = 0;
    UpdateRows();
    viewport()->update();
}

// An index outside the list gets the standard height, so callers need not check for an empty grid.
int TQMBasePlanner::RowHeight(int index) const
{
    return index >= 0 && index < rowHeights_.size() ? rowHeights_[index] : LineHeight + 6;
}

int TQMBasePlanner::RowTop(int index) const
{
    return index >= 0 && index < rowTops_.size() ? rowTops_[index] : 0;
}

// Computes heights and tops, either by dividing the body among the rows or with the standard
// height. Must run after each change of the body's height or the row count.
void TQMBasePlanner::UpdateRows()
{
    const int n = rowCount_;
    rowHeights_.resize(qMax(n, 1));
    rowTops_.resize(qMax(n, 1));
    if (fitRows_ && n > 0) {
        double rest = bodyRect_.height();
        for (int i = 0; i < n; ++i) {
            // The same rounding as for the columns: the heights add up to the body height, with no
            // gap below the last row.
            const int h = int(std::nearbyint(rest / double(n - i)));
            rowHeights_[i] = h;
            rest -= h;
        }
    } else {
        aveCharWidth_ = fontMetrics().averageCharWidth();
        rowHeights_.fill(LineHeight + 6);
    }
    rowTops_[0] = 0;
    // Tops are running sums from row 0, not from the top row: heights 20, 21, 20 give 0, 20, 41.
    // GetCellAt subtracts the scrolled part.
    for (int i = 1; i < rowTops_.size(); ++i) rowTops_[i] = rowTops_[i - 1] + rowHeights_[i - 1];
    // Not a mere repeat: it brings the old top row into the new limits, refreshes the scroll bar
    // and repaints body and side.
    SetTopRow(topRow_);
}

// Counts whole rows only: a body of 100 pixels with rows of 30 gives 3. Row 0 can stand for the
// rest because unfitted rows are equally high.
int TQMBasePlanner::VisibleRows() const
{
    if (fitRows_) return rowCount_;
    const int h = RowHeight(0);
    return h > 0 ? bodyRect_.height() / h : 0;
}

void TQMBasePlanner::SetTopRow(int row)
{
    if (fitRows_) {
        topRow_ = 0;
    } else {
        // With 20 rows and 8 visible the top row is at most 12. When more rows fit than exist, the
        // difference is negative and 0 wins.
        topRow_ = qMax(0, qMin(row, rowCount_ - VisibleRows()));
    }
    UpdateScrollBar();
    viewport()->update(bodyRect_);
    viewport()->update(sideRect_);
}

void TQMBasePlanner::UpdateScrollBar()
{
    // Setting the bar's range and value leads back into scrollContentsBy, which would close the
    // in-place editor and set the top row again; the flag breaks that circle.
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

// The pixel distances are ignored, since the bar counts rows. The editor is closed with its text
// accepted because it would not move along with the rows.
void TQMBasePlanner::scrollContentsBy(int, int)
{
    if (updatingScrollBar_) return;
    EndInplaceEdit(true);
    SetTopRow(verticalScrollBar()->value());
}

TQMCell TQMBasePlanner::GetCellAt(int x, int y) const
{
    QRect ignored;
    return GetCellAt(x, y, ignored);
}

// Outside body and band the cell keeps its defaults. In the band the row is -1; below the last row
// it is rowCount_, which IsValidCell refuses. cellRect stays empty when no row is hit.
TQMCell TQMBasePlanner::GetCellAt(int x, int y, QRect& cellRect) const
{
    using PP = PlannerPaint;
    TQMCell cell;
    cellRect = QRect();
    const QPoint pt(x, y);
    const bool inBody = bodyRect_.contains(pt);
    const bool inBand = allDayRect_.contains(pt);
    if (!inBody && !inBand) return cell; // -1, -2
    const TQMPlannerColumn* column = nullptr;
    for (int i = 0; i < columns_.Count(); ++i) {
        const TQMPlannerColumn* c = columns_.Items(i);
        // Both edges count, so a pixel on a shared edge goes to the column with the lower index.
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
    // Shifts the tops so that the top row meets the body's upper edge: with rows of 20, top row 3
    // and the body at 50, base is -10 and row 3 starts at 50.
    const int base = bodyRect_.top() - RowTop(topRow_);
    for (int r = topRow_; r < rowCount_; ++r) {
        const int top = base + RowTop(r);
        const int bottom = top + RowHeight(r);
        // Rows are walked downwards, so the first bottom at or below y is the hit; a shared edge
        // belongs to the upper row.
        if (bottom >= y) {
            cell.Row = r;
            cellRect = PP::Box(left, top, right, bottom);
            break;
        }
    }
    return cell;
}

void TQMBasePlanner::RequestRange(PlanTime startTime, PlanTime endTime)
{
    if (!source_) return;
    // The local pointer makes BeginUpdate and EndUpdate go to the same source even if source_
    // changes during the request.
    TQMCustomSource* s = source_;
    s->BeginUpdate();
    s->RequestItems(startTime, endTime);
    s->EndUpdate();
}

// ---- Virtual operations -------------------------------------------------------------

void TQMBasePlanner::SourceChanged() { pruneSelectedItems(); }

void TQMBasePlanner::FilterChanged() { SourceChanged(); }

// The empty answers of the base: no item, zone 0, no cell times. With them cells can be selected,
// but no item is hit, resized or created by typing.
TQMPlanItem* TQMBasePlanner::GetItemAt(int, int) { return nullptr; }

// Row -1 is the all-day band and exists only while it has lines.
bool TQMBasePlanner::IsValidCell(int col, int row) const
{
    if (col < 0 || col >= columns_.Count()) return false;
    if (row == -1) return allDayLines_ > 0;
    return row >= 0 && row < rowCount_;
}

TQMDisplayItem* TQMBasePlanner::GetDisplayItem(TQMPlanItem*, int, int) { return nullptr; }

void TQMBasePlanner::GetDisplayItemRect(TQMDisplayItem*, int, int, bool& extendsBefore, bool& extendsAfter,
                                        QRect& rect)
{
    extendsBefore = false;
    extendsAfter = false;
    rect = PlannerPaint::Box(-1, -1, -1, -1);
}

// Goes through the display item of that cell, because one item may be shown in several cells with
// a different rectangle in each.
void TQMBasePlanner::GetItemRect(TQMPlanItem* item, int col, int row, bool& extendsBefore, bool& extendsAfter,
                                 QRect& rect)
{
    GetDisplayItemRect(GetDisplayItem(item, col, row), col, row, extendsBefore, extendsAfter, rect);
}

int TQMBasePlanner::GetHitZone(TQMPlanItem*, const QPoint&) { return 0; }

bool TQMBasePlanner::GetCellTimes(int, int, PlanTime&, PlanTime&) { return false; }

// Three tests in a row: the kind of item (normal or all-day), private items only when flPrivate is
// set, and under grouping a resource that the planner knows. typeNewItem deletes a new item that
// fails here.
bool TQMBasePlanner::AcceptsItem(const TQMPlanItem* item) const
{
    if (!item) return false;
    const bool kind = ((filter_ & flNormal) && !item->AllDay()) || ((filter_ & flAllDay) && item->AllDay());
    if (!kind) return false;
    if (!(filter_ & flPrivate) && item->Private()) return false;
    if (Grouping() && resources_.IndexOfName(item->Resource()) < 0) return false;
    return true;
}

QRect TQMBasePlanner::GetEditRect(TQMPlanItem*, int, int) { return QRect(); }

// The editor closes without saving because its place depends on the columns about to change.
void TQMBasePlanner::UpdateColumns()
{
    EndInplaceEdit(false);
    viewport()->update();
}

TQMPlannerResource* TQMBasePlanner::GetCellResource(int, int) { return nullptr; }

bool TQMBasePlanner::CanEdit() const { return source_ && source_->CanEdit() && !readOnly_; }

// True means that the handler has painted the item. drawn starts as true, so a handler that wants
// the standard painting has to set it to false; save and restore keep its painter settings from
// leaking out.
bool TQMBasePlanner::DoDrawItem(TQMPlanItem* item, QPainter& p, const QRect& clipRect, bool highlighted,
                                bool selected, bool extendsAfter, bool extendsBefore, const QRect& itemRect)
{
    if (!OnDrawItem) return false;
    bool drawn = true;
    p.save();
    OnDrawItem(this, item, p, itemRect, extendsBefore, extendsAfter, selected, highlighted, clipRect, drawn);
    p.restore();
    return drawn;
}

void TQMBasePlanner::DoNewItem(TQMPlanItem*) {}

void TQMBasePlanner::WeekStartChanged() { viewport()->update(); }

// ---- Selection ------------------------------------------------------------------------

int TQMBasePlanner::SelectedCount() const
{
    // References to freed items turn null and are not counted. GetSelected skips them the same
    // way, so its indexes run from 0 to this count less one.
    int n = 0;
    for (const auto& item : selectedItems_)
        if (item) ++n;
    return n;
}

TQMPlanItem* TQMBasePlanner::GetSelected(int index) const
{
    int n = 0;
    for (const auto& item : selectedItems_) {
        if (!item) continue;
        if (n == index) return item;
        ++n;
    }
    return nullptr;
}

bool TQMBasePlanner::IsSelected(const TQMPlanItem* item) const
{
    // Needed because a null item would otherwise equal a reference whose item has been freed;
    // pressAt passes null when no item is hit.
    if (!item) return false;
    for (const auto& s : selectedItems_)
        if (s == item) return true;
    return false;
}

void TQMBasePlanner::clearSelectedItems() { selectedItems_.clear(); }

void TQMBasePlanner::addSelectedItem(TQMPlanItem* item)
{
    if (item && !IsSelected(item)) selectedItems_.append(item);
}

void TQMBasePlanner::toggleSelectedItem(TQMPlanItem* item)
{
    if (!item) return;
    if (IsSelected(item)) {
        selectedItems_.removeIf([item](const TQMItemRef& s) { return s == item; });
    } else {
        selectedItems_.append(item);
    }
}

// Removes freed items and those of another source; without a source nothing stays selected.
void TQMBasePlanner::pruneSelectedItems()
{
    TQMCustomSource* s = source_;
    selectedItems_.removeIf([s](const TQMItemRef& item) { return !item || !s || item->Source() != s; });
}

// Clears each member that may still point to the item: selection, hot item, pending edit and open
// edit. Without this a later mouse move, release or timer would work on a freed item.
void TQMBasePlanner::ItemFreed(TQMPlanItem* item)
{
    selectedItems_.removeIf([item](const TQMItemRef& s) { return !s || s == item; });
    if (hotItem_ == item) hotItem_ = nullptr;
    if (pendingEditItem_ == item) {
        editTimer_.stop();
        pendingEditItem_ = nullptr;
    }
    if (editedItem_ == item) {
        // Close the editor without writing into the freed item.
        editedItem_ = nullptr;
        // editedItem_ is already null here, so a signal from the editor while it loses focus finds
        // no item to write to.
        newItemPending_ = false;
        if (editor_) {
            if (editor_->hasFocus()) setFocus();
            editor_->hide();
        }
    }
}

// A negative column or row keeps the current one, so the all-day row -1 cannot be chosen this way.
// The anchor moves along, which makes the selection a single cell.
void TQMBasePlanner::SelectCell(int col, int row)
{
    TQMCell cell{col < 0 ? currentCell_.Col : col, row < 0 ? currentCell_.Row : row};
    const TQMSelection single{cell.Col, cell.Row, cell.Col, cell.Row};
    if (cell == currentCell_ && cell == anchorCell_ && selection_ == single) return;
    currentCell_ = cell;
    anchorCell_ = cell;
    SetSelection(single);
    InvalidateSelectionArea();
}

// Orders the two corners so that Left/Top comes first. By time the column decides before the row:
// corners (3,2) and (1,5) become Left 1, Top 5, Right 3, Bottom 2, so Top may be larger than
// Bottom. Otherwise the row decides before the column.
void TQMBasePlanner::SetSelection(const TQMSelection& value)
{
    TQMSelection s = value;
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

bool TQMBasePlanner::IsCellSelected(int col, int row) const
{
    // Cells are numbered down the columns. With 10 rows, a selection from (1,5) to (3,2) covers 15
    // to 32: cell (2,0) is number 20 and selected, cell (1,4) is number 14 and not.
    if (selectionByTime_) {
        const int n = rowCount_;
        const int index = col * n + row;
        return index >= selection_.Left * n + selection_.Top && index <= selection_.Right * n + selection_.Bottom;
    }
    // Here the numbers run along the rows, so with 7 columns the cell after the last of row 0 is
    // the first of row 1.
    const int n = columns_.Count();
    const int index = row * n + col;
    return index >= selection_.Top * n + selection_.Left && index <= selection_.Bottom * n + selection_.Right;
}

// Runs from the start of the first cell to the end of the last. The outputs are written only on
// success.
bool TQMBasePlanner::GetSelectedTimes(PlanTime& startTime, PlanTime& endTime)
{
    PlanTime s1, e1, s2, e2;
    const bool first = GetCellTimes(selection_.Left, selection_.Top, s1, e1);
    const bool last = GetCellTimes(selection_.Right, selection_.Bottom, s2, e2);
    if (!first || !last) return false;
    PlanTime end = e2;
    const TQMPlannerResource* r1 = GetCellResource(selection_.Left, selection_.Top);
    const TQMPlannerResource* r2 = GetCellResource(selection_.Right, selection_.Bottom);
    // One range cannot span two resources, so it shrinks to the first cell.
    if (r1 != r2) end = e1;
    if (!(s1 < end)) return false;
    startTime = s1;
    endTime = end;
    return true;
}

// The outputs are emptied first, so after false they hold no old values. The resource is that of
// the first selected cell.
bool TQMBasePlanner::GetSelectedRange(QString& resource, PlanTime& startTime, PlanTime& endTime)
{
    resource.clear();
    startTime = PlanTime();
    endTime = PlanTime();
    if (!CanEdit()) return false;
    PlanTime s, e;
    if (!GetSelectedTimes(s, e)) return false;
    startTime = s;
    endTime = e;
    if (const TQMPlannerResource* r = GetCellResource(selection_.Left, selection_.Top)) resource = r->Name();
    return true;
}

void TQMBasePlanner::InvalidateSelectionArea()
{
    viewport()->update(bodyRect_);
    viewport()->update(allDayRect_);
}

// ---- Painting ------------------------------------------------------------------------

void TQMBasePlanner::ReleaseDisplay()
{
    // Holds may be nested: only the release that brings the count to 0 rebuilds, and only if
    // something asked for it meanwhile. A release without a hold is ignored.
    if (displayHold_ <= 0) return;
    if (--displayHold_ == 0 && displayStale_) RebuildDisplay();
}

// Asked before a rebuild. True means put it off, with the display marked stale; false clears the
// mark, so the caller must then really rebuild.
bool TQMBasePlanner::DeferDisplay()
{
    if (!displayForced_ && (displayHold_ > 0 || !isVisible())) {
        displayStale_ = true;
        return true;
    }
    displayStale_ = false;
    return false;
}

// Rebuilds a stale display at once, even under a hold or while hidden, for callers that need it
// now. The rollback resets the forced flag even when the rebuild throws.
void TQMBasePlanner::EnsureDisplay() const
{
    if (!displayStale_) return;
    auto* self = const_cast<TQMBasePlanner*>(this);
    QScopedValueRollback forced(self->displayForced_, true);
    self->RebuildDisplay();
}

void TQMBasePlanner::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    // Makes up for a rebuild put off while hidden. Under a hold it is left to ReleaseDisplay.
    if (displayStale_ && displayHold_ == 0) RebuildDisplay();
}

void TQMBasePlanner::paintEvent(QPaintEvent* e)
{
    // The rebuild must come before the painter is opened, so that the regions show current data.
    EnsureDisplay();
    QPainter p(viewport());
    const QRect dirty = e->rect();
    struct Region {
        QRect rect;
        void (TQMBasePlanner::*paint)(QPainter&, const QRect&);
    };
    const Region regions[] = {
        {headerRect_, &TQMBasePlanner::PaintHeader}, {allDayRect_, &TQMBasePlanner::PaintAllDay},
        {cornerRect_, &TQMBasePlanner::PaintCorner}, {sideRect_, &TQMBasePlanner::PaintSide},
        {footerRect_, &TQMBasePlanner::PaintFooter}, {bodyRect_, &TQMBasePlanner::PaintBody},
    };
    for (const Region& r : regions) {
        // Regions without size or outside the dirty area are skipped. Each of the others gets its
        // own clip and fresh font, brush and pen, so one Paint method cannot disturb the next.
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

void TQMBasePlanner::PaintBackground(QPainter& p, const QRect& rect) { p.fillRect(rect, Color()); }

void TQMBasePlanner::PaintHeader(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PaintBackground(p, rect);
    PP::Edge(p, rect, PP::RaisedInner, PP::EdgeBottom, palette());
    int textTop = rect.top();
    // Under grouping with more than one header line, the column captions move to the lowest line,
    // below an etched rule, and the space above stays free.
    if (groupBy_ != grNone && resources_.Count() > 0 && headerLines_ > 1) {
        const int y = PP::BottomOf(rect) - (LineHeight + 7);
        PP::Edge(p, PP::Box(rect.left(), y - 1, PP::RightOf(rect), y + 1), PP::Etched, PP::EdgeBottom, palette());
        textTop = y;
    }
    const bool rtl = RightToLeft();
    const int n = columns_.Count();
    p.setPen(palette().color(QPalette::ButtonText));
    for (int i = 0; i < n; ++i) {
        const TQMPlannerColumn* c = columns_.Items(i);
        const QRect box = rtl ? PP::Box(c->Left - 1, textTop, c->Right, PP::BottomOf(rect))
                              : PP::Box(c->Left, textTop, c->Right + 1, PP::BottomOf(rect));
        const QRect text = box.adjusted(2, 3, -2, -3);
        p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, c->Header());
        // The last column gets no divider, as the header ends there.
        if (i < n - 1)
            PP::Edge(p, PP::Box(c->Left, textTop, c->Right, PP::BottomOf(rect) - 1), PP::Etched,
                     rtl ? PP::EdgeLeft : PP::EdgeRight, palette());
    }
}

void TQMBasePlanner::PaintAllDay(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PP::Gradient(p, rect, PP::System(palette(), PP::BtnFace), PP::System(palette(), PP::BtnShadow), true);
    const int n = columns_.Count();
    // The band is marked only while no item is selected and the selection starts in row -1. The
    // column indexes are bounded because the selection may be older than the present columns.
    if (SelectedCount() == 0 && selection_.Top == -1 && n > 0) {
        const TQMPlannerColumn* a = columns_.Items(qBound(0, selection_.Left, n - 1));
        const TQMPlannerColumn* b = columns_.Items(qBound(0, selection_.Right, n - 1));
        // In a right-to-left layout the lower column index lies further right, so the outer edges
        // are found by comparing.
        const int left = qMin(a->Left, b->Left);
        const int right = qMax(a->Right, b->Right);
        p.fillRect(PP::Box(left, rect.top(), right, PP::BottomOf(rect) - 1), Qt::white);
    }
    const bool rtl = RightToLeft();
    const QColor gray = PP::Named("clGray");
    for (int i = 0; i < n - 1; ++i) {
        const TQMPlannerColumn* c = columns_.Items(i);
        const int x = rtl ? c->Left : c->Right - 1;
        p.fillRect(QRect(x, rect.top(), 1, rect.height()), gray);
    }
}

void TQMBasePlanner::PaintCorner(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PaintBackground(p, rect);
    PP::Edge(p, rect, PP::RaisedInner, PP::EdgeBottom, palette());
    if (RightToLeft()) PP::Edge(p, rect, PP::SunkenOuter, PP::EdgeLeft, palette());
    else PP::Edge(p, rect, PP::RaisedInner, PP::EdgeRight, palette());
}

void TQMBasePlanner::PaintSide(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PaintBackground(p, rect);
    if (RightToLeft()) PP::Edge(p, rect, PP::SunkenOuter, PP::EdgeLeft, palette());
    else PP::Edge(p, rect, PP::RaisedInner, PP::EdgeRight, palette());
}

void TQMBasePlanner::PaintBody(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    if (columns_.Count() == 0) {
        // Even without columns the area has to be filled, since Qt does not clear the viewport.
        PaintBackground(p, rect);
        return;
    }
    for (int i = 0; i < columns_.Count(); ++i) {
        const TQMPlannerColumn* c = columns_.Items(i);
        const QRect box = PP::Box(c->Left, rect.top(), c->Right, PP::BottomOf(rect));
        // A column without a colour of its own takes the planner's.
        p.fillRect(box, c->BackColor().isValid() ? c->BackColor() : Color());
        PP::Edge(p, box, PP::Etched, PP::EdgeRight, palette());
    }
}

void TQMBasePlanner::PaintFooter(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PaintBackground(p, rect);
    PP::Edge(p, rect, PP::Etched, PP::EdgeTop, palette());
}

// ---- Qt events -----------------------------------------------------------------------

bool TQMBasePlanner::event(QEvent* e)
{
    // Handlers and item methods may throw, and an exception must not cross Qt's event dispatch. It
    // is logged, and the event counts as handled.
    try {
        return QAbstractScrollArea::event(e);
    } catch (const std::exception& ex) {
        qWarning("planner: %s", ex.what());
        return true;
    }
}

bool TQMBasePlanner::viewportEvent(QEvent* e)
{
    try {
        // Tooltip requests are answered here because the text depends on the item under the
        // pointer.
        if (e->type() == QEvent::ToolTip) return showHint(static_cast<QHelpEvent*>(e)->pos());
        return QAbstractScrollArea::viewportEvent(e);
    } catch (const std::exception& ex) {
        qWarning("planner: %s", ex.what());
        return true;
    }
}

void TQMBasePlanner::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The editor's rectangle would not fit the new layout, so its text is accepted and it closes.
    // The layout follows first, then the rows that depend on it.
    EndInplaceEdit(true);
    UpdateLayout();
    UpdateRows();
    viewport()->update();
}

void TQMBasePlanner::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // A new font changes all sizes, while a new direction only moves regions and columns
        // sideways.
        UpdateMetrics();
    } else if (e->type() == QEvent::LayoutDirectionChange) {
        UpdateLayout();
        viewport()->update();
    }
}

void TQMBasePlanner::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void TQMBasePlanner::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void TQMBasePlanner::wheelEvent(QWheelEvent* e)
{
    // Accepted in any case, so that a surrounding scroll area does not move when the grid is at
    // its end or an editor is open. Each event moves one row, however large its delta.
    e->accept();
    if (InplaceEditing()) return;
    const int delta = e->angleDelta().y();
    if (delta < 0) SetTopRow(topRow_ + 1);
    else if (delta > 0 && topRow_ > 0) SetTopRow(topRow_ - 1);
}

// ---- Mouse ------------------------------------------------------------------------------


TQMBasePlanner* TQMBasePlanner::plannerOfDrag(const QMimeData* data)
{
    // Null for a foreign format, for data that is not a number and for a planner closed since the
    // drag began.
    if (!data || !data->hasFormat(QString::fromLatin1(DragMimeType))) return nullptr;
    bool ok = false;
    const quint64 serial = data->data(QString::fromLatin1(DragMimeType)).toULongLong(&ok);
    return ok ? plannerRegistry().value(serial, nullptr) : nullptr;
}

void TQMBasePlanner::mousePressEvent(QMouseEvent* e)
{
    doubleClicked_ = false;
    // The selection is updated before the signal, so a handler sees the state after the press.
    pressAt(e);
    Q_EMIT OnMouseDown(e->button(), e->modifiers(), e->position().toPoint());
}

// Shared by single and double press. Finds cell and item, updates the selection, and notes the
// anchor, zone and resize mode that the following moves and the release work with.
void TQMBasePlanner::pressAt(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->button() == Qt::LeftButton) {
        leftDown_ = true;
        pressPos_ = pos;
    }
    // A new press ends the wait for an in-place edit (a click elsewhere, or
    // the start of a resize or a drag).
    pendingEditItem_ = nullptr;
    editTimer_.stop();
    clickedSelected_ = false;
    mouseCell_ = GetCellAt(pos.x(), pos.y());
    TQMPlanItem* item = GetItemAt(pos.x(), pos.y());
    if (item && !item->Visible()) item = nullptr;
    // Must be read before the selection changes below: clickToEdit opens the editor only for an
    // item that was selected before this press.
    clickedSelected_ = IsSelected(item);
    hotItem_ = item;
    // A press on another item or on empty space accepts the open edit.
    if (item != editedItem_) EndInplaceEdit(true);
    if (item) {
        const int zone = GetHitZone(item, pos);
        const int mode = resizeModeOfZone(zone, RightToLeft());
        // Ctrl toggles the item only away from a resize edge; on an edge the press starts a resize
        // as usual.
        if (ctrl && mode == 0) {
            toggleSelectedItem(item);
        } else {
            // Shift keeps the other selected items, except on a resize edge, where the pressed
            // item is selected alone.
            if (!(shift && mode == 0)) clearSelectedItems();
            addSelectedItem(item);
            EndInplaceEdit(true);
            resizeMode_ = mode;
            hitZone_ = zone;
        }
        // Resizing and dragging measure their time shift from this cell.
        anchorCell_ = mouseCell_;
        currentCell_ = mouseCell_;
        SetSelection({mouseCell_.Col, mouseCell_.Row, mouseCell_.Col, mouseCell_.Row});
        InvalidateSelectionArea();
    } else if (e->button() == Qt::LeftButton) {
        if (SelectedCount() > 0) InvalidateSelectionArea();
        clearSelectedItems();
        if (IsValidCell(mouseCell_.Col, mouseCell_.Row)) {
            currentCell_ = mouseCell_;
            // With Shift the anchor stays, and the selection stretches from it to the pressed
            // cell.
            if (!shift) anchorCell_ = mouseCell_;
            SetSelection({currentCell_.Col, currentCell_.Row, anchorCell_.Col, anchorCell_.Row});
        } else {
            InvalidateSelectionArea();
        }
    }
}

void TQMBasePlanner::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // leftDown_ is checked as well as the button, because Escape clears it to end a resize while
    // the button is still held.
    if ((e->buttons() & Qt::LeftButton) && leftDown_) {
        const TQMCell c = GetCellAt(pos.x(), pos.y());
        if (SelectedCount() > 0) {
            if (!CanEdit()) return;
            // The item hit by the press; the hot item changes only in moves without buttons, so it
            // stays the same throughout the gesture.
            TQMPlanItem* item = hotItem_;
            if (!item || item->ReadOnly()) return;
            if (resizeMode_ != 0) {
                mouseCell_ = c;
                PlanTime cs, ce;
                if (!GetCellTimes(c.Col, c.Row, cs, ce)) return;
                // Under grouping a resize does not cross into a column of another resource.
                if (Grouping()) {
                    const TQMPlannerResource* r = GetCellResource(c.Col, c.Row);
                    if (r && r->Name() != item->Resource()) return;
                }
                PlanTime as, ae;
                if (!GetCellTimes(anchorCell_.Col, anchorCell_.Row, as, ae)) return;
                if (resizeMode_ == 1) {
                    if (cs < item->EndTime()) {
                        // Shifts by the distance between cells, so the position inside a cell is
                        // kept: an item starting at 9:15, pulled from the 9:00 to the 8:30 cell,
                        // then starts at 8:45.
                        const PlanTime start = item->StartTime() + (cs - as);
                        // The start must stay before the end, so a step that would empty or
                        // reverse the item is left out.
                        if (start < item->EndTime()) {
                            item->SetStartTime(start);
                            // The anchor follows each step taken, so the next shift counts from
                            // here and not again from the press.
                            anchorCell_ = c;
                            SetSelection({c.Col, c.Row, c.Col, c.Row});
                        }
                    }
                } else if (ce > item->StartTime()) {
                    // The end moves by the difference of the cells' end times, under the same rule
                    // that the item keeps a positive length.
                    const PlanTime end = item->EndTime() + (ce - ae);
                    if (end > item->StartTime()) {
                        item->SetEndTime(end);
                        anchorCell_ = c;
                        SetSelection({c.Col, c.Row, c.Col, c.Row});
                    }
                }
            } else if (IsValidCell(c.Col, c.Row)) {
                // A drag is about to begin, so an open edit is dropped. The drag itself waits
                // until the pointer has gone Qt's start distance, which keeps a shaky click from
                // moving items.
                EndInplaceEdit(false);
                if (GetHitZone(item, pos) != 0
                    && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance())
                    startItemDrag();
            }
        } else if (IsValidCell(c.Col, c.Row)) {
            // With no item selected, the move stretches the cell selection from the anchor.
            currentCell_ = c;
            SetSelection({c.Col, c.Row, anchorCell_.Col, anchorCell_.Row});
        }
        return;
    }
    if (e->buttons() == Qt::NoButton) {
        TQMPlanItem* item = GetItemAt(pos.x(), pos.y());
        if (item && !item->Visible()) item = nullptr;
        if (item != hotItem_) {
            hotItem_ = item;
            // The hint on display belongs to the item just left.
            QToolTip::hideText();
            InvalidateSelectionArea();
        }
        updateCursor(pos);
    }
}

// A resize or move cursor appears only where the action is possible: the planner can be edited and
// the item is not read-only. Elsewhere the cursor is unset, which returns to the inherited one.
void TQMBasePlanner::updateCursor(const QPoint& pos)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    TQMPlanItem* item = hotItem_;
    if (CanEdit() && item && !item->ReadOnly()) {
        switch (GetHitZone(item, pos)) {
        case 1:
        case 3: shape = Qt::SizeHorCursor; break;
        case 2:
        case 4: shape = Qt::SizeVerCursor; break;
        case 5: shape = Qt::SizeAllCursor; break;
        default: break;
        }
    }
    if (shape == Qt::ArrowCursor) viewport()->unsetCursor();
    else viewport()->setCursor(shape);
}

void TQMBasePlanner::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        // A click needs a left press in this planner, no double click, and a release inside the
        // viewport. After a drag leftDown_ is already false, so the drop is not taken for a click.
        const bool click = leftDown_ && !doubleClicked_ && viewport()->rect().contains(pos);
        leftDown_ = false;
        doubleClicked_ = false;
        if (click) {
            Q_EMIT OnClick();
            clickToEdit();
        }
    }
    // The moves change the item step by step; it is saved once, here at the end.
    if (resizeMode_ != 0) {
        resizeMode_ = 0;
        // Nothing could be resized on a read-only planner, source or item:
        // nothing is handed back to the owner either.
        TQMPlanItem* item = hotItem_;
        if (item && CanEdit() && !item->ReadOnly()) item->Save();
    }
    Q_EMIT OnMouseUp(e->button(), e->modifiers(), pos);
}

void TQMBasePlanner::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The first click of the pair may have started the wait for an edit; it is ended before
    // OnDblClick, whose handler may open a window of its own.
    pendingEditItem_ = nullptr;
    editTimer_.stop();
    Q_EMIT OnDblClick();
    pressAt(e);
    // Set after pressAt so that the release that follows is not reported as a second click.
    doubleClicked_ = true;
    Q_EMIT OnMouseDown(e->button(), e->modifiers(), e->position().toPoint());
}

void TQMBasePlanner::clickToEdit()
{
    pendingEditItem_ = nullptr;
    editTimer_.stop();
    if (!CanEdit() || SelectedCount() != 1) return;
    TQMPlanItem* item = GetSelected(0);
    // Needs a press on an item that was already selected, in a zone other than 0 and 5.
    if (item != hotItem_ || hitZone_ == 0 || hitZone_ == 5 || !clickedSelected_) return;
    pendingEditItem_ = item;
    // Waiting for the double-click time lets a second click cancel the edit through
    // mouseDoubleClickEvent.
    editTimer_.start(QApplication::doubleClickInterval());
}

void TQMBasePlanner::editTimerFired()
{
    editTimer_.stop();
    // No editor opens while items are dragged from or over this planner. A pending item freed in
    // the meantime is null, which BeginInplaceEdit accepts.
    if (!dragging_ && !dragSourcePlanner_) BeginInplaceEdit(pendingEditItem_);
    pendingEditItem_ = nullptr;
}

// ---- In-place editing -----------------------------------------------------------------------

void TQMBasePlanner::BeginInplaceEdit(TQMPlanItem* item)
{
    // An edit open on another item is accepted first, as there is a single editor.
    if (editedItem_ && editedItem_ != item) EndInplaceEdit(true);
    pendingEditItem_ = nullptr;
    if (!item || !CanEdit() || item->ReadOnly()) return;
    try {
        // Uses the cell of the last press, since an item can appear in several. An empty
        // rectangle, as the base returns, means no editing.
        const QRect r = GetEditRect(item, mouseCell_.Col, mouseCell_.Row);
        if (r.width() < 1 || r.height() < 1) return;
        editedItem_ = item;
        if (!editor_) {
            // Created once and reused, as a child of the viewport, so its geometry is in the same
            // coordinates as the cells. The slots end exceptions themselves because they run
            // inside signals.
            editor_ = new TQMInplaceEdit(viewport());
            const auto end = [this](bool accept) {
                try {
                    EndInplaceEdit(accept);
                } catch (const std::exception& ex) {
                    qWarning("planner: %s", ex.what());
                }
            };
            connect(editor_, &TQMInplaceEdit::Accepted, this, [end] { end(true); });
            connect(editor_, &TQMInplaceEdit::Cancelled, this, [end] { end(false); });
        }
        editor_->setFont(font());
        editor_->setGeometry(r);
        // editText_, when set, supplies another text than the caption.
        editor_->setPlainText(editText_ ? editText_(item) : item->Caption());
        editor_->moveCursor(QTextCursor::End);
        editor_->show();
        editor_->setFocus();
    } catch (const std::exception& ex) {
        qWarning("planner: %s", ex.what());
        // A failure halfway leaves no edited item and no visible editor.
        editedItem_ = nullptr;
        if (editor_) editor_->hide();
    }
}

// Ends the edit: accept writes the caption and saves the item, cancel discards the text. Harmless
// when no editor is open.
void TQMBasePlanner::EndInplaceEdit(bool accept)
{
    // The members are copied and cleared before anything else, so a second call, triggered while
    // the item is saved or the editor loses focus, finds nothing to do.
    TQMItemRef item = editedItem_;
    const bool wasNew = newItemPending_;
    const bool open = editor_ && editor_->isVisible() && item;
    editedItem_ = nullptr;
    newItemPending_ = false;
    if (open) {
        if (accept) {
            item->SetCaption(editor_->toPlainText());
            // Checked again because setting the caption notifies others, and the item may be gone
            // afterwards.
            if (item) item->Save();
        } else if (wasNew) {
            // A new item has not been saved yet, so cancelling deletes it; an existing item just
            // keeps its caption.
            delete item.data();
        }
    }
    if (editor_ && editor_->isVisible()) {
        // The planner takes the focus before the editor hides, so keys keep working in the grid
        // and focus does not pass to another widget.
        if (editor_->hasFocus()) setFocus();
        editor_->hide();
    }
}

bool TQMBasePlanner::InplaceEditing() const { return editor_ && editor_->isVisible() && editedItem_; }

// ---- Keys ---------------------------------------------------------------------------------

void TQMBasePlanner::keyPressEvent(QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Escape:
        // Escape cancels an open edit and a running resize, then is ignored so that a surrounding
        // dialog can react to it too.
        EndInplaceEdit(false);
        if (resizeMode_ != 0) {
            if (TQMPlanItem* item = hotItem_) item->Cancel();
            resizeMode_ = 0;
            leftDown_ = false; // the held button no longer resizes or drags
        }
        Q_EMIT OnKeyDown(e->key(), e->modifiers());
        e->ignore();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        static const QHash<int, MoveDir> dirs = {
            {Qt::Key_Left, MoveDir::Left},     {Qt::Key_Right, MoveDir::Right},
            {Qt::Key_Up, MoveDir::Up},         {Qt::Key_Down, MoveDir::Down},
            {Qt::Key_PageUp, MoveDir::PageUp}, {Qt::Key_PageDown, MoveDir::PageDown},
            {Qt::Key_Home, MoveDir::Home},     {Qt::Key_End, MoveDir::End},
        };
        if (SelectedCount() > 0) InvalidateSelectionArea();
        // Moving by keys goes back from items to cells: the selected items are released, then the
        // current cell moves. Shift extends the selection from the anchor.
        clearSelectedItems();
        moveCell(dirs.value(e->key()), shift);
        Q_EMIT OnKeyDown(e->key(), e->modifiers());
        e->accept();
        return;
    }
    default: break;
    }
    // A handler of the signal may delete the planner, so the guarded pointer is tested before any
    // member is used.
    QPointer<TQMBasePlanner> self(this);
    Q_EMIT OnKeyDown(e->key(), e->modifiers());
    if (!self) return;
    // Only a typed character creates an item: not Delete (whose text is the
    // DEL character), nor a Ctrl, Alt or Meta combination (commands).
    const QString text = e->text();
    const bool command = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool typed = !command && !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127;
    if (typed && typeNewItem(text)) {
        e->accept();
        return;
    }
    e->ignore();
}

// Creates an item over the selected cells and opens its editor with the typed character. True
// means that the key is used up, also when no item came of it; false leaves it to others.
bool TQMBasePlanner::typeNewItem(const QString& typed)
{
    if (SelectedCount() > 0) return false;
    QString resource;
    PlanTime start, end;
    if (!GetSelectedRange(resource, start, end)) return false;
    TQMCustomSource* source = source_;
    // The update bracket holds the source's change notices until the item is added, selected and
    // passed to DoNewItem.
    source->BeginUpdate();
    // A selection starting in row -1 makes an all-day item. The guarded reference shows whether
    // the item survived the calls that follow.
    TQMItemRef item =
        source->AddItem(resource, QString(), start, end, selection_.Top == -1, false, QColor(), 2);
    if (item) {
        addSelectedItem(item);
        DoNewItem(item);
    }
    source->EndUpdate();
    if (!item) return true;
    // An item that this planner's filter or grouping would not show could not be edited here, so
    // it is removed again.
    if (!AcceptsItem(item)) {
        delete item.data();
        return true;
    }
    // Tells EndInplaceEdit that a cancel must delete this item.
    newItemPending_ = true;
    // BeginInplaceEdit asks for the edit rectangle at mouseCell_, which may still hold an earlier
    // click.
    mouseCell_ = {selection_.Left, selection_.Top};
    BeginInplaceEdit(item);
    if (!InplaceEditing() && item) {
        // No room to edit it: the empty item would stay unsaved in the grid.
        newItemPending_ = false;
        delete item.data();
        return true;
    }
    // The key that started the edit is the caption's first character.
    if (item) editor_->insertPlainText(typed);
    return true;
}

// Works out the target cell, wraps it at the edges where that is allowed, and gives up without a
// change when no valid cell is found.
void TQMBasePlanner::moveCell(MoveDir dir, bool extend)
{
    const int lowest = allDayLines_ > 0 ? -1 : 0;
    // A page is one row less than visible, so one row of the old page stays in view.
    const int page = VisibleRows() - 1;
    const int n = columns_.Count();
    const bool rtl = RightToLeft();
    TQMCell t = currentCell_;
    switch (dir) {
    case MoveDir::Left: t.Col += rtl ? 1 : -1; break;
    case MoveDir::Right: t.Col += rtl ? -1 : 1; break;
    case MoveDir::Up: t.Row -= 1; break;
    case MoveDir::Down: t.Row += 1; break;
    case MoveDir::PageUp:
        // From the all-day band there is nowhere to page up to.
        if (t.Row >= 0) t.Row = qMax(0, t.Row - page);
        break;
    case MoveDir::PageDown: t.Row = qMin(rowCount_ - 1, t.Row + page); break;
    case MoveDir::Home: t = {0, 0}; break;
    case MoveDir::End: t = {n - 1, rowCount_ - 1}; break;
    }
    // These moves may run on into the next column or row; Up and Down do so only when the
    // selection runs by time.
    const bool mayWrap = dir == MoveDir::Left || dir == MoveDir::Right || dir == MoveDir::Home
                         || dir == MoveDir::End
                         || (selectionByTime_ && (dir == MoveDir::Up || dir == MoveDir::Down));
    if (!IsValidCell(t.Col, t.Row) && mayWrap) {
        // The side on which the search for a valid cell continues, with Left and Right exchanged
        // in a right-to-left layout.
        const bool forward = (dir == MoveDir::Right && !rtl) || (dir == MoveDir::Left && rtl)
                             || dir == MoveDir::Down || dir == MoveDir::PageUp || dir == MoveDir::PageDown
                             || dir == MoveDir::Home;
        while (!IsValidCell(t.Col, t.Row)) {
            // By time the search runs down the columns: Up from (2,0) without a band gives row -1
            // and ends at the last row of column 1. It stops when the columns run out.
            if (selectionByTime_) {
                if (forward) {
                    if (++t.Row > rowCount_ - 1) {
                        t.Row = lowest;
                        ++t.Col;
                    }
                } else if (--t.Row < lowest) {
                    t.Row = rowCount_ - 1;
                    --t.Col;
                }
                if (t.Col < 0 || t.Col >= n) break;
            } else {
                // Otherwise it runs along the rows: with 7 columns, Right from column 6 of row 2
                // ends at column 0 of row 3.
                if (forward) {
                    if (++t.Col > n - 1) {
                        t.Col = 0;
                        ++t.Row;
                    }
                } else if (--t.Col < 0) {
                    t.Col = n - 1;
                    --t.Row;
                }
                if (t.Row < lowest || t.Row >= rowCount_) break;
            }
        }
    }
    // At the first or last cell the search ends outside the grid, and the current cell stays.
    if (!IsValidCell(t.Col, t.Row) || t == currentCell_) return;
    currentCell_ = t;
    if (!extend) anchorCell_ = t;
    SetSelection({anchorCell_.Col, anchorCell_.Row, currentCell_.Col, currentCell_.Row});
    scrollCellIntoView(currentCell_.Row);
}

void TQMBasePlanner::scrollCellIntoView(int row)
{
    // The all-day band does not scroll with the body, so it needs no scrolling.
    if (row < 0) return;
    if (row < topRow_) {
        SetTopRow(row);
    } else if (!fitRows_) {
        const int visible = VisibleRows();
        // Scrolls just far enough for the row to be the last visible one: row 15 with 8 visible
        // gives top row 8.
        if (row >= topRow_ + visible) SetTopRow(row - visible + 1);
    }
}

// ---- Drag and drop ------------------------------------------------------------------------------

void TQMBasePlanner::startItemDrag()
{
    // exec below runs an event loop of its own in which further moves may arrive; the flag keeps
    // them from starting a second drag.
    if (dragging_) return;
    pendingEditItem_ = nullptr;
    editTimer_.stop();
    dragging_ = true;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(DragMimeType), QByteArray::number(serial_));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The planner may be destroyed during the drag, so its members are touched only after this
    // check.
    QPointer<TQMBasePlanner> self(this);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (!self) return;
    drag->deleteLater();
    dragging_ = false;
    // The drag swallows the button's release, so the press and resize state is reset here.
    leftDown_ = false;
    resizeMode_ = 0;
}

// Works out whether a drop is allowed at the pointer and the preview: source planner, time shift
// and target resource, which ForEachShownItem reads. Returns whether the drop is allowed.
bool TQMBasePlanner::handleDragOver(QDropEvent* e)
{
    const qint64 oldOffset = dragOffset_;
    const QString oldResource = dropResource_;
    const TQMBasePlanner* oldSource = dragSourcePlanner_;
    dragOffset_ = 0;
    dropResource_.clear();
    TQMBasePlanner* src = plannerOfDrag(e->mimeData());
    dragSourcePlanner_ = src;
    bool accept = false;
    if (src) {
        const QPoint pos = e->position().toPoint();
        const TQMCell c = GetCellAt(pos.x(), pos.y());
        accept = src->SelectedCount() > 0 && IsValidCell(c.Col, c.Row);
        // Under grouping, items of different resources cannot be dropped together, as the drop
        // gives them one target resource.
        if (accept && Grouping()) {
            const QString first = src->GetSelected(0)->Resource();
            for (int i = 1; i < src->SelectedCount() && accept; ++i)
                accept = src->GetSelected(i)->Resource() == first;
            if (accept) {
                const TQMPlannerResource* r = GetCellResource(c.Col, c.Row);
                dropResource_ = r ? r->Name() : QString();
            }
        }
        if (accept) {
            PlanTime cs, ce, as, ae;
            // The shift is the start of the cell under the pointer less the start of the cell
            // where the source was pressed; without times for both, the drop is refused.
            const TQMCell anchor = src->AnchorCell();
            if (GetCellTimes(c.Col, c.Row, cs, ce) && src->GetCellTimes(anchor.Col, anchor.Row, as, ae))
                dragOffset_ = cs - as;
            else accept = false;
        }
    }
    dragAccepted_ = accept;
    if (!accept) dragOffset_ = 0;
    // Moves arrive often, so the display is rebuilt only when the preview differs from the last
    // one.
    if (dragOffset_ != oldOffset || dropResource_ != oldResource || dragSourcePlanner_ != oldSource)
        SourceChanged();
    return accept;
}

void TQMBasePlanner::dragEnterEvent(QDragEnterEvent* e)
{
    if (!plannerOfDrag(e->mimeData())) {
        e->ignore();
        return;
    }
    handleDragOver(e);
    e->acceptProposedAction(); // enter is accepted; each move decides
}

void TQMBasePlanner::dragMoveEvent(QDragMoveEvent* e)
{
    if (handleDragOver(e)) e->acceptProposedAction();
    else e->ignore();
}

void TQMBasePlanner::dragLeaveEvent(QDragLeaveEvent* e)
{
    e->accept();
    clearDragState(true);
}

// Ends the preview. A rebuild is made only if there was one; dropEvent passes false because it
// rebuilds after its own changes.
void TQMBasePlanner::clearDragState(bool rebuild)
{
    const bool was = dragSourcePlanner_ || dragOffset_ != 0 || !dropResource_.isEmpty();
    dragSourcePlanner_ = nullptr;
    dragOffset_ = 0;
    dropResource_.clear();
    dragAccepted_ = false;
    if (rebuild && was) SourceChanged();
}

void TQMBasePlanner::dropEvent(QDropEvent* e)
{
    // The preview must end before items change; otherwise moved items would be shown shifted a
    // second time.
    clearDragState(false);
    TQMBasePlanner* src = plannerOfDrag(e->mimeData());
    if (src && source_) {
        handleDrop(e);
        e->acceptProposedAction();
    } else {
        e->ignore();
    }
    SourceChanged();
}

// Computes target and shift afresh from the drop position, as the drag state is already cleared.
// Without times for either cell nothing changes.
void TQMBasePlanner::handleDrop(QDropEvent* e)
{
    TQMBasePlanner* src = plannerOfDrag(e->mimeData());
    const QPoint pos = e->position().toPoint();
    const TQMCell c = GetCellAt(pos.x(), pos.y());
    const TQMPlannerResource* r = GetCellResource(c.Col, c.Row);
    const QString target = r ? r->Name() : QString();
    PlanTime cs, ce, as, ae;
    const TQMCell anchor = src->AnchorCell();
    if (!GetCellTimes(c.Col, c.Row, cs, ce) || !src->GetCellTimes(anchor.Col, anchor.Row, as, ae)) return;
    const qint64 delta = cs - as;
    // Items from another source are copied. Within the same source they move, unless copyOnDrop_
    // is set and the drop goes to another resource under grouping.
    bool copy = src->Source() != Source();
    if (copyOnDrop_ && src->Source() == Source())
        copy = Grouping() && src->SelectedCount() > 0 && target != src->GetSelected(0)->Resource();
    // Copied into a list of guarded references because moving and saving may change the selection
    // or free items during the loop.
    QList<TQMItemRef> items;
    for (int i = 0; i < src->SelectedCount(); ++i) items.append(src->GetSelected(i));
    TQMCustomSource* source = source_;
    source->BeginUpdate();
    for (const TQMItemRef& dragged : items) {
        if (!dragged) continue;
        TQMItemRef item = dragged;
        if (copy) {
            // The copy is made by the receiving source and then takes over the dragged item's
            // values, so the original stays unchanged.
            item = source->NewItem();
            item->Assign(*dragged);
        }
        item->MoveBy(delta);
        // Tested before each step, since the change before it may have freed the item.
        if (item && Grouping()) item->SetResource(target);
        if (item) item->Save();
    }
    source->EndUpdate();
}

// ---- Hint ------------------------------------------------------------------------------------

QString TQMBasePlanner::hintText(const TQMPlanItem* item) const
{
    const QLocale locale;
    const QDateTime s = item->StartTime().toDateTime();
    const QDateTime e = item->EndTime().toDateTime();
    QString range;
    // All-day items show two dates, items within one day two times, and longer ones a date and
    // time at each end, in the short format of the user's locale.
    if (item->AllDay()) {
        range = locale.toString(s.date(), QLocale::ShortFormat) + QLatin1Char('-')
                + locale.toString(e.date(), QLocale::ShortFormat);
    } else if (s.date() == e.date()) {
        range = locale.toString(s.time(), QLocale::ShortFormat) + QLatin1Char('-')
                + locale.toString(e.time(), QLocale::ShortFormat);
    } else {
        const auto stamp = [&locale](const QDateTime& t) {
            return locale.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                   + locale.toString(t.time(), QLocale::ShortFormat);
        };
        range = stamp(s) + QLatin1Char('-') + stamp(e);
    }
    QString caption = WrapGbkText(item->DisplayCaption(), 50);
    // Pairs of carriage returns in the wrapped caption become line breaks in the hint.
    caption.replace(QStringLiteral("\r\r"), QStringLiteral("\n"));
    return range + QLatin1Char('\n') + caption;
}

bool TQMBasePlanner::showHint(const QPoint& pos)
{
    // During a resize or a drag the hint would cover the target, and its times would be changing.
    if (resizeMode_ != 0 || dragging_ || dragSourcePlanner_) {
        QToolTip::hideText();
        return true;
    }
    TQMPlanItem* item = GetItemAt(pos.x(), pos.y());
    if (!item || !item->Visible()) {
        QToolTip::hideText();
        return true;
    }
    const TQMCell c = GetCellAt(pos.x(), pos.y());
    bool before = false, after = false;
    QRect r;
    GetItemRect(item, c.Col, c.Row, before, after, r);
    // The rectangle is the item's area in this cell: Qt hides the hint when the pointer leaves it.
    QToolTip::showText(viewport()->mapToGlobal(pos), hintText(item), viewport(), r);
    return true;
}
