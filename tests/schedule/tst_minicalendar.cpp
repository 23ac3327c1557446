// The mini month calendar: its grid and week numbers, the picks by mouse and
// by code with the change types they report, and how it looks.
#include "support/FixedClock.h"
#include "support/TestMain.h"

#include "schedule/Schedule.h"

#include <QSignalSpy>
#include <stdexcept>

namespace {

// Tests where today matters pin the clock to this moment, so today is 15 May 2024 on whatever day
// they run.
const QDateTime kNow(QDate(2024, 5, 15), QTime(9, 30)); // a Wednesday

// Gives a point 4 pixels inside the top left corner of a day cell, right of the week numbers and
// below the header. It reads the calendar's current sizes, so take the point after any resize.
// With a week column of 20, a header of 25 and cells of 23 by 22, column 3, row 2 gives (93, 73).
QPoint cellPoint(const MiniMonthCalendar& c, int col, int row)
{
    return QPoint(MiniMonthCalendar::WeekColumnWidth + col * c.columnWidth() + 4, c.topHeight() + row * c.rowHeight() + 4);
}

// Whether some pixel of the rectangle has exactly this colour.
bool hasPixel(const QImage& img, const QRect& r, const QColor& color)
{
    // QRect's bottom and right lie inside the rectangle, hence <= in both loops. A pixel blended
    // by antialiasing does not count as a match.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y).rgb() == color.rgb()) return true;
    return false;
}

} // namespace

// The tests keep two days apart: Date, which settles the month shown, and the selected day, which
// can move without it. The signal onDateChange carries a date and a change type: 0 from setDate, 1
// from a click on a day, 2 from a click on a week number. Each test makes its own calendar, so no
// state passes between them.
class TestMiniCalendar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void weekNumbers_data()
    {
        QTest::addColumn<QDate>("shown");
        // The first day of the week, counted from 0 for Sunday to 6 for Saturday.
        QTest::addColumn<int>("startWeek");
        QTest::addColumn<QDate>("firstDay");
        QTest::addColumn<QList<int>>("numbers");
        // 1 November 2010 is a Monday, so the grid starts on the 1st itself. These are not ISO
        // weeks: ISO counts that week as 44, the calendar shows 45.
        QTest::newRow("November 2010 from Monday")
            << QDate(2010, 11, 20) << 1 << QDate(2010, 11, 1) << QList<int>{45, 46, 47, 48, 49, 50};
        // 1 January 2012 is a Sunday, the last day of a Monday week, so the first row starts in
        // the old year and keeps its number 52.
        QTest::newRow("January 2012 from Monday")
            << QDate(2012, 1, 10) << 1 << QDate(2011, 12, 26) << QList<int>{52, 1, 2, 3, 4, 5};
        QTest::newRow("January 2012 from Sunday")
            << QDate(2012, 1, 10) << 0 << QDate(2012, 1, 1) << QList<int>{1, 2, 3, 4, 5, 6};
        // The last row starts on Monday 31 December 2012 and already shows week 1.
        QTest::newRow("December 2012 into the new year")
            << QDate(2012, 12, 3) << 1 << QDate(2012, 11, 26) << QList<int>{48, 49, 50, 51, 52, 1};
        // The rows starting on 25 December 2022 and 1 January 2023 both show 1, so a number can
        // occur twice in one grid.
        QTest::newRow("a 53rd week shows 1")
            << QDate(2022, 12, 3) << 0 << QDate(2022, 11, 27) << QList<int>{49, 50, 51, 52, 1, 1};
    }

    void weekNumbers()
    {
        QFETCH(QDate, shown);
        QFETCH(int, startWeek);
        QFETCH(QList<int>, numbers);
        MiniMonthCalendar c;
        c.setStartWeek(startWeek);
        c.setDate(shown);
        // QTEST fetches the expected value from the named column itself, so firstDay needs no
        // QFETCH.
        QTEST(c.firstGridDay(), "firstDay");
        QList<int> got;
        for (int row = 0; row < 6; ++row) got << c.weekNumberOfRow(row);
        QCOMPARE(got, numbers);
    }

    void weekStartOf_data()
    {
        QTest::addColumn<int>("startWeek");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("Sunday, weeks from Monday") << 1 << QDate(2012, 1, 1) << QDate(2011, 12, 26);
        QTest::newRow("Sunday, weeks from Sunday") << 0 << QDate(2012, 1, 1) << QDate(2012, 1, 1);
        // Wednesday is the day before the week starts, the longest way back: six days, from the
        // 15th to the 9th.
        QTest::newRow("Wednesday, weeks from Thursday") << 4 << QDate(2024, 5, 15) << QDate(2024, 5, 9);
        // A date on the starting weekday is its own week start.
        QTest::newRow("Saturday, weeks from Saturday") << 6 << QDate(2024, 5, 18) << QDate(2024, 5, 18);
    }

    void weekStartOf()
    {
        QFETCH(int, startWeek);
        QFETCH(QDate, date);
        MiniMonthCalendar c;
        c.setStartWeek(startWeek);
        QTEST(c.weekStartOf(date), "expected");
    }

    void startWeekAndTopHeightBounds()
    {
        MiniMonthCalendar c;
        // A value out of range is not moved to the nearest bound: 8 gives 1, not 6.
        c.setStartWeek(8);
        QCOMPARE(c.startWeek(), 1);
        c.setStartWeek(-3);
        QCOMPARE(c.startWeek(), 0);
        // The smallest height taken is 6. Anything lower, here 5, falls back to 25 rather than to
        // 6.
        c.setTopHeight(5);
        QCOMPARE(c.topHeight(), 25);
        c.setTopHeight(6);
        QCOMPARE(c.topHeight(), 6);
    }

    void constructedOnToday()
    {
        // The clock must be fixed before the calendar is made, since the constructor takes today
        // from it.
        FixedClock clock(kNow);
        MiniMonthCalendar c;
        QCOMPARE(c.date(), kNow.date());
        QCOMPARE(c.getSelectedDate(), kNow.date());
        QCOMPARE(c.year(), 2024);
        QCOMPARE(c.month(), 5);
        // Starting at -1 makes the check fail if getSelectedCell leaves them unset.
        int col = -1, row = -1;
        c.getSelectedCell(col, row);
        QCOMPARE(col, 3); // today's weekday, until the first setDate
        QCOMPARE(row, 0);
        QCOMPARE(c.firstDayOfMonth(), QDate(2024, 5, 1));
    }

    void setDate()
    {
        FixedClock clock(kNow);
        MiniMonthCalendar c;
        QSignalSpy changes(&c, &MiniMonthCalendar::onDateChange);
        // Within the shown month: Date stays, the selection moves.
        c.setDate(QDate(2024, 5, 20));
        QCOMPARE(c.date(), QDate(2024, 5, 15));
        QCOMPARE(c.getSelectedDate(), QDate(2024, 5, 20));
        int col = -1, row = -1;
        c.getSelectedCell(col, row);
        // The May grid starts on Sunday 28 April. 20 May is 22 days later: 3 full rows and 1
        // column.
        QCOMPARE(col, 1);
        QCOMPARE(row, 3);
        QCOMPARE(changes.count(), 1);
        // The signal carries Date, not the day just selected.
        QCOMPARE(changes.at(0).at(0).toDate(), QDate(2024, 5, 15));
        QCOMPARE(changes.at(0).at(1).toInt(), 0);
        // Another month: Date follows; the event carries the former Date.
        c.setDate(QDate(2024, 7, 4));
        QCOMPARE(c.date(), QDate(2024, 7, 4));
        QCOMPARE(c.month(), 7);
        QCOMPARE(changes.at(1).at(0).toDate(), QDate(2024, 5, 15));
        QCOMPARE(c.firstGridDay(), QDate(2024, 6, 30));
    }

    void setSelectedDateAndSelectCell()
    {
        FixedClock clock(kNow);
        MiniMonthCalendar c;
        c.setDate(QDate(2024, 5, 15));
        QSignalSpy changes(&c, &MiniMonthCalendar::onDateChange);
        c.setSelectedDate(QDate(2024, 5, 15));
        QCOMPARE(changes.count(), 0);
        // 35 days after 28 April, so row 5, column 0. The day belongs to June, yet May stays
        // shown.
        c.setSelectedDate(QDate(2024, 6, 2)); // in the grid's last rows
        QCOMPARE(changes.count(), 1);
        QCOMPARE(c.month(), 5);
        int col = -1, row = -1;
        c.getSelectedCell(col, row);
        QCOMPARE(col, 0);
        QCOMPARE(row, 5);
        // The grid ends on 8 June. The selection still changes and is reported, which the count of
        // 3 below relies on.
        c.setSelectedDate(QDate(2024, 8, 1)); // outside the grid: no cell
        c.getSelectedCell(col, row);
        QCOMPARE(col, -1);

        // Arguments are column, then row: 28 April plus 9 days is 7 May. Unlike setSelectedDate
        // this moves Date too, and the signal carries the new Date, where setDate reports the
        // former one.
        c.selectCell(2, 1);
        QCOMPARE(c.date(), QDate(2024, 5, 7));
        QCOMPARE(changes.count(), 3);
        QCOMPARE(changes.at(2).at(0).toDate(), QDate(2024, 5, 7));
        // Selecting the same cell again reports nothing.
        c.selectCell(2, 1);
        QCOMPARE(changes.count(), 3);
    }

    void mousePicks()
    {
        FixedClock clock(kNow);
        MiniMonthCalendar c;
        c.setDate(QDate(2024, 5, 15));
        c.show();
        // Clicks are placed from the column and row sizes, so the window must be up before they
        // are read.
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QSignalSpy changes(&c, &MiniMonthCalendar::onDateChange);

        // The selected day (Wednesday 15 May, column 3, row 2): nothing.
        QTest::mouseClick(&c, Qt::LeftButton, {}, cellPoint(c, 3, 2));
        QCOMPARE(changes.count(), 0);
        // The header row: nothing.
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(60, 10));
        QCOMPARE(changes.count(), 0);
        // Another day: type 1, Date unchanged, the picked day selected.
        QTest::mouseClick(&c, Qt::RightButton, {}, cellPoint(c, 6, 0));
        // The right button picks as the left one does.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toDate(), QDate(2024, 5, 15));
        QCOMPARE(changes.at(0).at(1).toInt(), 1);
        QCOMPARE(c.getSelectedDate(), QDate(2024, 5, 4));
        QCOMPARE(c.date(), QDate(2024, 5, 15));
        // The week number of a row, twice: type 2 each time.
        const QPoint week(5, c.topHeight() + 3 * c.rowHeight() + 5);
        QTest::mouseClick(&c, Qt::LeftButton, {}, week);
        QTest::mouseClick(&c, Qt::LeftButton, {}, week);
        // A week number reports on every click, even when its first day is already selected,
        // unlike a click on the selected day.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(changes.at(2).at(1).toInt(), 2);
        // A week pick selects the first day of its row: 28 April plus 21 days.
        QCOMPARE(c.getSelectedDate(), QDate(2024, 5, 19));
        // Below the last row counts as the last row.
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(cellPoint(c, 1, 0).x(), c.height() - 1));
        // The click at the bottom edge is held to row 5: 28 April plus 36 days is 3 June.
        QCOMPARE(c.getSelectedDate(), QDate(2024, 6, 3));
    }

    // A host whose date handler throws a programming error: the calendar
    // stops it at its event boundary and keeps taking picks.
    void hostHandlerErrorsStopAtTheEventBoundary()
    {
        FixedClock clock(kNow);
        MiniMonthCalendar c;
        c.setDate(QDate(2024, 5, 15));
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        const auto conn = connect(&c, &MiniMonthCalendar::onDateChange, &c,
                                  [] { throw std::logic_error("Value must be 0 or larger"); });
        // Must be set before the click. The test fails if this exact warning does not come, so it
        // also proves that the error was caught and logged.
        QTest::ignoreMessage(QtWarningMsg, "calendar: Value must be 0 or larger");
        QTest::mouseClick(&c, Qt::LeftButton, {}, cellPoint(c, 1, 1)); // Monday 6 May
        // The pick holds although the handler threw.
        QCOMPARE(c.getSelectedDate(), QDate(2024, 5, 6));
        // Without this the next click would throw and warn again.
        disconnect(conn);
        QSignalSpy changes(&c, &MiniMonthCalendar::onDateChange);
        QTest::mouseClick(&c, Qt::LeftButton, {}, cellPoint(c, 2, 1));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(c.getSelectedDate(), QDate(2024, 5, 7));
    }

    void markedDays()
    {
        MiniMonthCalendar c;
        c.markDay(false, QDate(2024, 5, 3));
        c.markDay(false, QDate(2024, 5, 9));
        QVERIFY(c.isMarked(QDate(2024, 5, 3)));
        // The first argument true drops all earlier marks; with a null date it only clears.
        c.markDay(true, QDate());
        QVERIFY(!c.isMarked(QDate(2024, 5, 3)));
        QVERIFY(!c.isMarked(QDate(2024, 5, 9)));
        c.markDay(true, QDate(2024, 5, 20));
        QVERIFY(c.isMarked(QDate(2024, 5, 20)));
    }

    void rendered()
    {
        FixedClock clock(kNow);
        MiniMonthCalendar c;
        c.resize(185, 160);
        // A day other than today, so the blue of the selection and the blue outline of today fall
        // in different cells.
        c.setDate(QDate(2024, 5, 10)); // a Friday, column 5, row 1
        // (185 - 20) / 7 gives 23 and (160 - 25) / 6 gives 22, both rounded down. The pixel
        // positions below are built on these sizes.
        QCOMPARE(c.columnWidth(), 23);
        QCOMPARE(c.rowHeight(), 22);
        const QImage img = c.grab().toImage();
        const QColor blue(0, 0, 255);

        // Today (Wednesday 15 May, column 3, row 2) is outlined in blue.
        const int left = 20 + 3 * 23;
        const int top = 25 + 2 * 22;
        // The outline runs from 1 to 20 pixels inside the cell on both axes. The four corners and
        // the middles of the top and left sides are probed.
        for (const QPoint& pt : {QPoint(left + 1, top + 1), QPoint(left + 20, top + 1), QPoint(left + 1, top + 20),
                                 QPoint(left + 20, top + 20), QPoint(left + 10, top + 1), QPoint(left + 1, top + 10)})
            QCOMPARE(img.pixelColor(pt), blue);
        // The pixels just outside the outline must not be blue, which fixes its size and place
        // exactly.
        QVERIFY(img.pixelColor(left + 21, top + 1) != blue);
        QVERIFY(img.pixelColor(left, top + 1) != blue);
        QVERIFY(img.pixelColor(left + 1, top + 21) != blue);

        // The selected day: white on blue.
        const QRect selected(20 + 5 * 23, 25 + 22, 23, 22);
        QVERIFY(hasPixel(img, selected, blue));
        QVERIFY(hasPixel(img, selected.adjusted(3, 3, -3, -3), Qt::white));
        // Weekend days of the month in maroon; days of other months are not.
        QVERIFY(hasPixel(img, QRect(20 + 6 * 23, 25, 23, 22), QColor(128, 0, 0)));      // Saturday 4 May
        // A Sunday, but of April: a weekend day outside the shown month is not maroon.
        QVERIFY(!hasPixel(img, QRect(20, 25, 23, 22), QColor(128, 0, 0)));             // Sunday 28 April
        QVERIFY(!hasPixel(img, QRect(20 + 2 * 23, 25 + 22, 23, 22), QColor(128, 0, 0))); // Tuesday 7 May
        // Week numbers in sky blue.
        QVERIFY(hasPixel(img, QRect(0, 25, 20, 22), QColor(166, 202, 240)));
    }

    // A calendar painted, then changed, paints as one made with the change
    // from the start: a new font, marked days (drawn bold), another month
    // (texts of other days), another selected day.
    void repaintedAsMadeAnew_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("larger font") << 0;
        QTest::newRow("bold font") << 1;
        QTest::newRow("marked days") << 2;
        QTest::newRow("another month") << 3;
        QTest::newRow("another selected day") << 4;
    }
    // One calendar is painted before the change, the other only after it. Anything kept from the
    // first painting, such as text drawn in the old font, would make the two images differ.
    void repaintedAsMadeAnew()
    {
        QFETCH(int, change);
        FixedClock clock(kNow);
        auto apply = [change](MiniMonthCalendar& c) {
            QFont f = c.font();
            switch (change) {
            case 0:
                f.setPointSize(f.pointSize() + 4);
                c.setFont(f);
                break;
            case 1:
                f.setBold(true);
                c.setFont(f);
                break;
            case 2:
                c.markDay(false, QDate(2024, 5, 9));
                c.markDay(false, QDate(2024, 5, 28));
                break;
            case 3:
                c.setDate(QDate(2024, 2, 20));
                break;
            case 4:
                c.setSelectedDate(QDate(2024, 5, 31));
                break;
            }
        };
        MiniMonthCalendar painted;
        painted.resize(185, 160);
        painted.setDate(QDate(2024, 5, 10));
        // Marked before the first painting, so bold text has already been drawn when the change
        // comes.
        painted.markDay(false, QDate(2024, 5, 3));
        const QImage before = painted.grab().toImage();
        apply(painted);
        const QImage after = painted.grab().toImage();

        MiniMonthCalendar fresh;
        fresh.resize(185, 160);
        fresh.setDate(QDate(2024, 5, 10));
        fresh.markDay(false, QDate(2024, 5, 3));
        apply(fresh);
        const QImage expected = fresh.grab().toImage();
        // The change must be visible, or the comparison below would prove nothing.
        QVERIFY(after != before);
        QVERIFY(after == expected);
    }
};

QM_TEST_MAIN(TestMiniCalendar)
#include "tst_minicalendar.moc"
