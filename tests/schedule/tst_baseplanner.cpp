// The base planner control: regions, column widths, rows and scrolling, the
// cell under a point, the item filter, the region painters and the shared
// fills rendered offscreen, and a planner beside the mini calendar in a real
// window driven by the mouse and the wheel.
#include "support/FixedClock.h"
#include "support/TestMain.h"

#include "platform/VclColor.h"
#include "schedule/PlannerError.h"
#include "schedule/PlannerPaint.h"
#include "schedule/Schedule.h"
#include "schedule/BasePlanner.h"
#include "schedule/PlannerImageList.h"
#include "schedule/PlannerItemIcons.h"
#include "schedule/PlannerItem.h"
#include "schedule/ScheduleItemSource.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <functional>

namespace {

// The smallest grid: a number of columns over the body, painted by a hook.
class ProbePlanner : public BasePlanner {
public:
    // The member count is set in the initialiser list, so it is ready before the constructor body
    // calls updateColumns. The call is qualified because the base constructor cannot reach this
    // override. The first column layout therefore has to be made here.
    explicit ProbePlanner(int columns, QWidget* parent = nullptr) : BasePlanner(parent), count(columns)
    {
        // Without a border the widget's whole width goes to the grid. The tests rely on this when
        // they compare bodyRect with the size they asked for.
        setBorderStyle(bsNone);
        ProbePlanner::updateColumns();
    }

    // Writes the wanted count into the column collection on each run before laying out, so an
    // update started elsewhere ends with the probe's own number of columns again.
    void updateColumns() override
    {
        columns().setCount(count);
        updateLayout();
        BasePlanner::updateColumns();
    }

    void setColumnCount(int n)
    {
        count = n;
        updateColumns();
    }

    // Replaces the body painting when set; while empty, the base planner paints. A hook that
    // captures locals by reference needs them alive for as long as the planner can still paint.
    std::function<void(QPainter&, const QRect&)> bodyPainter;

protected:
    void paintBody(QPainter& p, const QRect& rect) override
    {
        if (bodyPainter) bodyPainter(p, rect);
        else BasePlanner::paintBody(p, rect);
    }

private:
    int count;
};

// Shows the widget at an exact size and waits until it is exposed, so that the geometry read
// afterwards is that of a shown window. QVERIFY returns only from this helper: after a timeout the
// failure is recorded, but the calling test runs on.
void showSized(QWidget& w, int width, int height)
{
    w.resize(width, height);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

QColor pixel(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

// Colours are compared as text so that a failed QCOMPARE prints the three channels. Alpha and the
// colour's internal format play no part in the comparison.
QString rgb(const QColor& c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

} // namespace

// Tests of the planner on a bare grid. Each slot builds what it needs and the class has no fields,
// so the slots do not depend on their order; a slot ending in _data supplies the rows of the slot
// with the same stem. The pixel figures throughout rest on a header, footer and body row of 22
// pixels each and an all-day band of 30, so a change to one of these metrics moves many
// expectations at once.
class TestBasePlanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columnWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("widths");
        // The widths follow from giving each column the rounded share of what is still left: 700/3
        // = 233.3 gives 233, 467/2 = 233.5 gives 234, and the last column takes the remaining 233.
        QTest::newRow("700 by 3") << 700 << 3 << QList<int>{233, 234, 233};
        // 10/4 = 2.5 gives 2, 8/3 = 2.7 gives 3, 5/2 = 2.5 gives 2, and 3 are left. Rounding
        // halves upwards would give 3 for the first column.
        QTest::newRow("halves go to the even neighbour") << 10 << 4 << QList<int>{2, 3, 2, 3};
        QTest::newRow("5 by 2") << 5 << 2 << QList<int>{2, 3};
        // 7/2 = 3.5 goes up to 4, the even neighbour, while 5/2 = 2.5 in the row above goes down
        // to 2.
        QTest::newRow("7 by 2") << 7 << 2 << QList<int>{4, 3};
    }

    void columnWidths()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(QList<int>, widths);
        ProbePlanner planner(columns);
        showSized(planner, width, 200);
        QCOMPARE(planner.bodyRect().width(), width);
        QList<int> got;
        // Each column must start exactly where the one before it ended. With right taken as
        // exclusive, the widths then add up to the body width without gaps or overlaps.
        int expectedLeft = 0;
        for (int i = 0; i < planner.columns().size(); ++i) {
            const PlannerColumn* c = planner.columns()[i];
            QCOMPARE(c->left, expectedLeft);
            got << c->right - c->left;
            expectedLeft = c->right;
        }
        QCOMPARE(got, widths);
    }

    void regions()
    {
        ProbePlanner planner(2);
        planner.setHeaderLines(1);
        planner.setAllDayLines(1);
        planner.setSideChars(4);
        planner.setFooterLines(1);
        showSized(planner, 400, 300);
        // The side strip is sized in characters of the planner's own font plus 6 pixels, so the
        // expected value is computed from aveCharWidth and holds for whatever font the test
        // machine uses.
        const int side = 4 * planner.aveCharWidth() + 6;
        QCOMPARE(planner.headerRect(), QRect(side, 0, 400 - side, 22));
        QCOMPARE(planner.allDayRect(), QRect(side, 22, 400 - side, 30));
        // The corner covers the header and the band beside the side strip: 22 + 30 = 52 pixels,
        // which is also where the body starts.
        QCOMPARE(planner.cornerRect(), QRect(0, 0, side, 52));
        QCOMPARE(planner.bodyRect(), QRect(side, 52, 400 - side, 300 - 52 - 22));
        QCOMPARE(planner.sideRect(), QRect(0, 52, side, 300 - 52 - 22));
        // The footer runs under the side strip too, so it starts at x 0 and has the full 400
        // pixels. Its top is 300 - 22 = 278.
        QCOMPARE(planner.footerRect(), QRect(0, 278, 400, 22));

        // Right-to-left mirrors the regions: the side strip moves to the right edge, and header
        // and body start at x 0.
        planner.setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(planner.headerRect(), QRect(0, 0, 400 - side, 22));
        QCOMPARE(planner.sideRect(), QRect(400 - side, 52, side, 300 - 52 - 22));
        // Columns run from the body's right edge.
        QCOMPARE(planner.columns()[0]->right, 400 - side);
    }

    void negativeSizesAreRefused_data()
    {
        // The number is an index into the setters and getters arrays of the test, which must keep
        // the same order as these rows.
        QTest::addColumn<int>("which");
        QTest::newRow("HeaderLines") << 0;
        QTest::newRow("AllDayLines") << 1;
        QTest::newRow("SideChars") << 2;
        QTest::newRow("FooterLines") << 3;
    }

    void negativeSizesAreRefused()
    {
        QFETCH(int, which);
        ProbePlanner planner(1);
        const std::function<void(int)> setters[] = {
            [&](int v) { planner.setHeaderLines(v); }, [&](int v) { planner.setAllDayLines(v); },
            [&](int v) { planner.setSideChars(v); }, [&](int v) { planner.setFooterLines(v); }};
        const std::function<int()> getters[] = {[&] { return planner.headerLines(); },
                                                [&] { return planner.allDayLines(); },
                                                [&] { return planner.sideChars(); },
                                                [&] { return planner.footerLines(); }};
        // Starts from a value other than zero, so the last check can tell a refused value that
        // left the old one in place from one that was reset to 0.
        setters[which](2);
        try {
            setters[which](-1);
            // Reached only if the setter accepted -1. QFAIL records the failure and returns from
            // the test.
            QFAIL("no exception");
        } catch (const PlannerError& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Value must be 0 or larger"));
        }
        QCOMPARE(getters[which](), 2);
    }

    // A handler of the owner that throws a programming error stops at the
    // planner's event boundary: the program goes on, so does the planner.
    void ownerHandlerErrorsStopAtTheEventBoundary()
    {
        ProbePlanner planner(3);
        planner.setRowCount(10);
        showSized(planner, 300, 300);
        // A functor without parameters can be connected to either signal, whatever arguments the
        // signal carries. It runs directly inside the emit, so the exception travels back into the
        // planner's own event handling.
        const auto fail = [] { throw PlannerError("End time cannot be earlier than start time"); };
        const auto pressConn = connect(&planner, &BasePlanner::onMouseDown, &planner, fail);
        const auto keyConn = connect(&planner, &BasePlanner::onKeyDown, &planner, fail);
        // Aims 5 pixels inside the cell, clear of the boundary pixels that belong to the
        // neighbouring cell. It counts rows from the top of the body, so it is right only while
        // the grid is not scrolled.
        const auto cellPoint = [&planner](int col, int row) {
            return QPoint(planner.columns()[col]->left + 5, planner.bodyRect().top() + row * 22 + 5);
        };

        // The message has to be announced before the event that causes it. An announced message
        // that never arrives fails the test, so this also proves that the error was caught and
        // logged.
        QTest::ignoreMessage(QtWarningMsg, "planner: End time cannot be earlier than start time");
        QTest::mouseClick(planner.viewport(), Qt::LeftButton, {}, cellPoint(1, 2));
        QCOMPARE(planner.currentCell(), (PlannerCell{1, 2})); // handled before the owner's hook
        planner.setFocus();
        QTest::ignoreMessage(QtWarningMsg, "planner: End time cannot be earlier than start time");
        // The key moves on from the cell that was clicked, from row 2 to row 3, which shows that
        // the first error left the current cell usable.
        QTest::keyClick(&planner, Qt::Key_Down);
        QCOMPARE(planner.currentCell(), (PlannerCell{1, 3}));

        disconnect(pressConn);
        disconnect(keyConn);
        QTest::mouseClick(planner.viewport(), Qt::LeftButton, {}, cellPoint(2, 5));
        QCOMPARE(planner.currentCell(), (PlannerCell{2, 5}));
        // A plain click selects a single cell, so both corners of the selection are the same
        // column and row.
        QCOMPARE(planner.selection(), (PlannerSelection{2, 5, 2, 5}));
    }

    void topRow_data()
    {
        QTest::addColumn<int>("bodyHeight");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("topRow");
        // 440/22 = 20 rows fit, so the last possible top row is 48 - 20 = 28 and the request for
        // 100 is cut to that.
        QTest::newRow("20 of 48 rows, scrolled far down") << 440 << 100 << 28;
        // 450/22 leaves a partly visible row. Only the 20 full rows count, and 10 lies within the
        // range of 0 to 28.
        QTest::newRow("20 of 48 rows, within") << 450 << 10 << 10;
        QTest::newRow("negative") << 440 << -5 << 0;
        // 1100/22 = 50 is more than the 48 rows, so there is nothing to scroll and the top row
        // stays 0.
        QTest::newRow("body taller than all rows") << 1100 << 10 << 0;
    }

    void topRow()
    {
        QFETCH(int, bodyHeight);
        QFETCH(int, asked);
        ProbePlanner planner(1);
        planner.setRowCount(48);
        showSized(planner, 300, bodyHeight);
        QCOMPARE(planner.bodyRect().height(), bodyHeight);
        planner.setTopRow(asked);
        QTEST(planner.topRow(), "topRow");
        // The scroll bar counts in rows, not pixels: its value is the top row, and its maximum is
        // the last top row that still fills the body.
        QCOMPARE(planner.verticalScrollBar()->value(), planner.topRow());
        QCOMPARE(planner.verticalScrollBar()->maximum(), qMax(0, 48 - bodyHeight / 22));
    }

    void fitRowsShareTheHeight()
    {
        ProbePlanner planner(7);
        planner.setRowCount(6);
        planner.setFitRows(true);
        showSized(planner, 300, 100);
        QList<int> heights;
        for (int i = 0; i < 6; ++i) heights << planner.rowHeight(i);
        // 100/6 = 16.7 -> 17, 83/5 = 16.6 -> 17, 66/4 = 16.5 -> 16, 50/3 -> 17, 33/2 = 16.5 -> 16, 17.
        QCOMPARE(heights, (QList<int>{17, 17, 16, 17, 16, 17}));
        // The top of the last row is the sum of the five rows above it: 17 + 17 + 16 + 17 + 16 =
        // 83.
        QCOMPARE(planner.rowTop(5), 83);
        // With fitted rows all of them are on show, so a request to scroll has no effect and no
        // scroll bar appears.
        planner.setTopRow(3);
        QCOMPARE(planner.topRow(), 0);
        QVERIFY(!planner.verticalScrollBar()->isVisible());
    }

    void cellAt_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        // Three columns 0-233, 233-467, 467-700; header 22, band 30, rows of 22
        // from y 52; 10 rows, the last ending at y 272.
        QTest::newRow("first cell") << QPoint(0, 52) << 0 << 0;
        // Boundaries are closed on the right: x 233 is still column 0, although that column's
        // right value is 233, and column 1 begins at 234.
        QTest::newRow("boundary pixel belongs to the left column") << QPoint(233, 60) << 0 << 0;
        QTest::newRow("right of it") << QPoint(234, 60) << 1 << 0;
        // The same holds downwards: row 0 starts at y 52, and y 52 + 22 = 74 still belongs to it.
        QTest::newRow("row bottom belongs to the upper row") << QPoint(240, 74) << 1 << 0;
        QTest::newRow("next row") << QPoint(240, 75) << 1 << 1;
        // The band answers with row -1 and the column under the point.
        QTest::newRow("band") << QPoint(500, 30) << 2 << -1;
        // The rows end at y 272, so y 290 gives the row count, 10, as its row. The column is still
        // found, and isValidCell refuses such a cell.
        QTest::newRow("below the last row") << QPoint(100, 290) << 0 << 10;
        // Over the header there is neither a column nor a row: -1 and -2.
        QTest::newRow("header") << QPoint(100, 10) << -1 << -2;
    }

    void cellAt()
    {
        QFETCH(QPoint, point);
        ProbePlanner planner(3);
        planner.setHeaderLines(1);
        planner.setAllDayLines(1);
        planner.setRowCount(10);
        showSized(planner, 700, 320);
        const PlannerCell cell = planner.getCellAt(point.x(), point.y());
        QTEST(cell.col, "col");
        QTEST(cell.row, "row");
    }

    void validCells()
    {
        ProbePlanner planner(3);
        planner.setRowCount(10);
        QVERIFY(planner.isValidCell(0, 0));
        QVERIFY(planner.isValidCell(2, 9));
        QVERIFY(!planner.isValidCell(0, 10)); // Row = rowCount, below the last row
        QVERIFY(!planner.isValidCell(3, 0));
        QVERIFY(!planner.isValidCell(-1, 0));
        QVERIFY(!planner.isValidCell(0, -1)); // no band
        // Row -1 stands for the all-day band, so it becomes valid only once the band has at least
        // one line.
        planner.setAllDayLines(1);
        QVERIFY(planner.isValidCell(0, -1));
        QVERIFY(!planner.isValidCell(0, -2));
    }

    void filter_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<bool>("privateTimed");
        QTest::newRow("all") << int(PlannerFilterAll) << true << true << true;
        QTest::newRow("all-day only") << int(flAllDay) << false << true << false;
        // A private item needs flPrivate in addition to its kind, so flNormal alone leaves the
        // private timed item out.
        QTest::newRow("timed, not private") << int(flNormal) << true << false << false;
        QTest::newRow("timed and private") << int(flNormal | flPrivate) << true << false << true;
    }

    void filter()
    {
        QFETCH(int, filter);
        // The source is declared before the planner that uses it, so it is destroyed after it.
        ScheduleItemSource source;
        const PlanTime s = PlanTime::at(2024, 5, 6, 9, 0);
        const PlanTime e = PlanTime::at(2024, 5, 6, 10, 0);
        PlannerItem* timed = source.addItem({}, "t", s, e, false, false, QColor(), 2);
        // Has the same start and end as the timed item, so only the all-day flag can make the
        // filter treat the two differently.
        PlannerItem* allDay = source.addItem({}, "a", s, e, true, false, QColor(), 2);
        PlannerItem* priv = source.addItem({}, "p", s, e, false, true, QColor(), 2);
        ProbePlanner planner(1);
        planner.setSource(&source);
        planner.setFilter(filter);
        QTEST(planner.acceptsItem(timed), "timed");
        QTEST(planner.acceptsItem(allDay), "allDay");
        QTEST(planner.acceptsItem(priv), "privateTimed");
        QVERIFY(!planner.acceptsItem(nullptr));
    }

    void groupingNeedsAResourceName()
    {
        ScheduleItemSource source;
        const PlanTime s = PlanTime::at(2024, 5, 6, 9, 0);
        PlannerItem* a = source.addItem("Anna", "x", s, s.addMs(PlanTime::MsPerHour), false, false, QColor(), 2);
        // Differs from the resource only in the case of its first letter, which is enough for it
        // not to match.
        PlannerItem* b = source.addItem("anna", "y", s, s.addMs(PlanTime::MsPerHour), false, false, QColor(), 2);
        ProbePlanner planner(1);
        QVERIFY(planner.acceptsItem(b)); // no resources: no grouping
        planner.resources().add()->setName("Anna");
        QVERIFY(planner.acceptsItem(a));
        QVERIFY(!planner.acceptsItem(b));
        // Without grouping the resource name no longer matters, and the item refused above is
        // accepted again.
        planner.setGroupBy(grNone);
        QVERIFY(planner.acceptsItem(b));
    }

    void renderedRegionsAndFills()
    {
        ProbePlanner planner(3);
        planner.setHeaderLines(1);
        planner.setAllDayLines(1);
        planner.setRowCount(4);
        // The value holds red in its lowest byte, so this is yellow. The body pixels checked below
        // accordingly have strong red and green and a weaker blue in the first two columns.
        planner.setBackgroundColor(VclColor::fromValue(0x00FFFF));
        // Paints the three cases side by side: working time, other time within the range, and time
        // outside it. At 600 pixels each column is 200 wide, so x 100, 300 and 500 lie in the
        // middle of one case each.
        planner.bodyPainter = [&planner](QPainter& p, const QRect& rect) {
            const bool work[3] = {true, false, false};
            const bool inRange[3] = {true, true, false};
            for (int i = 0; i < 3; ++i) {
                const PlannerColumn* c = planner.columns()[i];
                // QRect::bottom is the last row inside the rectangle, while the box takes an
                // exclusive edge; hence the + 1.
                PlannerPaint::cellFill(p, PlannerPaint::box(c->left, rect.top(), c->right, rect.bottom() + 1),
                                       work[i], inRange[i], planner.backgroundColor());
            }
        };
        showSized(planner, 600, 200);
        const QImage img = planner.viewport()->grab().toImage();
        const QColor face = PlannerPaint::system(planner.palette(), PlannerPaint::BtnFace);
        const QColor shadow = PlannerPaint::system(planner.palette(), PlannerPaint::BtnShadow);
        // Header rows 0-21: its face, and its raised edge on row 21.
        QCOMPARE(rgb(pixel(img, 100, 0)), rgb(face));
        QCOMPARE(rgb(pixel(img, 100, 21)), rgb(shadow));
        // Band rows 22-51: a gradient from the face at the left to the shadow at the right.
        QCOMPARE(rgb(pixel(img, 0, 22)), rgb(face));
        // The top and bottom rows of the band both show the face colour at x 0, so the gradient
        // runs across and not down.
        QCOMPARE(rgb(pixel(img, 0, 51)), rgb(face));
        // One pixel short of the right edge the gradient is close to the shadow colour but need
        // not equal it, so a difference of 2 is allowed.
        QVERIFY(qAbs(pixel(img, 598, 40).red() - shadow.red()) <= 2);
        // Body from row 52.
        QCOMPARE(rgb(pixel(img, 100, 52)), QStringLiteral("(254,254,222)"));
        QCOMPARE(rgb(pixel(img, 300, 52)), QStringLiteral("(254,254,127)"));
        QCOMPARE(rgb(pixel(img, 500, 52)), QStringLiteral("(234,234,234)"));
        // The band's inner column boundaries are gray lines.
        QCOMPARE(rgb(pixel(img, planner.columns()[0]->right - 1, 30)), rgb(PlannerPaint::named("clGray")));
    }

    void renderedShadow()
    {
        ProbePlanner planner(1);
        const QRect item(40, 30, 60, 40);
        planner.bodyPainter = [&item](QPainter& p, const QRect& rect) {
            p.fillRect(rect, Qt::white);
            PlannerPaint::framedFill(p, item, QColor(128, 128, 128), QColor(Qt::white));
            PlannerPaint::shadow(p, item);
        };
        showSized(planner, 200, 150);
        const QImage img = planner.viewport()->grab().toImage();
        // Both helpers give the first pixel past the item, here x 100 and y 70, so the reads at
        // these positions hit the shadow and not the frame.
        const int right = PlannerPaint::rightOf(item);
        const int bottom = PlannerPaint::bottomOf(item);
        // On white, black at alpha 90 leaves 255 - 90 = 165. Three pixels further out only 11 is
        // taken away, which gives 244.
        QCOMPARE(rgb(pixel(img, right, item.top() + 10)), QStringLiteral("(165,165,165)"));
        QCOMPARE(rgb(pixel(img, right + 3, item.top() + 10)), QStringLiteral("(244,244,244)"));
        QCOMPARE(rgb(pixel(img, item.left() + 10, bottom)), QStringLiteral("(165,165,165)"));
        QCOMPARE(rgb(pixel(img, right, item.top())), QStringLiteral("(245,245,245)"));  // corner alpha 10
        QCOMPARE(rgb(pixel(img, item.left(), bottom)), QStringLiteral("(245,245,245)"));
        // The shadow falls to the right and below only: one pixel to the left of the item the
        // background is still white.
        QCOMPARE(rgb(pixel(img, item.left() - 1, bottom)), QStringLiteral("(255,255,255)"));
    }

    void statusStripAndBlend()
    {
        QImage img(40, 10, QImage::Format_RGB32);
        // Black is none of the expected colours, so a strip that was not painted cannot pass for a
        // painted one.
        img.fill(Qt::black);
        QPainter p(&img);
        PlannerPaint::statusStripFill(p, QRect(0, 0, 10, 10), 0);
        PlannerPaint::statusStripFill(p, QRect(10, 0, 10, 10), 2);
        PlannerPaint::statusStripFill(p, QRect(20, 0, 10, 10), 3);
        // Status 7 is expected to look like status 2, plain blue.
        PlannerPaint::statusStripFill(p, QRect(30, 0, 10, 10), 7);
        p.end();
        QCOMPARE(rgb(pixel(img, 5, 5)), QStringLiteral("(255,255,255)"));
        QCOMPARE(rgb(pixel(img, 15, 5)), QStringLiteral("(0,0,255)"));
        QCOMPARE(rgb(pixel(img, 25, 5)), QStringLiteral("(128,0,128)"));
        QCOMPARE(rgb(pixel(img, 35, 5)), QStringLiteral("(0,0,255)"));
        // Each channel is halved before the addition, and both halves are rounded down: 255/2 +
        // 3/2 = 127 + 1 = 128, where halving the sum would give 129. Likewise 1/2 + 255/2 = 0 +
        // 127 = 127.
        QCOMPARE(rgb(PlannerPaint::blend(QColor(255, 1, 100), QColor(3, 255, 101))), QStringLiteral("(128,127,100)"));
    }

    void iconsRunDownTheLeadingEdge_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("icons");
        // Top-left corner of each drawn icon, in the order of the icons
        // that are drawn.
        QTest::addColumn<QList<QPoint>>("boxes");
        // The rectangle's new leading edge: its left (exclusive right in
        // right-to-left reading).
        QTest::addColumn<int>("edge");
        // The rectangle runs from x 10, y 10, 40 pixels tall: two 16-pixel
        // icons fit one below the other.
        QTest::newRow("one column") << false << 100 << QList<int>{0, 1} << QList<QPoint>{{10, 10}, {10, 26}} << 28;
        // The 40 pixels of height hold two icons, so the third goes to the top of a second column
        // at x 10 + 16 = 26. The edge lies 2 pixels past the icons: 10 + 32 + 2 = 44.
        QTest::newRow("a third icon starts the next column")
            << false << 100 << QList<int>{0, 1, 2} << QList<QPoint>{{10, 10}, {10, 26}, {26, 10}} << 44;
        // Index 7 is not in the image list. It still uses up the place at (10,26), so the icon
        // after it moves to the second column.
        QTest::newRow("an unknown image keeps its place empty")
            << false << 100 << QList<int>{0, 7, 2} << QList<QPoint>{{10, 10}, {26, 10}} << 44;
        // The icon fits into 17 pixels, but the edge would be 10 + 16 + 2 = 28. It is held at the
        // rectangle's right side, 10 + 17 = 27.
        QTest::newRow("the edge stops at the right")
            << false << 17 << QList<int>{0} << QList<QPoint>{{10, 10}} << 27;
        QTest::newRow("no room for an icon: nothing drawn, nothing moved")
            << false << 12 << QList<int>{0} << QList<QPoint>{} << 10;
        // Columns run leftwards from the exclusive right side at 110: 110 - 16 = 94, then 78. The
        // new right edge is 77, one pixel before the second column.
        QTest::newRow("right to left")
            << true << 100 << QList<int>{0, 1, 2} << QList<QPoint>{{94, 10}, {94, 26}, {78, 10}} << 77;
    }

    void iconsRunDownTheLeadingEdge()
    {
        QFETCH(bool, rightToLeft);
        QFETCH(int, width);
        QFETCH(QList<int>, icons);
        QFETCH(QList<QPoint>, boxes);
        PlannerImageList images;
        // One plain colour for each image index, so that the colour of a pixel tells which icon
        // was drawn there.
        const QColor colors[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
        for (const QColor& c : colors) {
            QPixmap pm(16, 16);
            pm.fill(c);
            images.add(pm);
        }
        PlannerItemIcons list;
        for (int index : icons) list.add(index);
        QImage img(140, 70, QImage::Format_RGB32);
        img.fill(Qt::white);
        QRect r(10, 10, width, 40);
        {
            // The inner block ends the painter before the pixels are read. The call also changes
            // r, moving its leading edge past the icons.
            QPainter p(&img);
            PlannerPaint::icons(p, r, rightToLeft, list, &images);
        }
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != qRgb(255, 255, 255)) ++drawn;
        // Counting the pixels that are not white catches icons that are clipped, overlap or are
        // drawn outside the expected boxes, which the corner checks below would miss.
        QCOMPARE(drawn, int(boxes.size()) * 16 * 16);
        // The boxes show the known images in their order.
        QList<int> known;
        // Unknown indexes are dropped so that the list lines up with the boxes: for 0, 7, 2 it
        // holds 0 and 2, and the second box must have colour 2.
        for (int index : icons)
            if (images.isValidIndex(index)) known << index;
        for (int box = 0; box < boxes.size(); ++box) {
            QCOMPARE(rgb(pixel(img, boxes[box].x(), boxes[box].y())), rgb(colors[known[box]]));
            QCOMPARE(rgb(pixel(img, boxes[box].x() + 15, boxes[box].y() + 15)), rgb(colors[known[box]]));
        }
        if (boxes.isEmpty()) {
            QCOMPARE(r, QRect(10, 10, width, 40));
        } else if (rightToLeft) {
            QCOMPARE(r.left(), 10);
            // In right-to-left reading only the right edge moves; the left one has to stay at 10.
            QTEST(PlannerPaint::rightOf(r), "edge");
        } else {
            QTEST(r.left(), "edge");
            QCOMPARE(PlannerPaint::rightOf(r), 10 + width);
        }
    }

    void endToEnd()
    {
        FixedClock clock(QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* calendar = new MiniMonthCalendar;
        calendar->setFixedSize(185, 160);
        auto* planner = new ProbePlanner(3);
        planner->setHeaderLines(1);
        planner->setRowCount(48);
        // The layout is installed on the window, so adding the widgets makes them its children and
        // the window deletes both.
        layout->addWidget(calendar);
        layout->addWidget(planner);
        window.resize(700, 462);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // With no margins the planner gets the full 462 pixels of height: less the 22 of the
        // header that is 440, or 20 rows.
        QCOMPARE(planner->visibleRows(), 20);

        // The wheel moves the grid a row at a time.
        const QPoint inBody = planner->bodyRect().center();
        // Sends one wheel step straight to the viewport. A delta of 120 is one notch of a common
        // mouse wheel, negative when turned towards the user, which scrolls down.
        auto wheel = [&](int delta) {
            QWheelEvent e(inBody, planner->viewport()->mapToGlobal(inBody), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(planner->viewport(), &e);
        };
        wheel(-120);
        wheel(-120);
        QCOMPARE(planner->topRow(), 2);
        wheel(120);
        QCOMPARE(planner->topRow(), 1);
        // From row 1 two further steps up would lead to -1, so this also checks that the top row
        // stops at 0. The click below relies on the grid being unscrolled.
        wheel(120);
        wheel(120);
        QCOMPARE(planner->topRow(), 0);

        // A click selects the cell under it.
        const PlannerColumn* col2 = planner->columns()[2];
        QTest::mouseClick(planner->viewport(), Qt::LeftButton, {}, QPoint(col2->left + 5, planner->bodyRect().top() + 3 * 22 + 5));
        QCOMPARE(planner->currentCell(), (PlannerCell{2, 3}));
        QCOMPARE(planner->selection(), (PlannerSelection{2, 3, 2, 3}));

        // The calendar reports a picked day and a picked week.
        calendar->setDate(QDate(2024, 5, 15));
        // The spy is created after setDate, so it counts only the signals caused by the clicks.
        QSignalSpy picks(calendar, &MiniMonthCalendar::onDateChange);
        const int colW = calendar->columnWidth();
        const int rowH = calendar->rowHeight();
        // May 2024 starts on a Wednesday: the grid starts on Sunday 28 April.
        QTest::mouseClick(calendar, Qt::LeftButton, {},
                          QPoint(MiniMonthCalendar::WeekColumnWidth + 5 * colW + 3, calendar->topHeight() + 2 * rowH + 3));
        // Column 5 of row 2 is 2 * 7 + 5 = 19 days after 28 April, which is 17 May. The second
        // signal argument is 1 for a picked day.
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.at(0).at(1).toInt(), 1);
        QCOMPARE(calendar->getSelectedDate(), QDate(2024, 5, 17));
        // x 5 lies in the week column to the left of the days, so the click picks a whole week.
        // The signal then carries 2, and the selected date is the first day of that row: 28 April
        // + 4 * 7 days = 26 May.
        QTest::mouseClick(calendar, Qt::LeftButton, {}, QPoint(5, calendar->topHeight() + 4 * rowH + 3));
        QCOMPARE(picks.count(), 2);
        QCOMPARE(picks.at(1).at(1).toInt(), 2);
        QCOMPARE(calendar->getSelectedDate(), QDate(2024, 5, 26));
    }
};

QM_TEST_MAIN(TestBasePlanner)
#include "tst_baseplanner.moc"
