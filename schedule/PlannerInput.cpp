/*
 * Turns a planner's mouse, key, drag and hint events into selection, resizing, in-place editing
 * and drops. A press records the hit item, the anchor cell and the resize mode; the moves that
 * follow resize, drag or extend the selection from that state, and the release saves a resize or
 * starts the timer that opens the editor. A drag carries the serial number of its source planner,
 * which the registry turns back into an object. While a drag hovers, the time offset and target
 * resource are kept here, and the planner is told through sourceChanged when they change.
 */
#include "schedule/PlannerInput.h"

#include "core/TextRoutines.h"
#include "schedule/BasePlanner.h"
#include "schedule/PlannerItemSource.h"
#include "schedule/PlannerCaptionEditor.h"
#include "schedule/PlannerItem.h"

#include <QApplication>
#include <QDrag>
#include <QHash>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

namespace {

// The live planners by serial number, so that a drag names its source
// planner without carrying a pointer.
QHash<quint64, BasePlanner*>& plannerRegistry()
{
    static QHash<quint64, BasePlanner*> registry;
    return registry;
}

quint64 nextPlannerSerial()
{
    static quint64 serial = 0;
    // Numbers start at 1 and are not reused, so a drag whose planner is gone finds nothing instead
    // of a newer planner.
    return ++serial;
}

// The resize a mouse-down on a hit zone starts: 1 the start, 2 the end.
int resizeModeOfZone(int zone, bool rightToLeft)
{
    // Zones 1 and 3 are the horizontal edges and swap in right-to-left reading, where an item
    // starts on the right. Zones 2 and 4 are vertical and stay as they are. Any other zone gives
    // 0, no resize.
    switch (zone) {
    case 1: return rightToLeft ? 2 : 1;
    case 2: return 1;
    case 3: return rightToLeft ? 1 : 2;
    case 4: return 2;
    default: return 0;
    }
}

} // namespace

PlannerInput::PlannerInput(BasePlanner& planner) : p_(planner)
{
    editTimer_.setSingleShot(true);
    QObject::connect(&editTimer_, &QTimer::timeout, &p_, [this] {
        // Qt does not support exceptions passing through its event loop, so they must end in this
        // handler.
        try {
            editTimerFired();
        } catch (const std::exception& ex) {
            qWarning("planner: %s", ex.what());
        }
    });
    serial_ = nextPlannerSerial();
    plannerRegistry().insert(serial_, &p_);
}

PlannerInput::~PlannerInput()
{
    plannerRegistry().remove(serial_);
    editTimer_.stop();
}

BasePlanner* PlannerInput::dragSource() const { return dragSourcePlanner_; }

void PlannerInput::itemFreed(PlannerItem* item)
{
    // The timer must not open an item that no longer exists; a wait for another item goes on.
    if (pendingEditItem_ == item) {
        editTimer_.stop();
        pendingEditItem_ = nullptr;
    }
}

// ---- Mouse ------------------------------------------------------------------------------

BasePlanner* PlannerInput::plannerOfDrag(const QMimeData* data)
{
    const QString type = QString::fromLatin1(BasePlanner::DragMimeType);
    if (!data || !data->hasFormat(type)) return nullptr;
    bool ok = false;
    // The data is the serial as decimal text. An unreadable number, or one no longer registered,
    // gives null just as a foreign format does.
    const quint64 serial = data->data(type).toULongLong(&ok);
    return ok ? plannerRegistry().value(serial, nullptr) : nullptr;
}

void PlannerInput::mousePress(QMouseEvent* e)
{
    doubleClicked_ = false;
    pressAt(e);
    // Sent after pressAt, so a handler already sees the new selection and cells.
    Q_EMIT p_.onMouseDown(e->button(), e->modifiers(), e->position().toPoint());
}

void PlannerInput::pressAt(QMouseEvent* e)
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
    p_.mouseCell_ = p_.getCellAt(pos.x(), pos.y());
    PlannerItem* item = p_.getItemAt(pos.x(), pos.y());
    if (item && !item->visible()) item = nullptr;
    // Asked before the selection changes below: clickToEdit needs to know whether the item was
    // selected before this press.
    clickedSelected_ = p_.isSelected(item);
    p_.hotItem_ = item;
    if (item != p_.editedItem_) p_.endInplaceEdit(true);
    if (item) {
        const int zone = p_.getHitZone(item, pos);
        const int mode = resizeModeOfZone(zone, p_.rightToLeft());
        // Ctrl toggles an item only where the press would not resize it; on a resize edge it acts
        // like a plain press.
        if (ctrl && mode == 0) {
            p_.toggleSelectedItem(item);
        } else {
            // Shift keeps the other selected items, but a resize leaves just this item selected.
            if (!(shift && mode == 0)) p_.clearSelectedItems();
            p_.addSelectedItem(item);
            p_.endInplaceEdit(true);
            resizeMode_ = mode;
            hitZone_ = zone;
        }
        // The anchor is the cell the item was grabbed in. Resizing and dropping measure their time
        // shift from it.
        p_.anchorCell_ = p_.mouseCell_;
        p_.currentCell_ = p_.mouseCell_;
        p_.setSelection({p_.mouseCell_.col, p_.mouseCell_.row, p_.mouseCell_.col, p_.mouseCell_.row});
        p_.invalidateSelectionArea();
    } else if (e->button() == Qt::LeftButton) {
        if (p_.selectedCount() > 0) p_.invalidateSelectionArea();
        p_.clearSelectedItems();
        // With Shift the old anchor stays, and the selection runs from there to the pressed cell.
        // A press outside the valid cells leaves the cell selection as it was.
        if (p_.isValidCell(p_.mouseCell_.col, p_.mouseCell_.row)) {
            p_.currentCell_ = p_.mouseCell_;
            if (!shift) p_.anchorCell_ = p_.mouseCell_;
            p_.setSelection({p_.currentCell_.col, p_.currentCell_.row, p_.anchorCell_.col, p_.anchorCell_.row});
        } else {
            p_.invalidateSelectionArea();
        }
    }
}

void PlannerInput::mouseMove(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // The button alone is not enough: Esc and a finished drag clear leftDown_, and the rest of the
    // held movement then does nothing.
    if ((e->buttons() & Qt::LeftButton) && leftDown_) {
        const PlannerCell c = p_.getCellAt(pos.x(), pos.y());
        if (p_.selectedCount() > 0) {
            if (!p_.canEdit()) return;
            PlannerItem* item = p_.hotItem_;
            if (!item || item->readOnly()) return;
            if (resizeMode_ != 0) {
                p_.mouseCell_ = c;
                PlanTime cs, ce;
                if (!p_.getCellTimes(c.col, c.row, cs, ce)) return;
                if (p_.grouping()) {
                    const PlannerResource* r = p_.getCellResource(c.col, c.row);
                    // In a grouped planner a resize ignores cells of other resources, since it
                    // changes times only.
                    if (r && r->name() != item->resource()) return;
                }
                PlanTime as, ae;
                if (!p_.getCellTimes(p_.anchorCell_.col, p_.anchorCell_.row, as, ae)) return;
                if (resizeMode_ == 1) {
                    if (cs < item->endTime()) {
                        // The start moves by the distance between the two cells, not onto the
                        // cell's border, so odd minutes survive. An item from 9:10 grabbed in the
                        // 9:00 cell and pulled to the 10:00 cell starts at 10:10. A step that
                        // would reach or pass the end is refused.
                        const PlanTime start = item->startTime() + (cs - as);
                        if (start < item->endTime()) {
                            item->setStartTime(start);
                            // The anchor follows only an applied step, so the next move adds just
                            // the remaining distance.
                            p_.anchorCell_ = c;
                            p_.setSelection({c.col, c.row, c.col, c.row});
                        }
                    }
                } else if (ce > item->startTime()) {
                    // The same shift for the other edge, measured between the ends of the two
                    // cells.
                    const PlanTime end = item->endTime() + (ce - ae);
                    if (end > item->startTime()) {
                        item->setEndTime(end);
                        p_.anchorCell_ = c;
                        p_.setSelection({c.col, c.row, c.col, c.row});
                    }
                }
            } else if (p_.isValidCell(c.col, c.row)) {
                p_.endInplaceEdit(false);
                // The pointer must still be in a nonzero zone of the item and have gone Qt's drag
                // distance from the press. With a distance of 10, 6 pixels across and 4 down are
                // enough.
                if (p_.getHitZone(item, pos) != 0
                    && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance())
                    startItemDrag();
            }
        } else if (p_.isValidCell(c.col, c.row)) {
            // With no item selected, the held button stretches the cell selection from the anchor
            // to this cell.
            p_.currentCell_ = c;
            p_.setSelection({c.col, c.row, p_.anchorCell_.col, p_.anchorCell_.row});
        }
        return;
    }
    if (e->buttons() == Qt::NoButton) {
        // The hot item follows the mouse only while no button is held, so a resize or drag keeps
        // the item it was started on.
        PlannerItem* item = p_.getItemAt(pos.x(), pos.y());
        if (item && !item->visible()) item = nullptr;
        if (item != p_.hotItem_) {
            p_.hotItem_ = item;
            QToolTip::hideText();
            p_.invalidateSelectionArea();
        }
        updateCursor(pos);
    }
}

void PlannerInput::updateCursor(const QPoint& pos)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    PlannerItem* item = p_.hotItem_;
    if (p_.canEdit() && item && !item->readOnly()) {
        switch (p_.getHitZone(item, pos)) {
        case 1:
        case 3: shape = Qt::SizeHorCursor; break;
        case 2:
        case 4: shape = Qt::SizeVerCursor; break;
        case 5: shape = Qt::SizeAllCursor; break;
        default: break;
        }
    }
    if (shape == Qt::ArrowCursor) p_.viewport()->unsetCursor();
    else p_.viewport()->setCursor(shape);
}

void PlannerInput::mouseRelease(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        // Read before both flags are reset. The second release of a double click, or a release
        // outside the viewport, is not a click.
        const bool click = leftDown_ && !doubleClicked_ && p_.viewport()->rect().contains(pos);
        leftDown_ = false;
        doubleClicked_ = false;
        if (click) {
            Q_EMIT p_.onClick();
            clickToEdit();
        }
    }
    if (resizeMode_ != 0) {
        resizeMode_ = 0;
        // Nothing could be resized on a read-only planner, source or item:
        // nothing is handed back to the owner either.
        PlannerItem* item = p_.hotItem_;
        // The moves changed only the item's times; the save comes once, here. After Esc the mode
        // is already 0 and this is not reached.
        if (item && p_.canEdit() && !item->readOnly()) item->save();
    }
    Q_EMIT p_.onMouseUp(e->button(), e->modifiers(), pos);
}

void PlannerInput::mouseDoubleClick(QMouseEvent* e)
{
    // The first click may have started the timer; without this the editor could open after the
    // double click.
    pendingEditItem_ = nullptr;
    editTimer_.stop();
    Q_EMIT p_.onDblClick();
    pressAt(e);
    // Keeps the coming release from counting as a click, which would emit onClick and start the
    // edit timer again.
    doubleClicked_ = true;
    Q_EMIT p_.onMouseDown(e->button(), e->modifiers(), e->position().toPoint());
}

void PlannerInput::clickToEdit()
{
    pendingEditItem_ = nullptr;
    editTimer_.stop();
    if (!p_.canEdit() || p_.selectedCount() != 1) return;
    PlannerItem* item = p_.getSelected(0);
    // The first click on an item only selects it; a later one, on an item already selected before
    // the press, may edit it. Zones 0 and 5 do not open the editor.
    if (item != p_.hotItem_ || hitZone_ == 0 || hitZone_ == 5 || !clickedSelected_) return;
    pendingEditItem_ = item;
    // Waits as long as a second press could still make this a double click; any new press stops
    // the timer.
    editTimer_.start(QApplication::doubleClickInterval());
}

void PlannerInput::editTimerFired()
{
    editTimer_.stop();
    // If a drag from this planner is running, or one hovers over it, the pending edit is dropped.
    if (!dragging_ && !dragSourcePlanner_) p_.beginInplaceEdit(pendingEditItem_);
    pendingEditItem_ = nullptr;
}

// ---- Keys ---------------------------------------------------------------------------------

void PlannerInput::keyPress(QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Escape:
        p_.endInplaceEdit(false);
        if (resizeMode_ != 0) {
            if (PlannerItem* item = p_.hotItem_) item->cancel();
            // With the mode at 0, the later release of the button does not save the item.
            resizeMode_ = 0;
            leftDown_ = false; // the held button no longer resizes or drags
        }
        Q_EMIT p_.onKeyDown(e->key(), e->modifiers());
        // An ignored key goes on to the parent widget, so Esc can still close a dialog around the
        // planner.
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
        if (p_.selectedCount() > 0) p_.invalidateSelectionArea();
        // Moving by key leaves the items and goes back to selecting cells.
        p_.clearSelectedItems();
        moveCell(dirs.value(e->key()), shift);
        Q_EMIT p_.onKeyDown(e->key(), e->modifiers());
        e->accept();
        return;
    }
    default: break;
    }
    // A handler of onKeyDown may delete the planner; without this guard the code after the signal
    // would use freed memory.
    QPointer<BasePlanner> self(&p_);
    Q_EMIT p_.onKeyDown(e->key(), e->modifiers());
    if (!self) return;
    // Only a typed character creates an item: not Delete (whose text is the
    // DEL character), nor a Ctrl, Alt or Meta combination (commands).
    const QString text = e->text();
    const bool command = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Control characters such as Tab (9) and Enter (13) lie below 32 and do not start an item.
    const bool typed = !command && !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127;
    if (typed && typeNewItem(text)) {
        e->accept();
        return;
    }
    e->ignore();
}

bool PlannerInput::typeNewItem(const QString& typed)
{
    // False tells keyPress that the key was not used. Every return after the item is added gives
    // true, even when the item is removed again.
    if (p_.selectedCount() > 0) return false;
    QString resource;
    PlanTime start, end;
    if (!p_.getSelectedRange(resource, start, end)) return false;
    PlannerItemSource* source = p_.source_;
    source->beginUpdate();
    PlannerItemRef item =
        source->addItem(resource, QString(), start, end, p_.selection_.top == -1, false, QColor(), 2);
    if (item) {
        p_.addSelectedItem(item);
        // Called inside the update, so what it changes in the item belongs to the same update as
        // the adding.
        p_.doNewItem(item);
    }
    source->endUpdate();
    // The reference is tested again, as the item may be gone after the update.
    if (!item) return true;
    if (!p_.acceptsItem(item)) {
        delete item.data();
        return true;
    }
    p_.newItemPending_ = true;
    p_.mouseCell_ = {p_.selection_.left, p_.selection_.top};
    p_.beginInplaceEdit(item);
    if (!p_.inplaceEditing() && item) {
        // No room to edit it: the empty item would stay unsaved in the grid.
        p_.newItemPending_ = false;
        delete item.data();
        return true;
    }
    // The key that started the edit is the caption's first character.
    if (item) p_.editor_->insertPlainText(typed);
    return true;
}

void PlannerInput::moveCell(MoveDir dir, bool extend)
{
    // Row -1 can be reached only when the planner has all-day lines.
    const int lowest = p_.allDayLines_ > 0 ? -1 : 0;
    // One row less than is visible, so a row of the old page stays in view: with 10 visible rows a
    // page moves by 9.
    const int page = p_.visibleRows() - 1;
    const int n = p_.columns_.size();
    const int rowCount = p_.rowCount_;
    const bool byTime = p_.selectionByTime_;
    const bool rtl = p_.rightToLeft();
    PlannerCell t = p_.currentCell_;
    switch (dir) {
    case MoveDir::Left: t.col += rtl ? 1 : -1; break;
    case MoveDir::Right: t.col += rtl ? -1 : 1; break;
    case MoveDir::Up: t.row -= 1; break;
    case MoveDir::Down: t.row += 1; break;
    case MoveDir::PageUp:
        // From the all-day row, Page Up does not move.
        if (t.row >= 0) t.row = qMax(0, t.row - page);
        break;
    case MoveDir::PageDown: t.row = qMin(rowCount - 1, t.row + page); break;
    case MoveDir::Home: t = {0, 0}; break;
    case MoveDir::End: t = {n - 1, rowCount - 1}; break;
    }
    const bool mayWrap = dir == MoveDir::Left || dir == MoveDir::Right || dir == MoveDir::Home
                         || dir == MoveDir::End
                         || (byTime && (dir == MoveDir::Up || dir == MoveDir::Down));
    if (!p_.isValidCell(t.col, t.row) && mayWrap) {
        const bool forward = (dir == MoveDir::Right && !rtl) || (dir == MoveDir::Left && rtl)
                             || dir == MoveDir::Down || dir == MoveDir::PageUp || dir == MoveDir::PageDown
                             || dir == MoveDir::Home;
        // Steps on until a valid cell is found or the grid is left. By time, Down from row 23 of
        // 24 goes to the first row of the next column. Otherwise Right from the last column goes
        // to column 0 of the next row, and Left from column 0 to the last column of the row
        // before.
        while (!p_.isValidCell(t.col, t.row)) {
            if (byTime) {
                if (forward) {
                    if (++t.row > rowCount - 1) {
                        t.row = lowest;
                        ++t.col;
                    }
                } else if (--t.row < lowest) {
                    t.row = rowCount - 1;
                    --t.col;
                }
                // Left or Right past the outer column stops here at once, so in this order only Up
                // and Down carry on into a neighbouring column.
                if (t.col < 0 || t.col >= n) break;
            } else {
                if (forward) {
                    if (++t.col > n - 1) {
                        t.col = 0;
                        ++t.row;
                    }
                } else if (--t.col < 0) {
                    t.col = n - 1;
                    --t.row;
                }
                if (t.row < lowest || t.row >= rowCount) break;
            }
        }
    }
    // The loop can end outside the grid; then the cell, the selection and the scroll position all
    // stay.
    if (!p_.isValidCell(t.col, t.row) || t == p_.currentCell_) return;
    p_.currentCell_ = t;
    if (!extend) p_.anchorCell_ = t;
    p_.setSelection({p_.anchorCell_.col, p_.anchorCell_.row, p_.currentCell_.col, p_.currentCell_.row});
    scrollCellIntoView(p_.currentCell_.row);
}

void PlannerInput::scrollCellIntoView(int row)
{
    // The all-day row lies outside the scrolled rows.
    if (row < 0) return;
    if (row < p_.topRow_) {
        p_.setTopRow(row);
    } else if (!p_.fitRows_) {
        const int visible = p_.visibleRows();
        // Makes the row the last visible one: row 12 with 10 visible rows gives top row 3, showing
        // 3 to 12.
        if (row >= p_.topRow_ + visible) p_.setTopRow(row - visible + 1);
    }
}

// ---- Drag and drop ------------------------------------------------------------------------------

void PlannerInput::startItemDrag()
{
    // exec below runs its own event loop, in which further mouse events could otherwise start a
    // second drag.
    if (dragging_) return;
    pendingEditItem_ = nullptr;
    editTimer_.stop();
    dragging_ = true;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(BasePlanner::DragMimeType), QByteArray::number(serial_));
    auto* drag = new QDrag(&p_);
    drag->setMimeData(data);
    QPointer<BasePlanner> self(&p_);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // The planner may have been deleted during exec, and the QDrag, its child, with it; nothing
    // here may be touched then.
    if (!self) return;
    drag->deleteLater();
    dragging_ = false;
    // The release that ended the drag may not arrive at mouseRelease, so the press is closed here.
    leftDown_ = false;
    resizeMode_ = 0;
}

bool PlannerInput::handleDragOver(QDropEvent* e)
{
    // The old values are kept to see below whether anything changed; moves within one cell then
    // cause no rebuild.
    const qint64 oldOffset = dragOffset_;
    const QString oldResource = dropResource_;
    const BasePlanner* oldSource = dragSourcePlanner_;
    dragOffset_ = 0;
    dropResource_.clear();
    BasePlanner* src = plannerOfDrag(e->mimeData());
    dragSourcePlanner_ = src;
    bool accept = false;
    if (src) {
        const QPoint pos = e->position().toPoint();
        const PlannerCell c = p_.getCellAt(pos.x(), pos.y());
        accept = src->selectedCount() > 0 && p_.isValidCell(c.col, c.row);
        if (accept && p_.grouping()) {
            // A drop gives all items the one resource under the mouse, so a grouped planner takes
            // only items that share a resource.
            const QString first = src->getSelected(0)->resource();
            for (int i = 1; i < src->selectedCount() && accept; ++i)
                accept = src->getSelected(i)->resource() == first;
            if (accept) {
                const PlannerResource* r = p_.getCellResource(c.col, c.row);
                dropResource_ = r ? r->name() : QString();
            }
        }
        if (accept) {
            // The offset runs from the start of the cell the items were grabbed in to the start of
            // the cell under the mouse. Grabbed at 9:00 and held over 14:00 of the next day, it is
            // 29 hours.
            PlanTime cs, ce, as, ae;
            const PlannerCell anchor = src->anchorCell();
            if (p_.getCellTimes(c.col, c.row, cs, ce) && src->getCellTimes(anchor.col, anchor.row, as, ae))
                dragOffset_ = cs - as;
            else accept = false;
        }
    }
    dragAccepted_ = accept;
    if (!accept) dragOffset_ = 0;
    if (dragOffset_ != oldOffset || dropResource_ != oldResource || dragSourcePlanner_ != oldSource)
        p_.sourceChanged();
    return accept;
}

void PlannerInput::dragEnter(QDragEnterEvent* e)
{
    if (!plannerOfDrag(e->mimeData())) {
        e->ignore();
        return;
    }
    handleDragOver(e);
    e->acceptProposedAction(); // enter is accepted; each move decides
}

void PlannerInput::dragMove(QDragMoveEvent* e)
{
    if (handleDragOver(e)) e->acceptProposedAction();
    else e->ignore();
}

void PlannerInput::dragLeave(QDragLeaveEvent* e)
{
    e->accept();
    clearDragState(true);
}

void PlannerInput::clearDragState(bool rebuild)
{
    // Without any drag state there is nothing to undo in the display, and the rebuild is skipped.
    const bool was = dragSourcePlanner_ || dragOffset_ != 0 || !dropResource_.isEmpty();
    dragSourcePlanner_ = nullptr;
    dragOffset_ = 0;
    dropResource_.clear();
    dragAccepted_ = false;
    if (rebuild && was) p_.sourceChanged();
}

void PlannerInput::drop(QDropEvent* e)
{
    // No rebuild yet: sourceChanged at the end shows the result in one step. handleDrop works out
    // cell, resource and shift anew from the event.
    clearDragState(false);
    BasePlanner* src = plannerOfDrag(e->mimeData());
    if (src && p_.source_) {
        handleDrop(e);
        e->acceptProposedAction();
    } else {
        e->ignore();
    }
    p_.sourceChanged();
}

void PlannerInput::handleDrop(QDropEvent* e)
{
    BasePlanner* src = plannerOfDrag(e->mimeData());
    const QPoint pos = e->position().toPoint();
    const PlannerCell c = p_.getCellAt(pos.x(), pos.y());
    const PlannerResource* r = p_.getCellResource(c.col, c.row);
    const QString target = r ? r->name() : QString();
    PlanTime cs, ce, as, ae;
    const PlannerCell anchor = src->anchorCell();
    if (!p_.getCellTimes(c.col, c.row, cs, ce) || !src->getCellTimes(anchor.col, anchor.row, as, ae)) return;
    const qint64 delta = cs - as;
    // Between different sources the items are copied. Within one source they move, unless
    // copyOnDrop_ is set and a grouped planner receives them on a resource other than that of the
    // first item.
    bool copy = src->itemSource() != p_.itemSource();
    if (p_.copyOnDrop_ && src->itemSource() == p_.itemSource())
        copy = p_.grouping() && src->selectedCount() > 0 && target != src->getSelected(0)->resource();
    QList<PlannerItemRef> items;
    // Collected before anything changes, so a selection altered during the loop does not disturb
    // the order. An item deleted meanwhile is skipped.
    for (int i = 0; i < src->selectedCount(); ++i) items.append(src->getSelected(i));
    PlannerItemSource* source = p_.source_;
    source->beginUpdate();
    for (const PlannerItemRef& dragged : items) {
        if (!dragged) continue;
        PlannerItemRef item = dragged;
        if (copy) {
            // The copy takes the shift and the new resource; the dragged item stays as it was.
            item = source->newItem();
            item->assign(*dragged);
        }
        item->moveBy(delta);
        if (item && p_.grouping()) item->setResource(target);
        if (item) item->save();
    }
    source->endUpdate();
}

// ---- Hint ------------------------------------------------------------------------------------

QString PlannerInput::hintText(const PlannerItem* item) const
{
    const QLocale locale;
    const QDateTime s = item->startTime().toDateTime();
    const QDateTime e = item->endTime().toDateTime();
    QString range;
    // An all-day item shows dates only, an item within one date shows times only, and any other
    // shows date and time at both ends.
    if (item->allDay()) {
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
    QString caption = WrapGbkText(item->displayCaption(), 50);
    // Each pair of carriage returns becomes one line feed, which the tooltip shows as a line
    // break.
    caption.replace(QStringLiteral("\r\r"), QStringLiteral("\n"));
    return range + QLatin1Char('\n') + caption;
}

bool PlannerInput::showHint(const QPoint& pos)
{
    // True on every path tells the caller that the hint request is dealt with, also when the hint
    // is hidden.
    if (resizeMode_ != 0 || dragging_ || dragSourcePlanner_) {
        QToolTip::hideText();
        return true;
    }
    PlannerItem* item = p_.getItemAt(pos.x(), pos.y());
    if (!item || !item->visible()) {
        QToolTip::hideText();
        return true;
    }
    const PlannerCell c = p_.getCellAt(pos.x(), pos.y());
    bool before = false, after = false;
    QRect r;
    p_.getItemRect(item, c.col, c.row, before, after, r);
    // Qt hides the hint by itself once the mouse leaves r, the item's rectangle for this cell.
    QToolTip::showText(p_.viewport()->mapToGlobal(pos), hintText(item), p_.viewport(), r);
    return true;
}
