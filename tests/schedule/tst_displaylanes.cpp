// The lanes the planners' layout gives overlapping items: each item takes
// the lowest lane free at its start and widens to the right up to the first
// lane holding an item that meets it. Busy days and week rows (hundreds of
// items at once, items spanning days, all-day items before timed ones,
// items of no length) are laid out as the plain pairwise rule lays them
// out, item by item.
#include "support/TestMain.h"

#include "schedule/TQMDisplayItems.h"
#include "schedule/TQMPlanItem.h"
#include "schedule/TQMPlannerSource.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <limits>

namespace {

struct LaneCase {
    int start = 0, end = 0;
    int column = 0, columnEnd = 0, columnCount = 0;
};

// The rule item by item, every pair looked at: the reference.
void laneReferenceCluster(std::vector<LaneCase>& v, int first, int last)
{
    int lanes = 0;
    for (int i = first; i <= last; ++i) {
        LaneCase& p = v[size_t(i)];
        p.column = lanes;
        for (int lane = lanes - 1; lane >= 0; --lane) {
            bool taken = false;
            for (int j = first; j < i && !taken; ++j) taken = v[size_t(j)].column == lane && v[size_t(j)].end >= p.start;
            if (!taken) p.column = lane;
        }
        p.columnEnd = p.column + 1;
        lanes = std::max(lanes, p.columnEnd);
    }
    for (int i = first; i <= last; ++i) {
        LaneCase& p = v[size_t(i)];
        p.columnCount = lanes;
        while (p.columnEnd < lanes) {
            bool blocked = false;
            for (int j = first; j <= last && !blocked; ++j) {
                if (j == i) continue;
                const LaneCase& q = v[size_t(j)];
                blocked = p.column <= q.columnEnd - 1 && q.column <= p.columnEnd && p.start <= q.end && q.start <= p.end;
            }
            if (blocked) break;
            ++p.columnEnd;
        }
    }
}

void laneReference(std::vector<LaneCase>& v)
{
    const int n = int(v.size());
    std::vector<int> firstStartFrom(size_t(n) + 1, std::numeric_limits<int>::max());
    for (int i = n - 1; i >= 0; --i) firstStartFrom[size_t(i)] = std::min(firstStartFrom[size_t(i) + 1], v[size_t(i)].start);
    int clusterStart = -1, maxEnd = 0;
    for (int i = 0; i < n; ++i) {
        if (i == n - 1) {
            if (clusterStart >= 0) laneReferenceCluster(v, clusterStart, i);
            break;
        }
        maxEnd = std::max(maxEnd, v[size_t(i)].end);
        if (firstStartFrom[size_t(i) + 1] > maxEnd) {
            if (clusterStart >= 0) laneReferenceCluster(v, clusterStart, i);
            clusterStart = -1;
            maxEnd = 0;
        } else if (clusterStart < 0) {
            clusterStart = i;
        }
    }
}

} // namespace

class TestDisplayLanes : public QObject {
    Q_OBJECT

private slots:
    void lanesAsThePairwiseRule_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("days");        // the stretch the items start in
        QTest::addColumn<qint64>("slot");     // slot length
        QTest::addColumn<int>("longShare");   // percent spanning days
        QTest::addColumn<int>("allDayShare"); // percent all-day
        QTest::newRow("busy day, half hours") << 400 << 1 << 30 * PlanTime::MsPerMinute << 0 << 0;
        QTest::newRow("busy day, five minutes, some long") << 300 << 1 << 5 * PlanTime::MsPerMinute << 10 << 0;
        QTest::newRow("week row of days") << 600 << 7 << PlanTime::MsPerDay << 10 << 10;
        QTest::newRow("sparse week row") << 40 << 7 << PlanTime::MsPerDay << 20 << 30;
        QTest::newRow("month of half hours") << 500 << 30 << 30 * PlanTime::MsPerMinute << 5 << 5;
    }
    void lanesAsThePairwiseRule()
    {
        QFETCH(int, items);
        QFETCH(int, days);
        QFETCH(qint64, slot);
        QFETCH(int, longShare);
        QFETCH(int, allDayShare);
        QRandomGenerator rng(20240520u + quint32(items));
        TQMPlannerSource source;
        const PlanTime origin = PlanTime::at(2024, 5, 6);
        TQMDisplayItems list;
        list.SetOrigin(origin);
        list.SetSlotLength(slot);
        list.BeginUpdate();
        for (int i = 0; i < items; ++i) {
            const int kind = int(rng.bounded(100));
            PlanTime start = origin.addDays(rng.bounded(days)).addMs(qint64(rng.bounded(96)) * 15 * PlanTime::MsPerMinute);
            PlanTime end = start.addMs(qint64(rng.bounded(9)) * 15 * PlanTime::MsPerMinute); // some of no length
            bool allDay = false;
            if (kind < allDayShare) {
                allDay = true;
                start = start.dayStart();
                end = start.addDays(1 + rng.bounded(2));
            } else if (kind < allDayShare + longShare) {
                end = start.addDays(1 + rng.bounded(3));
            }
            if (i % 17 == 0) start = start.addDays(-2); // starts before the stretch
            TQMPlanItem* item =
                source.AddItem(QString(), QStringLiteral("项目%1").arg(i), start, end, allDay, false, QColor(), 2);
            list.Add(item);
        }
        list.EndUpdate();

        std::vector<LaneCase> expected;
        for (int i = 0; i < list.Count(); ++i) {
            LaneCase c;
            c.start = list.Get(i)->StartSlot;
            c.end = list.Get(i)->EndSlot;
            expected.push_back(c);
        }
        laneReference(expected);
        int widened = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const TQMDisplayItem* d = list.Get(i);
            const LaneCase& c = expected[size_t(i)];
            const QByteArray where = QByteArray::number(i);
            QVERIFY2(d->Column == c.column, where);
            QVERIFY2(d->ColumnEnd == c.columnEnd, where);
            QVERIFY2(d->ColumnCount == c.columnCount, where);
            if (d->ColumnEnd > d->Column + 1) ++widened;
        }
        // The cases hold clusters of many lanes and items that widen.
        int most = 0;
        for (const LaneCase& c : expected) most = std::max(most, c.columnCount);
        QVERIFY(most > 3);
        QVERIFY(widened > 0);
    }
};

QM_TEST_MAIN(TestDisplayLanes)
#include "tst_displaylanes.moc"
