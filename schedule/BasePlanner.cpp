/*
 * Draws a scrolling planner grid and keeps its geometry, cell and item selection, and in-place
 * caption editor. Property setters lead to updateMetrics, which recomputes region sizes, then
 * updateLayout places regions and columns, then updateRows sizes rows and re-clamps topRow_, which
 * the scroll bar follows. An attached item source reports back through link_, and each report
 * drops references to items that are gone. Mouse, key and drag events go to input_, while
 * paintEvent brings stale display data up to date before painting region by region. Many virtual
 * operations here return empty answers, so cells have no times and items no rectangles until a
 * subclass supplies them.
 */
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
    // Qt no longer clears the viewport before a paint, so the region painters have to cover their
    // whole rectangle or old pixels stay visible.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);

    link_.sourceChanged = [this] { sourceChanged(); };
    link_.itemFreed = [this](PlannerItem* item) { itemFreed(item); };
    // The pointer is cleared before sourceChanged runs, so pruning sees no source and empties the
    // item selection, and nothing later calls unregisterLink on the dying object.
    link_.sourceDestroyed = [this] {
        source_ = nullptr;
        sourceChanged();
    };
    // A resource change can alter which columns exist, so it goes through updateColumns; a change
    // in the columns themselves needs only new edges and a repaint.
    resources_.changeHook = [this] { updateColumns(); };
    columns_.changeHook = [this] {
        updateLayout();
        viewport()->update();
    };

    rowHeights_.fill(LineHeight + 6, 1);
    rowTops_.fill(0, 1);
    // Overrides in a subclass are not reached during construction, and the qualified names make
    // that visible. updateMetrics comes last because it computes the first layout and row table.
    BasePlanner::updateColumns();
    BasePlanner::updateMetrics();
}

BasePlanner::~BasePlanner()
{
    // The source holds the address of link_, a member of this object, so it has to be unregistered
    // before the member is destroyed.
    if (source_) source_->unregisterLink(&link_);
    selectedItems_.clear();
}

// ---- Properties ---------------------------------------------------------------

QColor BasePlanner::color() const { return PlannerPaint::system(palette(), PlannerPaint::BtnFace); }

void BasePlanner::setBackgroundColor(const QColor& value)
{
    if (backgroundColor_ == value) return;
    backgroundColor_ = value;
    viewport()->update();
}

void BasePlanner::setBorderStyle(PlannerBorderStyle value)
{
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    setFrameStyle(value == bsSingle ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void BasePlanner::setWeekStart(PlannerWeekStart value)
{
    if (weekStart_ == value) return;
    weekStart_ = value;
    weekStartChanged();
}

// The planner does not own the source; it only registers its link. The old source is released
// before the new one is stored, and sourceChanged then prunes selected items that belong to the
// old one. Null is accepted and detaches the planner.
void BasePlanner::setSource(PlannerItemSource* value)
{
    if (source_ == value) return;
    if (source_) source_->unregisterLink(&link_);
    source_ = value;
    if (value) value->registerLink(&link_);
    sourceChanged();
}

void BasePlanner::setGroupBy(PlannerGroupBy value)
{
    if (groupBy_ == value) return;
    groupBy_ = value;
    updateColumns();
}

void BasePlanner::setFilter(PlannerFilter value)
{
    if (filter_ == value) return;
    filter_ = value;
    filterChanged();
}

// Choosing a grouping mode is not enough: with an empty resource list the planner behaves as
// ungrouped.
bool BasePlanner::grouping() const { return groupBy_ != grNone && resources_.count() > 0; }

// Calls place for each item that overlaps the half-open range from start to end, then for the
// items being dragged at their shifted position. An item that ends at 10:00 is not placed in a
// range starting at 10:00. The third argument of place is the shift in milliseconds, 0 for items
// at their own time.
void BasePlanner::forEachShownItem(const PlanTime& start, const PlanTime& end,
                                      const std::function<void(PlannerItem*, const QString&, qint64)>& place)
{
    BasePlanner* drag = dragSourcePlanner();
    if (PlannerItemSource* source = itemSource()) {
        for (int i = 0; i < source->count(); ++i) {
            PlannerItem* item = source->getItem(i);
            // Leaving the loop here is correct only while the source returns its items in
            // ascending start order; an unsorted source would lose items.
            if (item->startTime() >= end) break;
            if (item->endTime() <= start) continue;
            // A dragged item is hidden at its old place because the second loop places it again.
            // The exception is a grouped view where the drop resource differs from the item's own:
            // there the original stays visible beside the moved copy.
            if (drag && drag->itemSource() == source && drag->isSelected(item)
                && !(grouping() && item->resource() != dropResource()))
                continue;
            place(item, item->resource(), 0);
        }
    }
    if (drag) {
        // The items themselves are not changed during the drag. With an offset of 3600000, an item
        // from 9:00 to 10:00 is tested as 10:00 to 11:00.
        const qint64 offset = dragOffset();
        for (int i = 0; i < drag->selectedCount(); ++i) {
            PlannerItem* item = drag->getSelected(i);
            if (item->endTime().addMs(offset) > start && item->startTime().addMs(offset) < end)
                place(item, dropResource(), offset);
        }
    }
}

// ---- Regions ----------------------------------------------------------------------

namespace {
// Throws before the calling setter has stored anything, so a rejected value leaves the planner as
// it was.
void requireNonNegative(int value)
{
    if (value < 0) throw PlannerError("Value must be 0 or larger");
}

} // namespace

void BasePlanner::setHeaderLines(int value)
{
    requireNonNegative(value);
    if (headerLines_ == value) return;
    headerLines_ = value;
    updateMetrics();
}

void BasePlanner::setAllDayLines(int value)
{
    requireNonNegative(value);
    if (allDayLines_ == value) return;
    allDayLines_ = value;
    updateMetrics();
}

void BasePlanner::setSideChars(int value)
{
    requireNonNegative(value);
    if (sideChars_ == value) return;
    sideChars_ = value;
    updateMetrics();
}

void BasePlanner::setFooterLines(int value)
{
    requireNonNegative(value);
    if (footerLines_ == value) return;
    footerLines_ = value;
    updateMetrics();
}

QRect BasePlanner::clientRect() const { return viewport()->rect(); }

// Turns line and character counts into pixels; a count of 0 collapses its region to nothing,
// padding included. With 8 side characters and an average width of 7, the side is 8 * 7 + 6 = 62
// pixels wide. The layout must come before the rows, because fitted rows divide the body height
// that updateLayout computes.
void BasePlanner::updateMetrics()
{
    aveCharWidth_ = fontMetrics().averageCharWidth();
    headerHeight_ = headerLines_ > 0 ? headerLines_ * (LineHeight + 6) : 0;
    footerHeight_ = footerLines_ > 0 ? footerLines_ * (LineHeight + 6) : 0;
    sideWidth_ = sideChars_ > 0 ? sideChars_ * aveCharWidth_ + 6 : 0;
    allDayHeight_ = allDayLines_ > 0 ? allDayLines_ * (LineHeight + 6) + 8 : 0;
    updateLayout();
    updateRows();
    viewport()->update();
}

// Places the six regions and then the column edges. Right to left, the side and corner move to the
// right and columns are laid out from the right edge, so column 0 is the rightmost one, yet left
// stays the smaller x in both directions.
void BasePlanner::updateLayout()
{
    using PP = PlannerPaint;
    const QRect c = clientRect();
    const int cl = c.left();
    const int ct = c.top();
    const int cr = PP::rightOf(c);
    const int cb = PP::bottomOf(c);
    const bool rtl = rightToLeft();

    const int hl = rtl ? cl : cl + sideWidth_;
    const int hr = rtl ? cr - sideWidth_ : cr;
    headerRect_ = PP::box(hl, ct, hr, ct + headerHeight_);
    const int hb = PP::bottomOf(headerRect_);
    allDayRect_ = PP::box(hl, hb, hr, hb + allDayHeight_);
    const int ab = PP::bottomOf(allDayRect_);
    const int sl = rtl ? cr - sideWidth_ : cl;
    const int sr = rtl ? cr : cl + sideWidth_;
    cornerRect_ = PP::box(sl, ct, sr, ab);
    // In a window too short for everything the body shrinks to zero height instead of going
    // negative, and the footer takes what is left. With the band ending at 60, a client bottom of
    // 70 and a footer of 24, the body ends at 60 and the footer runs from 60 to 70.
    const int bb = qMax(ab, cb - footerHeight_);
    bodyRect_ = PP::box(hl, ab, hr, bb);
    sideRect_ = PP::box(sl, ab, sr, bb);
    footerRect_ = PP::box(cl, bb, cr, qMax(bb, cb));

    const int n = columns_.size();
    double rest = bodyRect_.width();
    int x = rtl ? PP::rightOf(bodyRect_) : bodyRect_.left();
    for (int i = 0; i < n; ++i) {
        // Dividing the remaining width by the remaining columns spreads the rounding error, and
        // the last column takes exactly the rest. A width of 100 over three columns gives 33, 34
        // and 33 under the default rounding mode, without a gap at the end.
        const int w = int(std::nearbyint(rest / double(n - i)));
        rest -= w;
        PlannerColumn* col = columns_.items(i);
        if (rtl) {
            col->right = x;
            col->left = x - w;
            x -= w;
        } else {
            col->left = x;
            col->right = x + w;
            x += w;
        }
    }
    // Runs only after all regions and column edges are final, so code that reacts to it can read
    // them.
    layoutChanged();
}

void BasePlanner::setRowCount(int value)
{
    value = qMax(0, value);
    if (rowCount_ == value) return;
    rowCount_ = value;
    updateRows();
    viewport()->update();
}

void BasePlanner::setFitRows(bool value)
{
    if (fitRows_ == value) return;
    fitRows_ = value;
    if (value) topRow_ = 0;
    updateRows();
    viewport()->update();
}

// An index outside the table gets the default height rather than an error, so callers may ask
// about rows that do not exist.
int BasePlanner::rowHeight(int index) const
{
    return index >= 0 && index < rowHeights_.size() ? rowHeights_[index] : LineHeight + 6;
}

// Offsets count from row 0, not from the first visible row; getCellAt subtracts rowTop(topRow_) to
// get to screen positions.
int BasePlanner::rowTop(int index) const
{
    return index >= 0 && index < rowTops_.size() ? rowTops_[index] : 0;
}

// Rebuilds heights and cumulative tops. Both tables keep at least one entry even with no rows,
// which is what makes the write to rowTops_[0] valid.
void BasePlanner::updateRows()
{
    const int n = rowCount_;
    rowHeights_.resize(qMax(n, 1));
    rowTops_.resize(qMax(n, 1));
    if (fitRows_ && n > 0) {
        double rest = bodyRect_.height();
        for (int i = 0; i < n; ++i) {
            // Splits the body height as updateLayout splits the width, so fitted rows fill the
            // body exactly.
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
    // The row count or body height may have changed, so the old top row is clamped again and the
    // scroll bar brought in line.
    setTopRow(topRow_);
}

// Counts whole rows only: a body of 250 pixels with rows of 24 shows 10. Unfitted rows share one
// height, so row 0 can stand for the others.
int BasePlanner::visibleRows() const
{
    if (fitRows_) return rowCount_;
    const int h = rowHeight(0);
    return h > 0 ? bodyRect_.height() / h : 0;
}

void BasePlanner::setTopRow(int row)
{
    if (fitRows_) {
        topRow_ = 0;
    } else {
        // The upper limit is applied first and 0 last, because the limit is negative when all rows
        // fit. With 48 rows and 10 visible, a request for 45 becomes 38; with 5 rows and 10
        // visible the limit is -5 and the result 0.
        topRow_ = qMax(0, qMin(row, rowCount_ - visibleRows()));
    }
    updateScrollBar();
    viewport()->update(bodyRect_);
    viewport()->update(sideRect_);
}

// topRow_ is the master value and the bar follows it. Changing the bar's range or value calls back
// into scrollContentsBy, which would close the editor and set the top row again halfway through;
// updatingScrollBar_ blocks that.
void BasePlanner::updateScrollBar()
{
    if (updatingScrollBar_) return;
    updatingScrollBar_ = true;
    QScrollBar* bar = verticalScrollBar();
    if (!fitRows_ && rowCount_ > 0) {
        const int visible = visibleRows();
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
    // The editor's geometry is set only when it opens, so it would stay behind while the rows
    // move. The text is saved first.
    endInplaceEdit(true);
    // The pixel deltas are ignored, since the bar counts rows and its value is the new top row.
    setTopRow(verticalScrollBar()->value());
}

PlannerCell BasePlanner::getCellAt(int x, int y) const
{
    QRect ignored;
    return getCellAt(x, y, ignored);
}

// Finds the cell under a viewport point. Outside the body and the band the cell keeps its default;
// in the all-day band the row is -1; below the last row it is rowCount_ with an empty rectangle.
// Callers should check the result with isValidCell before using it as an index.
PlannerCell BasePlanner::getCellAt(int x, int y, QRect& cellRect) const
{
    using PP = PlannerPaint;
    PlannerCell cell;
    cellRect = QRect();
    const QPoint pt(x, y);
    const bool inBody = bodyRect_.contains(pt);
    const bool inBand = allDayRect_.contains(pt);
    if (!inBody && !inBand) return cell; // -1, -2
    const PlannerColumn* column = nullptr;
    for (int i = 0; i < columns_.size(); ++i) {
        const PlannerColumn* c = columns_.items(i);
        // Neighbouring columns share an edge value and both ends count as inside, so the lower
        // index wins. With columns 0 to 100 and 100 to 200, x = 100 belongs to the first.
        if (c->left <= x && x <= c->right) {
            cell.col = i;
            column = c;
            break;
        }
    }
    const int left = column ? column->left : x;
    const int right = column ? column->right : x;
    if (inBand) {
        cell.row = -1;
        cellRect = PP::box(left, allDayRect_.top(), right, PP::bottomOf(allDayRect_));
        return cell;
    }
    cell.row = rowCount_;
    const int base = bodyRect_.top() - rowTop(topRow_);
    for (int r = topRow_; r < rowCount_; ++r) {
        const int top = base + rowTop(r);
        const int bottom = top + rowHeight(r);
        // The bottom edge also counts as inside. With the body at 60, rows of 24 and topRow_ 5, y
        // = 84 still hits row 5 and y = 85 hits row 6.
        if (bottom >= y) {
            cell.row = r;
            cellRect = PP::box(left, top, right, bottom);
            break;
        }
    }
    return cell;
}

void BasePlanner::requestRange(PlanTime startTime, PlanTime endTime)
{
    if (!source_) return;
    // The local copy keeps beginUpdate and endUpdate on the same object, even if source_ is
    // switched while the items are requested.
    PlannerItemSource* s = source_;
    s->beginUpdate();
    s->requestItems(startTime, endTime);
    s->endUpdate();
}

// ---- Virtual operations -------------------------------------------------------------

void BasePlanner::sourceChanged() { pruneSelectedItems(); }

void BasePlanner::filterChanged() { sourceChanged(); }

PlannerItem* BasePlanner::getItemAt(int, int) { return nullptr; }

// Row -1 names the all-day band and is valid only while the band has lines. The rowCount_ that
// getCellAt reports below the last row is rejected.
bool BasePlanner::isValidCell(int col, int row) const
{
    if (col < 0 || col >= columns_.size()) return false;
    if (row == -1) return allDayLines_ > 0;
    return row >= 0 && row < rowCount_;
}

PlannerDisplayItem* BasePlanner::getDisplayItem(PlannerItem*, int, int) { return nullptr; }

void BasePlanner::getDisplayItemRect(PlannerDisplayItem*, int, int, bool& extendsBefore, bool& extendsAfter,
                                        QRect& rect)
{
    extendsBefore = false;
    extendsAfter = false;
    rect = PlannerPaint::box(-1, -1, -1, -1);
}

// Passes on whatever getDisplayItem returns, which is null in this class, so an override of
// getDisplayItemRect has to accept null unless getDisplayItem is overridden too.
void BasePlanner::getItemRect(PlannerItem* item, int col, int row, bool& extendsBefore, bool& extendsAfter,
                                 QRect& rect)
{
    getDisplayItemRect(getDisplayItem(item, col, row), col, row, extendsBefore, extendsAfter, rect);
}

int BasePlanner::getHitZone(PlannerItem*, const QPoint&) { return 0; }

bool BasePlanner::getCellTimes(int, int, PlanTime&, PlanTime&) { return false; }

// Decides whether an item passes the filter. Without flNormal or flAllDay the matching kind of
// item is refused. flPrivate admits private items in addition to others; it does not limit the
// view to them. When grouping, an item whose resource is not in the list is refused, as it has no
// column group to go to.
bool BasePlanner::acceptsItem(const PlannerItem* item) const
{
    if (!item) return false;
    const bool kind = ((filter_ & flNormal) && !item->allDay()) || ((filter_ & flAllDay) && item->allDay());
    if (!kind) return false;
    if (!(filter_ & flPrivate) && item->isPrivate()) return false;
    if (grouping() && resources_.indexOfName(item->resource()) < 0) return false;
    return true;
}

QRect BasePlanner::getEditRect(PlannerItem*, int, int) { return QRect(); }

void BasePlanner::updateColumns()
{
    // Pending text is discarded, and an item that was just being created is deleted with it.
    endInplaceEdit(false);
    viewport()->update();
}

PlannerResource* BasePlanner::getCellResource(int, int) { return nullptr; }

bool BasePlanner::canEdit() const { return source_ && source_->canEdit() && !readOnly_; }

// Returns true when the hook has drawn the item. Painter changes made by the hook are undone by
// the save and restore pair.
bool BasePlanner::doDrawItem(PlannerItem* item, QPainter& p, const QRect& clipRect, bool highlighted,
                                bool selected, bool extendsAfter, bool extendsBefore, const QRect& itemRect)
{
    if (!drawItemHook) return false;
    // Starts as true, so a hook that does not touch it counts as having drawn the item.
    bool drawn = true;
    p.save();
    // The hook takes extendsBefore ahead of extendsAfter, the reverse of this method's own
    // parameters. Both are bool, so the compiler would not notice a swap.
    drawItemHook(this, item, p, itemRect, extendsBefore, extendsAfter, selected, highlighted, clipRect, drawn);
    p.restore();
    return drawn;
}

void BasePlanner::doNewItem(PlannerItem*) {}

void BasePlanner::weekStartChanged() { viewport()->update(); }

// ---- Selection ------------------------------------------------------------------------

int BasePlanner::selectedCount() const
{
    // Entries can be null and are skipped here as in getSelected, so indices count live items
    // only: for A, null, B the count is 2 and getSelected(1) is B.
    int n = 0;
    for (const auto& item : selectedItems_)
        if (item) ++n;
    return n;
}

PlannerItem* BasePlanner::getSelected(int index) const
{
    int n = 0;
    for (const auto& item : selectedItems_) {
        if (!item) continue;
        if (n == index) return item;
        ++n;
    }
    return nullptr;
}

bool BasePlanner::isSelected(const PlannerItem* item) const
{
    if (!item) return false;
    for (const auto& s : selectedItems_)
        if (s == item) return true;
    return false;
}

// Neither this nor the add and toggle methods repaint; the caller has to update the viewport.
void BasePlanner::clearSelectedItems() { selectedItems_.clear(); }

void BasePlanner::addSelectedItem(PlannerItem* item)
{
    if (item && !isSelected(item)) selectedItems_.append(item);
}

void BasePlanner::toggleSelectedItem(PlannerItem* item)
{
    if (!item) return;
    if (isSelected(item)) {
        selectedItems_.removeIf([item](const PlannerItemRef& s) { return s == item; });
    } else {
        selectedItems_.append(item);
    }
}

void BasePlanner::pruneSelectedItems()
{
    PlannerItemSource* s = source_;
    // Keeps only live items of the current source. The test for a missing source comes before the
    // item is compared, so without a source the whole selection goes.
    selectedItems_.removeIf([s](const PlannerItemRef& item) { return !item || !s || item->source() != s; });
}

// Clears the references to an item that is going away: selection, hot item, input state and
// editor. The pointer is only compared and handed on here, never dereferenced.
void BasePlanner::itemFreed(PlannerItem* item)
{
    selectedItems_.removeIf([item](const PlannerItemRef& s) { return !s || s == item; });
    if (hotItem_ == item) hotItem_ = nullptr;
    input_.itemFreed(item);
    if (editedItem_ == item) {
        // Close the editor without writing into the freed item.
        editedItem_ = nullptr;
        newItemPending_ = false;
        if (editor_) {
            // Focus is taken back before hiding, because Qt would otherwise pass it to another
            // widget and keys would no longer reach the planner.
            if (editor_->hasFocus()) setFocus();
            editor_->hide();
        }
    }
}

// Makes one cell the current cell, the anchor and the whole selection. A negative argument keeps
// the current coordinate, so from cell (2, 5) a call with (-1, 6) selects (2, 6); row -1 therefore
// does not mean the all-day band here.
void BasePlanner::selectCell(int col, int row)
{
    PlannerCell cell{col < 0 ? currentCell_.col : col, row < 0 ? currentCell_.row : row};
    const PlannerSelection single{cell.col, cell.row, cell.col, cell.row};
    if (cell == currentCell_ && cell == anchorCell_ && selection_ == single) return;
    currentCell_ = cell;
    anchorCell_ = cell;
    setSelection(single);
    invalidateSelectionArea();
}

// Puts the two end cells in reading order: column first when selecting by time, row first
// otherwise. The corners are swapped as pairs, because the selection is a run of cells and not a
// rectangle. By time, column 3 row 2 to column 1 row 8 becomes column 1 row 8 to column 3 row 2,
// so top may be larger than bottom.
void BasePlanner::setSelection(const PlannerSelection& value)
{
    PlannerSelection s = value;
    if (selectionByTime_) {
        if (s.right < s.left) {
            std::swap(s.left, s.right);
            std::swap(s.top, s.bottom);
        } else if (s.left == s.right && s.bottom < s.top) {
            std::swap(s.top, s.bottom);
        }
    } else {
        if (s.bottom < s.top) {
            std::swap(s.left, s.right);
            std::swap(s.top, s.bottom);
        } else if (s.top == s.bottom && s.right < s.left) {
            std::swap(s.left, s.right);
        }
    }
    if (s == selection_) return;
    selection_ = s;
    invalidateSelectionArea();
}

// Numbers the cells along the reading order and tests whether the number lies between the two
// ends. By time with 48 rows, a selection from column 1 row 40 to column 2 row 3 covers 88 to 99;
// column 2 row 0 is 96 and selected, column 1 row 39 is 87 and not. It relies on the order that
// setSelection establishes.
bool BasePlanner::isCellSelected(int col, int row) const
{
    if (selectionByTime_) {
        const int n = rowCount_;
        const int index = col * n + row;
        return index >= selection_.left * n + selection_.top && index <= selection_.right * n + selection_.bottom;
    }
    const int n = columns_.size();
    const int index = row * n + col;
    return index >= selection_.top * n + selection_.left && index <= selection_.bottom * n + selection_.right;
}

// Gives the time from the start of the first selected cell to the end of the last. The output
// arguments are written only on success, and an empty or reversed range is a failure.
bool BasePlanner::getSelectedTimes(PlanTime& startTime, PlanTime& endTime)
{
    PlanTime s1, e1, s2, e2;
    const bool first = getCellTimes(selection_.left, selection_.top, s1, e1);
    const bool last = getCellTimes(selection_.right, selection_.bottom, s2, e2);
    if (!first || !last) return false;
    PlanTime end = e2;
    const PlannerResource* r1 = getCellResource(selection_.left, selection_.top);
    const PlannerResource* r2 = getCellResource(selection_.right, selection_.bottom);
    // A range cannot span two resources, so it is cut to the first cell. If that is 9:00 to 9:30
    // and the last cell belongs to another resource, the result is 9:00 to 9:30.
    if (r1 != r2) end = e1;
    if (!(s1 < end)) return false;
    startTime = s1;
    endTime = end;
    return true;
}

// Like getSelectedTimes, but it also requires an editable planner and names the resource. The
// outputs are reset first, so after a failure they are empty and not left over from an earlier
// call. The resource stays empty when the first cell has none.
bool BasePlanner::getSelectedRange(QString& resource, PlanTime& startTime, PlanTime& endTime)
{
    resource.clear();
    startTime = PlanTime();
    endTime = PlanTime();
    if (!canEdit()) return false;
    PlanTime s, e;
    if (!getSelectedTimes(s, e)) return false;
    startTime = s;
    endTime = e;
    if (const PlannerResource* r = getCellResource(selection_.left, selection_.top)) resource = r->name();
    return true;
}

void BasePlanner::invalidateSelectionArea()
{
    viewport()->update(bodyRect_);
    viewport()->update(allDayRect_);
}

// ---- Painting ------------------------------------------------------------------------

void BasePlanner::releaseDisplay()
{
    // A release without a matching hold is ignored, so the counter cannot go negative. Only the
    // last release rebuilds, and only once, however many changes were deferred.
    if (displayHold_ <= 0) return;
    if (--displayHold_ == 0 && displayStale_) rebuildDisplay();
}

// Tells a rebuild whether to wait, which it must while the display is held or the widget is
// hidden. True records that the display is stale; false clears that mark, so the caller then has
// to do the rebuild.
bool BasePlanner::deferDisplay()
{
    if (!displayForced_ && (displayHold_ > 0 || !isVisible())) {
        displayStale_ = true;
        return true;
    }
    displayStale_ = false;
    return false;
}

// Rebuilds on demand, even during a hold or while hidden, for code that needs current data now.
// displayForced_ gets the rebuild past deferDisplay, and the rollback restores it even when the
// rebuild throws.
void BasePlanner::ensureDisplay() const
{
    if (!displayStale_) return;
    auto* self = const_cast<BasePlanner*>(this);
    QScopedValueRollback forced(self->displayForced_, true);
    self->rebuildDisplay();
}

void BasePlanner::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    // Catches up on changes deferred while hidden. If a hold is still active, releaseDisplay does
    // it later.
    if (displayStale_ && displayHold_ == 0) rebuildDisplay();
}

void BasePlanner::paintEvent(QPaintEvent* e)
{
    ensureDisplay();
    QPainter p(viewport());
    const QRect dirty = e->rect();
    struct Region {
        QRect rect;
        void (BasePlanner::*paint)(QPainter&, const QRect&);
    };
    const Region regions[] = {
        {headerRect_, &BasePlanner::paintHeader}, {allDayRect_, &BasePlanner::paintAllDay},
        {cornerRect_, &BasePlanner::paintCorner}, {sideRect_, &BasePlanner::paintSide},
        {footerRect_, &BasePlanner::paintFooter}, {bodyRect_, &BasePlanner::paintBody},
    };
    for (const Region& r : regions) {
        // Regions collapsed to zero size or outside the dirty area are skipped.
        if (r.rect.isEmpty() || !r.rect.intersects(dirty)) continue;
        p.save();
        // The clip keeps a painter inside its region, and the surrounding save and restore keep
        // its pen, font and clip from reaching the next one.
        p.setClipRect(r.rect);
        p.setFont(font());
        p.setBrush(color());
        p.setPen(palette().color(QPalette::WindowText));
        (this->*r.paint)(p, r.rect);
        p.restore();
    }
}

void BasePlanner::paintBackground(QPainter& p, const QRect& rect) { p.fillRect(rect, color()); }

void BasePlanner::paintHeader(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    paintBackground(p, rect);
    PP::edge(p, rect, PP::RaisedInner, PP::EdgeBottom, palette());
    int textTop = rect.top();
    // With grouping and more than one header line, column captions move to the bottom line, under
    // an etched rule. With a LineHeight of 18 and a header bottom of 60, y is 60 - 25 = 35. The
    // space above gets only the background here.
    if (groupBy_ != grNone && resources_.count() > 0 && headerLines_ > 1) {
        const int y = PP::bottomOf(rect) - (LineHeight + 7);
        PP::edge(p, PP::box(rect.left(), y - 1, PP::rightOf(rect), y + 1), PP::Etched, PP::EdgeBottom, palette());
        textTop = y;
    }
    const bool rtl = rightToLeft();
    const int n = columns_.size();
    p.setPen(palette().color(QPalette::ButtonText));
    for (int i = 0; i < n; ++i) {
        const PlannerColumn* c = columns_.items(i);
        const QRect box = rtl ? PP::box(c->left - 1, textTop, c->right, PP::bottomOf(rect))
                              : PP::box(c->left, textTop, c->right + 1, PP::bottomOf(rect));
        const QRect text = box.adjusted(2, 3, -2, -3);
        p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, c->header());
        if (i < n - 1)
            PP::edge(p, PP::box(c->left, textTop, c->right, PP::bottomOf(rect) - 1), PP::Etched,
                     rtl ? PP::EdgeLeft : PP::EdgeRight, palette());
    }
}

void BasePlanner::paintAllDay(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    PP::gradient(p, rect, PP::system(palette(), PP::BtnFace), PP::system(palette(), PP::BtnShadow), true);
    const int n = columns_.size();
    // The band is highlighted only for a cell selection that starts in it; a selected item
    // suppresses the highlight.
    if (selectedCount() == 0 && selection_.top == -1 && n > 0) {
        // The selection may still name columns that no longer exist, so its indices are bounded
        // before use.
        const PlannerColumn* a = columns_.items(qBound(0, selection_.left, n - 1));
        const PlannerColumn* b = columns_.items(qBound(0, selection_.right, n - 1));
        // Right to left, the first selected column has the larger x, hence the minimum and
        // maximum.
        const int left = qMin(a->left, b->left);
        const int right = qMax(a->right, b->right);
        p.fillRect(PP::box(left, rect.top(), right, PP::bottomOf(rect) - 1), Qt::white);
    }
    const bool rtl = rightToLeft();
    const QColor gray = PP::named("clGray");
    for (int i = 0; i < n - 1; ++i) {
        const PlannerColumn* c = columns_.items(i);
        const int x = rtl ? c->left : c->right - 1;
        p.fillRect(QRect(x, rect.top(), 1, rect.height()), gray);
    }
}

void BasePlanner::paintCorner(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    paintBackground(p, rect);
    PP::edge(p, rect, PP::RaisedInner, PP::EdgeBottom, palette());
    if (rightToLeft()) PP::edge(p, rect, PP::SunkenOuter, PP::EdgeLeft, palette());
    else PP::edge(p, rect, PP::RaisedInner, PP::EdgeRight, palette());
}

void BasePlanner::paintSide(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    paintBackground(p, rect);
    if (rightToLeft()) PP::edge(p, rect, PP::SunkenOuter, PP::EdgeLeft, palette());
    else PP::edge(p, rect, PP::RaisedInner, PP::EdgeRight, palette());
}

void BasePlanner::paintBody(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    // Without columns the loop would paint nothing, and the opaque viewport would show old
    // content.
    if (columns_.size() == 0) {
        paintBackground(p, rect);
        return;
    }
    for (int i = 0; i < columns_.size(); ++i) {
        const PlannerColumn* c = columns_.items(i);
        const QRect box = PP::box(c->left, rect.top(), c->right, PP::bottomOf(rect));
        p.fillRect(box, c->backColor().isValid() ? c->backColor() : color());
        PP::edge(p, box, PP::Etched, PP::EdgeRight, palette());
    }
}

void BasePlanner::paintFooter(QPainter& p, const QRect& rect)
{
    using PP = PlannerPaint;
    paintBackground(p, rect);
    PP::edge(p, rect, PP::Etched, PP::EdgeTop, palette());
}

// ---- Qt events -----------------------------------------------------------------------

bool BasePlanner::event(QEvent* e)
{
    // Exceptions must not travel through Qt's event loop. They are logged here and the event
    // reported as handled; viewportEvent does the same for events of the viewport.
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
    // Saves and closes the editor while the old geometry still applies, since its rectangle is not
    // recomputed. The layout then precedes the rows for the same reason as in updateMetrics.
    endInplaceEdit(true);
    updateLayout();
    updateRows();
    viewport()->update();
}

void BasePlanner::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // A new font changes the average character width and with it the side width, so everything
        // is measured again. A direction change only mirrors regions and columns; row heights
        // stay.
        updateMetrics();
    } else if (e->type() == QEvent::LayoutDirectionChange) {
        updateLayout();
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
    // Accepted even when nothing scrolls, so an enclosing scroll area does not move instead.
    e->accept();
    if (inplaceEditing()) return;
    const int delta = e->angleDelta().y();
    // One row per event, whatever the size of the delta; setTopRow stops at the last page.
    if (delta < 0) setTopRow(topRow_ + 1);
    else if (delta > 0 && topRow_ > 0) setTopRow(topRow_ - 1);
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

void BasePlanner::beginInplaceEdit(PlannerItem* item)
{
    // Starting on another item saves the one being edited, so at most one edit is open.
    if (editedItem_ && editedItem_ != item) endInplaceEdit(true);
    input_.forgetPendingEdit();
    if (!item || !canEdit() || item->readOnly()) return;
    try {
        const QRect r = getEditRect(item, mouseCell_.col, mouseCell_.row);
        // getEditRect returns an empty rectangle in this class, so editing starts only where a
        // subclass gives the item a place.
        if (r.width() < 1 || r.height() < 1) return;
        editedItem_ = item;
        if (!editor_) {
            // Created on first use and then reused; the viewport is its Qt parent and deletes it.
            editor_ = new PlannerCaptionEditor(viewport());
            // The signals arrive from the editor's own event handling, outside this object's event
            // wrapper, so exceptions from saving are caught here.
            const auto end = [this](bool accept) {
                try {
                    endInplaceEdit(accept);
                } catch (const std::exception& ex) {
                    qWarning("planner: %s", ex.what());
                }
            };
            connect(editor_, &PlannerCaptionEditor::accepted, this, [end] { end(true); });
            connect(editor_, &PlannerCaptionEditor::cancelled, this, [end] { end(false); });
        }
        editor_->setFont(font());
        editor_->setGeometry(r);
        editor_->setPlainText(editText_ ? editText_(item) : item->caption());
        editor_->moveCursor(QTextCursor::End);
        editor_->show();
        editor_->setFocus();
    } catch (const std::exception& ex) {
        qWarning("planner: %s", ex.what());
        editedItem_ = nullptr;
        if (editor_) editor_->hide();
    }
}

// Closes the editor. Accepting writes the caption and saves the item; cancelling deletes the item
// if it was newly created and leaves an existing one unchanged. Calling it with no open editor
// does no harm, which is why many methods call it without checking.
void BasePlanner::endInplaceEdit(bool accept)
{
    PlannerItemRef item = editedItem_;
    const bool wasNew = newItemPending_;
    const bool open = editor_ && editor_->isVisible() && item;
    // Both fields are cleared before the item is touched, so a nested call, for example through
    // updateColumns, finds no item to save or delete a second time.
    editedItem_ = nullptr;
    newItemPending_ = false;
    if (open) {
        if (accept) {
            item->setCaption(editor_->toPlainText());
            // Setting the caption can notify others who may free the item, so the guarded
            // reference is tested again before saving.
            if (item) item->save();
        } else if (wasNew) {
            delete item.data();
        }
    }
    // Checked apart from the item, so the editor also disappears when its item is already gone.
    if (editor_ && editor_->isVisible()) {
        if (editor_->hasFocus()) setFocus();
        editor_->hide();
    }
}

bool BasePlanner::inplaceEditing() const { return editor_ && editor_->isVisible() && editedItem_; }
