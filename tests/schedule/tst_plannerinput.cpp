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
constexpr int kDoubleClick = 120;

PlanTime at(const QDate& day, int hour, int minute) { return PlanTime::of(day, QTime(hour, minute)); }

// What reached the owner's OnItemSave: caption and times.
struct SavedLog {
    QStringList entries;
    void watch(PlannerItemSource& source)
    {
        QObject::connect(&source, &PlannerItemSource::OnItemSave, [this](PlannerItem* item) {
            entries << QStringLiteral("%1 %2-%3")
                           .arg(item->Caption(),
                                item->StartTime().toDateTime().toString(QStringLiteral("MM-dd hh:mm")),
                                item->EndTime().toDateTime().toString(QStringLiteral("MM-dd hh:mm")));
        });
    }
};

void waitPastDoubleClick() { QTest::qWait(kDoubleClick * 2 + 50); }

// A time grid of one or more days on a source, in its own window.
struct DayWindow {
    ScheduleItemSource source;
    DayPlanner planner;
    SavedLog saved;
    explicit DayWindow(DayViewMode mode = vmOneDay)
    {
        saved.watch(source);
        planner.SetBorderStyle(bsNone);
        planner.SetSource(&source);
        planner.SetWeekStart(wsMonday);
        planner.SetViewMode(mode);
        planner.SetDate(kNow.date());
        planner.resize(mode == vmOneDay ? 400 : 900, 22 + 30 + 20 * 22);
        planner.show();
        QTest::qWaitForWindowExposed(&planner);
        QApplication::setActiveWindow(&planner);
        planner.setFocus();
        planner.SetTopRow(16);
    }
    QWidget* view() { return planner.viewport(); }
    QRect rectOf(PlannerItem* item, int col = 0, int row = 18)
    {
        bool before = false, after = false;
        QRect r;
        planner.GetItemRect(item, col, row, before, after, r);
        return r;
    }
    QPoint cellPoint(int col, int row)
    {
        const PlannerColumn* c = planner.Columns()[col];
        if (row < 0) return QPoint(c->Left + (c->Right - c->Left) / 2, planner.AllDayRect().top() + 4);
        return QPoint(c->Left + (c->Right - c->Left) / 2, planner.BodyRect().top() + (row - planner.TopRow()) * 22 + 11);
    }
    PlannerItem* add(const QString& caption, PlanTime start, PlanTime end)
    {
        return source.AddItem({}, caption, start, end, false, false, QColor(), 2);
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
    QTest::mouseMove(from, start + QPoint(QApplication::startDragDistance() + 2, 0));
    QDrag* drag = nullptr;
    for (QWidget* w = from; w && !drag; w = w->parentWidget()) drag = w->findChild<QDrag*>();
    if (!drag || !drag->mimeData()) return false;
    QMimeData data;
    for (const QString& format : drag->mimeData()->formats()) data.setData(format, drag->mimeData()->data(format));
    QTest::mouseRelease(from, Qt::LeftButton, {}, start);
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(end - QPoint(1, 0), actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(to, &enter);
    QDragMoveEvent move(end, actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(to, &move);
    if (!move.isAccepted()) return false;
    if (whileOver) whileOver();
    QDropEvent drop(end, actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(to, &drop);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return drop.isAccepted();
}

} // namespace

class TestPlannerInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setDoubleClickInterval(kDoubleClick); }

    void clickTwiceToEditInPlace()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* item = w.add("old", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QPoint middle = w.rectOf(item).center();
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QCOMPARE(w.planner.SelectedCount(), 1);
        QCOMPARE(w.planner.GetSelected(0), item);
        waitPastDoubleClick();
        QVERIFY(!w.planner.InplaceEditing()); // the first click only selects

        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QVERIFY(!w.planner.InplaceEditing()); // not before the double-click time
        QTRY_VERIFY(w.planner.InplaceEditing());
        PlannerCaptionEditor* editor = w.planner.InplaceEditor();
        QCOMPARE(editor->toPlainText(), QStringLiteral("old"));
        editor->selectAll();
        QTest::keyClicks(editor, "new");
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!w.planner.InplaceEditing());
        QCOMPARE(item->Caption(), QStringLiteral("new"));
        QCOMPARE(w.saved.entries, QStringList{"new 05-15 09:00-05-15 10:00"});

        // Esc leaves the caption as it was and saves nothing.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QTRY_VERIFY(w.planner.InplaceEditing());
        QTest::keyClicks(w.planner.InplaceEditor(), "xyz");
        QTest::keyClick(w.planner.InplaceEditor(), Qt::Key_Escape);
        QCOMPARE(item->Caption(), QStringLiteral("new"));
        QCOMPARE(w.saved.entries.size(), 1);
    }

    void editEndsAcceptingWhenLeft()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* a = w.add("a", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        PlannerItem* b = w.add("b", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QPoint inA = w.rectOf(a).center();
        const QPoint inB = w.rectOf(b).center();
        // A click on another item keeps what was typed.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, inA);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, inA);
        QTRY_VERIFY(w.planner.InplaceEditing());
        QTest::keyClicks(w.planner.InplaceEditor(), "1");
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, inB);
        QVERIFY(!w.planner.InplaceEditing());
        QCOMPARE(a->Caption(), QStringLiteral("a1"));
        // So does moving the focus to another window.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, inB);
        QTRY_VERIFY(w.planner.InplaceEditing());
        QTest::keyClicks(w.planner.InplaceEditor(), "2");
        QLineEdit other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QApplication::setActiveWindow(&other);
        other.setFocus();
        QTRY_VERIFY(!w.planner.InplaceEditing());
        QCOMPARE(b->Caption(), QStringLiteral("b2"));
        QCOMPARE(w.saved.entries, (QStringList{"a1 05-15 09:00-05-15 10:00", "b2 05-15 09:00-05-15 10:00"}));
    }

    void hitZoneCursors()
    {
        FixedClock clock(kNow);
        DayWindow w(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = w.add("a", at(mon, 9, 0), at(mon, 10, 0));
        PlannerItem* bar = w.source.AddItem({}, "trip", PlanTime::fromDate(mon.addDays(2)),
                                            PlanTime::fromDate(mon.addDays(4)), true, false, QColor(), 2);
        const QRect r = w.rectOf(item);
        const QRect b = w.rectOf(bar, 2, -1);
        const QList<QPair<QPoint, Qt::CursorShape>> points = {
            {QPoint(r.center().x(), r.top() + 1), Qt::SizeVerCursor},
            {QPoint(r.center().x(), PlannerPaint::BottomOf(r) - 2), Qt::SizeVerCursor},
            {QPoint(r.left() + 2, r.center().y()), Qt::SizeAllCursor},
            {r.center(), Qt::ArrowCursor},
            {QPoint(b.left() + 1, b.center().y()), Qt::SizeHorCursor},
            {QPoint(PlannerPaint::RightOf(b) - 1, b.center().y()), Qt::SizeHorCursor},
            {b.center(), Qt::ArrowCursor},
            {w.cellPoint(4, 30), Qt::ArrowCursor},
        };
        for (const auto& [point, shape] : points) {
            QTest::mouseMove(w.view(), point);
            QCOMPARE(w.view()->cursor().shape(), shape);
        }
        // A read-only planner shows no size cursors.
        w.planner.SetReadOnly(true);
        QTest::mouseMove(w.view(), points[0].first);
        QCOMPARE(w.view()->cursor().shape(), Qt::ArrowCursor);
    }

    void doubleClickReachesTheOwner()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* item = w.add("a", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        QSignalSpy doubles(&w.planner, &BasePlanner::OnDblClick);
        const QPoint middle = w.rectOf(item).center();
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        waitPastDoubleClick();
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QTest::mouseDClick(w.view(), Qt::LeftButton, {}, middle);
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, middle);
        waitPastDoubleClick();
        QCOMPARE(doubles.count(), 1);
        QVERIFY(!w.planner.InplaceEditing());
        QCOMPARE(w.planner.GetSelected(0), item);
    }

    void moveGripNeverEdits()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* item = w.add("a", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QRect r = w.rectOf(item);
        const QPoint grip(r.left() + 2, r.center().y());
        QCOMPARE(w.planner.GetHitZone(item, grip), 5);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, grip);
        waitPastDoubleClick();
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, grip);
        waitPastDoubleClick();
        QVERIFY(!w.planner.InplaceEditing());
    }

    void shiftAndCtrlClicks()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* a = w.add("a", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        PlannerItem* b = w.add("b", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QRect ra = w.rectOf(a);
        const QRect rb = w.rectOf(b);
        QVERIFY(!ra.intersects(rb));
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, ra.center());
        QTest::mouseClick(w.view(), Qt::LeftButton, Qt::ShiftModifier, rb.center());
        QCOMPARE(w.planner.SelectedCount(), 2);
        QTest::mouseClick(w.view(), Qt::LeftButton, Qt::ControlModifier, rb.center());
        QCOMPARE(w.planner.SelectedCount(), 1);
        QCOMPARE(w.planner.GetSelected(0), a);
        QTest::mouseClick(w.view(), Qt::LeftButton, Qt::ControlModifier, rb.center());
        QCOMPARE(w.planner.SelectedCount(), 2);
        // Ctrl on the bottom edge resizes instead of toggling.
        const QPoint edge(ra.center().x(), PlannerPaint::BottomOf(ra) - 2);
        QCOMPARE(w.planner.GetHitZone(a, edge), 4);
        QTest::mousePress(w.view(), Qt::LeftButton, Qt::ControlModifier, edge);
        QCOMPARE(w.planner.ResizeMode(), 2);
        QCOMPARE(w.planner.SelectedCount(), 1);
        QCOMPARE(w.planner.GetSelected(0), a);
        QTest::mouseRelease(w.view(), Qt::LeftButton, Qt::ControlModifier, edge);
        QCOMPARE(w.planner.ResizeMode(), 0);
        QCOMPARE(w.saved.entries.size(), 1); // a resize saves once, even unchanged
        // A click on an empty cell drops the item selection; the owner hears
        // the press and the release where they happened.
        QSignalSpy downs(&w.planner, &BasePlanner::OnMouseDown);
        QSignalSpy ups(&w.planner, &BasePlanner::OnMouseUp);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, w.cellPoint(0, 25));
        QCOMPARE(downs.count(), 1);
        QCOMPARE(ups.count(), 1);
        QCOMPARE(ups.at(0).at(2).toPoint(), w.cellPoint(0, 25));
        QCOMPARE(w.planner.SelectedCount(), 0);
        QCOMPARE(w.planner.CurrentCell(), (PlannerCell{0, 25}));
    }

    void resizing()
    {
        FixedClock clock(kNow);
        DayWindow w;
        PlannerItem* item = w.add("a", at(kNow.date(), 9, 10), at(kNow.date(), 9, 40));
        const QRect r = w.rectOf(item);
        const QPoint bottom(r.center().x(), PlannerPaint::BottomOf(r) - 2);
        const QPoint top(r.center().x(), r.top() + 1);

        // The bottom edge one row down: 09:10-10:10, saved once.
        QTest::mousePress(w.view(), Qt::LeftButton, {}, bottom);
        QTest::mouseMove(w.view(), bottom + QPoint(0, 22));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, bottom + QPoint(0, 22));
        QCOMPARE(item->EndTime(), at(kNow.date(), 10, 10));
        QCOMPARE(w.saved.entries, QStringList{"a 05-15 09:10-05-15 10:10"});

        // The top edge one row down would reach the end: refused.
        item->SetEndTime(at(kNow.date(), 9, 40));
        QTest::mousePress(w.view(), Qt::LeftButton, {}, top);
        QCOMPARE(w.planner.ResizeMode(), 1);
        QTest::mouseMove(w.view(), top + QPoint(0, 22));
        QCOMPARE(item->StartTime(), at(kNow.date(), 9, 10));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, top + QPoint(0, 22));
        QCOMPARE(item->StartTime(), at(kNow.date(), 9, 10));

        // Esc during a resize: back to the last saved times, nothing saved,
        // and the held button resizes no more.
        item->Save();
        const int savedBefore = w.saved.entries.size();
        QTest::mousePress(w.view(), Qt::LeftButton, {}, bottom);
        QTest::mouseMove(w.view(), bottom + QPoint(0, 44));
        QCOMPARE(item->EndTime(), at(kNow.date(), 10, 40));
        QTest::keyClick(&w.planner, Qt::Key_Escape);
        QCOMPARE(item->EndTime(), at(kNow.date(), 9, 40));
        QCOMPARE(w.planner.ResizeMode(), 0);
        QTest::mouseMove(w.view(), bottom + QPoint(0, 66));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, bottom + QPoint(0, 66));
        QCOMPARE(item->EndTime(), at(kNow.date(), 9, 40));
        QCOMPARE(w.saved.entries.size(), savedBefore);
    }

    void resizingABarInTheBand()
    {
        FixedClock clock(kNow);
        DayWindow w(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = w.source.AddItem({}, "trip", PlanTime::fromDate(mon), PlanTime::fromDate(mon.addDays(2)), true,
                                             false, QColor(), 2);
        const QRect r = w.rectOf(item, 0, -1);
        const QPoint right(PlannerPaint::RightOf(r) - 1, r.center().y());
        QCOMPARE(w.planner.GetHitZone(item, right), 3);
        const PlannerColumn* next = w.planner.Columns()[3];
        QTest::mousePress(w.view(), Qt::LeftButton, {}, right);
        QTest::mouseMove(w.view(), QPoint(next->Left + 10, right.y()));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, QPoint(next->Left + 10, right.y()));
        QCOMPARE(item->EndTime(), PlanTime::fromDate(mon.addDays(4)));
        QCOMPARE(w.saved.entries.size(), 1);
    }

    void typingCreatesAnItem()
    {
        FixedClock clock(kNow);
        DayWindow w;
        QSignalSpy deletes(&w.source, &PlannerItemSource::OnItemDelete);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, w.cellPoint(0, -1));
        QCOMPARE(w.planner.Selection(), (PlannerSelection{0, -1, 0, -1}));
        // Keys that type no character create nothing: Delete (the window
        // system gives it the DEL character as text) and Ctrl or Alt with a
        // letter.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
        QApplication::sendEvent(&w.planner, &del);
        QTest::keyClick(&w.planner, 'a', Qt::ControlModifier);
        QTest::keyClick(&w.planner, 'a', Qt::AltModifier);
        QCOMPARE(w.source.Count(), 0);
        QVERIFY(!w.planner.InplaceEditing());
        QTest::keyClick(&w.planner, 'a');
        QCOMPARE(w.source.Count(), 1);
        PlannerItem* item = w.source.GetItem(0);
        QVERIFY(item->AllDay());
        QCOMPARE(item->StartTime(), PlanTime::fromDate(kNow.date()));
        QCOMPARE(item->EndTime(), PlanTime::fromDate(kNow.date().addDays(1)));
        QVERIFY(w.planner.InplaceEditing());
        QCOMPARE(w.planner.InplaceEditor()->toPlainText(), QStringLiteral("a")); // the typed key begins the caption
        QTest::keyClick(w.planner.InplaceEditor(), Qt::Key_Escape);
        QCOMPARE(w.source.Count(), 0);
        QCOMPARE(w.saved.entries.size(), 0);
        QCOMPARE(deletes.count(), 0);

        // A timed range: a timed item, saved with its caption on Enter.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, w.cellPoint(0, 20));
        QTest::mouseClick(w.view(), Qt::LeftButton, Qt::ShiftModifier, w.cellPoint(0, 21));
        QTest::keyClick(&w.planner, 'x');
        QVERIFY(w.planner.InplaceEditing());
        QTest::keyClicks(w.planner.InplaceEditor(), "Lunch");
        QTest::keyClick(w.planner.InplaceEditor(), Qt::Key_Return);
        QCOMPARE(w.saved.entries, QStringList{"xLunch 05-15 10:00-05-15 11:00"});
        QVERIFY(!w.source.GetItem(0)->AllDay());
        // With an item selected, typing creates nothing.
        QCOMPARE(w.planner.SelectedCount(), 1);
        QTest::keyClick(&w.planner, 'y');
        QCOMPARE(w.source.Count(), 1);
    }

    void typingInTheMonthGridMakesAllDayItems()
    {
        FixedClock clock(kNow);
        ScheduleItemSource source;
        SavedLog saved;
        saved.watch(source);
        MonthPlanner planner;
        planner.SetSource(&source);
        planner.resize(700, 622);
        planner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&planner));
        const PlannerColumn* c = planner.Columns()[2];
        QTest::mouseClick(planner.viewport(), Qt::LeftButton, {}, QPoint(c->Left + 20, planner.BodyRect().top() + 250));
        QCOMPARE(planner.CurrentCell(), (PlannerCell{2, 2}));
        QTest::keyClick(&planner, 'a');
        QVERIFY(planner.InplaceEditing());
        QTest::keyClicks(planner.InplaceEditor(), "Holiday");
        QTest::keyClick(planner.InplaceEditor(), Qt::Key_Return);
        QCOMPARE(saved.entries, QStringList{"aHoliday 05-14 00:00-05-15 00:00"});
        QVERIFY(source.GetItem(0)->AllDay());
    }

    void cellMovement()
    {
        FixedClock clock(kNow);
        DayWindow w;
        w.planner.SetDayCount(2);
        w.planner.SelectCell(0, 47);
        QCOMPARE(w.planner.CurrentCell(), (PlannerCell{0, 47}));
        QTest::keyClick(&w.planner, Qt::Key_Down);
        QCOMPARE(w.planner.CurrentCell(), (PlannerCell{1, -1})); // the next column's band
        QTest::keyClick(&w.planner, Qt::Key_Up);
        QCOMPARE(w.planner.CurrentCell(), (PlannerCell{0, 47}));
        QTest::keyClick(&w.planner, Qt::Key_Right);
        QCOMPARE(w.planner.CurrentCell(), (PlannerCell{1, 47}));
        QTest::keyClick(&w.planner, Qt::Key_Right); // past the last column: nothing
        QCOMPARE(w.planner.CurrentCell(), (PlannerCell{1, 47}));
        QTest::keyClick(&w.planner, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(w.planner.Selection(), (PlannerSelection{1, 46, 1, 47}));
        QTest::keyClick(&w.planner, Qt::Key_Home);
        QCOMPARE(w.planner.CurrentCell(), (PlannerCell{0, 0}));
        QCOMPARE(w.planner.TopRow(), 0); // scrolled to show it
        QTest::keyClick(&w.planner, Qt::Key_PageDown);
        QCOMPARE(w.planner.CurrentCell(), (PlannerCell{0, 19}));
        QSignalSpy keys(&w.planner, &BasePlanner::OnKeyDown);
        QTest::keyClick(&w.planner, Qt::Key_End);
        QCOMPARE(w.planner.CurrentCell(), (PlannerCell{1, 47}));
        QCOMPARE(w.planner.TopRow(), 28);
        QTest::keyClick(&w.planner, Qt::Key_Delete); // no cell move; the owner hears it
        QCOMPARE(keys.count(), 2);
        QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_End));
        QCOMPARE(keys.at(1).at(0).toInt(), int(Qt::Key_Delete));
        // Without a band the next column starts at row 0.
        w.planner.SetAllDayLines(0);
        w.planner.SelectCell(0, 47);
        QTest::keyClick(&w.planner, Qt::Key_Down);
        QCOMPARE(w.planner.CurrentCell(), (PlannerCell{1, 0}));

        MonthPlanner month;
        month.SelectCell(3, 5);
        QTest::keyClick(&month, Qt::Key_Down);
        QCOMPARE(month.CurrentCell(), (PlannerCell{3, 5}));
        QTest::keyClick(&month, Qt::Key_Right);
        QCOMPARE(month.CurrentCell(), (PlannerCell{4, 5}));
        month.SelectCell(6, 2);
        QTest::keyClick(&month, Qt::Key_Right); // wraps to the next row
        QCOMPARE(month.CurrentCell(), (PlannerCell{0, 3}));
        QTest::keyClick(&month, Qt::Key_Left);
        QCOMPARE(month.CurrentCell(), (PlannerCell{6, 2}));
    }

    void dragToTheNextDay()
    {
        FixedClock clock(kNow);
        DayWindow w(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = w.add("a", at(mon, 9, 0), at(mon, 10, 0));
        const QPoint from = w.rectOf(item).center();
        const PlannerColumn* tue = w.planner.Columns()[1];
        const QPoint to(tue->Left + 30, from.y());
        bool previewed = false;
        QVERIFY(dragMouse(w.view(), from, w.view(), to, [&] {
            // While over Tuesday the item shows there, moved, and no longer on Monday.
            QCOMPARE(w.planner.DragSourcePlanner(), &w.planner);
            QCOMPARE(w.planner.DragOffset(), PlanTime::MsPerDay);
            PlannerDisplayItem* preview = w.planner.ColumnItems(1)->Find(item);
            QVERIFY(preview);
            QCOMPARE(preview->Offset, PlanTime::MsPerDay);
            QVERIFY(!w.planner.ColumnItems(0)->Find(item));
            QCOMPARE(item->StartTime(), at(mon, 9, 0));
            // No hint during a drag.
            QHelpEvent help(QEvent::ToolTip, to, w.view()->mapToGlobal(to));
            QApplication::sendEvent(w.view(), &help);
            QVERIFY(QToolTip::text().isEmpty());
            previewed = true;
        }));
        QVERIFY(previewed);
        QCOMPARE(item->StartTime(), at(mon.addDays(1), 9, 0));
        QCOMPARE(item->EndTime(), at(mon.addDays(1), 10, 0));
        QCOMPARE(w.saved.entries, QStringList{"a 05-14 09:00-05-14 10:00"});
        QVERIFY(!w.planner.DragSourcePlanner());
        QVERIFY(w.planner.ColumnItems(1)->Find(item));
        QVERIFY(!w.planner.ColumnItems(0)->Find(item));
    }

    void dropOnAnotherSourceCopies()
    {
        FixedClock clock(kNow);
        DayWindow from(vmWeek);
        DayWindow to(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = from.add("a", at(mon, 9, 0), at(mon, 10, 0));
        item->SetColor(Qt::green);
        const QPoint start = from.rectOf(item).center();
        QVERIFY(dragMouse(from.view(), start, to.view(), QPoint(to.planner.Columns()[2]->Left + 30, start.y())));
        // The dragged item stays; the other source gets a copy two days on.
        QCOMPARE(item->StartTime(), at(mon, 9, 0));
        QCOMPARE(from.saved.entries.size(), 0);
        QCOMPARE(to.source.Count(), 1);
        QCOMPARE(to.source.GetItem(0)->Color(), QColor(Qt::green));
        QCOMPARE(to.saved.entries, QStringList{"a 05-15 09:00-05-15 10:00"});
    }

    void reloadDuringADrag()
    {
        FixedClock clock(kNow);
        DayWindow w(vmWeek);
        const QDate mon(2024, 5, 13);
        PlannerItem* item = w.add("a", at(mon, 9, 0), at(mon, 10, 0));
        const QPoint from = w.rectOf(item).center();
        const QPoint to(w.planner.Columns()[1]->Left + 30, from.y());
        // The owner reloads while the items are dragged: the drop moves nothing.
        const bool dropped = dragMouse(w.view(), from, w.view(), to, [&] { w.source.Clear(); });
        Q_UNUSED(dropped);
        QCOMPARE(w.source.Count(), 0);
        QCOMPARE(w.saved.entries.size(), 0);
        QCOMPARE(w.planner.SelectedCount(), 0);
        QVERIFY(!w.planner.DragSourcePlanner());
        for (int col = 0; col < 7; ++col) QCOMPARE(w.planner.ColumnItems(col)->Count(), 0);
    }

    void hint()
    {
        FixedClock clock(kNow);
        DayWindow w;
        const QString caption = QString(120, QLatin1Char('c'));
        PlannerItem* item = w.add(caption, at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        const QPoint middle = w.rectOf(item).center();
        QHelpEvent help(QEvent::ToolTip, middle, w.view()->mapToGlobal(middle));
        QApplication::sendEvent(w.view(), &help);
        const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("09:00-10:00"));
        QCOMPARE(lines[1].size(), 51);
        QCOMPARE(lines[2].size(), 50);
        QCOMPARE(lines[3].size(), 19);
        QToolTip::hideText();
        QTRY_VERIFY(QToolTip::text().isEmpty());

        // None while resizing.
        const QRect r = w.rectOf(item);
        QTest::mousePress(w.view(), Qt::LeftButton, {}, QPoint(r.center().x(), PlannerPaint::BottomOf(r) - 2));
        QHelpEvent again(QEvent::ToolTip, middle, w.view()->mapToGlobal(middle));
        QApplication::sendEvent(w.view(), &again);
        QVERIFY(QToolTip::text().isEmpty());
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, QPoint(r.center().x(), PlannerPaint::BottomOf(r) - 2));
    }

    void readOnly_data()
    {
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
        if (which == 0) w.planner.SetReadOnly(true);
        if (which == 1) w.source.SetReadOnly(true);
        if (which == 2) item->SetReadOnly(true);
        const QRect r = w.rectOf(item);
        // Selection works.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, r.center());
        QCOMPARE(w.planner.GetSelected(0), item);
        // No in-place editing.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, r.center());
        waitPastDoubleClick();
        QVERIFY(!w.planner.InplaceEditing());
        // No resizing.
        const QPoint edge(r.center().x(), PlannerPaint::BottomOf(r) - 2);
        QTest::mousePress(w.view(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(w.view(), edge + QPoint(0, 44));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, edge + QPoint(0, 44));
        QCOMPARE(item->EndTime(), at(mon, 10, 0));
        // No dragging: the press and moves leave the item where it is.
        QTest::mousePress(w.view(), Qt::LeftButton, {}, r.center());
        QTest::mouseMove(w.view(), r.center() + QPoint(w.planner.Columns()[1]->Left, 0));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, r.center() + QPoint(w.planner.Columns()[1]->Left, 0));
        QCOMPARE(item->StartTime(), at(mon, 9, 0));
        // Typing: only where the planner and source allow editing.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, w.cellPoint(3, 20));
        QTest::keyClick(&w.planner, 'a');
        QCOMPARE(w.source.Count(), which == 2 ? 2 : 1);
        if (w.planner.InplaceEditing()) QTest::keyClick(w.planner.InplaceEditor(), Qt::Key_Escape);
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
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        w.source.Clear();
        waitPastDoubleClick();
        QVERIFY(!w.planner.InplaceEditing());
        QCOMPARE(w.planner.SelectedCount(), 0);

        // An open editor: the reload closes it without writing.
        item = w.add("b", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, middle);
        QTRY_VERIFY(w.planner.InplaceEditing());
        QTest::keyClicks(w.planner.InplaceEditor(), "zzz");
        w.source.Clear();
        QVERIFY(!w.planner.InplaceEditing());
        QVERIFY(!w.planner.InplaceEditor()->isVisible());
        QCOMPARE(w.saved.entries.size(), 0);
        QVERIFY(!w.planner.HotItem());
    }

    void dayAndMonthGridsOnOneSource()
    {
        FixedClock clock(kNow);
        ScheduleItemSource source;
        SavedLog saved;
        saved.watch(source);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* day = new DayPlanner;
        auto* month = new MonthPlanner;
        for (BasePlanner* p : {static_cast<BasePlanner*>(day), static_cast<BasePlanner*>(month)}) {
            p->SetSource(&source);
            p->SetCopyOnDrop(true);
            layout->addWidget(p);
        }
        day->SetWeekStart(wsMonday);
        day->SetViewMode(vmWeek);
        day->SetDate(kNow.date());
        month->ShowMonthOf(kNow.date());
        window.resize(900, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        day->SetTopRow(16);
        QWidget* dayView = day->viewport();
        auto dayCell = [day](int col, int row) {
            const PlannerColumn* c = day->Columns()[col];
            return QPoint(c->Left + 30, day->BodyRect().top() + (row - day->TopRow()) * day->RowHeight(0) + 11);
        };

        // Type a new item into Tuesday 10:00-10:30.
        QTest::mouseClick(dayView, Qt::LeftButton, {}, dayCell(1, 20));
        QTest::keyClick(day, 'C');
        QVERIFY(day->InplaceEditing());
        QTest::keyClicks(day->InplaceEditor(), "all");
        QTest::keyClick(day->InplaceEditor(), Qt::Key_Return);
        QCOMPARE(source.Count(), 1);
        PlannerItem* item = source.GetItem(0);

        // Make it an hour long by its bottom edge.
        bool before = false, after = false;
        QRect r;
        day->GetItemRect(item, 1, 20, before, after, r);
        const QPoint edge(r.center().x(), PlannerPaint::BottomOf(r) - 2);
        QTest::mousePress(dayView, Qt::LeftButton, {}, edge);
        QTest::mouseMove(dayView, edge + QPoint(0, day->RowHeight(0)));
        QTest::mouseRelease(dayView, Qt::LeftButton, {}, edge + QPoint(0, day->RowHeight(0)));

        // Move it to Wednesday in the week grid.
        day->GetItemRect(item, 1, 20, before, after, r);
        QVERIFY(dragMouse(dayView, r.center(), dayView, QPoint(day->Columns()[2]->Left + 30, r.center().y())));

        // The month grid shows it on Wednesday 15 May; move it to Thursday there.
        int col = -1, row = -1;
        QVERIFY(month->GetCellOfDate(col, row, QDate(2024, 5, 15)));
        month->GetItemRect(item, col, row, before, after, r);
        QVERIFY(r.width() > 0);
        const QPoint inBar = r.center();
        QVERIFY(dragMouse(month->viewport(), inBar, month->viewport(), inBar + QPoint(month->Columns()[1]->Left, 0)));

        QCOMPARE(saved.entries, (QStringList{"Call 05-14 10:00-05-14 10:30", "Call 05-14 10:00-05-14 11:00",
                                             "Call 05-15 10:00-05-15 11:00", "Call 05-16 10:00-05-16 11:00"}));
        QVERIFY(day->ColumnItems(3)->Find(item));
        QVERIFY(month->CellDate(col + 1, row) == QDate(2024, 5, 16));
    }
};

QM_TEST_MAIN(TestPlannerInput)
#include "tst_plannerinput.moc"
