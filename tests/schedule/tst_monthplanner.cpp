// The month planner: its six-week grid, work days, cells of dates, the bars
// of items over the week rows, the "more" marks and the grid as painted.
#include "support/FixedClock.h"
#include "support/TestMain.h"

#include "core/LunarCalendar.h"
#include "schedule/PlannerPaint.h"
#include "schedule/PlannerLayout.h"
#include "schedule/MonthPlanner.h"
#include "schedule/PlannerItem.h"
#include "schedule/ScheduleItemSource.h"

namespace {

// May 2024 is the month the planner opens on when a test passes this to FixedClock and never calls
// showMonthOf. With weeks from Sunday the grid then begins on 28 April, so row 1 holds 5 to 11
// May, row 2 holds 12 to 18 May and row 3 holds 19 to 25 May. The column and row numbers in the
// tests below rest on this.
const QDateTime kNow(QDate(2024, 5, 15), QTime(8, 0));

// Colours are compared as text so that a failed comparison prints the three channels. Alpha is
// left out.
QString rgb(const QColor& c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// The year is fixed at 2024. Used as an item's end the day is exclusive: an end of dayAt(5, 15)
// makes 14 May the last day covered.
PlanTime dayAt(int month, int day) { return PlanTime::fromDate(QDate(2024, month, day)); }

// A month grid of 100 x 100 pixel cells on a source.
struct MonthGrid {
    // Declared before the planner, which points to it. Members are destroyed in reverse order, so
    // the source outlives the planner.
    ScheduleItemSource source;
    MonthPlanner planner;
    MonthGrid()
    {
        // Without a border the whole widget size goes to the grid, and the pixel sums below come
        // out even.
        planner.setBorderStyle(bsNone);
        planner.setSource(&source);
        // 700 pixels over seven columns and 600 over six rows give the 100-pixel cells. The other
        // 22 are the header above the body.
        planner.resize(700, 22 + 600);
        planner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&planner));
    }
    PlannerItem* allDay(const QString& caption, PlanTime start, PlanTime end)
    {
        return source.addItem({}, caption, start, end, true, false, QColor(), 2);
    }
    // Returns the piece of the item's bar that lies in the week row of this cell, not just the
    // part inside the cell. The flags come back true where the item goes on in an earlier or a
    // later row.
    QRect bar(PlannerItem* item, int col, int row, bool& before, bool& after)
    {
        QRect r;
        planner.getItemRect(item, col, row, before, after, r);
        return r;
    }
};

} // namespace

// Each test builds its own planner and source, so the tests can run in any order. Dates and flags
// are read from the planner directly, while colours, text and marks are read from grabbed images
// at points worked out from columns() and bodyRect(). A slot whose name ends in _data feeds rows
// to the slot of the same name without it.
class TestMonthPlanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gridDates()
    {
        FixedClock clock(kNow);
        MonthPlanner planner;
        QCOMPARE(planner.weekStart(), wsSunday);
        // 1 May 2024 is a Wednesday, so the first row reaches back to Sunday 28 April.
        QCOMPARE(planner.startDate(), QDate(2024, 4, 28));
        planner.showMonthOf(QDate(2009, 2, 10));
        // 1 February 2009 is itself a Sunday, the case in which no days of the month before are
        // shown.
        QCOMPARE(planner.startDate(), QDate(2009, 2, 1));
        // The end date is exclusive: 42 cells from 1 February end on 14 March, and this is the day
        // after.
        QCOMPARE(planner.endDate(), QDate(2009, 3, 15));
        // Cells count on by row and then column: row 4, column 0 is 4 * 7 = 28 days after 1
        // February.
        QCOMPARE(planner.cellDate(0, 4), QDate(2009, 3, 1));
        QCOMPARE(planner.cellDate(6, 5), QDate(2009, 3, 14));

        planner.showMonthOf(QDate(2008, 3, 20));
        planner.setFirstDayOfWeek(1);
        // 1 March 2008 is a Saturday. Once weeks begin on Monday the month already shown is laid
        // out again from 25 February, which puts the leap day in column 4.
        QCOMPARE(planner.startDate(), QDate(2008, 2, 25));
        QCOMPARE(planner.cellDate(4, 0), QDate(2008, 2, 29));
        QCOMPARE(planner.cellDate(5, 0), QDate(2008, 3, 1));
        planner.setFirstDayOfWeek(9); // ignored
        QCOMPARE(planner.weekStart(), wsMonday);
        // 7 is taken as Sunday, just as 0 is, while 9 above left the Monday start as it was.
        planner.setFirstDayOfWeek(7);
        QCOMPARE(planner.weekStart(), wsSunday);

        planner.setMonth(12);
        QCOMPARE(planner.month(), 12);
        planner.setYear(2010);
        // The month set before is kept when the year changes. 1 December 2010 is a Wednesday, so
        // the grid starts on Sunday 28 November.
        QCOMPARE(planner.startDate(), QDate(2010, 11, 28));
    }

    void cellOfDate()
    {
        FixedClock clock(kNow);
        MonthPlanner planner;
        planner.showMonthOf(QDate(2009, 2, 1));
        // 9 lies outside the grid in both directions, so the checks at the end can tell that a
        // failed lookup left the variables untouched.
        int col = 9, row = 9;
        // 18 February is 17 days after the grid's first day, and 17 = 2 * 7 + 3 gives row 2,
        // column 3.
        QVERIFY(planner.getCellOfDate(col, row, QDate(2009, 2, 18)));
        QCOMPARE(col, 3);
        QCOMPARE(row, 2);
        col = 9;
        row = 9;
        // The two dates just outside the grid: the exclusive end date, and the day before the
        // first cell.
        QVERIFY(!planner.getCellOfDate(col, row, QDate(2009, 3, 15)));
        QVERIFY(!planner.getCellOfDate(col, row, QDate(2009, 1, 31)));
        QCOMPARE(col, 9);
        QCOMPARE(row, 9);
    }

    void workDays_data()
    {
        QTest::addColumn<int>("day");
        // The bit that the day number should set and then clear. 0 stands for a number that must
        // be ignored, since OR with 0 and AND with ~0 both leave the mask as it was.
        QTest::addColumn<int>("added");
        QTest::newRow("0 is Sunday") << 0 << int(WorkDayBit(wSunday));
        QTest::newRow("7 is Sunday") << 7 << int(WorkDayBit(wSunday));
        QTest::newRow("6 is Saturday") << 6 << int(WorkDayBit(wSatday));
        QTest::newRow("8 is nothing") << 8 << 0;
        QTest::newRow("-1 is nothing") << -1 << 0;
    }

    void workDays()
    {
        QFETCH(int, day);
        QFETCH(int, added);
        MonthPlanner planner;
        QCOMPARE(planner.workWeeks(), MondayToFriday);
        planner.addWorkDay(day);
        QCOMPARE(planner.workWeeks(), MondayToFriday | added);
        planner.removeWorkDay(day);
        // For Saturday this is Monday to Friday again, because the bit added above was not part of
        // the default mask.
        QCOMPARE(planner.workWeeks(), MondayToFriday & ~added);
    }

    void renderedCells()
    {
        FixedClock clock(kNow);
        MonthGrid grid;
        grid.planner.showMonthOf(QDate(2009, 2, 1));
        const QImage img = grid.planner.viewport()->grab().toImage();
        const int bodyTop = grid.planner.bodyRect().top();
        QCOMPARE(grid.planner.rowHeight(0), 100);
        // Samples a point 50 pixels right and 60 down from the cell's corner, well clear of the
        // grid lines and of the number strip at the top.
        auto cellColor = [&](int col, int row) {
            return rgb(img.pixelColor(grid.planner.columns()[col]->left + 50, bodyTop + 100 * row + 60));
        };
        // February 2009 fills rows 0 to 3 exactly, so both rows below belong to March and take the
        // colour of days outside the month.
        for (int row = 4; row < 6; ++row)
            for (int col = 0; col < 7; ++col) QCOMPARE(cellColor(col, row), QStringLiteral("(234,234,234)"));
        QCOMPARE(cellColor(1, 0), QStringLiteral("(254,254,222)")); // Monday 2 February
        QCOMPARE(cellColor(6, 0), QStringLiteral("(254,254,127)")); // Saturday 7 February
        // Making Saturday a work day must turn its cell to the work-day colour. The first image is
        // a snapshot, so a second one is needed to see it.
        grid.planner.addWorkDay(6);
        const QImage again = grid.planner.viewport()->grab().toImage();
        QCOMPARE(rgb(again.pixelColor(grid.planner.columns()[6]->left + 50, bodyTop + 60)), QStringLiteral("(254,254,222)"));
    }

    void barsOverWeekRows()
    {
        FixedClock clock(kNow);
        MonthGrid grid;
        // Friday 10 May to Tuesday 14 May: two pieces.
        PlannerItem* long1 = grid.allDay("trip", dayAt(5, 10), dayAt(5, 15));
        bool before = false, after = false;
        const QRect first = grid.bar(long1, 5, 1, before, after);
        QVERIFY(!before);
        QVERIFY(after);
        // A bar's real start is set in 3 pixels from the column and its real end 4 pixels. At a
        // cut, where the item goes on in another row, the bar runs on to the edge: 1 pixel short
        // on the right and none on the left.
        QCOMPARE(first.left(), grid.planner.columns()[5]->left + 3);
        QCOMPARE(PlannerPaint::rightOf(first), grid.planner.columns()[6]->right - 1);
        const QRect second = grid.bar(long1, 0, 2, before, after);
        QVERIFY(before);
        QVERIFY(!after);
        QCOMPARE(second.left(), grid.planner.columns()[0]->left);
        QCOMPARE(PlannerPaint::rightOf(second), grid.planner.columns()[2]->right - 4);
        // Both pieces are drawn, framed in teal, up to the row's edge and from it.
        const QImage img = grid.planner.viewport()->grab().toImage();
        const QColor teal(0, 128, 128);
        // rightOf() is one past the bar's last pixel, hence the - 1 to land on the frame.
        QCOMPARE(img.pixelColor(PlannerPaint::rightOf(first) - 1, first.center().y()), teal);
        QCOMPARE(img.pixelColor(first.left(), first.center().y()), teal);
        QCOMPARE(img.pixelColor(second.left(), second.center().y()), teal);
        QCOMPARE(img.pixelColor(PlannerPaint::rightOf(second) - 1, second.center().y()), teal);

        // Wednesday 15 to Saturday 18 May ends on the row's last day.
        PlannerItem* ends = grid.allDay("course", dayAt(5, 15), dayAt(5, 19));
        // Asked for at its last cell, Saturday, the bar still comes back whole from Wednesday. The
        // exclusive end on 19 May would fall in the next row, yet it must not count as going on
        // there.
        const QRect bar = grid.bar(ends, 6, 2, before, after);
        QVERIFY(!after);
        QCOMPARE(PlannerPaint::rightOf(bar), grid.planner.columns()[6]->right - 4);
        const int y = bar.center().y();
        QCOMPARE(grid.planner.getHitZone(ends, QPoint(PlannerPaint::rightOf(bar) - 1, y)), 3);
        QCOMPARE(grid.planner.getHitZone(ends, QPoint(bar.left() + 1, y)), 1);
        QCOMPARE(grid.planner.getHitZone(ends, QPoint(bar.center().x(), y)), 6);
        // The right edge of the trip's first piece is a cut and not the item's end, so it gives
        // the same zone as the middle of a bar and cannot be used for resizing.
        QCOMPARE(grid.planner.getHitZone(long1, QPoint(PlannerPaint::rightOf(first) - 1, first.center().y())), 6);
    }

    void timedItemsNeverCoverAllDayBars()
    {
        FixedClock clock(kNow);
        MonthGrid grid;
        // Monday-Tuesday and Tuesday all-day, a later all-day Friday, and a
        // timed item on Tuesday: the timed bar gets a line of its own.
        grid.allDay("a", dayAt(5, 13), dayAt(5, 15));
        PlannerItem* b = grid.allDay("b", dayAt(5, 14), dayAt(5, 15));
        grid.allDay("c", dayAt(5, 17), dayAt(5, 18));
        PlannerItem* t = grid.source.addItem({}, "t", PlanTime::at(2024, 5, 14, 9, 0), PlanTime::at(2024, 5, 14, 10, 0),
                                             false, false, QColor(), 2);
        bool before = false, after = false;
        const QRect rb = grid.bar(b, 2, 2, before, after);
        const QRect rt = grid.bar(t, 2, 2, before, after);
        // An empty rectangle intersects nothing, so without this check the next one would pass for
        // a bar that has no place at all.
        QVERIFY(rb.width() > 0 && rt.width() > 0);
        QVERIFY2(!rb.intersects(rt), qPrintable(QStringLiteral("%1 %2").arg(rb.top()).arg(rt.top())));
        // Tuesday's lines are a, b and then t, and a line is 20 pixels high.
        QCOMPARE(rt.top() - rb.top(), 20); // the next line
    }

    void fullCellsHaveMore()
    {
        FixedClock clock(kNow);
        MonthGrid grid;
        QList<PlannerItem*> items;
        for (int i = 0; i < 5; ++i) items << grid.allDay(QString::number(i), dayAt(5, 21), dayAt(5, 22));
        // The flag is set by painting, so before the first grab it is still false although the
        // cell already holds too many items.
        QVERIFY(!grid.planner.cellHasMore(2, 3));
        const QImage img = grid.planner.viewport()->grab().toImage();
        QVERIFY(grid.planner.cellHasMore(2, 3));
        QVERIFY(!grid.planner.cellHasMore(3, 3));
        // Column 7 lies outside the grid and answers false.
        QVERIFY(!grid.planner.cellHasMore(7, 3));
        // Four lines fit in a row of 100 pixels; the fifth item is the mark.
        const int bodyTop = grid.planner.bodyRect().top();
        const int rowBottom = bodyTop + 400;
        bool before = false, after = false;
        int drawn = 0;
        for (PlannerItem* item : items) {
            const QRect r = grid.bar(item, 2, 3, before, after);
            // The item left out still gets a rectangle from getItemRect, but one that does not end
            // above the row's bottom. That is how drawn bars are told from the rest.
            if (PlannerPaint::bottomOf(r) < rowBottom) ++drawn;
        }
        QCOMPARE(drawn, 4);
        const int markLeft = grid.planner.columns()[2]->left + 3;
        QCOMPARE(rgb(img.pixelColor(markLeft + 3, rowBottom - 9 + 4)), QStringLiteral("(160,0,0)"));
        // The owner hit-tests the mark where it was drawn: the arrow and,
        // beside it, the count of the items left out.
        const QRect mark = grid.planner.moreMarkRect(2, 3);
        // The arrow takes the first 15 pixels of the mark and the count takes what follows, which
        // is why the mark must be wider than 15.
        QCOMPARE(PlannerPaint::moreArrowRect(mark, false), QRect(markLeft, rowBottom - 9, 15, 8));
        QCOMPARE(mark.topLeft(), QPoint(markLeft, rowBottom - 9));
        QVERIFY(mark.width() > 15);
        QCOMPARE(grid.planner.moreCount(2, 3), 1);
        QCOMPARE(grid.planner.moreCount(3, 3), 0);
        QVERIFY(grid.planner.moreMarkRect(3, 3).isEmpty());
        // The count is drawn beside the arrow, as the text "+1" of the mark's font.
        const auto countPixels = [&mark](const QImage& shot) {
            QImage text(mark.width() - 15, mark.height(), QImage::Format_RGB32);
            for (int y = 0; y < text.height(); ++y)
                for (int x = 0; x < text.width(); ++x) text.setPixel(x, y, shot.pixel(mark.left() + 15 + x, mark.top() + y));
            int red = 0;
            for (int y = 0; y < text.height(); ++y)
                for (int x = 0; x < text.width(); ++x) red += QColor(text.pixel(x, y)).red() > 120 && QColor(text.pixel(x, y)).green() < 90;
            return red;
        };
        QVERIFY(countPixels(img) > 3);
        // Two more: "+3".
        items << grid.allDay(QStringLiteral("5"), dayAt(5, 21), dayAt(5, 22))
              << grid.allDay(QStringLiteral("6"), dayAt(5, 21), dayAt(5, 22));
        const QImage three = grid.planner.viewport()->grab().toImage();
        // Seven items less the four that fit.
        QCOMPARE(grid.planner.moreCount(2, 3), 3);
        QVERIFY(countPixels(three) > 3);
        QVERIFY(three.copy(mark) != img.copy(mark)); // "+1" became "+3"
        // Taking the pointers off the list as the items are destroyed makes items.last() below the
        // fifth item, which is still alive.
        items.takeLast()->destroy();
        items.takeLast()->destroy();
        // Fewer items: the flag goes at the next paint.
        items.last()->destroy();
        // The image is not needed. The grab is there for its paint, which works out the flag and
        // the count afresh.
        grid.planner.viewport()->grab();
        QVERIFY(!grid.planner.cellHasMore(2, 3));
        QCOMPARE(grid.planner.moreCount(2, 3), 0);
    }

    void timedBarCaption()
    {
        FixedClock clock(kNow);
        MonthGrid grid;
        PlannerItem* item = grid.source.addItem({}, "dentist", PlanTime::at(2024, 5, 21, 9, 30),
                                                PlanTime::at(2024, 5, 21, 10, 0), false, false, QColor(), 2);
        const int ave = grid.planner.aveCharWidth();
        // The start time is put before the caption only when the width is more than nine average
        // characters. At exactly nine it is dropped.
        QCOMPARE(grid.planner.barCaption(item, 9 * ave + 1), QStringLiteral("09:30 dentist"));
        QCOMPARE(grid.planner.barCaption(item, 9 * ave), QStringLiteral("dentist"));
        bool before = false, after = false;
        const QRect bar = grid.bar(item, 2, 3, before, after);
        // The hit tests below need a bar wide enough to show the time, since without it there is
        // no prefix to grip.
        QVERIFY(bar.width() > 9 * ave);
        // The time prefix is the move grip.
        QCOMPARE(grid.planner.getHitZone(item, QPoint(bar.left() + 2, bar.center().y())), 5);
        QCOMPARE(grid.planner.getHitZone(item, QPoint(bar.left() + 6 * ave + 1, bar.center().y())), 6);
        QCOMPARE(grid.planner.getHitZone(item, QPoint(bar.left() + 2, bar.top() - 2)), 0);
    }

    // A bar's text is centred in a bar over whole days (all day, or over
    // several days) when it fits; otherwise, as in a timed bar of one day,
    // it runs from the bar's leading edge.
    void barTextPlacement_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("centred");
        QTest::newRow("all day, fits") << "ab" << true << 1 << true;
        QTest::newRow("all day, too long") << "a caption far too long for its bar" << true << 1 << false;
        QTest::newRow("timed, one day") << "ab" << false << 1 << false;
        QTest::newRow("timed over two days, fits") << "ab" << false << 2 << true;
        QTest::newRow("timed over two days, too long") << "a caption far too long for the two days of its bar"
                                                        << false << 2 << false;
    }
    void barTextPlacement()
    {
        QFETCH(QString, caption);
        QFETCH(bool, allDay);
        QFETCH(int, days);
        QFETCH(bool, centred);
        FixedClock clock(kNow);
        MonthGrid grid;
        // From Tuesday 21 May (third column of the fourth row).
        const PlanTime start = allDay ? dayAt(5, 21) : PlanTime::at(2024, 5, 21, 9, 0);
        // Both forms cover the given number of days but end differently. For one day the all-day
        // item ends at midnight on 22 May, the exclusive end, while the timed one ends at 10:00 on
        // 21 May itself.
        const PlanTime end = allDay ? dayAt(5, 21 + days) : PlanTime::at(2024, 5, 20 + days, 10, 0);
        PlannerItem* item = grid.source.addItem({}, caption, start, end, allDay, false, QColor(), 2);
        bool before = false, after = false;
        const QRect bar = grid.bar(item, 2, 3, before, after);
        QVERIFY(bar.width() > 0);
        const QImage img = grid.planner.viewport()->grab().toImage();
        // The first and last columns inside the frame with a dark text pixel.
        int first = -1, last = -1;
        // One dark pixel is enough for a column, so the break leaves just the inner loop. The
        // first hit sets the left end of the text once and later hits move the right end along.
        for (int x = bar.left() + 1; x < PlannerPaint::rightOf(bar) - 1; ++x)
            for (int y = bar.top() + 1; y < PlannerPaint::bottomOf(bar) - 1; ++y) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() < 100 && c.green() < 100 && c.blue() < 100) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        QVERIFY(first >= 0);
        const int leading = first - bar.left(), trailing = PlannerPaint::rightOf(bar) - 1 - last;
        const QString gaps = QStringLiteral("%1 | %2").arg(leading).arg(trailing);
        if (centred) {
            // Near-equal gaps alone would also fit a text that fills the bar, so the leading gap
            // must be more than 6 as well.
            QVERIFY2(leading > 6 && qAbs(leading - trailing) <= 3, qPrintable(gaps));
        } else {
            QVERIFY2(leading <= 20, qPrintable(gaps));
            // A short text leaves clearly more room behind it than before it. A long one runs up
            // to the bar's end, leaving 6 pixels at most.
            QVERIFY2(leading + 6 < trailing || trailing <= 6, qPrintable(gaps));
        }
    }

    void weekdayNames_data()
    {
        QTest::addColumn<int>("charsPerColumn");
        QTest::addColumn<int>("weekStart");
        // The names expected in columns 0, 1 and 6.
        QTest::addColumn<QStringList>("names");
        QTest::newRow("wide from Sunday") << 14 << 0 << QStringList{"星期日", "星期一", "星期六"};
        QTest::newRow("narrow from Sunday") << 10 << 0 << QStringList{"周日", "周一", "周六"};
        QTest::newRow("narrow from Monday") << 6 << 1 << QStringList{"周一", "周二", "周日"};
    }

    void weekdayNames()
    {
        QFETCH(int, charsPerColumn);
        QFETCH(int, weekStart);
        QFETCH(QStringList, names);
        FixedClock clock(kNow);
        MonthPlanner planner;
        planner.setBorderStyle(bsNone);
        planner.setFirstDayOfWeek(weekStart);
        // Gives each of the seven columns a width of charsPerColumn average characters, the
        // measure by which the header picks the long or the short names.
        planner.resize(7 * charsPerColumn * planner.aveCharWidth(), 400);
        planner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&planner));
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // the macro's arguments.
        QCOMPARE((QStringList{planner.headerDayName(0), planner.headerDayName(1), planner.headerDayName(6)}), names);
    }

    void lunarLabels()
    {
        FixedClock clock(kNow);
        MonthGrid grid;
        grid.planner.setShowChinaDate(true);
        const QImage img = grid.planner.viewport()->grab().toImage();
        // 20 May 2024 is 小满 (a solar term): red text in its number strip.
        int kind = -1;
        QCOMPARE(LunarCellLabel(QDate(2024, 5, 20), kind), QString::fromUtf8("小满"));
        QCOMPARE(kind, 0);
        // 20 May is a Monday, in column 1 of row 3, so its cell starts 300 pixels below the body's
        // top. The strip begins one pixel in, past the grid line.
        const QRect strip(grid.planner.columns()[1]->left + 1, grid.planner.bodyRect().top() + 300 + 1, 60, 16);
        bool red = false;
        // bottom() and right() of a QRect are its last pixels, hence <=. Both loops stop at the
        // first red pixel.
        for (int y = strip.top(); y <= strip.bottom() && !red; ++y)
            for (int x = strip.left(); x <= strip.right() && !red; ++x) {
                const QColor c = img.pixelColor(x, y);
                red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        QVERIFY(red);
    }
};

QM_TEST_MAIN(TestMonthPlanner)
#include "tst_monthplanner.moc"
