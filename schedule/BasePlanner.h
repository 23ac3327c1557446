#pragma once
// The common ground of the planner grids (the day/week time grid and the
// month grid): a custom-drawn control that divides its client area into a
// header, an all-day band, a corner, a side column, the body and a footer,
// lays out a grid of columns and rows over the body, scrolls the rows with
// its own vertical scroll bar, paints each region through a virtual painter
// the grids override, and keeps the selection that the mouse and keyboard
// change. The items come from an item source; the control never stores them.
#include "schedule/PlanTime.h"
#include "schedule/PlannerItemRef.h"
#include "schedule/PlannerTypes.h"
#include "schedule/PlannerColumns.h"
#include "schedule/PlannerInput.h"
#include "schedule/PlannerSourceLink.h"
#include "schedule/PlannerResources.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <QVector>
#include <functional>

class QPainter;
class PlannerItemSource;
class PlannerDisplayItem;
class PlannerCaptionEditor;
class PlannerItem;

class BasePlanner;

// Custom painting of an item: set drawn to false to have the grid draw the
// item itself after all.
using PlannerDrawItemEvent = std::function<void(BasePlanner* sender, PlannerItem* item, QPainter& painter,
                                            const QRect& itemRect, bool extendsBefore, bool extendsAfter,
                                            bool selected, bool highlighted, const QRect& clipRect,
                                            bool& drawn)>;

class BasePlanner : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Height of one text line.
    static constexpr int LineHeight = 16;
    // The MIME type of a drag of planner items; its data names the planner.
    static const char* const DragMimeType;

    explicit BasePlanner(QWidget* parent = nullptr);
    ~BasePlanner() override;

    // ---- Properties --------------------------------------------------------
    // Base colour of the grid cells (default yellow, $00FFFF).
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& value);
    PlannerBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(PlannerBorderStyle value);
    bool copyOnDrop() const { return copyOnDrop_; }
    void setCopyOnDrop(bool value) { copyOnDrop_ = value; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool value) { readOnly_ = value; }
    PlannerResources& resources() { return resources_; }
    const PlannerResources& resources() const { return resources_; }
    // Copies the resources.
    void setResources(const PlannerResources& value) { resources_.assign(value); }
    PlannerWeekStart weekStart() const { return weekStart_; }
    void setWeekStart(PlannerWeekStart value);
    PlannerItemSource* itemSource() const { return source_; }
    void setSource(PlannerItemSource* value);
    PlannerGroupBy groupBy() const { return groupBy_; }
    void setGroupBy(PlannerGroupBy value);
    PlannerFilter filter() const { return filter_; }
    void setFilter(PlannerFilter value);
    PlannerDrawItemEvent drawItemHook;
    // The control's own colour: region backgrounds.
    QColor color() const;

    // ---- Regions and grid --------------------------------------------------
    int aveCharWidth() const { return aveCharWidth_; }
    int headerLines() const { return headerLines_; }
    void setHeaderLines(int value);
    int allDayLines() const { return allDayLines_; }
    void setAllDayLines(int value);
    int sideChars() const { return sideChars_; }
    void setSideChars(int value);
    int footerLines() const { return footerLines_; }
    void setFooterLines(int value);
    // The regions, in client (viewport) coordinates.
    QRect clientRect() const;
    QRect headerRect() const { return headerRect_; }
    QRect allDayRect() const { return allDayRect_; }
    QRect cornerRect() const { return cornerRect_; }
    QRect sideRect() const { return sideRect_; }
    QRect bodyRect() const { return bodyRect_; }
    QRect footerRect() const { return footerRect_; }
    int rowCount() const { return rowCount_; }
    void setRowCount(int value);
    bool fitRows() const { return fitRows_; }
    void setFitRows(bool value);
    int rowHeight(int index) const;
    int rowTop(int index) const;
    int topRow() const { return topRow_; }
    void setTopRow(int row);
    // Rows the body shows (rowCount with fitRows).
    int visibleRows() const;
    PlannerColumns& columns() { return columns_; }
    const PlannerColumns& columns() const { return columns_; }

    // The cell under a client point: Col -1 and Row -2 outside the body and
    // the band; Row -1 in the band; Row rowCount below the last row.
    PlannerCell getCellAt(int x, int y) const;
    PlannerCell getCellAt(int x, int y, QRect& cellRect) const;
    // Asks the source for the items of a time range.
    void requestRange(PlanTime startTime, PlanTime endTime);

    // Laying out the display lists waits while the planner is held (a view
    // switch sets mode, day count and date in turn) and while it is hidden
    // (the planner not on screen); it runs once when the last hold is
    // released or the planner shows, or at once when its lists are asked for.
    void holdDisplay() { ++displayHold_; }
    void releaseDisplay();
    // Places the source's items of the shown stretch into the display lists.
    virtual void rebuildDisplay() {}

    // ---- Virtual operations ------------------------------------------------
    virtual void updateMetrics();
    virtual void updateScrollBar();
    virtual void layoutChanged() {}
    virtual void sourceChanged();
    virtual void filterChanged();
    virtual PlannerItem* getItemAt(int x, int y);
    virtual bool isValidCell(int col, int row) const;
    virtual PlannerDisplayItem* getDisplayItem(PlannerItem* item, int col, int row);
    // rect (-1, -1, -1, -1) and both flags false when the item shows nowhere there.
    virtual void getDisplayItemRect(PlannerDisplayItem* displayItem, int col, int row, bool& extendsBefore,
                                    bool& extendsAfter, QRect& rect);
    void getItemRect(PlannerItem* item, int col, int row, bool& extendsBefore, bool& extendsAfter,
                     QRect& rect);
    // 0 off the item .. 6 on its body; see the hit zone table of the grids.
    virtual int getHitZone(PlannerItem* item, const QPoint& point);
    // False when the cell has no times.
    virtual bool getCellTimes(int col, int row, PlanTime& startTime, PlanTime& endTime);
    virtual bool acceptsItem(const PlannerItem* item) const;
    virtual QRect getEditRect(PlannerItem* item, int col, int row);
    virtual void updateColumns();
    virtual PlannerResource* getCellResource(int col, int row);
    // A source is set, it allows editing and the planner is not read-only.
    virtual bool canEdit() const;

    // ---- Selection and editing ---------------------------------------------
    PlannerCell currentCell() const { return currentCell_; }
    PlannerCell anchorCell() const { return anchorCell_; }
    PlannerCell mouseCell() const { return mouseCell_; }
    PlannerSelection selection() const { return selection_; }
    bool selectionByTime() const { return selectionByTime_; }
    void setSelectionByTime(bool value) { selectionByTime_ = value; }
    int selectedCount() const;
    PlannerItem* getSelected(int index) const;
    bool isSelected(const PlannerItem* item) const;
    PlannerItem* hotItem() const { return hotItem_; }
    int resizeMode() const { return input_.resizeMode(); }

    // Selects one cell; a negative coordinate keeps the current one.
    void selectCell(int col, int row);
    void setSelection(const PlannerSelection& value);
    bool isCellSelected(int col, int row) const;
    // The times (and resource) of the selected cells; false unless the
    // planner can edit and the range is a proper one.
    bool getSelectedRange(QString& resource, PlanTime& startTime, PlanTime& endTime);
    bool getSelectedTimes(PlanTime& startTime, PlanTime& endTime);

    void beginInplaceEdit(PlannerItem* item);
    // The text the in-place editor starts with (the item's caption unless
    // set): an owner whose captions hold only the first characters of a
    // long title gives the whole one, so an edit never cuts it.
    void setEditTextProvider(std::function<QString(const PlannerItem*)> provider) { editText_ = std::move(provider); }
    void endInplaceEdit(bool accept);
    bool inplaceEditing() const;
    PlannerCaptionEditor* inplaceEditor() const { return editor_; }
    PlannerItem* editedItem() const { return editedItem_; }

    // A drag over this planner: where the dragged items would go.
    BasePlanner* dragSourcePlanner() const { return input_.dragSource(); }
    qint64 dragOffset() const { return input_.dragOffset(); }
    QString dropResource() const { return input_.dropResource(); }

Q_SIGNALS:
    // The owner's hooks, each after the planner's own handling: a
    // double-click in the grid (any pending in-place edit dropped first), a
    // click (press and release of the left button), a mouse press and
    // release (client coordinates) and a key.
    void onDblClick();
    void onClick();
    void onMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void onMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void onKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    // ---- Painters (each region clipped to itself) --------------------------
    virtual void paintHeader(QPainter& p, const QRect& rect);
    virtual void paintAllDay(QPainter& p, const QRect& rect);
    virtual void paintCorner(QPainter& p, const QRect& rect);
    virtual void paintSide(QPainter& p, const QRect& rect);
    virtual void paintBody(QPainter& p, const QRect& rect);
    virtual void paintFooter(QPainter& p, const QRect& rect);
    // The region background.
    void paintBackground(QPainter& p, const QRect& rect);

    // Calls OnDrawItem; true when it drew the item.
    virtual bool doDrawItem(PlannerItem* item, QPainter& p, const QRect& clipRect, bool highlighted,
                            bool selected, bool extendsAfter, bool extendsBefore, const QRect& itemRect);
    // An item created by typing, before its editor opens.
    virtual void doNewItem(PlannerItem* item);
    virtual void weekStartChanged();

    void updateLayout();
    void updateRows();
    bool rightToLeft() const { return isRightToLeft(); }
    // Repaints the body and the band (selection changes).
    void invalidateSelectionArea();
    // The groups of columns by resource apply.
    bool grouping() const;
    // Hands every item shown between start and end to `place` with the
    // resource and the time offset it is shown at: the source's items in
    // their own place (except those being dragged over this planner, unless
    // grouped on another resource), then the dragged items moved by the
    // drag onto the drop resource.
    void forEachShownItem(const PlanTime& start, const PlanTime& end,
                          const std::function<void(PlannerItem*, const QString&, qint64)>& place);
    // Called when an item the planner may still point to is freed.
    virtual void itemFreed(PlannerItem* item);

    // Qt events.
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // True while the layout waits (the lists are then laid out later).
    bool deferDisplay();
    // Lays the lists out now when a layout is waiting.
    void ensureDisplay() const;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

    QList<PlannerItemRef> selectedItems_;
    PlannerItemRef hotItem_;

private:
    // The mouse, keys, drags and hints work on the planner as part of it.
    friend class PlannerInput;

    int displayHold_ = 0;
    bool displayStale_ = false;
    bool displayForced_ = false;

    void clearSelectedItems();
    void addSelectedItem(PlannerItem* item);
    void toggleSelectedItem(PlannerItem* item);
    void pruneSelectedItems();

    QColor backgroundColor_;
    PlannerBorderStyle borderStyle_ = bsSingle;
    bool copyOnDrop_ = false;
    bool readOnly_ = false;
    PlannerResources resources_;
    PlannerWeekStart weekStart_ = wsMonday;
    QPointer<PlannerItemSource> source_;
    PlannerSourceLink link_;
    PlannerGroupBy groupBy_ = grResource;
    PlannerFilter filter_ = PlannerFilterAll;

    int aveCharWidth_ = 0;
    int headerLines_ = 0;
    int allDayLines_ = 0;
    int sideChars_ = 0;
    int footerLines_ = 0;
    int headerHeight_ = 0;
    int footerHeight_ = 0;
    int sideWidth_ = 0;
    int allDayHeight_ = 0;
    QRect headerRect_, allDayRect_, cornerRect_, sideRect_, bodyRect_, footerRect_;
    int rowCount_ = 1;
    bool fitRows_ = false;
    QVector<int> rowHeights_;
    QVector<int> rowTops_;
    int topRow_ = 0;
    PlannerColumns columns_;
    bool updatingScrollBar_ = false;
    bool inLayout_ = false;

    PlannerCell currentCell_{0, 0};
    PlannerCell anchorCell_{0, 0};
    PlannerCell mouseCell_{0, 0};
    PlannerSelection selection_;
    bool selectionByTime_ = true;
    PlannerCaptionEditor* editor_ = nullptr;
    std::function<QString(const PlannerItem*)> editText_;
    PlannerItemRef editedItem_;
    bool newItemPending_ = false;
    // Last: made once the rest of the planner is.
    PlannerInput input_{*this};
};
