// The commands of the schedule view in the running program's main window:
// new items from cells, opening, in-planner edits and moves, delete,
// importance, progress, mail, copy and paste, internal links, save as and
// convert to a task, the day tree's menu, and the main window's keys.
#include "support/TestMain.h"
#include "support/Widgets.h"
#include "ScheduleViewKit.h"

#include "core/InternalLink.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/Shell.h"
#include "schedule/DayTreeDelegate.h"
#include "schedule/MiniMonthCalendar.h"
#include "schedule/PlannerCaptionEditor.h"
#include "schedule/ScheduleItemEditor.h"
#include "gtd/Gtd.h"
#include "gtd/CollectorWindow.h"
#include "core/LinkTextEdit.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QDateEdit>
#include <QDrag>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QTreeView>
#include <QUrlQuery>

using namespace ScheduleTestKit;
using namespace ScheduleViewKit;

namespace {

// Qt holds back DeferredDelete events when processEvents runs outside the event loop level that
// posted them, so they are sent explicitly first, for every receiver. processEvents then delivers
// what those deletions, and anything else still queued, have posted.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Where an item shows in a planner: the centre of the first piece of it
// found scanning the viewport.
QPoint pointOf(BasePlanner* p, PlannerItem* item)
{
    // A null box means that no hit has been found yet. The first hit sets it, and from then on it
    // grows only by hits that lie close to it.
    QRect box;
    // The steps of 2 down and 3 across are finer than the margins used for joining, so
    // neighbouring hits of one piece never fall apart.
    for (int y = 1; y < p->viewport()->height(); y += 2)
        for (int x = 1; x < p->viewport()->width(); x += 3)
            if (p->getItemAt(x, y) == item) {
                const QRect dot(x, y, 1, 1);
                // A hit joins when it is within 4 pixels across or 3 down of the box. After a hit
                // at x=10 the reach is 6 to 14, so the next sample at 13 joins, while a piece of
                // the same item in another column or week row stays out. Without this the centre
                // of a split item could fall between its pieces.
                if (box.isNull() || box.adjusted(-4, -3, 4, 3).intersects(dot)) box = box.isNull() ? dot : box.united(dot);
            }
    // (-1, -1) means that the item has no visible point, for instance because it is scrolled out
    // of view. Callers test x() >= 0 before they use the point.
    return box.isNull() ? QPoint(-1, -1) : box.center();
}

// The item must still be alive, as its address is compared and its caption may be read. Tests
// therefore look items up again after a command that can reload the planner. A failing QVERIFY2
// here marks the test as failed but returns only from this helper, so the calling test runs on.
void clickItem(BasePlanner* p, PlannerItem* item, Qt::KeyboardModifiers mods = {})
{
    const QPoint at = pointOf(p, item);
    QVERIFY2(at.x() >= 0, qPrintable(item->caption()));
    QTest::mouseClick(p->viewport(), Qt::LeftButton, mods, at);
}

// The centre of a cell of the day planner (row: a time slot; -1 the band).
QPoint cellPoint(DayPlanner* p, int col, int row)
{
    const PlannerColumn* c = p->columns()[col];
    // The band has no time rows, so a point 4 pixels below its top edge is used, in the middle of
    // the column.
    if (row < 0) return QPoint(c->left + (c->right - c->left) / 2, p->allDayRect().top() + 4);
    // rowTop() counts from the first row of the day, so the offset of the top visible row is taken
    // off. With row 16 on top, row 18 lands two rows and a half row height below the top of the
    // body. The row must be scrolled into view for the point to be usable.
    return QPoint(c->left + (c->right - c->left) / 2, p->bodyRect().top() + p->rowTop(row) - p->rowTop(p->topRow()) + p->rowHeight(row) / 2);
}

QPoint monthCellPoint(MonthPlanner* m, const QDate& d)
{
    // The planner gives the column and row of the date, and the scan below turns them back into
    // pixels through getCellAt, so the helper needs no knowledge of the grid's measures.
    int col = -1, row = -1;
    m->getCellOfDate(col, row, d);
    for (int y = 2; y < m->viewport()->height(); y += 4)
        for (int x = 2; x < m->viewport()->width(); x += 4) {
            const PlannerCell c = m->getCellAt(x, y);
            // The first match lies at the top left of the cell, at most one step of 4 pixels
            // inside it. The added 20 and 4 pixels move the point further in.
            if (c.col == col && c.row == row) return QPoint(x + 20, y + 4);
        }
    // A date without a cell in the grid gives the null point (0, 0), which a caller can test with
    // isNull().
    return {};
}

// Plays a whole drag and drop within one widget. A real press and move make the planner create its
// QDrag, whose data is then carried to the target by hand-made enter, move and drop events. The
// result is true only if the planner accepted both the move and the drop.
bool dragItem(QWidget* view, const QPoint& start, const QPoint& end)
{
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    // The move has to exceed startDragDistance, otherwise the press still counts as a click and no
    // drag begins.
    QTest::mouseMove(view, start + QPoint(QApplication::startDragDistance() + 2, 0));
    QDrag* drag = nullptr;
    // The QDrag may be parented to the viewport or to a widget above it, so the search climbs the
    // parents until one of them has it.
    for (QWidget* w = view; w && !drag; w = w->parentWidget()) drag = w->findChild<QDrag*>();
    if (!drag || !drag->mimeData()) return false;
    QMimeData data;
    // The formats are copied into a local object, so the events below do not depend on how long
    // the QDrag and its own data live.
    for (const QString& format : drag->mimeData()->formats()) data.setData(format, drag->mimeData()->data(format));
    // The button goes up at the starting point, so the release itself moves nothing. The change
    // comes from the drop event alone.
    QTest::mouseRelease(view, Qt::LeftButton, {}, start);
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    // The drag enters one pixel to the left of the target, and the move that follows goes to the
    // target itself.
    QDragEnterEvent enter(end - QPoint(1, 0), actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view, &enter);
    QDragMoveEvent move(end, actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view, &move);
    // As in a real drag, a target that refuses the move gets no drop.
    if (!move.isAccepted()) return false;
    QDropEvent drop(end, actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view, &drop);
    // Whatever the drag queued for deletion is gone before the caller looks at the planner or
    // starts another drag.
    flushDeletes();
    return drop.isAccepted();
}

QPointer<ScheduleItemEditor> shownEditor()
{
    // sharedEditor(false) can return null, and a hidden editor counts as not shown. The QPointer
    // turns null by itself when the editor is deleted, so a test can hold it across closeEditor().
    QPointer<ScheduleItemEditor> e = ScheduleItemEditor::sharedEditor(false);
    return e && e->isVisible() ? e : QPointer<ScheduleItemEditor>();
}

void closeEditor()
{
    // Closing goes through the editor's own action, so an editor with unsaved changes asks its
    // question here. A test that changed a field queues the answer first. The flush afterwards
    // makes sure that a closed editor is really deleted before the next step.
    if (ScheduleItemEditor* e = ScheduleItemEditor::sharedEditor(false)) e->actClose->trigger();
    flushDeletes();
}

// The week view on 2024-12-16 .. 22, scrolled to 08:00.
DayPlanner* weekView(SchedulePage* v)
{
    // The week shown is that of the selected day, so the tests here set the clock to 16 December.
    // Column 0 is then Monday the 16th and column n the day 16+n.
    v->weekviewClick();
    DayPlanner* d = v->dayPlanner();
    // Rows are half hours, so row 16 is 08:00. Rows used with cellPoint() must be in view from
    // here.
    d->setTopRow(16);
    QApplication::processEvents();
    return d;
}

// Day, hour and minute in December 2024, the month that the test data lives in. A day outside 1 to
// 31 gives an invalid date.
QDateTime dt(int d, int h, int m = 0) { return QDateTime(QDate(2024, 12, d), QTime(h, m)); }

// A command of the planners' menu as the user picks it: the menu opens
// (its entries take their states), then the entry is chosen.
bool menuCommand(SchedulePage* v, const QString& text)
{
    // The popup step has to come first, because it sets the entries by the current selection and
    // clipboard. Triggering straight away could meet the states of an earlier selection.
    v->taskPopupMenuPopup();
    QAction* a = action(v->plannerMenu(), text);
    // trigger() on a disabled action does nothing and says nothing, so a missing, disabled or
    // hidden entry is reported as false.
    if (!a || !a->isEnabled() || !a->isVisible()) return false;
    // The command runs inside this call, message boxes included, so answers have to be queued
    // before menuCommand().
    a->trigger();
    return true;
}

QStringList visibleEntries(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator()) out << a->text();
    return out;
}

} // namespace

// Each test makes its own Program with a fixed clock, so the tests do not depend on their order.
// In the database rctable holds the occurrences and rcmytask the series, joined by
// rctable.groupid; an occurrence with groupid 0 stands alone. Most tests add rows before
// showSchedule(), act through mouse, keys and menus, and then compare the stored rows with the
// items shown.
class TestScheduleViewCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tests that edit in place wait out this interval between two clicks. At 60 ms such a
    // wait, with its margin of 20, takes 80 ms.
    void initTestCase() { QApplication::setDoubleClickInterval(60); }

    void newItemsFromCells()
    {
        // The clock is set to 7:45, a time that no cell gives, so the last part of the test can
        // tell the clock's time from a cell's.
        Program p(dt(16, 7, 45));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        DayPlanner* d = weekView(v);
        // Dragging over three cells: the editor with that range.
        QTest::mousePress(d->viewport(), Qt::LeftButton, {}, cellPoint(d, 2, 18));
        // The mouse passes over row 19 on its way to row 20, as a real drag does, so the selection
        // grows cell by cell.
        QTest::mouseMove(d->viewport(), cellPoint(d, 2, 19));
        QTest::mouseMove(d->viewport(), cellPoint(d, 2, 20));
        QTest::mouseRelease(d->viewport(), Qt::LeftButton, {}, cellPoint(d, 2, 20));
        QPointer<ScheduleItemEditor> e = shownEditor();
        QVERIFY(e);
        // Column 2 of the week that starts on the 16th is the 18th.
        QCOMPARE(e->startdate->date(), QDate(2024, 12, 18));
        // Row 18 counts in half hours from midnight, which is 9:00.
        QCOMPARE(e->starttime->time(), QTime(9, 0));
        QCOMPARE(e->enddate->date(), QDate(2024, 12, 18));
        // The range runs to the end of the last cell. Row 20 starts at 10:00 and ends at 10:30, so
        // three cells make an hour and a half.
        QCOMPARE(e->endtime->time(), QTime(10, 30));
        closeEditor();
        // A click on one cell opens nothing.
        QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, cellPoint(d, 4, 22));
        QVERIFY(!shownEditor());
        // The month calendar: one cell gives its day from 9:00 to 18:00.
        v->monthviewClick();
        MonthPlanner* m = v->monthPlanner();
        const QPoint cell = monthCellPoint(m, QDate(2024, 12, 11));
        QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, cell);
        // The plain click selects the cell, and the double-click then opens the editor for it.
        QTest::mouseDClick(m->viewport(), Qt::LeftButton, {}, cell);
        e = shownEditor();
        QVERIFY(e);
        QCOMPARE(e->startdate->date(), QDate(2024, 12, 11));
        QCOMPARE(e->enddate->date(), QDate(2024, 12, 11));
        QCOMPARE(e->starttime->time(), QTime(9, 0));
        QCOMPARE(e->endtime->time(), QTime(18, 0));
        closeEditor();
        // 新日程: the selected day at the time of the clock.
        QVERIFY(TestWidgets::triggerAction(v->toolbar(), "新日程"));
        e = shownEditor();
        QVERIFY(e);
        // The click in the month cell also chose the 11th as the selected day, while the clock
        // still stands on the 16th.
        QCOMPARE(e->startdate->date(), QDate(2024, 12, 11));
        QCOMPARE(e->starttime->time(), QTime(7, 45));
        closeEditor();
        // No box came up at any point, so closing an editor in which nothing was changed asks
        // nothing.
        QCOMPARE(p.boxes.count(), 0);
    }

    void openingARecurringItem_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("whole");
        QTest::newRow("是: the series") << int(QMessageBox::Yes) << true;
        QTest::newRow("否: the occurrence alone") << int(QMessageBox::No) << false;
    }
    void openingARecurringItem()
    {
        QFETCH(int, answer);
        QFETCH(bool, whole);
        Program p(dt(16, 8));
        // The last argument 1 marks the series as recurring, and the same mark goes on its
        // occurrences. It decides whether the program asks about the whole series, not the number
        // of occurrences.
        const qint64 series = addSeries("晨跑", dt(17, 7), dt(17, 8), 1);
        const qint64 first = addOccurrence("晨跑", dt(17, 7), dt(17, 8), series, false, 1);
        addOccurrence("晨跑", dt(18, 7), dt(18, 8), series, false, 1);
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        MonthPlanner* m = v->monthPlanner();
        PlannerItem* item = nullptr;
        // Both occurrences have the same title, so the one wanted is found by the row id in the
        // item's record.
        for (PlannerItem* it : itemsNamed(v, "晨跑"))
            if (it->data().value<ScheduleEntry>().id == first) item = it;
        QVERIFY(item);
        clickItem(m, item);
        // The answer is queued before the command, because the question is asked and answered
        // while the menu entry is being triggered.
        p.boxes.queue(QMessageBox::StandardButton(answer));
        QVERIFY(menuCommand(v, "编辑"));
        QCOMPARE(p.boxes.last(), QString("打开定期循环日程吗？\r\r 是 - 循环序列日程\r\r 否 - 只是选择的日程"));
        QPointer<ScheduleItemEditor> e = shownEditor();
        QVERIFY(e);
        // Opened as a series, the editor works on the rcmytask row and shows its second tab.
        // Opened as an occurrence alone, it has an empty id and hides that tab.
        QCOMPARE(e->curid(), whole ? QString::number(series) : QString());
        QCOMPARE(e->pageTabs->isTabVisible(1), whole);
        // Both answers give the 17th, as the first occurrence falls on the start of the series.
        QCOMPARE(e->startdate->date(), QDate(2024, 12, 17));
        closeEditor();
    }

    void inPlannerEdits()
    {
        Program p(dt(16, 8));
        // The weekly series has occurrences on the 17th and the 24th. The second one is never
        // touched and shows whether a change spills over to the rest of the series.
        const qint64 series = addSeries("周会", dt(17, 9), dt(17, 10), 1);
        const qint64 occ = addOccurrence("周会", dt(17, 9), dt(17, 10), series, false, 1);
        const qint64 other = addOccurrence("周会", dt(24, 9), dt(24, 10), series, false, 1);
        const qint64 single = addSeries("看牙", dt(19, 14), dt(19, 15));
        const qint64 singleOcc = addOccurrence("看牙", dt(19, 14), dt(19, 15), single);
        // The reminder is set ten minutes before the start, so after a move the same distance can
        // be checked.
        QVERIFY(run("update rctable set alarmdate=? where id=?", {DbTime::toDb(dt(19, 13, 50)), singleOcc}));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        DayPlanner* d = weekView(v);
        // Moving one occurrence a day on rewrites only its row and takes it out of the series.
        PlannerItem* weekly = nullptr;
        for (PlannerItem* it : itemsNamed(v, "周会"))
            if (it->data().value<ScheduleEntry>().id == occ) weekly = it;
        QVERIFY(weekly);
        const QPoint from = pointOf(d, weekly);
        // The offset is the distance between two column edges with no vertical part, so the item
        // goes from Tuesday the 17th to Wednesday the 18th and keeps its time.
        QVERIFY(dragItem(d->viewport(), from, from + QPoint(d->columns()[2]->left - d->columns()[1]->left, 0)));
        QCOMPARE(scalar("select startdate from rctable where id=?", {occ}).toString(), QString("2024-12-18 09:00:00"));
        QCOMPARE(scalar("select enddate from rctable where id=?", {occ}).toString(), QString("2024-12-18 10:00:00"));
        // isgroup 0 is what takes the occurrence out of the series. The other occurrence and the
        // series row keep their dates, as the next checks show.
        QCOMPARE(scalar("select isgroup from rctable where id=?", {occ}).toInt(), 0);
        QCOMPARE(scalar("select startdate from rctable where id=?", {other}).toString(), QString("2024-12-24 09:00:00"));
        QCOMPARE(scalar("select startdtime from rcmytask where id=?", {series}).toString(), QString("2024-12-17 09:00:00"));
        // A single item's series row follows, and its reminder moves with it.
        PlannerItem* dentist = itemsNamed(v, "看牙").first();
        const QPoint at = pointOf(d, dentist);
        // The difference of the edges is negative here, so the item goes one day back, from the
        // 19th to the 18th.
        QVERIFY(dragItem(d->viewport(), at, at + QPoint(d->columns()[3]->left - d->columns()[4]->left, 0)));
        QCOMPARE(scalar("select startdate from rctable where id=?", {singleOcc}).toString(), QString("2024-12-18 14:00:00"));
        // The reminder was at 13:50 for a start at 14:00 and goes back by the same day, so it
        // stays ten minutes ahead.
        QCOMPARE(scalar("select alarmdate from rctable where id=?", {singleOcc}).toString(), QString("2024-12-18 13:50:00"));
        // An item that does not recur has its times in two tables, and both have to be written. If
        // only rctable were, opening the item later would show the old times of the series row.
        QCOMPARE(scalar("select startdtime from rcmytask where id=?", {single}).toString(), QString("2024-12-18 14:00:00"));
        QCOMPARE(scalar("select enddtime from rcmytask where id=?", {single}).toString(), QString("2024-12-18 15:00:00"));
        // Moving it back is written too (the record follows each write).
        dentist = itemsNamed(v, "看牙").first();
        // The item is looked up again by its title and its position measured anew, since the drop
        // may have replaced or moved it.
        const QPoint back = pointOf(d, dentist);
        QVERIFY(dragItem(d->viewport(), back, back + QPoint(d->columns()[4]->left - d->columns()[3]->left, 0)));
        // This move starts from what the previous one stored. If the record in the item still held
        // the 19th, going back to that day would look like no change and not be written.
        QCOMPARE(scalar("select startdate from rctable where id=?", {singleOcc}).toString(), QString("2024-12-19 14:00:00"));
        // Renaming in place to the same text writes nothing.
        QVERIFY(run("update rctable set updatetime=null where id=?", {singleOcc}));
        dentist = itemsNamed(v, "看牙").first();
        // A second click on the selected item, after the double-click time, edits it in place.
        clickItem(d, dentist);
        // Without the wait the two clicks would make a double-click, which is a different command
        // from editing in place.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        clickItem(d, dentist);
        // The edit need not be open yet when the click returns, so its start is polled for.
        QTRY_VERIFY(d->inplaceEditing());
        d->endInplaceEdit(true);
        // updatetime was cleared just before the edit, so any write of the row would have left a
        // time in it. Null shows that nothing was written.
        QVERIFY(scalar("select updatetime from rctable where id=?", {singleOcc}).isNull());
        // Renamed to another text: both rows take it.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        // The item is still selected from before, so after the wait a single click is enough to
        // start the edit.
        clickItem(d, dentist);
        QTRY_VERIFY(d->inplaceEditing());
        d->inplaceEditor()->setPlainText("看牙医");
        d->endInplaceEdit(true);
        QCOMPARE(scalar("select rctitle from rctable where id=?", {singleOcc}).toString(), QString("看牙医"));
        // The title stands in both tables as well, so a rename has to reach the series row too.
        QCOMPARE(scalar("select rctitle from rcmytask where id=?", {single}).toString(), QString("看牙医"));
        QVERIFY(!scalar("select updatetime from rctable where id=?", {singleOcc}).isNull());
        // Typed into an empty cell: a stand-alone row without a series.
        QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, cellPoint(d, 5, 22));
        // The key is sent to the planner itself, while mouse events go to its viewport.
        d->setFocus();
        // The key opens an editor on the selected empty cell. Its text is replaced below, so the
        // letter does not matter here.
        QTest::keyClick(d, Qt::Key_X);
        QVERIFY(d->inplaceEditing());
        d->inplaceEditor()->setPlainText("打电话");
        d->endInplaceEdit(true);
        // groupid 0 and isgroup 0 mean that the row belongs to no series, and tasklevel -1 that no
        // importance was chosen. The next check confirms that no row was added to rcmytask.
        QCOMPARE(count("select count(*) from rctable where rctitle='打电话' and groupid=0 and tasklevel=-1 and isgroup=0"), 1);
        QCOMPARE(count("select count(*) from rcmytask where rctitle='打电话'"), 0);
        QCOMPARE(itemsNamed(v, "打电话").first()->kind(), QString("日程"));
    }

    // An item typed into a planner cell shows at once in the 日程安排 list
    // of its day: in the week grid on today and on another day, in the
    // month grid.
    void dayTreeShowsTypedItems()
    {
        // The clock stands on Monday the 16th, so the first item goes into today's column and the
        // second into another day's.
        Program p(dt(16, 8));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        auto tree = [v] {
            QStringList out;
            QStandardItemModel* m = v->dayTreeModel();
            // The list hangs below one top node, and the items of the day are its children. An
            // empty model has no such node, and item(0) would be null.
            if (m->rowCount() == 0) return out;
            for (int i = 0; i < m->item(0)->rowCount(); ++i) out << m->item(0)->child(i)->text();
            return out;
        };
        // Returns false if the key opened no editor or if Return did not close it, so the caller
        // fails at the step that went wrong.
        auto type = [](BasePlanner* planner, const QPoint& at, const QString& text) {
            QTest::mouseClick(planner->viewport(), Qt::LeftButton, {}, at);
            planner->setFocus();
            QTest::keyClick(planner, Qt::Key_X);
            if (!planner->inplaceEditing()) return false;
            planner->inplaceEditor()->setPlainText(text);
            // Return ends the edit and stores the item, as a user would do it, instead of calling
            // endInplaceEdit().
            QTest::keyClick(planner->inplaceEditor(), Qt::Key_Return);
            return !planner->inplaceEditing();
        };
        DayPlanner* d = weekView(v);
        // Column 0 and row 22 are the 16th at 11:00. A single cell is half an hour long, hence the
        // 11:00-11:30 expected in the list.
        QVERIFY(type(d, cellPoint(d, 0, 22), "今天打电话"));
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 12, 16));
        QVERIFY2(tree().contains("11:00-11:30     今天打电话"), qPrintable(tree().join('|')));
        QVERIFY(type(d, cellPoint(d, 2, 20), "周三开会"));
        // The click on the cell moved the selected day to the 18th, and the list has to follow it.
        // An item stored for a day that the list does not show would not appear there.
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 12, 18));
        QVERIFY2(tree().contains("10:00-10:30     周三开会"), qPrintable(tree().join('|')));
        v->monthviewClick();
        MonthPlanner* m = v->monthPlanner();
        QVERIFY(type(m, monthCellPoint(m, QDate(2024, 12, 26)), "月里记一笔"));
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 12, 26));
        // Only the title is looked for, as a month cell carries no time of its own to compare
        // with.
        QVERIFY2(tree().join('|').contains("月里记一笔"), qPrintable(tree().join('|')));
    }

    // Typing into an empty cell starts a new item whose caption begins with
    // the key that started the edit, in the month and week grids; Esc drops
    // the new item and stores nothing.
    void typingIntoACellKeepsTheFirstKey_data()
    {
        // The caption is split into the key that opens the edit and the text that follows, because
        // the two reach the program by different ways.
        QTest::addColumn<bool>("month");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("rest");
        QTest::newRow("month, latin") << true << "x" << "standup";
        QTest::newRow("month, digit") << true << "9" << "点例会";
        QTest::newRow("week, latin") << false << "s" << "ync";
    }
    void typingIntoACellKeepsTheFirstKey()
    {
        QFETCH(bool, month);
        QFETCH(QString, first);
        QFETCH(QString, rest);
        Program p(dt(16, 8));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        BasePlanner* planner = nullptr;
        QPoint at;
        if (month) {
            v->monthviewClick();
            MonthPlanner* m = v->monthPlanner();
            planner = m;
            at = monthCellPoint(m, QDate(2024, 12, 26));
        } else {
            DayPlanner* d = weekView(v);
            planner = d;
            at = cellPoint(d, 3, 20);
        }
        // monthCellPoint() gives the null point for a day without a cell, and a click there would
        // test some other place.
        QVERIFY(!at.isNull());
        const QString caption = first + rest;
        auto typeInto = [&] {
            QTest::mouseClick(planner->viewport(), Qt::LeftButton, {}, at);
            planner->setFocus();
            // The first key goes to the planner, since no editor exists yet. The planner has to
            // open one and pass the character on to it.
            QTest::keyClicks(planner, first);
            if (!planner->inplaceEditing()) return false;
            // Chinese arrives from the input method as committed text.
            bool latin = true;
            // Key clicks can only stand for plain ASCII characters, so one character of code 128
            // or above sends the whole rest the other way. "standup" is typed, and "点例会" is
            // committed in one piece.
            for (QChar ch : rest) latin = latin && ch.unicode() < 128;
            if (latin) {
                QTest::keyClicks(planner->inplaceEditor(), rest);
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(rest);
                QApplication::sendEvent(planner->inplaceEditor(), &commit);
            }
            return true;
        };
        // Esc: the new item goes, nothing is stored.
        QVERIFY(typeInto());
        // First key and rest together: "x" and "standup" have to give "xstandup", and "9" and
        // "点例会" have to give "9点例会".
        QCOMPARE(planner->inplaceEditor()->toPlainText(), caption);
        QTest::keyClick(planner->inplaceEditor(), Qt::Key_Escape);
        QVERIFY(!planner->inplaceEditing());
        // The new item must vanish from the planner as well as stay out of the table. An item left
        // on screen without a row would look stored.
        QVERIFY(itemsNamed(v, caption).isEmpty());
        QCOMPARE(count("select count(*) from rctable where rctitle=?", {caption}), 0);
        // Enter: stored with the whole caption as typed.
        QVERIFY(typeInto());
        // The same cell is used for the second round, which works only if Esc has left it empty.
        QTest::keyClick(planner->inplaceEditor(), Qt::Key_Return);
        QVERIFY(!planner->inplaceEditing());
        QCOMPARE(itemsNamed(v, caption).size(), 1);
        QCOMPARE(count("select count(*) from rctable where rctitle=?", {caption}), 1);
        // A row with only the rest as its title would mean that the first key was lost on the way
        // into the editor.
        QCOMPARE(count("select count(*) from rctable where rctitle=?", {rest}), 0);
    }

    // An item stored without length is drawn a minute long (all day: to the
    // next midnight); moved by the mouse it keeps the length it has, and a
    // rename leaves its end alone.
    void movingAnItemWithoutLength()
    {
        // Both rows have their start equal to their end. The first is a moment at 9:00, the second
        // an all-day item without a series.
        Program p(dt(16, 8));
        const qint64 point = addOccurrence("打卡", dt(17, 9), dt(17, 9));
        const qint64 day = addOccurrence("纪念", dt(17, 0), dt(17, 0), 0, true);
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        DayPlanner* d = weekView(v);
        PlannerItem* item = itemsNamed(v, "打卡").value(0);
        QVERIFY(item);
        // The minute exists only in the planner: stored 9:00 to 9:00, drawn 9:00 to 9:01. The
        // checks below make sure that it never gets into the table.
        QCOMPARE(item->endTime().toDateTime(), dt(17, 9, 1));
        QPoint from = pointOf(d, item);
        QVERIFY(dragItem(d->viewport(), from, from + QPoint(d->columns()[2]->left - d->columns()[1]->left, 0)));
        QCOMPARE(scalar("select startdate from rctable where id=?", {point}).toString(), QString("2024-12-18 09:00:00"));
        // The end went from the 17th to the 18th with the start and is still 09:00. An end of
        // 09:01 would mean that the drawn length had been stored.
        QCOMPARE(scalar("select enddate from rctable where id=?", {point}).toString(), QString("2024-12-18 09:00:00"));
        // Moved again, from the record the first move left.
        item = itemsNamed(v, "打卡").value(0);
        from = pointOf(d, item);
        // From column 2 to column 3, so the 18th becomes the 19th.
        QVERIFY(dragItem(d->viewport(), from, from + QPoint(d->columns()[3]->left - d->columns()[2]->left, 0)));
        QCOMPARE(scalar("select startdate from rctable where id=?", {point}).toString(), QString("2024-12-19 09:00:00"));
        QCOMPARE(scalar("select enddate from rctable where id=?", {point}).toString(), QString("2024-12-19 09:00:00"));
        // Renamed in place: the stored end stays.
        item = itemsNamed(v, "打卡").value(0);
        clickItem(d, item);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        clickItem(d, item);
        QTRY_VERIFY(d->inplaceEditing());
        d->inplaceEditor()->setPlainText("上班打卡");
        d->endInplaceEdit(true);
        QCOMPARE(scalar("select rctitle from rctable where id=?", {point}).toString(), QString("上班打卡"));
        // A rename must not write the item's drawn times back, or the end would turn into 09:01.
        QCOMPARE(scalar("select enddate from rctable where id=?", {point}).toString(), QString("2024-12-19 09:00:00"));
        // The all-day one in the band.
        item = itemsNamed(v, "纪念").value(0);
        QVERIFY(item);
        from = pointOf(d, item);
        // The item is found in the all-day band, which does not scroll with the time rows.
        QVERIFY(from.x() >= 0);
        QVERIFY(dragItem(d->viewport(), from, from + QPoint(d->columns()[2]->left - d->columns()[1]->left, 0)));
        QCOMPARE(scalar("select startdate from rctable where id=?", {day}).toString(), QString("2024-12-18 00:00:00"));
        // The end stays at the start's midnight. The item is drawn until the next midnight, so
        // storing what is drawn would give the 19th.
        QCOMPARE(scalar("select enddate from rctable where id=?", {day}).toString(), QString("2024-12-18 00:00:00"));
    }

    // A long title: the planner lays out only its first characters, and a
    // move, a rename in place and a copied link never cut the stored title.
    void longTitlesStayWholeThroughMovesEditsAndLinks()
    {
        Program p(dt(16, 8));
        // The title has 3 + 6000 + 4 + 3000 = 9007 characters, with a line break in it. Cutting it
        // at a length or at the first line would both show up in the comparisons below.
        const QString title = "长标题" + QString(6000, QChar(0x5B57)) + "\n第二行" + QString(3000, QLatin1Char('x'));
        const qint64 id = addOccurrence(title, dt(17, 9), dt(17, 10));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        DayPlanner* d = weekView(v);
        // The item is found by the id of its row and not by title, since its caption holds only
        // the beginning of the title.
        auto itemOf = [&] {
            for (int i = 0; i < v->plannerSource()->count(); ++i)
                if (v->plannerSource()->getItem(i)->data().value<ScheduleEntry>().id == id) return v->plannerSource()->getItem(i);
            return static_cast<PlannerItem*>(nullptr);
        };
        PlannerItem* item = itemOf();
        QVERIFY(item);
        // The caption is bounded by kDisplayReadChars and has to be an exact beginning of the
        // title, as the next line checks.
        QVERIFY2(item->caption().size() <= kDisplayReadChars, qPrintable(QString::number(item->caption().size())));
        QVERIFY(title.startsWith(item->caption()));
        // Moved a day on: times written, the title left whole.
        const QPoint from = pointOf(d, item);
        QVERIFY(dragItem(d->viewport(), from, from + QPoint(d->columns()[2]->left - d->columns()[1]->left, 0)));
        QCOMPARE(scalar("select startdate from rctable where id=?", {id}).toString(), QString("2024-12-18 09:00:00"));
        // A move must write the times only. Writing the caption along with them would replace the
        // stored title by its beginning.
        QCOMPARE(scalar("select rctitle from rctable where id=?", {id}).toString(), title);
        // Its link carries the whole title.
        item = itemOf();
        QVERIFY(item);
        clickItem(d, item);
        QVERIFY(menuCommand(v, "复制内部链接地址"));
        // The link needs the stored title and not the caption. The text is a line break, the type
        // in braces, the title, the token with the row id, and a closing line break with a space.
        QCOMPARE(QApplication::clipboard()->text(),
                 "\r\n{日程}" + title + " " + InternalLink::token("Schedule", id) + "\r\n ");
        // Renamed in place: the editor starts with the whole title, and the
        // typed end is added to it.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        clickItem(d, item);
        QTRY_VERIFY(d->inplaceEditing());
        // If the editor started from the caption, ending the edit would store the shortened text
        // as the new title.
        QCOMPARE(d->inplaceEditor()->toPlainText(), title);
        // The keys go in at the cursor, which has to stand at the end of the title for the text to
        // be added there.
        QTest::keyClicks(d->inplaceEditor(), "tail");
        d->endInplaceEdit(true);
        QCOMPARE(scalar("select rctitle from rctable where id=?", {id}).toString(), title + "tail");
        // Moved back after the rename: still whole.
        item = itemOf();
        QVERIFY(item);
        const QPoint back = pointOf(d, item);
        // The same distance is now subtracted, from column 2 back to column 1, so the 18th becomes
        // the 17th again.
        QVERIFY(dragItem(d->viewport(), back, back - QPoint(d->columns()[2]->left - d->columns()[1]->left, 0)));
        QCOMPARE(scalar("select startdate from rctable where id=?", {id}).toString(), QString("2024-12-17 09:00:00"));
        QCOMPARE(scalar("select rctitle from rctable where id=?", {id}).toString(), title + "tail");
    }

    // A new item from 新建日程's key (Ctrl+Shift+A) or from the collector's
    // 日程安排 starts as the view's 新日程 starts one: on the day chosen in the
    // view at the time now.
    void newItemsStartOnTheChosenDayNow()
    {
        // The clock has 40 seconds on it. The times are compared as hours and minutes, so what the
        // editor does with the seconds plays no part.
        Program p(QDateTime(QDate(2024, 12, 16), QTime(14, 25, 40)));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        // The chosen day differs from the clock's day, so the editor's date shows which of the two
        // was used.
        v->calendar()->setSelectedDate(QDate(2024, 12, 19));
        QCOMPARE(menuItem(*p.main, "操作", "新建日程")->shortcut(), QKeySequence("Ctrl+Shift+A"));
        QTest::keyClick(p.main.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QPointer<ScheduleItemEditor> e = shownEditor();
        QVERIFY(e);
        QCOMPARE(e->startdate->date(), QDate(2024, 12, 19));
        QCOMPARE(e->starttime->time().toString("HH:mm"), QString("14:25"));
        QCOMPARE(e->enddate->date(), QDate(2024, 12, 19));
        // A new item made this way starts without length: its end is the same minute as its start.
        QCOMPARE(e->endtime->time().toString("HH:mm"), QString("14:25"));
        // Pressed again while it is open: shown as it is.
        e->starttime->setTime(QTime(9, 0));
        // The start time was changed to 9:00 just before. If the key made or refilled an editor,
        // it would be back at 14:25.
        QTest::keyClick(p.main.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shownEditor(), e);
        QCOMPARE(e->starttime->time(), QTime(9, 0));
        // The changed start time makes closing ask whether to save, so the answer has to be
        // waiting.
        p.boxes.queue(QMessageBox::No); // not saved
        closeEditor();
        // The shared editor must be gone and not just hidden. The second part of the test would
        // otherwise meet the old one with its fields.
        QVERIFY(!ScheduleItemEditor::sharedEditor(false));

        // The collector (F9) hands its text over with 日程安排.
        p.clock.set(QDateTime(QDate(2024, 12, 16), QTime(16, 5)));
        // Day and time both differ from the first part, so values left over from it could not pass
        // the checks.
        v->calendar()->setSelectedDate(QDate(2024, 12, 20));
        Gtd::ShowFirstCollector();
        auto* collector = qobject_cast<CollectorWindow*>(Gtd::FirstCollector());
        QVERIFY(collector);
        collector->notetext->setPlainText("订会议室");
        // The note is saved before it is handed over, and the check after this makes sure that the
        // command is offered then.
        QVERIFY(collector->save());
        QVERIFY(collector->toScheduleAction->isVisible());
        collector->toScheduleAction->trigger();
        e = shownEditor();
        QVERIFY(e);
        QCOMPARE(e->subjectEdit->text(), QString("订会议室"));
        QCOMPARE(e->startdate->date(), QDate(2024, 12, 20));
        QCOMPARE(e->starttime->time().toString("HH:mm"), QString("16:05"));
        QCOMPARE(e->endtime->time().toString("HH:mm"), QString("16:05"));
        e->actSave->trigger();
        QCOMPARE(scalar("select startdate from rctable where rctitle='订会议室'").toString(),
                 QString("2024-12-20 16:05:00"));
        // Saving has already stored the fields, so no answer is queued for this close, unlike in
        // the first part.
        closeEditor();
        collector->close();
    }

    void deleting()
    {
        Program p(dt(16, 8));
        // The series is not recurring and has one occurrence. The rows added next hang on it in
        // other tables, so the test can see what a delete takes along.
        const qint64 single = addSeries("体检", dt(17, 9), dt(17, 10));
        const qint64 occ = addOccurrence("体检", dt(17, 9), dt(17, 10), single);
        QVERIFY(run("insert into rctasklinkplace (taskid,placename) values (?,'健康')", {single}));
        // Both links have the same linkid but differ in flag: 5 for a schedule item and 1 for a
        // task. Ids of the two kinds can be equal, so a delete that looked at linkid alone would
        // also remove a task's link.
        QVERIFY(run("insert into useraction (useruid,linkid,flag,typestr) values (7,?,5,'日程')", {single}));
        QVERIFY(run("insert into useraction (useruid,linkid,flag,typestr) values (7,?,1,'任务')", {single}));
        QVERIFY(run("insert into doc (dbid,dbtype,filename,filesize) values (?,2,'/tmp/x.txt','-1')", {single}));
        const qint64 weekly = addSeries("例会", dt(18, 9), dt(18, 10), 1);
        addOccurrence("例会", dt(18, 9), dt(18, 10), weekly, false, 1);
        addOccurrence("例会", dt(25, 9), dt(25, 10), weekly, false, 1);
        // The birthday on 19 December falls into the month shown, so the planner makes an item
        // from this contact that has no row in rctable.
        const qint64 contact = insert("insert into userinfo (uname,kzfield2,glrq,udtfmt,uisalart,srtxsj) values "
                                      "('小张','2','1990-12-19','阳历',1,0)");
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        MonthPlanner* m = v->monthPlanner();
        // The Delete key is sent to the planner, which is given the focus first.
        m->setFocus();
        // Nothing selected: the warning.
        QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, monthCellPoint(m, QDate(2024, 12, 10)));
        QTest::keyClick(m, Qt::Key_Delete);
        QCOMPARE(p.boxes.last(), QString("请在日历表中选择要删除的日程！"));
        QCOMPARE(p.boxes.count(), 1);
        // A birthday deletes nothing and asks nothing.
        clickItem(m, itemsNamed(v, "小张-阳历生日").first());
        QTest::keyClick(m, Qt::Key_Delete);
        // The count is still the 1 of the warning, and the contact's own row is still there.
        QCOMPARE(p.boxes.count(), 1);
        QCOMPARE(count("select count(*) from userinfo where keyid=?", {contact}), 1);
        // The last occurrence of a single item takes its series along.
        clickItem(m, itemsNamed(v, "体检").first());
        p.boxes.queue(QMessageBox::Yes);
        QTest::keyClick(m, Qt::Key_Delete);
        QCOMPARE(p.boxes.last(), QString("从日历表中删除选择日程吗？"));
        QCOMPARE(p.boxes.count(), 2);
        // The occurrence goes first of all, and since none is left, the series row with its
        // places, links and documents goes too. The checks below take these tables one by one.
        QCOMPARE(count("select count(*) from rctable where id=?", {occ}), 0);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {single}), 0);
        QCOMPARE(count("select count(*) from rctasklinkplace where taskid=?", {single}), 0);
        QCOMPARE(count("select count(*) from useraction where flag=5 and linkid=?", {single}), 0);
        QCOMPARE(count("select count(*) from useraction where flag=1 and linkid=?", {single}), 1); // a task's link stays
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {single}), 0);
        QVERIFY(itemsNamed(v, "体检").isEmpty());
        // A recurring item: 否 takes one occurrence, 是 the series.
        clickItem(m, itemsNamed(v, "例会").first());
        // The answer picks between the two extents of a delete. With No, one of the two weekly
        // occurrences must remain, together with its series.
        p.boxes.queue(QMessageBox::No);
        QTest::keyClick(m, Qt::Key_Delete);
        QCOMPARE(p.boxes.last(), QString("从日历表中删除重复日程序列？\r\r是 - 删除此重复序列\r\r否 - 只是选择的日程"));
        QCOMPARE(count("select count(*) from rctable where groupid=?", {weekly}), 1);
        QCOMPARE(itemsNamed(v, "例会").size(), 1);
        // The item is looked up again, as the first one found before has been deleted.
        clickItem(m, itemsNamed(v, "例会").first());
        p.boxes.queue(QMessageBox::Yes);
        // 操作 › 删除 reaches the view too.
        menuItem(*p.main, "操作", "删除")->trigger();
        QCOMPARE(count("select count(*) from rctable where groupid=?", {weekly}), 0);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {weekly}), 0);
        QVERIFY(itemsNamed(v, "例会").isEmpty());
    }

    // deleteSelectedScheduleItem (what 转换为任务 ends with) asks nothing:
    // a recurring item loses its occurrence, another its whole series.
    void deleteSelectedWithoutAsking()
    {
        Program p(dt(16, 8));
        // This series is not marked as recurring although it has two occurrences, on the 17th and
        // the 19th. It shows that the mark decides, and not the count.
        const qint64 single = addSeries("体检", dt(17, 9), dt(17, 10));
        addOccurrence("体检", dt(17, 9), dt(17, 10), single);
        addOccurrence("体检", dt(19, 9), dt(19, 10), single);
        const qint64 weekly = addSeries("例会", dt(18, 9), dt(18, 10), 1);
        const qint64 first = addOccurrence("例会", dt(18, 9), dt(18, 10), weekly, false, 1);
        addOccurrence("例会", dt(25, 9), dt(25, 10), weekly, false, 1);
        // This item has no series at all, so its own row is all there is to delete.
        const qint64 typed = addOccurrence("随手记", dt(20, 9), dt(20, 10));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        MonthPlanner* m = v->monthPlanner();
        m->setFocus();
        QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, monthCellPoint(m, QDate(2024, 12, 10)));
        // The click on an empty day has cleared the selection. Only the warning appears, and the
        // later count of 1 box relies on it.
        v->deleteSelectedScheduleItem();
        QCOMPARE(p.boxes.texts(), QStringList{"请在日历表中选择要删除的日程！"});

        clickItem(m, itemsNamed(v, "例会").first());
        v->deleteSelectedScheduleItem();
        QCOMPARE(count("select count(*) from rctable where id=?", {first}), 0);
        // The recurring item loses just the selected occurrence, and both the other one and the
        // series row stay.
        QCOMPARE(count("select count(*) from rctable where groupid=?", {weekly}), 1);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {weekly}), 1);
        QCOMPARE(itemsNamed(v, "例会").size(), 1);

        clickItem(m, itemsNamed(v, "体检").first());
        v->deleteSelectedScheduleItem();
        // Only one of the two occurrences was selected, yet both are gone, because without the
        // recurring mark the whole series is deleted.
        QCOMPARE(count("select count(*) from rctable where groupid=?", {single}), 0);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {single}), 0);
        QVERIFY(itemsNamed(v, "体检").isEmpty());

        clickItem(m, itemsNamed(v, "随手记").first());
        v->deleteSelectedScheduleItem();
        QCOMPARE(count("select count(*) from rctable where id=?", {typed}), 0);
        QVERIFY(itemsNamed(v, "随手记").isEmpty());
        QCOMPARE(p.boxes.count(), 1); // no question was asked
        // The two later deletions must not have touched the remaining weekly occurrence.
        QCOMPARE(count("select count(*) from rctable where groupid=?", {weekly}), 1);
    }

    void importanceAndProgress()
    {
        Program p(dt(16, 8));
        const qint64 single = addSeries("写报告", dt(17, 9), dt(17, 10));
        const qint64 occ = addOccurrence("写报告", dt(17, 9), dt(17, 10), single);
        // The level is set to 1 so that the first icon check has a known start and both commands
        // below bring a change.
        QVERIFY(run("update rctable set tasklevel=1 where id=?", {occ}));
        const qint64 weekly = addSeries("例会", dt(18, 9), dt(18, 10), 1);
        const qint64 w1 = addOccurrence("例会", dt(18, 9), dt(18, 10), weekly, false, 1);
        const qint64 w2 = addOccurrence("例会", dt(25, 9), dt(25, 10), weekly, false, 1);
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        MonthPlanner* m = v->monthPlanner();
        // Collects the icon numbers of an item in order, so that a missing or a surplus icon fails
        // the comparison as well as a wrong one.
        auto icons = [](PlannerItem* it) {
            QList<int> out;
            for (int i = 0; i < it->icons().count(); ++i) out << it->icons().get(i);
            return out;
        };
        PlannerItem* report = itemsNamed(v, "写报告").first();
        // The icon follows the level: level 1 shows icon 3, level 0 icon 2 and level 3 icon 7.
        QCOMPARE(icons(report), QList<int>({3}));
        clickItem(m, report);
        QVERIFY(menuCommand(v, "重要且紧急"));
        QCOMPARE(scalar("select tasklevel from rctable where id=?", {occ}).toInt(), 0);
        // The same item object is checked after the command, so the icon has to change on it at
        // once, without the planner being loaded anew.
        QCOMPARE(icons(report), QList<int>({2}));
        QVERIFY(menuCommand(v, "不紧急不重要"));
        QCOMPARE(scalar("select tasklevel from rctable where id=?", {occ}).toInt(), 3);
        QCOMPARE(icons(report), QList<int>({7}));
        // Progress of a single item: the series row and the occurrence.
        QVERIFY(menuCommand(v, "75%"));
        // Progress is kept twice, as progress in the series row and as rwjindw in the occurrence.
        // For an item that does not recur, both must be written.
        QCOMPARE(scalar("select progress from rcmytask where id=?", {single}).toInt(), 75);
        QCOMPARE(scalar("select rwjindw from rctable where id=?", {occ}).toInt(), 75);
        QCOMPARE(report->progress(), 75);
        // A recurring item, 是: the whole series.
        PlannerItem* first = itemsNamed(v, "例会").first();
        clickItem(m, first);
        p.boxes.queue(QMessageBox::Yes);
        QVERIFY(menuCommand(v, "已完成"));
        QCOMPARE(p.boxes.last(), QString("修改整个循环日程序列吗？\r\r 是 - 循环序列日程\r\r 否 - 只是选择的日程"));
        // With Yes, both occurrences and the series row get 100, and both items shown have to
        // follow.
        QCOMPARE(count("select count(*) from rctable where groupid=? and rwjindw=100", {weekly}), 2);
        QCOMPARE(scalar("select progress from rcmytask where id=?", {weekly}).toInt(), 100);
        for (PlannerItem* it : itemsNamed(v, "例会")) QCOMPARE(it->progress(), 100);
        // 未完成 answered 否: 50 on that occurrence, which leaves its series.
        clickItem(m, itemsNamed(v, "例会").first());
        // Which of the two occurrences comes first is not assumed. The id of the selected item is
        // read, and the other one is worked out from it further down.
        const qint64 picked = v->currentPlanner()->getSelected(0)->data().value<ScheduleEntry>().id;
        p.boxes.queue(QMessageBox::No);
        QVERIFY(menuCommand(v, "未完成"));
        QCOMPARE(scalar("select rwjindw from rctable where id=?", {picked}).toInt(), 50);
        // The occurrence now differs from its series, so it is taken out of it, just as when it is
        // moved alone. The other occurrence and the series row keep 100.
        QCOMPARE(scalar("select isgroup from rctable where id=?", {picked}).toInt(), 0);
        QCOMPARE(scalar("select rwjindw from rctable where id=?", {picked == w1 ? w2 : w1}).toInt(), 100);
        QCOMPARE(scalar("select progress from rcmytask where id=?", {weekly}).toInt(), 100);
    }

    void menuStatesAndMail()
    {
        Program p(dt(16, 8));
        // The "&" in the title and the "=" in the notes have a meaning of their own in a mailto
        // address, so they show whether the text is encoded.
        const qint64 single = addSeries("面试 & 签约", dt(17, 9), dt(17, 10));
        addOccurrence("面试 & 签约", dt(17, 9), dt(17, 10), single);
        QVERIFY(run("update rcmytask set remarck='带简历=两份' where id=?", {single}));
        // This contact is stored with its name and address encrypted. The planner's caption and
        // the mailto address below both have to come out in plain text.
        insert("insert into userinfo (uname,kzfield2,glrq,udtfmt,uisalart,srtxsj,uemail) values (?,'1','1990-12-19','阳历',1,0,?)",
               {EncryptHex("小张"), EncryptHex("zhang@example.org")});
        QList<QUrl> opened;
        // The handler takes the place of the system's mail program and records each address.
        // Returning true says that the address was opened. It refers to a local list, so it is
        // removed at the end of the test.
        Shell::setHandler([&](const QUrl& u) {
            opened << u;
            return true;
        });
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        MonthPlanner* m = v->monthPlanner();
        QMenu* menu = v->plannerMenu();
        auto enabled = [&](const char* text) { return action(menu, text)->isEnabled(); };
        // Nothing selected.
        QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, monthCellPoint(m, QDate(2024, 12, 10)));
        v->taskPopupMenuPopup();
        // These commands need an item to work on, so they are off while only an empty day is
        // selected. Creating a new item stays possible.
        for (const char* off : {"复制内部链接地址", "编辑", "删除", "通过邮件发送", "已完成", "未完成"}) QVERIFY2(!enabled(off), off);
        QVERIFY(enabled("新建日程"));
        QVERIFY(action(menu, "轻重缓急")->isVisible());
        QVERIFY(action(menu, "粘贴")->isVisible());
        // Paste depends on the clipboard. Text that does not come from the copy command turns it
        // off the next time the menu opens.
        QApplication::clipboard()->setText("别的");
        v->taskPopupMenuPopup();
        QVERIFY(!enabled("粘贴"));
        // A contact item.
        clickItem(m, itemsNamed(v, "小张-阳历生日").first());
        v->taskPopupMenuPopup();
        // For a contact's birthday the mail entry has another text, and the schedule commands are
        // off, because there is no row in rctable behind the item.
        QVERIFY(action(menu, "给此人发邮件"));
        QVERIFY(enabled("给此人发邮件") && enabled("编辑"));
        QVERIFY(!enabled("新建日程") && !enabled("已完成") && !enabled("未完成") && !enabled("复制内部链接地址"));
        QVERIFY(!action(menu, "轻重缓急")->isVisible());
        action(menu, "给此人发邮件")->trigger();
        QCOMPARE(opened.value(0).toString(), QString("mailto:zhang@example.org"));
        // A schedule item.
        clickItem(m, itemsNamed(v, "面试 & 签约").first());
        v->taskPopupMenuPopup();
        for (const char* on : {"复制内部链接地址", "编辑", "新建日程", "删除", "通过邮件发送", "已完成", "未完成"}) QVERIFY2(enabled(on), on);
        QVERIFY(action(menu, "轻重缓急")->isVisible());
        action(menu, "通过邮件发送")->trigger();
        QCOMPARE(opened.size(), 2);
        const QUrl mail = opened.at(1);
        QCOMPARE(mail.scheme(), QString("mailto"));
        const QString encoded = QString::fromLatin1(mail.toEncoded());
        // A bare "&" would end the subject and cut the title in two, so it has to arrive as %26,
        // with the spaces as %20.
        QVERIFY2(encoded.contains("subject=%E9%9D%A2%E8%AF%95%20%26%20%E7%AD%BE%E7%BA%A6&body="), qPrintable(encoded));
        QVERIFY2(encoded.contains("%3D"), qPrintable(encoded)); // the notes' "=" stays in the body
        // Everything after the first "body=" is taken and decoded. The body names the title and
        // then the notes, with their "=" kept.
        QCOMPARE(QUrl::fromPercentEncoding(encoded.section("body=", 1).toLatin1()),
                 QString("日程:面试 & 签约;行动备注:带简历=两份"));
        // An item typed into the planner (no series row) is sent by its title.
        const qint64 typed = addOccurrence("打出来的", dt(17, 14), dt(17, 15));
        QVERIFY(typed > 0);
        // The row was put straight into the database, so the planner does not know it until the
        // views are refreshed.
        RefreshScheduleViews();
        clickItem(m, itemsNamed(v, "打出来的").first());
        v->taskPopupMenuPopup();
        action(menu, "通过邮件发送")->trigger();
        QCOMPARE(opened.size(), 3);
        // There is no series row to read the title from, so the subject has to come from the
        // occurrence itself.
        QCOMPARE(QUrlQuery(opened.at(2)).queryItemValue("subject", QUrl::FullyDecoded), QString("打出来的"));
        // No mail program takes it: said, not silently dropped.
        Shell::setHandler([](const QUrl&) { return false; });
        // Earlier boxes are cleared, so the comparison below covers just the message of this
        // attempt.
        p.boxes.clear();
        v->taskPopupMenuPopup();
        action(menu, "通过邮件发送")->trigger();
        QCOMPARE(p.boxes.texts(), QStringList{NoMailProgramText()});
        Shell::setHandler({});
    }

    void copyPasteAndLinks()
    {
        Program p(dt(16, 8));
        const qint64 a = addOccurrence("甲", dt(17, 9), dt(17, 10));
        const qint64 b = addOccurrence("乙", dt(17, 11), dt(17, 12));
        const qint64 c = addOccurrence("丙", dt(18, 9), dt(18, 10));
        // Each of these fields gets a value other than the usual one, so the pasted row shows
        // which of them are carried over and which are reset.
        QVERIFY(run("update rctable set isalarm=1,alarmdate=?,tasklevel=2,qvtext4='备注',activelevel=3,fjnum=1 where id=?",
                    {DbTime::toDb(dt(17, 8, 50)), a}));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        DayPlanner* d = weekView(v);
        clickItem(d, itemsNamed(v, "甲").first());
        QVERIFY(menuCommand(v, "复制"));
        // The clipboard holds the id and not the item's data, so pasting has to read the row
        // again.
        QCOMPARE(QApplication::clipboard()->text(), QString("Calendar=%1").arg(a));
        // Pasted into a cell: a row of its own at the cell's times, shown at once.
        const QDate loaded = v->loadedMonth();
        // Column 4 and row 26 are the 20th at 13:00, empty in this data.
        QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, cellPoint(d, 4, 26));
        v->taskPopupMenuPopup();
        QVERIFY(action(v->plannerMenu(), "粘贴")->isEnabled());
        QVERIFY(menuCommand(v, "粘贴"));
        // The pasted row is the newest, so it has the highest id. Being above the last id added by
        // the test proves that a row was really made.
        const qint64 pasted = scalar("select max(id) from rctable").toLongLong();
        QVERIFY(pasted > c);
        QCOMPARE(scalar("select rctitle from rctable where id=?", {pasted}).toString(), QString("甲"));
        // The copy belongs to no series and takes neither the activelevel of 3 nor the attachment
        // count of 1 with it. The notes are carried over.
        QCOMPARE(scalar("select groupid from rctable where id=?", {pasted}).toInt(), -1);
        QCOMPARE(scalar("select activelevel from rctable where id=?", {pasted}).toInt(), -1);
        QCOMPARE(scalar("select fjnum from rctable where id=?", {pasted}).toInt(), 0);
        QCOMPARE(scalar("select startdate from rctable where id=?", {pasted}).toString(), QString("2024-12-20 13:00:00"));
        // The cell gives both ends. The copied item was an hour long, but the pasted one lasts the
        // half hour of the cell it was put into.
        QCOMPARE(scalar("select enddate from rctable where id=?", {pasted}).toString(), QString("2024-12-20 13:30:00"));
        QCOMPARE(scalar("select alarmdate from rctable where id=?", {pasted}).toString(), QString("2024-12-17 08:50:00"));
        QCOMPARE(scalar("select qvtext4 from rctable where id=?", {pasted}).toString(), QString("备注"));
        QCOMPARE(itemsNamed(v, "甲").size(), 2);
        // The paste shows its item without moving the view to another month.
        QCOMPARE(v->loadedMonth(), loaded);
        // "Calendar=" with letters pastes nothing.
        QApplication::clipboard()->setText("Calendar=abc");
        // The text has the right beginning, so the paste entry is enabled, but there is no number
        // after it. The command runs and must add no row.
        QTest::mouseClick(d->viewport(), Qt::LeftButton, {}, cellPoint(d, 5, 26));
        const int rows = count("select count(*) from rctable");
        QVERIFY(menuCommand(v, "粘贴"));
        QCOMPARE(count("select count(*) from rctable"), rows);
        // Links of three selected items.
        clickItem(d, itemsNamed(v, "乙").first());
        // Control adds to the selection, where a plain click would replace it.
        clickItem(d, itemsNamed(v, "丙").first(), Qt::ControlModifier);
        PlannerItem* first = nullptr;
        // Since the paste there are two items with this title, so the original is picked by its
        // id.
        for (PlannerItem* it : itemsNamed(v, "甲"))
            if (it->data().value<ScheduleEntry>().id == a) first = it;
        clickItem(d, first, Qt::ControlModifier);
        QCOMPARE(d->selectedCount(), 3);
        QVERIFY(menuCommand(v, "复制内部链接地址"));
        QString expected;
        // The expected text follows the order of the planner's selection and not the order of the
        // clicks, which is why it is built from getSelected().
        for (int i = 0; i < 3; ++i) {
            PlannerItem* it = d->getSelected(i);
            expected += "\r\n{日程}" + it->caption() + " " + InternalLink::token("Schedule", it->data().value<ScheduleEntry>().id);
        }
        // The closing line break and space come once, after the last link, and not after each one.
        expected += "\r\n ";
        QCOMPARE(QApplication::clipboard()->text(), expected);
        QCOMPARE(QApplication::clipboard()->text().count("Quillmarch:Schedule_"), 3);
        QVERIFY(expected.contains(QString("Schedule_%1").arg(b)));
    }

    void saveAsAndConvertToTask()
    {
        Program p(dt(16, 8));
        const qint64 series = addSeries("季度复盘", dt(17, 9), dt(17, 10));
        addOccurrence("季度复盘", dt(17, 9), dt(17, 10), series);
        // The notes, level, places and goal are set on the series row, as that is where the new
        // task takes them from.
        QVERIFY(run("update rcmytask set remarck='看数字',tasklevel=1,placenames='工作 ',tagid=4,tagpath='目标甲' where id=?", {series}));
        const qint64 contact = insert("insert into userinfo (uname,kzfield2) values ('小李','2')");
        // Flag 5 marks the link as one of a schedule item, and dbtype 2 in the next row does the
        // same for the document.
        QVERIFY(run("insert into useraction (useruid,linkid,flag,typestr,titlemsg) values (?,?,5,'日程','小李')", {contact, series}));
        QVERIFY(run("insert into doc (dbid,dbtype,filename,filesize) values (?,2,'/tmp/a.txt','-1')", {series}));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        MonthPlanner* m = v->monthPlanner();
        clickItem(m, itemsNamed(v, "季度复盘").first());
        QVERIFY(menuCommand(v, "另存为任务"));
        QCOMPARE(p.boxes.last(), QString("完成！"));
        const qint64 task = scalar("select id from mytask where rctitle='季度复盘'").toLongLong();
        QVERIFY(task > 0);
        QCOMPARE(scalar("select remarck from mytask where id=?", {task}).toString(), QString("看数字"));
        QCOMPARE(scalar("select tasklevel from mytask where id=?", {task}).toInt(), 1);
        QCOMPARE(scalar("select tagid from mytask where id=?", {task}).toInt(), 4);
        QCOMPARE(scalar("select startdtime from mytask where id=?", {task}).toString(), QString("2024-12-17 09:00:00"));
        // The contact link is copied under the task's id with flag 1, and the document below with
        // dbtype 1. Keeping the schedule's numbers would attach them to a schedule item with the
        // same id.
        QCOMPARE(count("select count(*) from useraction where linkid=? and typestr='任务' and flag=1 and useruid=?", {task, contact}), 1);
        QCOMPARE(count("select count(*) from doc where dbtype=1 and dbid=?", {task}), 1);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {series}), 1); // the schedule is not changed
        // Convert asks, makes the task and takes the item off the schedule.
        clickItem(m, itemsNamed(v, "季度复盘").first());
        // No comes first, and the count of tasks staying at 1 shows that nothing is made before
        // the answer.
        p.boxes.queue(QMessageBox::No);
        QVERIFY(menuCommand(v, "转换为任务"));
        QCOMPARE(p.boxes.last(), QString("将该日程转换为任务，并从日程表中删除？"));
        QCOMPARE(count("select count(*) from mytask where rctitle='季度复盘'"), 1);
        p.boxes.queue(QMessageBox::Yes);
        QVERIFY(menuCommand(v, "转换为任务"));
        // The task from saving as is still there, so the conversion makes a second one with the
        // same title.
        QCOMPARE(count("select count(*) from mytask where rctitle='季度复盘'"), 2);
        QCOMPARE(count("select count(*) from rcmytask where id=?", {series}), 0);
        QCOMPARE(count("select count(*) from rctable where groupid=?", {series}), 0);
        // The schedule's own document row goes with the item. The tasks have rows of their own
        // with dbtype 1.
        QCOMPARE(count("select count(*) from doc where dbtype=2 and dbid=?", {series}), 0);
        QVERIFY(itemsNamed(v, "季度复盘").isEmpty());
        QCOMPARE(p.boxes.last(), QString("完成！"));
        // The task view lists the new tasks.
        QVERIFY(menuItem(*p.main, "视图", "任务"));
        menuItem(*p.main, "视图", "任务")->trigger();
        // Level 0 is the top level, so the first task stands there without a parent.
        QCOMPARE(Tasks::TaskTreeLevel(int(task)), 0);
    }

    void dayTreeMenu()
    {
        Program p(dt(16, 8));
        // The recurring series has a second occurrence a week later, and the other series has just
        // one. The commands below treat the two cases differently.
        const qint64 two = addSeries("双", dt(16, 9), dt(16, 10), 1);
        const qint64 two1 = addOccurrence("双", dt(16, 9), dt(16, 10), two, false, 1);
        addOccurrence("双", dt(23, 9), dt(23, 10), two, false, 1);
        const qint64 one = addSeries("单", dt(16, 11), dt(16, 12));
        const qint64 one1 = addOccurrence("单", dt(16, 11), dt(16, 12), one);
        insert("insert into userinfo (uname,kzfield2,glrq,udtfmt,srtxsj,uemail) values ('老王','2','1980-12-16','阳历',0,'w@x.org')");
        QList<QUrl> opened;
        Shell::setHandler([&](const QUrl& u) {
            opened << u;
            return true;
        });
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        QTreeView* tree = v->dayTree();
        auto node = [&](const QString& title) {
            // Nodes are found by the title in their record, because the text shown has the times
            // in front. The result is an invalid index if no node matches, which the delete step
            // uses as its check.
            QStandardItem* root = v->dayTreeModel()->item(0);
            for (int i = 0; i < root->rowCount(); ++i)
                if (root->child(i)->data(DayTreeDelegate::InfoRole).value<ScheduleEntry>().title == title) return root->child(i)->index();
            return QModelIndex();
        };
        // A birthday node offers only 通过邮件发送.
        const QModelIndex birthday = node("老王-阳历生日");
        QVERIFY(birthday.isValid());
        // The signal is raised by name with the centre of the node as its position, as a right
        // click would do. The menu may come up a little later, hence the polling.
        QMetaObject::invokeMethod(tree, "customContextMenuRequested", Q_ARG(QPoint, tree->visualRect(birthday).center()));
        QTRY_VERIFY(v->treeMenu()->isVisible());
        QCOMPARE(visibleEntries(v->treeMenu()), QStringList({"通过邮件发送"}));
        v->treeMenu()->hide();
        // The right click must also make the node current, since the commands of the menu work on
        // the current node.
        QCOMPARE(tree->currentIndex(), birthday);
        TestWidgets::triggerAction(v->treeMenu(), "通过邮件发送");
        QCOMPARE(opened.value(0).toString(), QString("mailto:w@x.org"));
        // 已完成 on a series of two: that occurrence only.
        tree->setCurrentIndex(node("双"));
        // The entries are set for the node without showing the menu. A series item offers seven of
        // them, a birthday only one.
        v->prepareDayTreeMenu(tree->currentIndex());
        QCOMPARE(visibleEntries(v->treeMenu()).size(), 7);
        TestWidgets::triggerAction(v->treeMenu(), "已完成");
        // The day's list changes the one occurrence without asking. The other one, on the 23rd,
        // and the series row stay as they are.
        QCOMPARE(count("select count(*) from rctable where groupid=? and rwjindw=100", {two}), 1);
        QCOMPARE(scalar("select rwjindw from rctable where id=?", {two1}).toInt(), 100);
        QCOMPARE(node("双").data(DayTreeDelegate::InfoRole).value<ScheduleEntry>().progress, 100); // the node's record too
        QVERIFY(scalar("select progress from rcmytask where id=?", {two}).toInt() != 100);
        // On a single-occurrence series: the series row too; 未完成 stores 50.
        tree->setCurrentIndex(node("单"));
        TestWidgets::triggerAction(v->treeMenu(), "已完成");
        QCOMPARE(scalar("select rwjindw from rctable where id=?", {one1}).toInt(), 100);
        // With a single occurrence, that occurrence and its series are the same thing to the user,
        // so both rows are kept equal.
        QCOMPARE(scalar("select progress from rcmytask where id=?", {one}).toInt(), 100);
        tree->setCurrentIndex(node("单"));
        TestWidgets::triggerAction(v->treeMenu(), "未完成");
        QCOMPARE(scalar("select rwjindw from rctable where id=?", {one1}).toInt(), 50);
        QCOMPARE(scalar("select progress from rcmytask where id=?", {one}).toInt(), 50);
        // The link of a node.
        tree->setCurrentIndex(node("单"));
        TestWidgets::triggerAction(v->treeMenu(), "复制内部链接地址");
        // Here a space stands between the token and the closing line break, which the link from
        // the planner's menu does not have. The two texts are not interchangeable.
        QCOMPARE(QApplication::clipboard()->text(), "\r\n{日程}单 " + InternalLink::token("Schedule", one1) + " \r\n ");
        // Delete of the last occurrence: the series goes, the planners reload.
        tree->setCurrentIndex(node("单"));
        // The tree needs the focus for the key. The same key in the planner deletes the planner's
        // selection instead.
        tree->setFocus();
        p.boxes.queue(QMessageBox::Yes);
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(p.boxes.last(), QString("从日历表中删除选择日程吗？"));
        QCOMPARE(count("select count(*) from rcmytask where id=?", {one}), 0);
        QVERIFY(itemsNamed(v, "单").isEmpty());
        // The node must vanish from the list as well as the item from the planner, so one delete
        // has to refresh both.
        QVERIFY(!node("单").isValid());
        // A double-click opens the item.
        tree->setCurrentIndex(node("双"));
        // The item recurs, so opening it asks about the series. With No, just the occurrence
        // opens, and the second tab stays hidden.
        p.boxes.queue(QMessageBox::No);
        QMetaObject::invokeMethod(tree, "doubleClicked", Q_ARG(QModelIndex, tree->currentIndex()));
        QPointer<ScheduleItemEditor> e = shownEditor();
        QVERIFY(e);
        QVERIFY(!e->pageTabs->isTabVisible(1));
        closeEditor();
        // The handler refers to the local list of addresses, so it must not outlive this test.
        Shell::setHandler({});
    }

    void mainWindowKeys()
    {
        Program p(dt(16, 8));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        QMenu* global = p.main->globalMenu();
        QVERIFY(global);
        TestWidgets::triggerAction(global, "天视图");
        QCOMPARE(v->currentView(), SchedulePage::View::Day);
        TestWidgets::triggerAction(global, "周视图");
        QCOMPARE(v->currentView(), SchedulePage::View::Week);
        TestWidgets::triggerAction(global, "月视图");
        QCOMPARE(v->currentView(), SchedulePage::View::Month);
        // Two months on from 16 December 2024 is 16 February 2025: the day of the month is kept
        // and the year changes.
        v->shiftMonths(2);
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2025, 2, 16));
        TestWidgets::triggerAction(global, "到今日");
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 12, 16));
        // The day is moved away from today again, so the entry in the main menu has something to
        // bring back.
        v->shiftMonths(1);
        menuItem(*p.main, "操作", "到今天")->trigger();
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2024, 12, 16));
        // The keys come from the hot-key table.
        for (QAction* a : global->actions()) {
            // The list holds more entries than the two checked, so each shortcut is compared only
            // where its text matches.
            if (a->text() == "天视图") QCOMPARE(a->shortcut(), QKeySequence("Ctrl+D"));
            if (a->text() == "日期转到") QCOMPARE(a->shortcut(), QKeySequence("Ctrl+Shift+D"));
        }
        // 日期转到: the date dialog.
        whenShown("DatePickerDialog", [](QWidget* dlg) {
            // The steps for the dialog are set up before the command that opens it, because the
            // command does not return until the dialog is closed.
            auto* cal = dlg->findChild<QCalendarWidget*>();
            if (cal) cal->setSelectedDate(QDate(2025, 3, 8));
            TestWidgets::clickButton(dlg, "确定");
        });
        TestWidgets::triggerAction(global, "日期转到");
        // The date picked in the dialog becomes the selected day, even though it lies in another
        // year than the clock.
        QCOMPARE(v->calendar()->getSelectedDate(), QDate(2025, 3, 8));
    }

    void endToEnd()
    {
        Program p(dt(16, 8));
        SchedulePage* v = p.showSchedule();
        QVERIFY(v);
        // An item saved in the editor shows on its day.
        QVERIFY(TestWidgets::triggerAction(v->toolbar(), "新日程"));
        QPointer<ScheduleItemEditor> e = shownEditor();
        QVERIFY(e);
        e->subjectEdit->setText("年终聚餐");
        // Start and end are both set, dates and times, as a new item begins on today's date with
        // no length.
        e->startdate->setDate(QDate(2024, 12, 20));
        e->enddate->setDate(QDate(2024, 12, 20));
        e->starttime->setTime(QTime(18, 0));
        e->endtime->setTime(QTime(20, 0));
        e->actSaveClose->trigger();
        // Saving and closing leaves the editor to be deleted later, so that is carried out before
        // the planner is looked at.
        flushDeletes();
        QCOMPARE(itemsNamed(v, "年终聚餐").size(), 1);
        QCOMPARE(itemsNamed(v, "年终聚餐").first()->startTime().toDateTime(), dt(20, 18));
        // Dragged a day on in the week view: stored.
        DayPlanner* d = weekView(v);
        // The item starts at 18:00, which is row 36. Row 30 is 15:00, so with that row on top the
        // item comes into view, and pointOf() can find it.
        d->setTopRow(30);
        QApplication::processEvents();
        PlannerItem* it = itemsNamed(v, "年终聚餐").first();
        const QPoint at = pointOf(d, it);
        QVERIFY(at.x() >= 0);
        // Column 4 is the 20th and column 5 the 21st, so this moves the item one day on.
        QVERIFY(dragItem(d->viewport(), at, at + QPoint(d->columns()[5]->left - d->columns()[4]->left, 0)));
        QCOMPARE(scalar("select startdate from rctable where rctitle='年终聚餐'").toString(), QString("2024-12-21 18:00:00"));
        // An item saved in the editor has a series row besides its occurrence, unlike one typed
        // into a cell, and the drag has to change both.
        QCOMPARE(scalar("select startdtime from rcmytask where rctitle='年终聚餐'").toString(), QString("2024-12-21 18:00:00"));
    }
};

QM_TEST_MAIN(TestScheduleViewCommands)
#include "tst_scheduleviewcommands.moc"
