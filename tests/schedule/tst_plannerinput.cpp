// Working in the planner grids with the mouse and the keyboard: selecting,
// editing captions in place, resizing, typing new items, moving the cell,
// dragging items, the hint, read-only planners, and a day and a month grid
// on one source in a real window.
#include "support/FixedClock.h"
#include "support/TestMain.h"

#include "schedule/PlannerPaint.h"
#include "schedule/DayPlanner.h"
#include "schedule/PlannerLayout.h"
#include "schedule/PlannerCaptionEditor.h"
#include "schedule/MonthPlanner.h"
#include "schedule/PlannerItem.h"
#include "schedule/ScheduleItemSource.h"

#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <functional>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const QDateTime kNow(QDate(2024, 5, 15), QTime(8, 0)); // a Wednesday
// Milliseconds. An edit in place starts once this time has passed after a click, so a short
// interval keeps the tests quick.
constexpr int kDoubleClick = 120;

// A moment on a day. Timed items are given with it, and all-day items with PlanTime::fromDate.
PlanTime at(const QDate& day, int hour, int minute) { return PlanTime::of(day, QTime(hour, minute)); }

// What reached the owner's onItemSave: caption and times.
struct SavedLog {
    QStringList entries;
    // Adds one entry for each save, such as "new 05-15 09:00-05-15 10:00", so the tests can check
    // the number and order of saves as well as their content. The connection keeps this log's
    // address, so the log must stay in place while the source can emit.
    void watch(PlannerItemSource& source)
    {
        QObject::connect(&source, &PlannerItemSource::onItemSave, [this](PlannerItem* item) {
            entries << QStringLiteral("%1 %2-%3")
                           .arg(item->caption(),
                                item->startTime().toDateTime().toString(QStringLiteral("MM-dd hh:mm")),
                                item->endTime().toDateTime().toString(QStringLiteral("MM-dd hh:mm")));
        });
    }
};

// 290 ms with the interval above. After it a pending edit has had time to open, and a further
// click cannot pass for the second half of a double click.
void waitPastDoubleClick() { QTest::qWait(kDoubleClick * 2 + 50); }

// A time grid of one or more days on a source, in its own window.
struct DayWindow {
    // The planner points to the source, so the source is declared first and destroyed after it.
    ScheduleItemSource source;
    DayPlanner planner;
    SavedLog saved;
    // Leaves the grid in a known state: 20 rows of 22 pixels, below a header of 22 and an all-day
    // band of 30, with the keyboard focus on the planner. A row is half an hour, so row 18 is
    // 09:00 and row 20 is 10:00. In week mode column 0 is Monday 13 May and the fixed day is
    // column 2.
    explicit DayWindow(DayViewMode mode = vmOneDay)
    {
        saved.watch(source);
        planner.setBorderStyle(bsNone);
        planner.setSource(&source);
        planner.setWeekStart(wsMonday);
        planner.setViewMode(mode);
        planner.setDate(kNow.date());
        planner.resize(mode == vmOneDay ? 400 : 900, 22 + 30 + 20 * 22);
        planner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&planner));
        // Keyboard focus goes with the active window, and an editor that loses the focus closes,
        // so the window must be active before a test types into it.
        QApplication::setActiveWindow(&planner);
        planner.setFocus();
        // The body then shows 08:00 to 18:00, with the nine o'clock items of most tests near the
        // top.
        planner.setTopRow(16);
    }
    QWidget* view() { return planner.viewport(); }
    // The default cell is 09:00 in the first column. Row -1 asks for the bar in the all-day band.
    QRect rectOf(PlannerItem* item, int col = 0, int row = 18)
    {
        bool before = false, after = false;
        QRect r;
        planner.getItemRect(item, col, row, before, after, r);
        return r;
    }
    QPoint cellPoint(int col, int row)
    {
        const PlannerColumn* c = planner.columns()[col];
        if (row < 0) return QPoint(c->left + (c->right - c->left) / 2, planner.allDayRect().top() + 4);
        // The middle of a 22-pixel row, counted from the top row shown. With row 16 on top, row 20
        // lies 4 * 22 + 11 = 99 pixels below the body's top. The row must be scrolled into view
        // for a click to reach it.
        return QPoint(c->left + (c->right - c->left) / 2, planner.bodyRect().top() + (row - planner.topRow()) * 22 + 11);
    }
    PlannerItem* add(const QString& caption, PlanTime start, PlanTime end)
    {
        return source.addItem({}, caption, start, end, false, false, QColor(), 2);
    }
};

// Drags with the left button from a point of one planner to a point of
// another (or the same): the press and the first move start the planner's
// drag; the drag events then reach the target as the window system delivers
// them during a drag, with the drag's own data.
bool dragMouse(QWidget* from, const QPoint& start, QWidget* to, const QPoint& end,
               const std::function<void()>& whileOver = {})
{
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    // Two pixels more than the distance at which Qt counts a move with the button held as a drag.
    QTest::mouseMove(from, start + QPoint(QApplication::startDragDistance() + 2, 0));
    QDrag* drag = nullptr;
    // The planner creates the QDrag as a child of some widget at or above the one pressed, so the
    // search climbs through the parents. A read-only item, for example, may leave nothing to find,
    // and the function then reports failure.
    for (QWidget* w = from; w && !drag; w = w->parentWidget()) drag = w->findChild<QDrag*>();
    if (!drag || !drag->mimeData()) return false;
    QMimeData data;
    // The drag owns its data, so the events get a copy that stays valid whatever becomes of the
    // drag object. Only what the formats carry gets across.
    for (const QString& format : drag->mimeData()->formats()) data.setData(format, drag->mimeData()->data(format));
    QTest::mouseRelease(from, Qt::LeftButton, {}, start);
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    // Enters one pixel beside the end point, so the move that follows is a real change of
    // position.
    QDragEnterEvent enter(end - QPoint(1, 0), actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(to, &enter);
    QDragMoveEvent move(end, actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(to, &move);
    // As in a real drag, a target that refuses the move gets no drop.
    if (!move.isAccepted()) return false;
    // Runs while the target shows its preview and before the drop has changed anything, so a
    // caller can inspect or disturb the drag at that moment.
    if (whileOver) whileOver();
    QDropEvent drop(end, actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(to, &drop);
    // Objects handed to deleteLater() would otherwise wait for the event loop. Clearing them here
    // keeps a finished drag from being found by the search of the next call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return drop.isAccepted();
}

} // namespace

// The tests send real mouse and key events to the viewport, the planner or its editor, then check
// three things: the item itself, the planner's state, and the saves that reached the owner through
// SavedLog. Points are taken from getItemRect and the columns, so a rectangle must be fetched
// again once its item has moved or grown.
class TestPlannerInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The interval belongs to the whole application, so the planners
    // made later all see it.
    void initTestCase() { QApplication::setDoubleClickInterval(kDoubleClick); }

    void clickTwiceToEditInPlace()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* item = w.add("old", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QPoint middle = w.rectOf(item).center();
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QCOMPARE(w.planner.selectedCount(), 1);
        QCOMPARE(w.planner.getSelected(0), item);
        // Keeps the next click a single one. It also shows that waiting alone does not open the
        // editor after a click that merely selected.
        waitPastDoubleClick();
        QVERIFY(!w.planner.inplaceEditing()); // the first click only selects

        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QVERIFY(!w.planner.inplaceEditing()); // not before the double-click time
        // The edit starts from a timer, so the check has to let events run until it fires.
        QTRY_VERIFY(w.planner.inplaceEditing());
        PlannerCaptionEditor* editor = w.planner.inplaceEditor();
        QCOMPARE(editor->toPlainText(), QStringLiteral("old"));
        // Typing now replaces the caption. Without it the keys would be added at the end, as in
        // the next test.
        editor->selectAll();
        QTest::keyClicks(editor, "new");
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!w.planner.inplaceEditing());
        QCOMPARE(item->caption(), QStringLiteral("new"));
        QCOMPARE(w.saved.entries, QStringList{"new 05-15 09:00-05-15 10:00"});

        // Esc leaves the caption as it was and saves nothing.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        // One click was enough this time, because the item stayed selected after Return closed the
        // editor.
        QTRY_VERIFY(w.planner.inplaceEditing());
        QTest::keyClicks(w.planner.inplaceEditor(), "xyz");
        QTest::keyClick(w.planner.inplaceEditor(), Qt::Key_Escape);
        QCOMPARE(item->caption(), QStringLiteral("new"));
        QCOMPARE(w.saved.entries.size(), 1);
    }

    void editEndsAcceptingWhenLeft()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* a = w.add("a", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        // The same hour as the first item, so the two lie side by side and can each be clicked.
        PlannerItem* b = w.add("b", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QPoint inA = w.rectOf(a).center();
        const QPoint inB = w.rectOf(b).center();
        // A click on another item keeps what was typed.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, inA);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, inA);
        QTRY_VERIFY(w.planner.inplaceEditing());
        QTest::keyClicks(w.planner.inplaceEditor(), "1");
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, inB);
        QVERIFY(!w.planner.inplaceEditing());
        // The keys were added to the old caption, with no text selected first.
        QCOMPARE(a->caption(), QStringLiteral("a1"));
        // So does moving the focus to another window.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, inB);
        // The click that ended the edit of the first item also selected this one, so a single
        // further click opens its editor.
        QTRY_VERIFY(w.planner.inplaceEditing());
        QTest::keyClicks(w.planner.inplaceEditor(), "2");
        QLineEdit other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(&other);
        other.setFocus();
        // The change of focus arrives through events, so the result is waited for.
        QTRY_VERIFY(!w.planner.inplaceEditing());
        QCOMPARE(b->caption(), QStringLiteral("b2"));
        QCOMPARE(w.saved.entries, (QStringList{"a1 05-15 09:00-05-15 10:00", "b2 05-15 09:00-05-15 10:00"}));
    }

    void hitZoneCursors()
    {
        FixedClock clock(kNow);
        DayWindow w(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = w.add("a", at(mon, 9, 0), at(mon, 10, 0));
        // Covers Wednesday and Thursday, as the end on Friday is exclusive. Its bar therefore
        // starts in column 2 of the band.
        PlannerItem* bar = w.source.addItem({}, "trip", PlanTime::fromDate(mon.addDays(2)),
                                            PlanTime::fromDate(mon.addDays(4)), true, false, QColor(), 2);
        const QRect r = w.rectOf(item);
        const QRect b = w.rectOf(bar, 2, -1);
        // Points and the cursors they call for: top and bottom edge of the timed item, its move
        // grip at the left, its middle, then both ends and the middle of the bar in the band, and
        // last an empty cell.
        const QList<QPair<QPoint, Qt::CursorShape>> points = {
            {QPoint(r.center().x(), r.top() + 1), Qt::SizeVerCursor},
            {QPoint(r.center().x(), PlannerPaint::bottomOf(r) - 2), Qt::SizeVerCursor},
            {QPoint(r.left() + 2, r.center().y()), Qt::SizeAllCursor},
            {r.center(), Qt::ArrowCursor},
            {QPoint(b.left() + 1, b.center().y()), Qt::SizeHorCursor},
            {QPoint(PlannerPaint::rightOf(b) - 1, b.center().y()), Qt::SizeHorCursor},
            {b.center(), Qt::ArrowCursor},
            {w.cellPoint(4, 30), Qt::ArrowCursor},
        };
        for (const auto& [point, shape] : points) {
            QTest::mouseMove(w.view(), point);
            QCOMPARE(w.view()->cursor().shape(), shape);
        }
        // A read-only planner shows no size cursors.
        w.planner.setReadOnly(true);
        // The first point is the top edge, which gave the vertical size cursor a moment ago.
        QTest::mouseMove(w.view(), points[0].first);
        QCOMPARE(w.view()->cursor().shape(), Qt::ArrowCursor);
    }

    void doubleClickReachesTheOwner()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* item = w.add("a", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        QSignalSpy doubles(&w.planner, &BasePlanner::onDblClick);
        const QPoint middle = w.rectOf(item).center();
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        waitPastDoubleClick();
        // On an item already selected this click would open the editor after the interval. The
        // double click comes first and must call that off.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QTest::mouseDClick(w.view(), Qt::LeftButton, {}, middle);
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, middle);
        // Gives a pending edit time to open, so that the check for no editor below means
        // something.
        waitPastDoubleClick();
        QCOMPARE(doubles.count(), 1);
        QVERIFY(!w.planner.inplaceEditing());
        QCOMPARE(w.planner.getSelected(0), item);
    }

    void moveGripNeverEdits()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* item = w.add("a", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QRect r = w.rectOf(item);
        const QPoint grip(r.left() + 2, r.center().y());
        QCOMPARE(w.planner.getHitZone(item, grip), 5);
        // Two clicks this far apart would open the editor in the middle of the item. On the grip
        // they must not, since that zone is for dragging.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, grip);
        waitPastDoubleClick();
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, grip);
        waitPastDoubleClick();
        QVERIFY(!w.planner.inplaceEditing());
    }

    void shiftAndCtrlClicks()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* a = w.add("a", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        PlannerItem* b = w.add("b", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QRect ra = w.rectOf(a);
        const QRect rb = w.rectOf(b);
        // The clicks below are aimed at the centres, so the two items must not overlap.
        QVERIFY(!ra.intersects(rb));
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, ra.center());
        // Shift adds the item to the selection. Ctrl below toggles it, first taking the second
        // item out and then putting it back.
        QTest::mouseClick(w.view(), Qt::LeftButton, Qt::ShiftModifier, rb.center());
        QCOMPARE(w.planner.selectedCount(), 2);
        QTest::mouseClick(w.view(), Qt::LeftButton, Qt::ControlModifier, rb.center());
        QCOMPARE(w.planner.selectedCount(), 1);
        QCOMPARE(w.planner.getSelected(0), a);
        QTest::mouseClick(w.view(), Qt::LeftButton, Qt::ControlModifier, rb.center());
        QCOMPARE(w.planner.selectedCount(), 2);
        // Ctrl on the bottom edge resizes instead of toggling.
        const QPoint edge(ra.center().x(), PlannerPaint::bottomOf(ra) - 2);
        QCOMPARE(w.planner.getHitZone(a, edge), 4);
        QTest::mousePress(w.view(), Qt::LeftButton, Qt::ControlModifier, edge);
        // Mode 2 is a resize by the bottom edge, 1 one by the top edge, and 0 means none. The
        // press also cuts the selection down to the item being resized.
        QCOMPARE(w.planner.resizeMode(), 2);
        QCOMPARE(w.planner.selectedCount(), 1);
        QCOMPARE(w.planner.getSelected(0), a);
        QTest::mouseRelease(w.view(), Qt::LeftButton, Qt::ControlModifier, edge);
        QCOMPARE(w.planner.resizeMode(), 0);
        QCOMPARE(w.saved.entries.size(), 1); // a resize saves once, even unchanged
        // A click on an empty cell drops the item selection; the owner hears
        // the press and the release where they happened.
        QSignalSpy downs(&w.planner, &BasePlanner::onMouseDown);
        QSignalSpy ups(&w.planner, &BasePlanner::onMouseUp);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, w.cellPoint(0, 25));
        QCOMPARE(downs.count(), 1);
        QCOMPARE(ups.count(), 1);
        // The third argument of the signal is the point in the viewport.
        QCOMPARE(ups.at(0).at(2).toPoint(), w.cellPoint(0, 25));
        QCOMPARE(w.planner.selectedCount(), 0);
        QCOMPARE(w.planner.currentCell(), (PlannerCell{0, 25}));
    }

    void resizing()
    {
        FixedClock clock(kNow);
        DayWindow w;
        // Neither time lies on a half hour, which shows that a resize moves an edge by whole rows
        // and does not snap it to the grid.
        PlannerItem* item = w.add("a", at(kNow.date(), 9, 10), at(kNow.date(), 9, 40));
        const QRect r = w.rectOf(item);
        const QPoint bottom(r.center().x(), PlannerPaint::bottomOf(r) - 2);
        const QPoint top(r.center().x(), r.top() + 1);

        // The bottom edge one row down: 09:10-10:10, saved once.
        QTest::mousePress(w.view(), Qt::LeftButton, {}, bottom);
        QTest::mouseMove(w.view(), bottom + QPoint(0, 22));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, bottom + QPoint(0, 22));
        // One row of 22 pixels is half an hour: 09:40 becomes 10:10.
        QCOMPARE(item->endTime(), at(kNow.date(), 10, 10));
        QCOMPARE(w.saved.entries, QStringList{"a 05-15 09:10-05-15 10:10"});

        // The top edge one row down would reach the end: refused.
        item->setEndTime(at(kNow.date(), 9, 40));
        // The end was set back to 09:40 first, so the edges worked out at the start of the test
        // fit the item again.
        QTest::mousePress(w.view(), Qt::LeftButton, {}, top);
        QCOMPARE(w.planner.resizeMode(), 1);
        QTest::mouseMove(w.view(), top + QPoint(0, 22));
        // One row down would put the start at 09:40, the same as the end. An item of no length is
        // refused, and the start stays put during the move as well as after the release.
        QCOMPARE(item->startTime(), at(kNow.date(), 9, 10));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, top + QPoint(0, 22));
        QCOMPARE(item->startTime(), at(kNow.date(), 9, 10));

        // Esc during a resize: back to the last saved times, nothing saved,
        // and the held button resizes no more.
        item->save();
        // Read after the save above, so that only a save made by the resize itself would raise the
        // number.
        const int savedBefore = w.saved.entries.size();
        QTest::mousePress(w.view(), Qt::LeftButton, {}, bottom);
        QTest::mouseMove(w.view(), bottom + QPoint(0, 44));
        // 44 pixels are two rows, an hour more than 09:40.
        QCOMPARE(item->endTime(), at(kNow.date(), 10, 40));
        QTest::keyClick(&w.planner, Qt::Key_Escape);
        QCOMPARE(item->endTime(), at(kNow.date(), 9, 40));
        QCOMPARE(w.planner.resizeMode(), 0);
        // The button is still down. Were the resize still on, three rows would make the end 11:10.
        QTest::mouseMove(w.view(), bottom + QPoint(0, 66));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, bottom + QPoint(0, 66));
        QCOMPARE(item->endTime(), at(kNow.date(), 9, 40));
        QCOMPARE(w.saved.entries.size(), savedBefore);
    }

    void resizingABarInTheBand()
    {
        FixedClock clock(kNow);
        DayWindow w(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = w.source.addItem({}, "trip", PlanTime::fromDate(mon), PlanTime::fromDate(mon.addDays(2)), true,
                                             false, QColor(), 2);
        const QRect r = w.rectOf(item, 0, -1);
        const QPoint right(PlannerPaint::rightOf(r) - 1, r.center().y());
        QCOMPARE(w.planner.getHitZone(item, right), 3);
        // Column 3 is Thursday 16 May, two columns past the bar's last day.
        const PlannerColumn* next = w.planner.columns()[3];
        QTest::mousePress(w.view(), Qt::LeftButton, {}, right);
        QTest::mouseMove(w.view(), QPoint(next->left + 10, right.y()));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, QPoint(next->left + 10, right.y()));
        // The column under the mouse becomes the last day covered, so the exclusive end is Friday,
        // four days after Monday.
        QCOMPARE(item->endTime(), PlanTime::fromDate(mon.addDays(4)));
        QCOMPARE(w.saved.entries.size(), 1);
    }

    void typingCreatesAnItem()
    {
        FixedClock clock(kNow);
        DayWindow w;
        // Watches that giving up a typed item does not reach the owner as a deletion.
        QSignalSpy deletes(&w.source, &PlannerItemSource::onItemDelete);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, w.cellPoint(0, -1));
        // Row -1 is the all-day band, and the selection there decides that the typed item will be
        // an all-day one.
        QCOMPARE(w.planner.selection(), (PlannerSelection{0, -1, 0, -1}));
        // Keys that type no character create nothing: Delete (the window
        // system gives it the DEL character as text) and Ctrl or Alt with a
        // letter.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
        QApplication::sendEvent(&w.planner, &del);
        QTest::keyClick(&w.planner, 'a', Qt::ControlModifier);
        QTest::keyClick(&w.planner, 'a', Qt::AltModifier);
        QCOMPARE(w.source.count(), 0);
        QVERIFY(!w.planner.inplaceEditing());
        QTest::keyClick(&w.planner, 'a');
        QCOMPARE(w.source.count(), 1);
        PlannerItem* item = w.source.getItem(0);
        QVERIFY(item->allDay());
        QCOMPARE(item->startTime(), PlanTime::fromDate(kNow.date()));
        QCOMPARE(item->endTime(), PlanTime::fromDate(kNow.date().addDays(1)));
        QVERIFY(w.planner.inplaceEditing());
        QCOMPARE(w.planner.inplaceEditor()->toPlainText(), QStringLiteral("a")); // the typed key begins the caption
        QTest::keyClick(w.planner.inplaceEditor(), Qt::Key_Escape);
        // Esc on an item that typing has just made removes it again, and the owner hears neither a
        // save nor a deletion.
        QCOMPARE(w.source.count(), 0);
        QCOMPARE(w.saved.entries.size(), 0);
        QCOMPARE(deletes.count(), 0);

        // A timed range: a timed item, saved with its caption on Enter.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, w.cellPoint(0, 20));
        // Shift extends the selection to two rows. With half an hour to a row, rows 20 and 21 make
        // 10:00 to 11:00.
        QTest::mouseClick(w.view(), Qt::LeftButton, Qt::ShiftModifier, w.cellPoint(0, 21));
        QTest::keyClick(&w.planner, 'x');
        QVERIFY(w.planner.inplaceEditing());
        QTest::keyClicks(w.planner.inplaceEditor(), "Lunch");
        QTest::keyClick(w.planner.inplaceEditor(), Qt::Key_Return);
        QCOMPARE(w.saved.entries, QStringList{"xLunch 05-15 10:00-05-15 11:00"});
        QVERIFY(!w.source.getItem(0)->allDay());
        // With an item selected, typing creates nothing.
        QCOMPARE(w.planner.selectedCount(), 1);
        // The item just typed is still selected, and that is what blocks a new one here.
        QTest::keyClick(&w.planner, 'y');
        QCOMPARE(w.source.count(), 1);
    }

    void typingInTheMonthGridMakesAllDayItems()
    {
        FixedClock clock(kNow);
        ScheduleItemSource source;
        SavedLog saved;
        saved.watch(source);
        MonthPlanner planner;
        planner.setSource(&source);
        planner.resize(700, 622);
        planner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&planner));
        const PlannerColumn* c = planner.columns()[2];
        // 250 pixels down is the middle of the third row of about 100. Column 2 in weeks from
        // Sunday makes it Tuesday 14 May.
        QTest::mouseClick(planner.viewport(), Qt::LeftButton, {}, QPoint(c->left + 20, planner.bodyRect().top() + 250));
        QCOMPARE(planner.currentCell(), (PlannerCell{2, 2}));
        QTest::keyClick(&planner, 'a');
        QVERIFY(planner.inplaceEditing());
        QTest::keyClicks(planner.inplaceEditor(), "Holiday");
        QTest::keyClick(planner.inplaceEditor(), Qt::Key_Return);
        // A day cell has no hours, so the item is an all-day one running from midnight to the next
        // midnight, the exclusive end.
        QCOMPARE(saved.entries, QStringList{"aHoliday 05-14 00:00-05-15 00:00"});
        QVERIFY(source.getItem(0)->allDay());
    }

    void cellMovement()
    {
        FixedClock clock(kNow);
        DayWindow w;
        w.planner.setDayCount(2);
        // Rows run from 0 to 47, half an hour each, so this is the last cell of the first day.
        w.planner.selectCell(0, 47);
        QCOMPARE(w.planner.currentCell(), (PlannerCell{0, 47}));
        QTest::keyClick(&w.planner, Qt::Key_Down);
        QCOMPARE(w.planner.currentCell(), (PlannerCell{1, -1})); // the next column's band
        QTest::keyClick(&w.planner, Qt::Key_Up);
        // Up undoes the step exactly, from the band back to the last row of the day before.
        QCOMPARE(w.planner.currentCell(), (PlannerCell{0, 47}));
        QTest::keyClick(&w.planner, Qt::Key_Right);
        QCOMPARE(w.planner.currentCell(), (PlannerCell{1, 47}));
        QTest::keyClick(&w.planner, Qt::Key_Right); // past the last column: nothing
        QCOMPARE(w.planner.currentCell(), (PlannerCell{1, 47}));
        QTest::keyClick(&w.planner, Qt::Key_Up, Qt::ShiftModifier);
        // The range is kept in order, upper cell first, although the selection grew upwards from
        // row 47.
        QCOMPARE(w.planner.selection(), (PlannerSelection{1, 46, 1, 47}));
        QTest::keyClick(&w.planner, Qt::Key_Home);
        // Home goes to the first timed row of the first column, not to its band.
        QCOMPARE(w.planner.currentCell(), (PlannerCell{0, 0}));
        QCOMPARE(w.planner.topRow(), 0); // scrolled to show it
        QTest::keyClick(&w.planner, Qt::Key_PageDown);
        // A page is one row less than the 20 shown, so row 19 is the last one visible from the
        // top.
        QCOMPARE(w.planner.currentCell(), (PlannerCell{0, 19}));
        // Made after the earlier keys, so it hears just End and Delete.
        QSignalSpy keys(&w.planner, &BasePlanner::onKeyDown);
        QTest::keyClick(&w.planner, Qt::Key_End);
        QCOMPARE(w.planner.currentCell(), (PlannerCell{1, 47}));
        // 48 rows less the 20 that fit.
        QCOMPARE(w.planner.topRow(), 28);
        QTest::keyClick(&w.planner, Qt::Key_Delete); // no cell move; the owner hears it
        QCOMPARE(keys.count(), 2);
        QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_End));
        QCOMPARE(keys.at(1).at(0).toInt(), int(Qt::Key_Delete));
        // Without a band the next column starts at row 0.
        w.planner.setAllDayLines(0);
        // The same step as at the start of the test, this time with no band to land in.
        w.planner.selectCell(0, 47);
        QTest::keyClick(&w.planner, Qt::Key_Down);
        QCOMPARE(w.planner.currentCell(), (PlannerCell{1, 0}));

        MonthPlanner month;
        // The bottom row. Down has nowhere to go and leaves the cell as it was.
        month.selectCell(3, 5);
        QTest::keyClick(&month, Qt::Key_Down);
        QCOMPARE(month.currentCell(), (PlannerCell{3, 5}));
        QTest::keyClick(&month, Qt::Key_Right);
        QCOMPARE(month.currentCell(), (PlannerCell{4, 5}));
        // At the end of a week the month grid goes on to the next row and Left comes back, while
        // Right at the last column of the day grid did nothing.
        month.selectCell(6, 2);
        QTest::keyClick(&month, Qt::Key_Right); // wraps to the next row
        QCOMPARE(month.currentCell(), (PlannerCell{0, 3}));
        QTest::keyClick(&month, Qt::Key_Left);
        QCOMPARE(month.currentCell(), (PlannerCell{6, 2}));
    }

    void dragToTheNextDay()
    {
        FixedClock clock(kNow);
        DayWindow w(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = w.add("a", at(mon, 9, 0), at(mon, 10, 0));
        const QPoint from = w.rectOf(item).center();
        const PlannerColumn* tue = w.planner.columns()[1];
        // The same height as the start point, so the drag changes the day and not the hour.
        const QPoint to(tue->left + 30, from.y());
        // A failed check inside the function below returns from that function alone. The flag is
        // set as its last step, so it stays false if the checks did not run to the end.
        bool previewed = false;
        QVERIFY(dragMouse(w.view(), from, w.view(), to, [&] {
            // While over Tuesday the item shows there, moved, and no longer on Monday.
            QCOMPARE(w.planner.dragSourcePlanner(), &w.planner);
            QCOMPARE(w.planner.dragOffset(), PlanTime::MsPerDay);
            PlannerDisplayItem* preview = w.planner.columnItems(1)->find(item);
            QVERIFY(preview);
            // The preview is a shift kept in the display item. The item itself holds its old times
            // until the drop, as checked below.
            QCOMPARE(preview->offset, PlanTime::MsPerDay);
            QVERIFY(!w.planner.columnItems(0)->find(item));
            QCOMPARE(item->startTime(), at(mon, 9, 0));
            // No hint during a drag.
            QHelpEvent help(QEvent::ToolTip, to, w.view()->mapToGlobal(to));
            QApplication::sendEvent(w.view(), &help);
            QVERIFY(QToolTip::text().isEmpty());
            previewed = true;
        }));
        QVERIFY(previewed);
        QCOMPARE(item->startTime(), at(mon.addDays(1), 9, 0));
        QCOMPARE(item->endTime(), at(mon.addDays(1), 10, 0));
        // One save for the whole drag, made at the drop.
        QCOMPARE(w.saved.entries, QStringList{"a 05-14 09:00-05-14 10:00"});
        QVERIFY(!w.planner.dragSourcePlanner());
        QVERIFY(w.planner.columnItems(1)->find(item));
        QVERIFY(!w.planner.columnItems(0)->find(item));
    }

    void dropOnAnotherSourceCopies()
    {
        FixedClock clock(kNow);
        DayWindow from(vmWeek);
        DayWindow to(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = from.add("a", at(mon, 9, 0), at(mon, 10, 0));
        // A colour that does not come from the constructor arguments, to show that the copy takes
        // over more than caption and times.
        item->setColor(Qt::green);
        const QPoint start = from.rectOf(item).center();
        // From column 0 to column 2, Monday to Wednesday, at the same height.
        QVERIFY(dragMouse(from.view(), start, to.view(), QPoint(to.planner.columns()[2]->left + 30, start.y())));
        // The dragged item stays; the other source gets a copy two days on.
        QCOMPARE(item->startTime(), at(mon, 9, 0));
        QCOMPARE(from.saved.entries.size(), 0);
        QCOMPARE(to.source.count(), 1);
        QCOMPARE(to.source.getItem(0)->color(), QColor(Qt::green));
        QCOMPARE(to.saved.entries, QStringList{"a 05-15 09:00-05-15 10:00"});
    }

    void reloadDuringADrag()
    {
        FixedClock clock(kNow);
        DayWindow w(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = w.add("a", at(mon, 9, 0), at(mon, 10, 0));
        const QPoint from = w.rectOf(item).center();
        const QPoint to(w.planner.columns()[1]->left + 30, from.y());
        // The owner reloads while the items are dragged: the drop moves nothing.
        const bool dropped = dragMouse(w.view(), from, w.view(), to, [&] { w.source.clear(); });
        // Whether the drop counts as accepted is left open. What matters is the state checked
        // below.
        Q_UNUSED(dropped);
        QCOMPARE(w.source.count(), 0);
        QCOMPARE(w.saved.entries.size(), 0);
        QCOMPARE(w.planner.selectedCount(), 0);
        QVERIFY(!w.planner.dragSourcePlanner());
        // Checks each day of the week for a preview left behind by the broken drag.
        for (int col = 0; col < 7; ++col) QCOMPARE(w.planner.columnItems(col)->count(), 0);
    }

    void hint()
    {
        FixedClock clock(kNow);
        DayWindow w;
        // Long enough to need more than one line in the hint.
        const QString caption = QString(120, QLatin1Char('c'));
        PlannerItem* item = w.add(caption, at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QPoint middle = w.rectOf(item).center();
        QHelpEvent help(QEvent::ToolTip, middle, w.view()->mapToGlobal(middle));
        QApplication::sendEvent(w.view(), &help);
        const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
        // One line for the times and three for the caption, whose pieces of 51, 50 and 19
        // characters add up to the 120.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("09:00-10:00"));
        QCOMPARE(lines[1].size(), 51);
        QCOMPARE(lines[2].size(), 50);
        QCOMPARE(lines[3].size(), 19);
        QToolTip::hideText();
        // A tooltip may take a moment to go. The check while resizing needs it gone, or the old
        // text would still be there.
        QTRY_VERIFY(QToolTip::text().isEmpty());

        // None while resizing.
        const QRect r = w.rectOf(item);
        // A press near the bottom edge starts a resize, which holds back the hint until the
        // release.
        QTest::mousePress(w.view(), Qt::LeftButton, {}, QPoint(r.center().x(), PlannerPaint::bottomOf(r) - 2));
        QHelpEvent again(QEvent::ToolTip, middle, w.view()->mapToGlobal(middle));
        QApplication::sendEvent(w.view(), &again);
        QVERIFY(QToolTip::text().isEmpty());
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, QPoint(r.center().x(), PlannerPaint::bottomOf(r) - 2));
    }

    void readOnly_data()
    {
        // Where the lock is set: 0 for the planner, 1 for the source, 2 for the item alone.
        QTest::addColumn<int>("which");
        QTest::newRow("planner") << 0;
        QTest::newRow("source") << 1;
        QTest::newRow("item") << 2;
    }

    void readOnly()
    {
        QFETCH(int, which);
        FixedClock clock(kNow);
        DayWindow w(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = w.add("locked", at(mon, 9, 0), at(mon, 10, 0));
        if (which == 0) w.planner.setReadOnly(true);
        if (which == 1) w.source.setReadOnly(true);
        if (which == 2) item->setReadOnly(true);
        // Fetched once, because nothing below may move or resize the item.
        const QRect r = w.rectOf(item);
        // Selection works.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, r.center());
        // This first click selects. The one after it would open the editor if the item were not
        // locked.
        QCOMPARE(w.planner.getSelected(0), item);
        // No in-place editing.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, r.center());
        waitPastDoubleClick();
        QVERIFY(!w.planner.inplaceEditing());
        // No resizing.
        const QPoint edge(r.center().x(), PlannerPaint::bottomOf(r) - 2);
        QTest::mousePress(w.view(), Qt::LeftButton, {}, edge);
        // Two rows down, which would make the end 11:00 on an item that can be resized.
        QTest::mouseMove(w.view(), edge + QPoint(0, 44));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, edge + QPoint(0, 44));
        QCOMPARE(item->endTime(), at(mon, 10, 0));
        // No dragging: the press and moves leave the item where it is.
        QTest::mousePress(w.view(), Qt::LeftButton, {}, r.center());
        QTest::mouseMove(w.view(), r.center() + QPoint(w.planner.columns()[1]->left, 0));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, r.center() + QPoint(w.planner.columns()[1]->left, 0));
        QCOMPARE(item->startTime(), at(mon, 9, 0));
        // Typing: only where the planner and source allow editing.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, w.cellPoint(3, 20));
        // An empty cell was clicked first, since typing with an item selected creates nothing in
        // any case.
        QTest::keyClick(&w.planner, 'a');
        // A lock on the item does not stop new items beside it, so that case ends with two.
        QCOMPARE(w.source.count(), which == 2 ? 2 : 1);
        // Where typing did create an item, Esc takes it away unsaved. The check for no saves at
        // the end depends on it.
        if (w.planner.inplaceEditing()) QTest::keyClick(w.planner.inplaceEditor(), Qt::Key_Escape);
        // The hint still shows.
        QHelpEvent help(QEvent::ToolTip, r.center(), w.view()->mapToGlobal(r.center()));
        QApplication::sendEvent(w.view(), &help);
        QVERIFY(QToolTip::text().endsWith(QStringLiteral("\nlocked")));
        QToolTip::hideText();
        QCOMPARE(w.saved.entries.size(), 0);
    }

    void reloadWhileEditing()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* item = w.add("a", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QPoint middle = w.rectOf(item).center();
        // A pending edit: the reload stops it.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        // This click sets the edit waiting for the double-click time. The source is cleared before
        // that time is up, so the edit must be dropped along with its item.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        w.source.clear();
        waitPastDoubleClick();
        QVERIFY(!w.planner.inplaceEditing());
        QCOMPARE(w.planner.selectedCount(), 0);

        // An open editor: the reload closes it without writing.
        item = w.add("b", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        // The point worked out for the first item serves again, as the new one has the same hours
        // and is also alone in its column.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QTRY_VERIFY(w.planner.inplaceEditing());
        QTest::keyClicks(w.planner.inplaceEditor(), "zzz");
        w.source.clear();
        QVERIFY(!w.planner.inplaceEditing());
        // The planner still hands out the editor after closing it, so it is checked as hidden and
        // not as gone.
        QVERIFY(!w.planner.inplaceEditor()->isVisible());
        QCOMPARE(w.saved.entries.size(), 0);
        // The planner must not keep the destroyed item as the one under the mouse.
        QVERIFY(!w.planner.hotItem());
    }

    void dayAndMonthGridsOnOneSource()
    {
        FixedClock clock(kNow);
        // Declared before the window, which owns both planners, so it is destroyed after them.
        ScheduleItemSource source;
        SavedLog saved;
        saved.watch(source);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* day = new DayPlanner;
        auto* month = new MonthPlanner;
        for (BasePlanner* p : {static_cast<BasePlanner*>(day), static_cast<BasePlanner*>(month)}) {
            p->setSource(&source);
            // Both drops below stay within one source. They move the item even with this set, as
            // the checks at the end show.
            p->setCopyOnDrop(true);
            layout->addWidget(p);
        }
        day->setWeekStart(wsMonday);
        day->setViewMode(vmWeek);
        day->setDate(kNow.date());
        month->showMonthOf(kNow.date());
        window.resize(900, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        day->setTopRow(16);
        QWidget* dayView = day->viewport();
        // The point of a cell as in DayWindow, but with the row height asked of the planner, since
        // here the layout decides its size.
        auto dayCell = [day](int col, int row) {
            const PlannerColumn* c = day->columns()[col];
            return QPoint(c->left + 30, day->bodyRect().top() + (row - day->topRow()) * day->rowHeight(0) + 11);
        };

        // Type a new item into Tuesday 10:00-10:30.
        QTest::mouseClick(dayView, Qt::LeftButton, {}, dayCell(1, 20));
        QTest::keyClick(day, 'C');
        QVERIFY(day->inplaceEditing());
        QTest::keyClicks(day->inplaceEditor(), "all");
        QTest::keyClick(day->inplaceEditor(), Qt::Key_Return);
        QCOMPARE(source.count(), 1);
        PlannerItem* item = source.getItem(0);

        // Make it an hour long by its bottom edge.
        bool before = false, after = false;
        QRect r;
        day->getItemRect(item, 1, 20, before, after, r);
        const QPoint edge(r.center().x(), PlannerPaint::bottomOf(r) - 2);
        QTest::mousePress(dayView, Qt::LeftButton, {}, edge);
        // One row longer: the end goes from 10:30 to 11:00.
        QTest::mouseMove(dayView, edge + QPoint(0, day->rowHeight(0)));
        QTest::mouseRelease(dayView, Qt::LeftButton, {}, edge + QPoint(0, day->rowHeight(0)));

        // Move it to Wednesday in the week grid.
        day->getItemRect(item, 1, 20, before, after, r);
        // The rectangle was fetched again above because the item has grown since. The drop is on
        // column 2, Wednesday, at the same height.
        QVERIFY(dragMouse(dayView, r.center(), dayView, QPoint(day->columns()[2]->left + 30, r.center().y())));

        // The month grid shows it on Wednesday 15 May; move it to Thursday there.
        int col = -1, row = -1;
        // Looked up by date, because the two grids count differently: the week grid starts on
        // Monday and the month grid on Sunday.
        QVERIFY(month->getCellOfDate(col, row, QDate(2024, 5, 15)));
        month->getItemRect(item, col, row, before, after, r);
        QVERIFY(r.width() > 0);
        const QPoint inBar = r.center();
        // The bar moves one column to the right, and with it the item's day. The hours stay as
        // they were.
        QVERIFY(dragMouse(month->viewport(), inBar, month->viewport(), inBar + QPoint(month->columns()[1]->left, 0)));

        // One save for each action, in order: the typing, the resize, the drop in the week grid
        // and the drop in the month grid.
        QCOMPARE(saved.entries, (QStringList{"Call 05-14 10:00-05-14 10:30", "Call 05-14 10:00-05-14 11:00",
                                             "Call 05-15 10:00-05-15 11:00", "Call 05-16 10:00-05-16 11:00"}));
        // Column 3 of the week grid is Thursday. The move was made in the month grid, so this
        // shows that both planners follow their common source.
        QVERIFY(day->columnItems(3)->find(item));
        QVERIFY(month->cellDate(col + 1, row) == QDate(2024, 5, 16));
    }
};

QM_TEST_MAIN(TestPlannerInput)
#include "tst_plannerinput.moc"
