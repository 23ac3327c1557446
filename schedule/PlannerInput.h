#pragma once
// The mouse and keyboard of a planner grid, kept apart from its layout and
// painting: a press selects a cell or an item (Ctrl adds, Shift extends)
// and may start a resize of the item's start or end; a move resizes, drags
// the selected items or extends the cell selection; a second click on a
// selected item edits its caption in place once the double-click time has
// passed; keys move the cell and typing creates an item; a drag of items
// from a planner shows them moved over the one below it, and the drop
// moves (or copies) them there; the hint shows an item's times and caption.
//
// It is part of the planner (BasePlanner): the planner hands it its
// events, and it works on the planner's selection and items as its own.
#include "schedule/PlannerItemRef.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class BasePlanner;
class PlannerItem;

class PlannerInput {
public:
    explicit PlannerInput(BasePlanner& planner);
    ~PlannerInput();
    PlannerInput(const PlannerInput&) = delete;
    PlannerInput& operator=(const PlannerInput&) = delete;

    void mousePress(QMouseEvent* e);
    void mouseMove(QMouseEvent* e);
    void mouseRelease(QMouseEvent* e);
    void mouseDoubleClick(QMouseEvent* e);
    void keyPress(QKeyEvent* e);
    void dragEnter(QDragEnterEvent* e);
    void dragMove(QDragMoveEvent* e);
    void dragLeave(QDragLeaveEvent* e);
    void drop(QDropEvent* e);
    // The hint of the item under a client point (none during a resize or
    // a drag); the event is taken either way.
    bool showHint(const QPoint& pos);

    // 0 none, 1 the start of the hot item, 2 its end.
    int resizeMode() const { return resizeMode_; }
    // A drag over the planner: the planner whose items are dragged, how far
    // in time they would move and onto which resource.
    BasePlanner* dragSource() const;
    qint64 dragOffset() const { return dragOffset_; }
    const QString& dropResource() const { return dropResource_; }

    // The wait for an in-place edit that a click started ends (the item
    // edited otherwise, or freed when it is that item).
    void forgetPendingEdit() { pendingEditItem_ = nullptr; }
    void itemFreed(PlannerItem* item);

private:
    enum class MoveDir { Left, Right, Up, Down, PageUp, PageDown, Home, End };

    void pressAt(QMouseEvent* e);
    void updateCursor(const QPoint& pos);
    void clickToEdit();
    void editTimerFired();
    bool typeNewItem(const QString& typed);
    void moveCell(MoveDir dir, bool extend);
    void scrollCellIntoView(int row);
    void startItemDrag();
    bool handleDragOver(QDropEvent* e);
    void handleDrop(QDropEvent* e);
    void clearDragState(bool rebuild);
    QString hintText(const PlannerItem* item) const;
    // The live planner a drag's data names (its serial number), or none.
    static BasePlanner* plannerOfDrag(const QMimeData* data);

    BasePlanner& p_;
    quint64 serial_ = 0;
    int resizeMode_ = 0;
    int hitZone_ = 0;
    bool clickedSelected_ = false;
    PlannerItemRef pendingEditItem_;
    QTimer editTimer_;
    bool leftDown_ = false;
    QPoint pressPos_;
    bool doubleClicked_ = false;
    bool dragging_ = false;
    QPointer<BasePlanner> dragSourcePlanner_;
    qint64 dragOffset_ = 0;
    QString dropResource_;
    bool dragAccepted_ = false;
};
