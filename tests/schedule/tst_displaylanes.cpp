// The lanes the planners' layout gives overlapping items: each item takes
// the lowest lane free at its start and widens to the right up to the first
// lane holding an item that meets it. Busy days and week rows (hundreds of
// items at once, items spanning days, all-day items before timed ones,
// items of no length) are laid out as the plain pairwise rule lays them
// out, item by item.
#include "support/TestMain.h"

#include "platform/Gbk.h"
#include "schedule/PlannerLayout.h"
#include "schedule/PlannerItem.h"
#include "schedule/ScheduleItemSource.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <functional>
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

// Clusters as the planners form them: walking the items with the latest
// end since the last cluster closed, a cluster closes after item i when
// closes(i, maxEnd) says so. Returns each item's cluster (-1 for none).
std::vector<int> laneReferenceClusters(std::vector<LaneCase>& v, const std::function<bool(int, int)>& closes)
{
    const int n = int(v.size());
    std::vector<int> cluster(size_t(n), -1);
    for (LaneCase& c : v) c.column = c.columnEnd = c.columnCount = 0;
    int clusterStart = -1, maxEnd = 0;
    auto close = [&](int last) {
        laneReferenceCluster(v, clusterStart, last);
        for (int k = clusterStart; k <= last; ++k) cluster[size_t(k)] = clusterStart;
    };
    for (int i = 0; i < n; ++i) {
        if (i == n - 1) {
            if (clusterStart >= 0) close(i);
            break;
        }
        maxEnd = std::max(maxEnd, v[size_t(i)].end);
        if (closes(i, maxEnd)) {
            if (clusterStart >= 0) close(i);
            clusterStart = -1;
            maxEnd = 0;
        } else if (clusterStart < 0) {
            clusterStart = i;
        }
    }
    return cluster;
}

// Two items of different clusters meeting in time on a common line (an
// item of no cluster is drawn on line 0): every pair looked at.
bool laneReferenceShared(const std::vector<LaneCase>& v, const std::vector<int>& cluster)
{
    auto first = [](const LaneCase& c) { return c.columnCount == 0 ? 0 : c.column; };
    auto end = [](const LaneCase& c) { return c.columnCount == 0 ? 1 : c.columnEnd; };
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j) {
            if (cluster[i] >= 0 && cluster[i] == cluster[j]) continue;
            const LaneCase& a = v[i];
            const LaneCase& b = v[j];
            if (a.start <= b.end && b.start <= a.end && first(a) < end(b) && first(b) < end(a)) return true;
        }
    return false;
}

// The layout rule: a cluster closes where the next item starts after the
// latest end. Where that leaves items of two clusters on one line at the
// same time, a cluster closes only where every later item starts after it.
// Returns whether the second rule was needed.
bool laneReference(std::vector<LaneCase>& v)
{
    const int n = int(v.size());
    std::vector<int> cluster =
        laneReferenceClusters(v, [&](int i, int maxEnd) { return v[size_t(i) + 1].start > maxEnd; });
    if (!laneReferenceShared(v, cluster)) return false;
    laneReferenceClusters(v, [&](int i, int maxEnd) {
        for (int k = i + 1; k < n; ++k)
            if (v[size_t(k)].start <= maxEnd) return false;
        return true;
    });
    return true;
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
        ScheduleItemSource source;
        const PlanTime origin = PlanTime::at(2024, 5, 6);
        PlannerLayout list;
        list.setOrigin(origin);
        list.setSlotLength(slot);
        list.beginUpdate();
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
            PlannerItem* item =
                source.addItem(QString(), QStringLiteral("项目%1").arg(i), start, end, allDay, false, QColor(), 2);
            list.add(item);
        }
        list.endUpdate();

        std::vector<LaneCase> expected;
        for (int i = 0; i < list.count(); ++i) {
            LaneCase c;
            c.start = list.get(i)->startSlot;
            c.end = list.get(i)->endSlot;
            expected.push_back(c);
        }
        laneReference(expected);
        int widened = 0;
        for (int i = 0; i < list.count(); ++i) {
            const PlannerDisplayItem* d = list.get(i);
            const LaneCase& c = expected[size_t(i)];
            const QByteArray where = QByteArray::number(i);
            QVERIFY2(d->column == c.column, where);
            QVERIFY2(d->columnEnd == c.columnEnd, where);
            QVERIFY2(d->columnCount == c.columnCount, where);
            if (d->columnEnd > d->column + 1) ++widened;
        }
        // The cases hold clusters of many lanes and items that widen.
        int most = 0;
        for (const LaneCase& c : expected) most = std::max(most, c.columnCount);
        QVERIFY(most > 3);
        QVERIFY(widened > 0);
    }

    // Display order: all-day items first, then by displayed start, by
    // displayed end (both moved by the item's offset), and the caption whose
    // code page 936 bytes sort later first; items alike in all of these keep
    // the order they were added in. Few distinct times and captions make
    // ties on every key; arranging again keeps the order.
    void displayOrder_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("slot");
        QTest::newRow("week row, many ties") << 300 << PlanTime::MsPerDay;
        QTest::newRow("day column, half hours") << 200 << 30 * PlanTime::MsPerMinute;
        QTest::newRow("a few items") << 7 << PlanTime::MsPerDay;
    }
    void displayOrder()
    {
        QFETCH(int, items);
        QFETCH(qint64, slot);
        QRandomGenerator rng(20240611u + quint32(items));
        ScheduleItemSource source;
        const PlanTime origin = PlanTime::at(2024, 5, 6);
        const QString captions[] = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("项目"), QStringLiteral("项目b"),
                                    QStringLiteral("Ab"), QStringLiteral("ab"), QString()};
        struct Added {
            PlannerItem* item;
            qint64 offset;
            int order; // position of adding
        };
        std::vector<Added> added;
        PlannerLayout list;
        list.setOrigin(origin);
        list.setSlotLength(slot);
        list.beginUpdate();
        for (int i = 0; i < items; ++i) {
            const PlanTime start = origin.addDays(rng.bounded(3)).addMs(qint64(rng.bounded(3)) * PlanTime::MsPerHour);
            const PlanTime end = start.addMs(qint64(rng.bounded(3)) * PlanTime::MsPerHour);
            const bool allDay = rng.bounded(4) == 0;
            const qint64 offset = rng.bounded(5) == 0 ? qint64(rng.bounded(3)) * PlanTime::MsPerHour : 0;
            PlannerItem* item = source.addItem(QString(), captions[rng.bounded(int(std::size(captions)))], start, end,
                                               allDay, false, QColor(), 2);
            list.add(item, offset);
            added.push_back({item, offset, i});
        }
        list.endUpdate();

        std::stable_sort(added.begin(), added.end(), [](const Added& a, const Added& b) {
            if (a.item->allDay() != b.item->allDay()) return a.item->allDay();
            const PlanTime as = a.item->startTime().addMs(a.offset), bs = b.item->startTime().addMs(b.offset);
            if (as != bs) return as < bs;
            const PlanTime ae = a.item->endTime().addMs(a.offset), be = b.item->endTime().addMs(b.offset);
            if (ae != be) return ae < be;
            return Gbk::compareBytes(Gbk::encode(b.item->caption()), Gbk::encode(a.item->caption())) < 0;
        });
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(list.count(), items);
            for (int i = 0; i < items; ++i) {
                const QByteArray where = QByteArray::number(round) + "/" + QByteArray::number(i);
                QVERIFY2(list.get(i)->item == added[size_t(i)].item, where);
                QVERIFY2(list.get(i)->offset == added[size_t(i)].offset, where);
            }
            list.setSlotLength(slot * 2); // arranges the sorted items again
        }
    }

    // All-day and timed items in one week row: every layout of four items
    // of five shapes. The layout is the plain rule's (a cluster closes where
    // the next item starts after the latest end) except where that rule
    // would put an item on a line another item holds on the same day.
    void mixedWeekRows()
    {
        const PlanTime monday = PlanTime::at(2024, 5, 6);
        struct Shape {
            int fromDay, fromMinute, toDay, toMinute;
            bool allDay;
        };
        const Shape shapes[5] = {
            {2, 0, 3, 0, true},          // all day, Wednesday
            {4, 0, 6, 0, true},          // all day, Friday and Saturday
            {2, 600, 2, 660, false},     // Wednesday 10:00-11:00
            {5, 540, 5, 600, false},     // Saturday 09:00-10:00
            {1, 1200, 3, 480, false},    // Tuesday 20:00 to Thursday 08:00
        };
        int plain = 0, mended = 0;
        for (int code = 0; code < 5 * 5 * 5 * 5; ++code) {
            ScheduleItemSource source;
            PlannerLayout list;
            list.setOrigin(monday);
            list.setSlotLength(PlanTime::MsPerDay);
            list.beginUpdate();
            for (int k = 0, c = code; k < 4; ++k, c /= 5) {
                const Shape& sh = shapes[c % 5];
                const PlanTime start = monday.addDays(sh.fromDay).addMs(qint64(sh.fromMinute) * PlanTime::MsPerMinute);
                const PlanTime end = monday.addDays(sh.toDay).addMs(qint64(sh.toMinute) * PlanTime::MsPerMinute);
                list.add(source.addItem(QString(), QStringLiteral("项目%1").arg(k), start, end, sh.allDay, false,
                                        QColor(), 2));
            }
            list.endUpdate();
            std::vector<LaneCase> expected;
            for (int i = 0; i < list.count(); ++i) {
                LaneCase c;
                c.start = list.get(i)->startSlot;
                c.end = list.get(i)->endSlot;
                expected.push_back(c);
            }
            (laneReference(expected) ? mended : plain)++;
            std::vector<LaneCase> got;
            for (int i = 0; i < list.count(); ++i) {
                const PlannerDisplayItem* d = list.get(i);
                const LaneCase& c = expected[size_t(i)];
                const QByteArray where = QByteArray::number(code) + "/" + QByteArray::number(i);
                QVERIFY2(d->column == c.column, where);
                QVERIFY2(d->columnEnd == c.columnEnd, where);
                QVERIFY2(d->columnCount == c.columnCount, where);
                got.push_back({d->startSlot, d->endSlot, d->column, d->columnEnd, d->columnCount});
            }
            // No two items on one line at the same time.
            QVERIFY2(!laneReferenceShared(got, std::vector<int>(got.size(), -1)), QByteArray::number(code));
        }
        QVERIFY(plain > 0);
        QVERIFY(mended > 0);
    }

    // Two all-day items on Wednesday, one on Friday, two timed ones on
    // Wednesday: the plain rule would close the first cluster before the
    // Friday item and draw the first timed item on the second all-day
    // item's line. They get lines of their own.
    void timedItemsKeepOffTheAllDayLines()
    {
        const PlanTime monday = PlanTime::at(2024, 5, 6);
        ScheduleItemSource source;
        PlannerLayout list;
        list.setOrigin(monday);
        list.setSlotLength(PlanTime::MsPerDay);
        const PlanTime wed = monday.addDays(2);
        list.beginUpdate();
        PlannerItem* a = source.addItem(QString(), QStringLiteral("乙"), wed, wed.addDays(1), true, false, QColor(), 2);
        PlannerItem* b = source.addItem(QString(), QStringLiteral("甲"), wed, wed.addDays(1), true, false, QColor(), 2);
        PlannerItem* fri = source.addItem(QString(), QStringLiteral("丙"), wed.addDays(2), wed.addDays(3), true, false, QColor(), 2);
        PlannerItem* x = source.addItem(QString(), QStringLiteral("会"), wed.addMs(9 * 3600000), wed.addMs(10 * 3600000), false, false,
                                        QColor(), 2);
        PlannerItem* y = source.addItem(QString(), QStringLiteral("谈"), wed.addMs(11 * 3600000), wed.addMs(12 * 3600000), false, false,
                                        QColor(), 2);
        for (PlannerItem* it : {a, b, fri, x, y}) list.add(it);
        list.endUpdate();
        auto line = [&](PlannerItem* it) { return list.find(it)->column; };
        QCOMPARE(QSet<int>({line(a), line(b)}), QSet<int>({0, 1}));
        QCOMPARE(line(fri), 0);
        QCOMPARE(line(x), 2);
        QCOMPARE(line(y), 3);
        QCOMPARE(list.find(x)->columnCount, 4);
    }
};

QM_TEST_MAIN(TestDisplayLanes)
#include "tst_displaylanes.moc"
