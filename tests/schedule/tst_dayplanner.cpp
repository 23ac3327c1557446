// The day planner (time grid): the days a view mode shows, where items go
// (columns, lanes, the all-day band), the time scale and working hours, and
// the grid as it is painted.
#include "support/FixedClock.h"
#include "support/TestMain.h"

#include "core/LunarCalendar.h"
#include "schedule/PlannerError.h"
#include "schedule/PlannerPaint.h"
#include "schedule/DayPlanner.h"
#include "schedule/PlannerLayout.h"
#include "schedule/PlannerItem.h"
#include "schedule/ScheduleItemSource.h"

#include <QPainter>
#include <QSignalSpy>

// Drives a DayPlanner over a ScheduleItemSource and checks the result in its columns, rows and
// rectangles, and in single pixels of a grabbed image. Each test fixes the clock before it builds
// a planner, because a new planner takes its first date from today. Items are added to the source
// and show up in the planner without a refresh call. The tests count on the default scale of
// half-hour rows, each 22 pixels high, so a row number is twice the hour: 09:00 is row 18.
Q_DECLARE_METATYPE(DayViewMode)
Q_DECLARE_METATYPE(PlannerWeekStart)
Q_DECLARE_METATYPE(PlannerTimeScale)

namespace {

const QDateTime kNow(QDate(2024, 5, 15), QTime(8, 0)); // a Wednesday

// Takes the day apart from the clock time, so an end at midnight is written as 00:00 of the
// following day.
PlanTime at(const QDate& day, int hour, int minute) { return PlanTime::of(day, QTime(hour, minute)); }

// Adds an item with no resource that is not an all-day item. The closing 2 is the busy status,
// which renderedDayGrid reads back and sees as a blue strip.
PlannerItem* addTimed(PlannerItemSource& s, const QString& caption, PlanTime start, PlanTime end)
{
    return s.addItem(QString(), caption, start, end, false, false, QColor(), 2);
}

// A day planner on a source, shown at a size whose body holds `rows` rows.
struct DayGrid {
    // Declared before the planner, so it is destroyed after it: the planner never holds a source
    // that is already gone.
    ScheduleItemSource source;
    DayPlanner planner;
    explicit DayGrid(int rows = 20, int width = 500)
    {
        planner.setBorderStyle(bsNone);
        planner.setSource(&source);
        planner.setDate(kNow.date());
        // Each row takes 22 pixels and the other 52 go to what lies above the body. With rows = 20
        // the height is 492. The row count matters to tests of the top row, since it limits how
        // far the grid can scroll.
        planner.resize(width, 22 + 30 + rows * 22);
        planner.show();
        // A failing QVERIFY returns from this constructor only; the test that built the grid is
        // marked as failed but runs on.
        QVERIFY(QTest::qWaitForWindowExposed(&planner));
    }
    // Grabs the viewport, not the whole control, so that the image shares its coordinates with
    // bodyRect, sideRect, headerRect and the item rectangles. Every call paints afresh, which also
    // runs drawItemHook when one is set.
    QImage grab() { return planner.viewport()->grab().toImage(); }
    // The caller has to name the column and the row the item starts in, for example column 0 and
    // row 18 for 09:00. The before and after flags are required by the call but dropped here.
    QRect rectOf(PlannerItem* item, int col, int row)
    {
        bool before = false, after = false;
        QRect r;
        planner.getItemRect(item, col, row, before, after, r);
        return r;
    }
};

// Gives colours as text, so that a failed comparison prints both values in readable form. Alpha is
// left out.
QString rgb(const QColor& c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

} // namespace

// Qt Test runs the private slots as tests, and a slot named like another with _data at the end
// supplies that test's rows.
class TestDayPlanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected first day is the start of the period that holds the date, not the date itself.
    // The rows sit on the edges: a date on the last day of its week, on the first, or outside the
    // days shown.
    void viewModes_data()
    {
        QTest::addColumn<DayViewMode>("mode");
        QTest::addColumn<PlannerWeekStart>("weekStart");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<int>("days");
        // The five days run on from the week start without skipping the weekend: Sunday 12 to
        // Thursday 16 May.
        QTest::newRow("work week from Sunday on a Wednesday")
            << vmWorkWeek << wsSunday << QDate(2024, 5, 15) << QDate(2024, 5, 12) << 5;
        // Sunday closes the week begun on Monday 13 May, so the planner shows the 13th to the 17th
        // and the date asked for is not among them.
        QTest::newRow("work week from Monday on a Sunday")
            << vmWorkWeek << wsMonday << QDate(2024, 5, 19) << QDate(2024, 5, 13) << 5;
        QTest::newRow("long work week on a Saturday")
            << vmLongWorkWeek << wsMonday << QDate(2024, 5, 18) << QDate(2024, 5, 13) << 6;
        QTest::newRow("week from Sunday on a Saturday")
            << vmWeek << wsSunday << QDate(2024, 5, 18) << QDate(2024, 5, 12) << 7;
        QTest::newRow("week from Saturday on a Saturday")
            << vmWeek << wsSatday << QDate(2024, 5, 18) << QDate(2024, 5, 18) << 7;
        // The month view starts on the 1st whatever the week start is, and a leap year gives it 29
        // columns.
        QTest::newRow("timetable of February 2008")
            << vmMonth << wsMonday << QDate(2008, 2, 10) << QDate(2008, 2, 1) << 29;
        QTest::newRow("one day") << vmOneDay << wsMonday << QDate(2024, 5, 15) << QDate(2024, 5, 15) << 1;
    }

    void viewModes()
    {
        QFETCH(DayViewMode, mode);
        QFETCH(PlannerWeekStart, weekStart);
        QFETCH(QDate, date);
        QFETCH(int, days);
        FixedClock clock(kNow);
        DayPlanner planner;
        planner.setWeekStart(weekStart);
        planner.setViewMode(mode);
        planner.setDate(date);
        // After setDate, date() returns the first day shown. QTEST compares it with the column
        // "first" of the current row.
        QTEST(planner.date(), "first");
        QCOMPARE(planner.dayCount(), days);
        QCOMPARE(planner.columns().size(), days);
        QCOMPARE(planner.columnDate(days - 1), planner.date().addDays(days - 1));
    }

    // An explicit day count has no place in a week view, so setting one must also change the mode.
    void dayCountSwitchesToDays()
    {
        FixedClock clock(kNow);
        DayPlanner planner;
        planner.setViewMode(vmWeek);
        planner.setDayCount(3);
        QCOMPARE(planner.viewMode(), vmDays);
        QCOMPARE(planner.columns().size(), 3);
    }

    void firstDayOfWeek()
    {
        FixedClock clock(kNow);
        DayPlanner planner;
        planner.setViewMode(vmWeek);
        planner.setFirstDayOfWeek(7); // 7 mod 7: Sunday
        QCOMPARE(planner.weekStart(), wsSunday);
        // No date was set, so the week is the one around the clock's Wednesday, 15 May.
        QCOMPARE(planner.date(), QDate(2024, 5, 12));
        planner.setFirstDayOfWeek(-2);
        QCOMPARE(planner.weekStart(), wsSunday);
        planner.setFirstDayOfWeek(3); // the Wednesday week holding Sunday 12 May
        // The new week is worked out from the first day shown, now 12 May, and not from today.
        // Starting from today would give 15 May, itself a Wednesday.
        QCOMPARE(planner.date(), QDate(2024, 5, 8));
    }

    void shownRangeIsRequested()
    {
        FixedClock clock(kNow);
        ScheduleItemSource source;
        QList<QPair<int, int>> asked;
        // Connected before setSource, since attaching the source already triggers the first
        // request. The lambda keeps only the day numbers, which is enough within a single month.
        connect(&source, &PlannerItemSource::onRequestItems,
                [&asked](PlanTime s, PlanTime e) { asked.append({s.date().day(), e.date().day()}); });
        DayPlanner planner;
        planner.setSource(&source);
        planner.setViewMode(vmWeek);
        // The day shown first, then the rest of its week, in the parts not
        // asked for before.
        QCOMPARE(asked, (QList<QPair<int, int>>{{15, 16}, {13, 15}, {16, 20}}));
    }

    // Item a ends at 10:00 just as c begins, so the two do not overlap and can share a lane. Item
    // b, from 09:30 to 11:00, overlaps both and needs the second one.
    void placement()
    {
        FixedClock clock(kNow);
        DayGrid grid;
        const QDate day = kNow.date();
        PlannerItem* late = addTimed(grid.source, "late", at(day, 23, 0), at(day.addDays(1), 0, 0));
        PlannerItem* a = addTimed(grid.source, "a", at(day, 9, 0), at(day, 10, 0));
        PlannerItem* b = addTimed(grid.source, "b", at(day, 9, 30), at(day, 11, 0));
        PlannerItem* c = addTimed(grid.source, "c", at(day, 10, 0), at(day, 10, 30));
        // Ending at midnight of the next day: the band, not the column.
        QVERIFY(grid.planner.allDayItems(0)->find(late));
        QVERIFY(!grid.planner.columnItems(0)->find(late));
        // a and b in two lanes of half the column width; c back in lane 0.
        const PlannerColumn* col = grid.planner.columns()[0];
        // Two pixels of the column are set aside before it is halved, and each item is drawn three
        // pixels narrower than its lane.
        const int lane = (col->right - col->left - 2) / 2;
        const QRect ra = grid.rectOf(a, 0, 18);
        const QRect rb = grid.rectOf(b, 0, 19);
        const QRect rc = grid.rectOf(c, 0, 20);
        QCOMPARE(ra.left(), col->left);
        QCOMPARE(ra.width(), lane - 3);
        QCOMPARE(rb.left(), col->left + lane);
        QCOMPARE(rb.width(), lane - 3);
        QCOMPARE(rc.left(), col->left);
        // The single line is taken by "late", the only item in the band.
        QCOMPARE(grid.planner.allDayLines(), 1);
    }

    void overlappingBandItemsTakeLines()
    {
        FixedClock clock(kNow);
        DayGrid grid;
        grid.planner.setViewMode(vmWeek);
        const QDate mon(2024, 5, 13);
        // End dates are exclusive: "one" covers 13 to 15 May and "two" only the 14th. They meet on
        // that day, so the band needs two lines.
        grid.source.addItem({}, "one", PlanTime::fromDate(mon), PlanTime::fromDate(mon.addDays(3)), true, false, QColor(), 2);
        grid.source.addItem({}, "two", PlanTime::fromDate(mon.addDays(1)), PlanTime::fromDate(mon.addDays(2)), true, false,
                            QColor(), 2);
        QCOMPARE(grid.planner.allDayLines(), 2);
    }

    // The items stay in the source; the filter without the all-day flag only hides them. The band
    // then shrinks from three lines to one, not to zero.
    void bandStaysOneEmptyLineWithoutAllDayFilter()
    {
        FixedClock clock(kNow);
        DayGrid grid;
        const QDate day = kNow.date();
        for (int i = 0; i < 3; ++i)
            grid.source.addItem({}, QString::number(i), PlanTime::fromDate(day), PlanTime::fromDate(day.addDays(1)), true,
                                false, QColor(), 2);
        QCOMPARE(grid.planner.allDayLines(), 3);
        grid.planner.setFilter(flNormal | flPrivate);
        QCOMPARE(grid.planner.allDayLines(), 1);
        QCOMPARE(grid.planner.allDayItems(0)->count(), 0);
    }

    // The row count is the 1440 minutes of a day divided by the slot: 96, 24 or 72. Below the hour
    // scale the labels carry minutes alone and the side is wider, 10 characters against 8.
    void timeScaleLabels_data()
    {
        QTest::addColumn<PlannerTimeScale>("scale");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("sideChars");
        QTest::addColumn<QStringList>("firstLabels");
        QTest::newRow("15 minutes") << ts15Minutes << 96 << 10 << QStringList{"00", "15", "30", "45", "00"};
        QTest::newRow("one hour") << ts1Hour << 24 << 8 << QStringList{"00:00", "01:00", "02:00", "03:00", "04:00"};
        QTest::newRow("20 minutes") << ts20Minutes << 72 << 10 << QStringList{"00", "20", "40", "00", "20"};
    }

    void timeScaleLabels()
    {
        QFETCH(PlannerTimeScale, scale);
        QFETCH(QStringList, firstLabels);
        FixedClock clock(kNow);
        DayPlanner planner;
        planner.setTimeScale(scale);
        QTEST(planner.rowCount(), "rows");
        QTEST(planner.sideChars(), "sideChars");
        QStringList got;
        for (int row = 0; row < 5; ++row) got << planner.sideLabel(row);
        QCOMPARE(got, firstLabels);
        // The row of 08:00 is 480 minutes over the slot length: 32, 8 or 24. It starts a full hour
        // on each scale, so the finer ones show "00".
        QCOMPARE(planner.sideLabel(8 * 60 / DayPlanner::slotMinutes(scale)),
                 scale == ts1Hour ? QStringLiteral("08:00") : QStringLiteral("00"));
    }

    void bigHourNumbersOnlyBelowHourScale()
    {
        FixedClock clock(QDateTime(QDate(2024, 5, 20), QTime(3, 0))); // today not shown: no time band
        DayGrid grid;
        // Reads the side rectangle anew on each call, because its width changes with the time
        // scale. QRect's right() and bottom() are the last pixels inside, hence the <= in the
        // loops.
        auto darkPixels = [&grid] {
            const QImage img = grid.grab();
            const QRect side = grid.planner.sideRect();
            const int ave = grid.planner.aveCharWidth();
            // Left of the small labels (at most 7 average characters wide at
            // the body's edge): only the big hour numbers reach there.
            const QRect box(side.left(), side.top(), side.width() - 7 * ave, side.height());
            int n = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (qGray(img.pixel(x, y)) < 100) ++n;
            return n;
        };
        grid.planner.setTimeScale(ts15Minutes);
        // Only a lower limit, as the exact number of dark pixels depends on the font.
        QVERIFY(darkPixels() > 50);
        grid.planner.setTimeScale(ts1Hour);
        QCOMPARE(darkPixels(), 0);
    }

    void activeDayHours()
    {
        FixedClock clock(kNow);
        DayGrid tall(10);
        tall.planner.setActiveDayStart(QTime(18, 0));
        QCOMPARE(tall.planner.activeDayStart(), QTime(18, 0));
        // A start later than the current end pulls the end along, so the end is never before the
        // start.
        QCOMPARE(tall.planner.activeDayEnd(), QTime(18, 0));
        // 18:00 is row 36 of 48. With ten rows in view the top row can go up to 38, so the grid
        // scrolls all the way.
        QCOMPARE(tall.planner.topRow(), 36);

        DayGrid grid(20);
        grid.planner.setActiveDayStart(QTime(18, 0));
        // With twenty rows in view the last possible top row is 48 - 20 = 28, which is 14:00.
        QCOMPARE(grid.planner.topRow(), 28); // as far as the grid allows

        try {
            grid.planner.setActiveDayEnd(QTime(17, 0));
            QFAIL("no exception");
        } catch (const PlannerError& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("ActiveDayEnd cannot be smaller than ActiveDayStart"));
        }
        // The refused call must leave the old value in place.
        QCOMPARE(grid.planner.activeDayEnd(), QTime(18, 0));
        grid.planner.setActiveDayEnd(QTime(20, 0));
        QCOMPARE(grid.planner.activeDayEnd(), QTime(20, 0));
    }

    void renderedDayGrid()
    {
        FixedClock clock(kNow);
        DayGrid grid(20, 400);
        const QDate day = kNow.date();
        PlannerItem* item = addTimed(grid.source, "meeting", at(day, 9, 0), at(day, 10, 0));
        QCOMPARE(item->busyStatus(), 2);
        // Puts 08:00 at the top. Body row n then starts at 22 * (n - 16) pixels, the base of all
        // offsets below.
        grid.planner.setTopRow(16);
        QCOMPARE(grid.planner.topRow(), 16);
        const QImage img = grid.grab();
        const QRect body = grid.planner.bodyRect();
        const QRect r = grid.rectOf(item, 0, 18);
        // The item starts two rows down, 2 * 22 = 44. Its two rows reach to pixel 87, but its gray
        // frame closes at 86, one pixel short of the next row.
        QCOMPARE(r.top(), body.top() + 44);
        QCOMPARE(PlannerPaint::bottomOf(r), body.top() + 87);
        // Far enough from the left edge to meet the frame and not the status strip.
        const int x = r.left() + 20;
        const QString gray = QStringLiteral("(128,128,128)");
        QCOMPARE(rgb(img.pixelColor(x, body.top() + 44)), gray);
        QCOMPARE(rgb(img.pixelColor(x, body.top() + 86)), gray);
        QVERIFY(rgb(img.pixelColor(x, body.top() + 43)) != gray);
        // The status strip down the item's leading edge is blue.
        QCOMPARE(rgb(img.pixelColor(r.left() + 2, body.top() + 60)), QStringLiteral("(0,0,255)"));
        // Working hours 08:00-17:00 on yellow; the slot after them is gray.
        const int cellX = grid.planner.columns()[0]->left + 10;
        // Row 20 is 10:00, the first slot free again after the meeting. Row 34 is 17:00, already
        // outside the working hours, and row 33 is 16:30, the last slot inside them.
        QCOMPARE(rgb(img.pixelColor(cellX, body.top() + 22 * (20 - 16) + 5)), QStringLiteral("(254,254,222)"));
        QCOMPARE(rgb(img.pixelColor(cellX, body.top() + 22 * (34 - 16) + 5)), QStringLiteral("(234,234,234)"));
        QCOMPARE(rgb(img.pixelColor(cellX, body.top() + 22 * (33 - 16) + 5)), QStringLiteral("(254,254,222)"));
        // One column: the header ends with the lunar date of the day.
        const QString header = grid.planner.headerDateText(0);
        QVERIFY2(header.endsWith(QStringLiteral(" 农历 ") + LunarDateText(day)), qPrintable(header));
        // Today's header runs from teal at the top to white.
        const QColor teal = img.pixelColor(grid.planner.columns()[0]->left + 3, grid.planner.headerRect().top() + 3);
        // Ranges instead of an exact colour, since the sample lies three pixels into the gradient.
        // The same spot is read again once today has left the view.
        QVERIFY2(teal.red() < 40 && teal.green() > 110 && teal.green() < 150 && teal.blue() > 110, qPrintable(rgb(teal)));
        grid.planner.setDate(day.addDays(1));
        const QColor plain =
            grid.grab().pixelColor(grid.planner.columns()[0]->left + 3, grid.planner.headerRect().top() + 3);
        QVERIFY2(plain.red() > 150, qPrintable(rgb(plain)));
    }

    void currentTimeInTheScale()
    {
        FixedClock clock(QDateTime(kNow.date(), QTime(9, 25)));
        DayGrid grid(20, 400);
        grid.planner.setTopRow(16);
        const QRect side = grid.planner.sideRect();
        const int x = PlannerPaint::rightOf(side) - 3;
        // The ten minutes from 09:20: the third ten-minute step of the
        // 09:00 row, two rows below the top.
        const int top = side.top() + 2 * 22 + (2 * 22 / 6) * 2;
        const auto yellow = [](const QColor& c) { return c.red() > 240 && c.green() > 240 && c.blue() < 80; };
        QImage img = grid.grab();
        QVERIFY2(yellow(img.pixelColor(x, top)), qPrintable(rgb(img.pixelColor(x, top))));
        // The pixels just above the band and one step below its top must not be yellow, which pins
        // both its place and its height.
        QVERIFY(!yellow(img.pixelColor(x, top - 1)));
        QVERIFY(!yellow(img.pixelColor(x, top + 2 * 22 / 6)));
        grid.planner.setDate(kNow.date().addDays(1)); // today not shown: no band
        img = grid.grab();
        QVERIFY(!yellow(img.pixelColor(x, top)));
    }

    void customDrawing()
    {
        FixedClock clock(kNow);
        DayGrid grid(20, 400);
        const QDate day = kNow.date();
        PlannerItem* item = addTimed(grid.source, "meeting", at(day, 9, 0), at(day, 10, 0));
        grid.planner.setTopRow(16);
        const QRect r = grid.rectOf(item, 0, 18);
        const QPoint strip(r.left() + 2, r.center().y());
        QList<PlannerItem*> asked;
        bool drawIt = true;
        // Captures drawIt and asked by reference, so the test can change the answer between two
        // grabs without setting the hook again.
        grid.planner.drawItemHook = [&](BasePlanner*, PlannerItem* it, QPainter& p, const QRect& itemRect, bool, bool,
                                      bool, bool, const QRect&, bool& drawn) {
            asked << it;
            p.fillRect(itemRect, Qt::green);
            drawn = drawIt;
        };
        QCOMPARE(rgb(grid.grab().pixelColor(strip)), QStringLiteral("(0,255,0)"));
        // Checked before the second grab, because every painting adds to the list. One entry means
        // the item was offered once.
        QCOMPARE(asked, QList<PlannerItem*>{item});
        drawIt = false; // the handler leaves the drawing to the grid after all
        QCOMPARE(rgb(grid.grab().pixelColor(strip)), QStringLiteral("(0,0,255)"));
    }

    void errorsStopAtTheEventBoundary()
    {
        FixedClock clock(kNow);
        DayGrid grid(20, 400);
        addTimed(grid.source, "meeting", at(kNow.date(), 9, 0), at(kNow.date(), 10, 0));
        grid.planner.setTopRow(16);
        grid.planner.drawItemHook = [](BasePlanner*, PlannerItem*, QPainter&, const QRect&, bool, bool, bool, bool,
                                     const QRect&, bool&) { throw PlannerError("Value must be 0 or larger"); };
        // Must come before the grab that triggers the warning. Qt Test also fails the test if the
        // message does not arrive, so this proves that the error was caught and reported.
        QTest::ignoreMessage(QtWarningMsg, "planner: Value must be 0 or larger");
        grid.grab();
        grid.planner.drawItemHook = nullptr;
        QVERIFY(!grid.grab().isNull()); // the control goes on working
    }

    // As the column narrows, the header first shortens the weekday, then drops the month and last
    // the weekday, down to the bare day number.
    void headerPatterns_data()
    {
        QTest::addColumn<int>("charsPerColumn");
        QTest::addColumn<QString>("text");
        QTest::newRow("wide") << 40 << QString::fromUtf8("星期三 15 五月");
        QTest::newRow("medium") << 30 << QString::fromUtf8("周三 15 五月");
        QTest::newRow("narrow") << 12 << QString::fromUtf8("周三 15");
        QTest::newRow("very narrow") << 6 << QStringLiteral("15");
    }

    void headerPatterns()
    {
        QFETCH(int, charsPerColumn);
        FixedClock clock(kNow);
        ScheduleItemSource source;
        DayPlanner planner;
        planner.setBorderStyle(bsNone);
        // Two days, because a single column would add the lunar date to the header.
        planner.setDayCount(2);
        planner.setDate(QDate(2024, 5, 15));
        const int ave = planner.aveCharWidth();
        const int side = planner.sideChars() * ave + 6;
        // The width is built from the planner's own average character width, so the cases hold for
        // any font. The 48 rows need 1056 of the 1200 pixels; a scroll bar would take width from
        // the columns.
        planner.resize(side + 2 * charsPerColumn * ave + 1, 1200); // tall enough for no scroll bar
        planner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&planner));
        QTEST(planner.headerDateText(0), "text");
    }

    void groupedColumnsByResource()
    {
        FixedClock clock(kNow);
        ScheduleItemSource source;
        DayPlanner planner;
        planner.setSource(&source);
        planner.setDayCount(2);
        PlannerResource* anna = planner.resources().add();
        anna->setName("Anna");
        anna->setColor(Qt::green);
        planner.resources().add()->setName("Ben");
        // Two resources times two days. Grouped by resource the columns are Anna 15, Anna 16, Ben
        // 15, Ben 16, and the header gets a second line.
        QCOMPARE(planner.columns().size(), 4);
        QCOMPARE(planner.headerLines(), 2);
        QCOMPARE(planner.getCellResource(1, 0)->name(), QStringLiteral("Anna"));
        QCOMPARE(planner.getCellResource(2, 0)->name(), QStringLiteral("Ben"));
        QCOMPARE(planner.columnDate(2), QDate(2024, 5, 15));
        QCOMPARE(planner.columns()[0]->backColor(), QColor(Qt::green));
        const QDate day = kNow.date();
        PlannerItem* benItem = source.addItem("Ben", "b", at(day, 9, 0), at(day, 10, 0), false, false, QColor(), 2);
        // No resource has this name, so the item appears neither in Anna's column nor in Ben's for
        // that day.
        source.addItem("Nobody", "n", at(day, 9, 0), at(day, 10, 0), false, false, QColor(), 2);
        QVERIFY(planner.columnItems(2)->find(benItem));
        QCOMPARE(planner.columnItems(0)->count(), 0);
        QCOMPARE(planner.columnItems(2)->count(), 1);

        // The days now lead and the order becomes Anna 15, Ben 15, Anna 16, Ben 16. Ben's item
        // moves from column 2 to column 1 without being added again.
        planner.setGroupBy(grDate);
        QCOMPARE(planner.getCellResource(1, 0)->name(), QStringLiteral("Ben"));
        QCOMPARE(planner.columnDate(1), QDate(2024, 5, 15));
        QCOMPARE(planner.columnDate(2), QDate(2024, 5, 16));
        QCOMPARE(planner.columns()[1]->header(), QStringLiteral("Ben"));
        QVERIFY(planner.columnItems(1)->find(benItem));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QM_TEST_MAIN(TestDayPlanner)
#include "tst_dayplanner.moc"
