// The planner item source and its items (order, updates, events, requests,
// snapshots, icons) and the display-item layout engine (slots, clusters,
// lanes, widening), all without a window.
#include "support/TestMain.h"

#include "core/TextRoutines.h"
#include "schedule/PlannerError.h"
#include "schedule/PlannerLayout.h"
#include "schedule/PlannerImageList.h"
#include "schedule/PlannerItem.h"
#include "schedule/PlannerSourceLink.h"
#include "schedule/ScheduleItemSource.h"

#include <QPixmap>
#include <QSignalSpy>
#include <memory>

namespace {

// Half an hour in milliseconds. The layout tests use it as the slot length, so a clock time maps
// to a slot by dividing: 09:00 is 540 minutes, slot 18.
constexpr qint64 kHalfHour = 30 * PlanTime::MsPerMinute;

// Times fall on 6 May 2024 unless a day is given. The layout tests put their origin at midnight of
// the same date, so slot numbers count from 00:00; passing day 5 yields times before the origin.
PlanTime at(int hour, int minute, int day = 6)
{
    return PlanTime::at(2024, 5, day, hour, minute);
}

// Adds an item that is neither all-day nor private, with no valid colour and busy status 2. The
// source owns the result: the pointer dies with the item, at the latest when the source is cleared
// or destroyed.
PlannerItem* addTimed(PlannerItemSource& s, const QString& caption, PlanTime start, PlanTime end)
{
    return s.addItem(QString(), caption, start, end, false, false, QColor(), 2);
}

// Reads the captions by index, so the result shows the order the source keeps, not the order of
// adding. Tests compare it with a literal list.
QStringList captionsOf(const PlannerItemSource& s)
{
    QStringList out;
    for (int i = 0; i < s.count(); ++i) out << s.getItem(i)->caption();
    return out;
}

// One item of a source order case: caption, start and end minutes of the
// day, all-day.
struct OrderEntry {
    QString caption;
    // Minutes from midnight, so 540 is 09:00 and 660 is 11:00.
    int startMin;
    int endMin;
    bool allDay;
};

// One item of a layout case: caption, start and end as "hh:mm".
struct LaneEntry {
    QString caption;
    QString start;
    QString end;
};

// Uses the same date as at(), so both kinds of times can be mixed with one layout origin. The
// format wants two-digit hours: write "09:00", not "9:00", or the parsed time is invalid.
PlanTime timeOfText(const QString& hhmm)
{
    const QTime t = QTime::fromString(hhmm, QStringLiteral("hh:mm"));
    return PlanTime::of(QDate(2024, 5, 6), t);
}

// A planner stand-in for the source's links: counts the notices.
struct CountingLink {
    PlannerSourceLink link;
    int changes = 0;
    // Pointers as they were when the notice came. The items are gone afterwards, so compare these
    // by address or count them, but never dereference them.
    QList<PlannerItem*> freed;
    bool destroyed = false;
    // The callbacks capture this, so a CountingLink has to stay where it was built; a copy would
    // go on counting into the original.
    CountingLink()
    {
        link.sourceChanged = [this] { ++changes; };
        link.itemFreed = [this](PlannerItem* item) { freed << item; };
        link.sourceDestroyed = [this] { destroyed = true; };
    }
};

using DayRanges = QList<QPair<int, int>>;

} // namespace

// The macro specialises a template in the global namespace, so it stands outside the anonymous
// one. Qt Test needs the type known to the meta-type system to carry it through addColumn and
// QFETCH.
Q_DECLARE_METATYPE(QList<OrderEntry>)
Q_DECLARE_METATYPE(QList<LaneEntry>)

class TestPlannerSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with sourceOrder() by name and runs that slot once per row. The rows go
    // down the sort keys in turn: start, end, all-day, then caption.
    void sourceOrder_data()
    {
        QTest::addColumn<QList<OrderEntry>>("added");
        QTest::addColumn<QStringList>("expected");
        // Here a ends later than b (700 against 660), so sorting by end first would give the wrong
        // result; only the start may decide.
        QTest::newRow("by start") << QList<OrderEntry>{{"b", 600, 660, false}, {"a", 540, 700, false}}
                                  << QStringList{"a", "b"};
        QTest::newRow("equal start, by end")
            << QList<OrderEntry>{{"a", 540, 660, false}, {"b", 540, 600, false}} << QStringList{"b", "a"};
        QTest::newRow("equal times, all-day first")
            << QList<OrderEntry>{{"a", 540, 600, false}, {"b", 540, 600, true}} << QStringList{"b", "a"};
        // Captions run in descending order, unlike the ascending times: "pear" is greater than
        // "apple" and so comes first.
        QTest::newRow("equal timed, later caption first")
            << QList<OrderEntry>{{"apple", 540, 600, false}, {"pear", 540, 600, false}}
            << QStringList{"pear", "apple"};
        // By byte, 'a' is 0x61 and 'B' is 0x42, so with the greater caption first the result is a,
        // B. A comparison that ignored case would give B, a.
        QTest::newRow("captions compare case-sensitively by byte")
            << QList<OrderEntry>{{"B", 540, 600, false}, {"a", 540, 600, false}} << QStringList{"a", "B"};
        // In code page 936 李 (C0EE) sorts before 张 (D5C5): 张 comes first.
        QTest::newRow("Chinese captions by their GBK bytes")
            << QList<OrderEntry>{{QString::fromUtf8("李"), 540, 600, false}, {QString::fromUtf8("张"), 540, 600, false}}
            << QStringList{QString::fromUtf8("张"), QString::fromUtf8("李")};
        // Long captions with the same first thousand characters are ordered
        // by what follows, as whole texts are; one that ends there comes after
        // (the shorter one sorts first by bytes).
        const QString same = QString(1000, QChar(0x5F20));
        // The first 1000 characters are equal and only the one at index 1000 differs. Comparing no
        // more than a prefix would call these a tie and leave them in the order they were added.
        QTest::newRow("long captions differing late")
            << QList<OrderEntry>{{same + "a", 540, 600, false}, {same + "b", 540, 600, false}}
            << QStringList{same + "b", same + "a"};
        QTest::newRow("long caption and its start")
            << QList<OrderEntry>{{same + "a", 540, 600, false}, {same, 540, 600, false}} << QStringList{same + "a", same};
        // The first character settles it: "b" is greater than "a", and neither the longer text nor
        // the trailing "z" of the other caption may matter.
        QTest::newRow("long captions differing early")
            << QList<OrderEntry>{{"b" + same, 540, 600, false}, {"a" + same + "z", 540, 600, false}}
            << QStringList{"b" + same, "a" + same + "z"};
        // This character lies outside the basic plane and takes two UTF-16 units, which land at
        // indexes 300 and 301 below. Both captions hold the same pair, so the order must come from
        // the letter after it.
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        QTest::newRow("pair at the cut")
            << QList<OrderEntry>{{QString(300, 'x') + clef + "a", 540, 600, false},
                                 {QString(300, 'x') + clef + "b", 540, 600, false}}
            << QStringList{QString(300, 'x') + clef + "b", QString(300, 'x') + clef + "a"};
    }

    void sourceOrder()
    {
        QFETCH(QList<OrderEntry>, added);
        QFETCH(QStringList, expected);
        ScheduleItemSource source;
        const PlanTime day = PlanTime::fromDate(QDate(2024, 5, 6));
        // Times are built from midnight of the day, so the minutes of an entry read as clock time:
        // 540 becomes 09:00.
        for (const OrderEntry& e : added)
            source.addItem(QString(), e.caption, day.addMs(e.startMin * PlanTime::MsPerMinute),
                           day.addMs(e.endMin * PlanTime::MsPerMinute), e.allDay, false, QColor(), 2);
        QCOMPARE(captionsOf(source), expected);
    }

    void changedItemsMoveToTheirPlace()
    {
        ScheduleItemSource source;
        addTimed(source, "a", at(8, 0), at(9, 0));
        PlannerItem* b = addTimed(source, "b", at(10, 0), at(11, 0));
        addTimed(source, "c", at(12, 0), at(13, 0));
        // Moving the start earlier leaves the end alone, so b now runs from 07:00 to 11:00 and
        // lasts four hours instead of one. It also sorts ahead of a, which starts at 08:00.
        b->setStartTime(at(7, 0));
        QCOMPARE(captionsOf(source), (QStringList{"b", "a", "c"}));
        // moveBy shifts both ends by the same amount: 07:00-11:00 plus six hours is 13:00-17:00.
        // The new start is later than the one of c at 12:00, so b goes last.
        b->moveBy(6 * PlanTime::MsPerHour);
        QCOMPARE(captionsOf(source), (QStringList{"a", "c", "b"}));
        QCOMPARE(b->startTime(), at(13, 0));
        QCOMPARE(b->endTime(), at(17, 0));
    }

    // Items added out of order and then changed always sit in source order:
    // start, end, all-day first, the caption that sorts later first. Equals
    // keep the order they were added in; a changed item still in order stays
    // where it is, any other goes after the last item not after it.
    void placementKeepsSourceOrder()
    {
        ScheduleItemSource source;
        // A fixed start value makes a failure repeatable: the round number in the failure message
        // leads back to the same change on the next run.
        quint32 seed = 20240506;
        // A small linear congruential generator giving 0 to n-1, for n above zero. The unsigned
        // arithmetic wraps without undefined behaviour, and the upper 16 bits are used because the
        // low bits of such a generator repeat in very short cycles. Each call advances the shared
        // seed, so adding or removing a call changes all data after it.
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        // The expected order, written out again without the source's own comparison, so the two
        // check each other. Plain QString comparison is enough here because the captions are
        // single digits; byte order for other text is covered by sourceOrder. It is strict: for
        // equal items it is false both ways.
        auto before = [](const PlannerItem* a, const PlannerItem* b) {
            if (a->startTime() != b->startTime()) return a->startTime() < b->startTime();
            if (a->endTime() != b->endTime()) return a->endTime() < b->endTime();
            if (a->allDay() != b->allDay()) return a->allDay();
            return a->caption() > b->caption();
        };
        auto itemsOf = [&source] {
            QList<PlannerItem*> out;
            for (int i = 0; i < source.count(); ++i) out << source.getItem(i);
            return out;
        };
        const int count = 300;
        source.beginUpdate();
        for (int i = 0; i < count; ++i) {
            // Starts fall on 24 quarter hours, 08:00 to 13:45, and lengths are 0, 30 or 60
            // minutes. The narrow choice, with only four captions, is there to produce ties and
            // near neighbours.
            const PlanTime start = at(8, 0).addMs(next(24) * 15 * PlanTime::MsPerMinute);
            const PlanTime end = start.addMs(next(3) * kHalfHour);
            // The kind keeps the number of the add. It takes no part in the comparison above, so
            // it can tell which of two equal items came first.
            source.addItem(QString(), QString::number(next(4)), start, end, next(5) == 0, false, QColor(), 2,
                           [i](PlannerItem* it) { it->setKind(QString::number(i)); });
        }
        source.endUpdate();
        QCOMPARE(source.count(), count);
        for (int i = 1; i < count; ++i) {
            const PlannerItem* a = source.getItem(i - 1);
            const PlannerItem* b = source.getItem(i);
            // Asks only that no neighbour pair is reversed; ties pass here and are settled by the
            // next check.
            QVERIFY2(!before(b, a), qPrintable(QString::number(i)));
            // Neither item is before the other, so they tie, and the lower add number has to stand
            // first.
            if (!before(a, b)) QVERIFY2(a->kind().toInt() < b->kind().toInt(), qPrintable(QString::number(i)));
        }

        for (int round = 0; round < 200; ++round) {
            // A copy taken before the change. It serves as the model of the list, so it must not
            // be read again from the source until the change has been made and compared.
            QList<PlannerItem*> expected = itemsOf();
            PlannerItem* changed = expected.at(next(count));
            // The move is -8 to +8 quarter hours, so up to two hours either way and possibly zero,
            // and the new caption may equal the old one. Such rounds check that an edit without
            // effect leaves the item in place.
            switch (next(3)) {
            case 0: changed->moveBy((next(17) - 8) * 15 * PlanTime::MsPerMinute); break;
            case 1: changed->setCaption(QString::number(next(4))); break;
            default: changed->setAllDay(!changed->allDay()); break;
            }
            const qsizetype was = expected.indexOf(changed);
            // The model still has the old positions, but the items are pointers, so these
            // comparisons already see the changed values. A tie with a neighbour counts as in
            // order. The tests for the first and last index keep the neighbour lookups within the
            // list.
            const bool inOrder = (was == 0 || !before(changed, expected.at(was - 1)))
                                 && (was == count - 1 || !before(expected.at(was + 1), changed));
            if (!inOrder) {
                // The item has to leave first: upper_bound needs a sorted range, and the changed
                // item is what breaks the sorting.
                expected.removeAt(was);
                // upper_bound finds the place behind all equals. If the changed item now ties with
                // two others, it lands after both, not between or before them.
                expected.insert(std::upper_bound(expected.begin(), expected.end(), changed, before), changed);
            }
            // Compares pointers, so swapping two items that look the same is noticed as well.
            QVERIFY2(itemsOf() == expected, qPrintable(QString::number(round)));
        }
    }

    // A bulk add ends in the order adding the same items one by one gives,
    // ties (same start, end, kind and caption) in the order they came, after
    // the items already there; reading the list in the middle of it sees
    // that order too, and the planners hear of it once, at its end.
    void bulkAddKeepsTheOrderOfSingleAdds_data()
    {
        QTest::addColumn<bool>("byStart");
        QTest::newRow("in any order") << false;
        QTest::newRow("by start, as a store reads them") << true;
    }

    void bulkAddKeepsTheOrderOfSingleAdds()
    {
        QFETCH(bool, byStart);
        // Start as quarter hours after 08:00 and length as half hours: startQuarter 3 with
        // halfHours 2 is 08:45 to 09:45.
        struct Shape {
            QString caption;
            int startQuarter;
            int halfHours;
            bool allDay;
        };
        quint32 seed = 7;
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        // The values are listed in braces, which fixes their evaluation from left to right, so the
        // generator hands out the same numbers to the same fields everywhere.
        auto shapes = [&next](int count) {
            QList<Shape> out;
            for (int i = 0; i < count; ++i)
                out.append({QString::number(next(3)), next(8), next(3), next(6) == 0});
            return out;
        };
        const QList<Shape> before = shapes(40);
        // There are 3 captions, 8 starts, 3 lengths and 2 all-day states, so 144 different shapes
        // for 440 items. Ties are therefore certain, and their order is the main thing under test.
        QList<Shape> bulk = shapes(400);
        // Sorts by start alone; end, all-day and caption stay mixed within one start, so even this
        // row needs real sorting from the source. Both sources are fed the list after this step,
        // so they get the same sequence.
        if (byStart)
            std::stable_sort(bulk.begin(), bulk.end(), [](const Shape& a, const Shape& b) { return a.startQuarter < b.startQuarter; });
        // Each item carries its tag as its kind: 0 to 39 for those added before, 1000 to 1399 for
        // the bulk.
        auto add = [](PlannerItemSource& s, const Shape& e, int tag) {
            const PlanTime start = at(8, 0).addMs(e.startQuarter * 15 * PlanTime::MsPerMinute);
            s.addItem(QString(), e.caption, start, start.addMs(e.halfHours * kHalfHour), e.allDay, false, QColor(), 2,
                      [tag](PlannerItem* it) { it->setKind(QString::number(tag)); });
        };
        // Tags are unique within a source, so comparing them also shows the order among ties,
        // where captions would look alike.
        auto tagsOf = [](const PlannerItemSource& s, int count) {
            QStringList out;
            for (int i = 0; i < count; ++i) out << s.getItem(i)->kind();
            return out;
        };

        // The reference: the same items, in the same sequence, through ordinary single adds.
        ScheduleItemSource single;
        for (int i = 0; i < before.size(); ++i) add(single, before[i], i);
        for (int i = 0; i < bulk.size(); ++i) add(single, bulk[i], 1000 + i);

        ScheduleItemSource bulked;
        CountingLink planner;
        bulked.registerLink(&planner.link);
        for (int i = 0; i < before.size(); ++i) add(bulked, before[i], i);
        // The single adds just made have reported themselves; from here on only notices of the
        // bulk add count.
        planner.changes = 0;
        bulked.beginBulkAdd();
        const int half = int(bulk.size()) / 2;
        for (int i = 0; i < half; ++i) add(bulked, bulk[i], 1000 + i);
        {
            // Read halfway: the items so far, in order.
            ScheduleItemSource partial;
            for (int i = 0; i < before.size(); ++i) add(partial, before[i], i);
            for (int i = 0; i < half; ++i) add(partial, bulk[i], 1000 + i);
            // Reading in the middle must give the 40 earlier items and the 200 bulk items so far,
            // merged in order, not the earlier ones followed by an unsorted tail.
            QCOMPARE(bulked.count(), partial.count());
            QCOMPARE(tagsOf(bulked, bulked.count()), tagsOf(partial, partial.count()));
        }
        // The bulk add goes on after the read, so reading may sort the list but must not end the
        // bulk state or lose the tie order for what follows.
        for (int i = half; i < bulk.size(); ++i) add(bulked, bulk[i], 1000 + i);
        // Still silent after 400 adds and a full read in between.
        QCOMPARE(planner.changes, 0);
        bulked.endBulkAdd();
        QCOMPARE(planner.changes, 1);
        bulked.endBulkAdd(); // without beginBulkAdd: nothing
        QCOMPARE(planner.changes, 1);
        // The surplus endBulkAdd() must not push the update count below zero, or a later
        // beginUpdate() would not hold back notices.
        QCOMPARE(bulked.updateCount(), 0);
        QCOMPARE(bulked.count(), single.count());
        QCOMPARE(tagsOf(bulked, bulked.count()), tagsOf(single, single.count()));
        bulked.unregisterLink(&planner.link);
    }

    void updatesNotifyOnce()
    {
        ScheduleItemSource source;
        CountingLink planner;
        source.registerLink(&planner.link);
        QSignalSpy changes(&source, &PlannerItemSource::onChange);
        QSignalSpy itemChanges(&source, &PlannerItemSource::onItemChange);

        // An unmatched call has to leave the count at 0. If it went to -1, the next beginUpdate()
        // would only bring it back to 0.
        source.endUpdate(); // without beginUpdate: nothing
        QCOMPARE(source.updateCount(), 0);
        QCOMPARE(changes.count(), 0);

        source.beginUpdate();
        for (int i = 0; i < 100; ++i) addTimed(source, QString::number(i), at(8, i % 60), at(9, 0));
        QCOMPARE(planner.changes, 0);
        source.endUpdate();
        QCOMPARE(planner.changes, 1);
        QCOMPARE(changes.count(), 1);
        // The update merges the planner notices and onChange into one, but onItemChange still
        // comes for each item, 100 times for 100 adds.
        QCOMPARE(itemChanges.count(), 100);

        // A pending change is reported by the inner endUpdate already.
        source.beginUpdate();
        source.beginUpdate();
        source.getItem(0)->setCaption("x");
        source.endUpdate();
        QCOMPARE(planner.changes, 2);
        source.endUpdate();
        // The inner endUpdate() used up the pending change, so the outer one has nothing left to
        // report.
        QCOMPARE(planner.changes, 2);

        // Outside an update every change reaches the planners at once.
        source.getItem(0)->setCaption("y");
        QCOMPARE(planner.changes, 3);
        source.unregisterLink(&planner.link);
        // The link is no longer registered, so this edit must leave its counter at 3.
        source.getItem(0)->setCaption("z");
        QCOMPARE(planner.changes, 3);
    }

    void clearAndDelete()
    {
        ScheduleItemSource source;
        CountingLink planner;
        source.registerLink(&planner.link);
        QSignalSpy deletes(&source, &PlannerItemSource::onItemDelete);
        for (int i = 0; i < 3; ++i) addTimed(source, QString::number(i), at(8, 0), at(9, 0));
        PlannerItem* first = source.getItem(0);
        // The three adds ran outside an update and have already raised notices, so the later
        // checks count from here.
        const int before = planner.changes;

        first->destroy();
        QCOMPARE(deletes.count(), 1);
        QCOMPARE(source.count(), 2);
        // Only the address is compared; the item itself no longer exists.
        QCOMPARE(planner.freed, QList<PlannerItem*>{first});

        source.clear();
        // clear() does not raise onItemDelete, so the count stays at the one from destroy(). Links
        // still hear of each freed item: one from destroy() and two from clear() make three.
        QCOMPARE(deletes.count(), 1);
        QCOMPARE(source.count(), 0);
        QCOMPARE(planner.freed.size(), 3);
        QCOMPARE(planner.changes, before + 2); // the delete, then the clear once
    }

    void deleteHandlerMayClearTheSource()
    {
        ScheduleItemSource source;
        addTimed(source, "a", at(8, 0), at(9, 0));
        addTimed(source, "b", at(9, 0), at(10, 0));
        // The handler runs inside destroy(), so the source is emptied while a delete is still
        // under way. The item being deleted must not be freed twice, and the list must not be used
        // afterwards as if it were unchanged.
        connect(&source, &PlannerItemSource::onItemDelete, &source, [&source] { source.clear(); });
        source.getItem(0)->destroy();
        QCOMPARE(source.count(), 0);
    }

    void destroyingTheSourceUnlinksAndFreesSilently()
    {
        // The link, the handle and the counter are declared outside the block so that they outlive
        // the source and can be looked at after it is gone.
        CountingLink planner;
        PlannerItemRef item;
        int deletes = 0;
        {
            ScheduleItemSource source;
            source.registerLink(&planner.link);
            item = addTimed(source, "a", at(8, 0), at(9, 0));
            connect(&source, &PlannerItemSource::onItemDelete, [&deletes] { ++deletes; });
        }
        QVERIFY(planner.destroyed);
        // The source resets the link's back pointer when it goes, so a planner that lives longer
        // does not hold on to a dead source.
        QVERIFY(!planner.link.source);
        QVERIFY(item.isNull());
        // Like clear(), destruction frees the items without onItemDelete; a handler that deletes
        // stored records on that signal is not triggered by closing the source.
        QCOMPARE(deletes, 0);
    }

    void endTimeBeforeStartIsRefused()
    {
        ScheduleItemSource source;
        PlannerItem* item = addTimed(source, "a", at(9, 0), at(10, 0));
        try {
            item->setEndTime(at(8, 0));
            QFAIL("no exception");
        } catch (const PlannerError& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("End time cannot be earlier than start time"));
        }
        // The refused call must leave the old end, not one that is half set.
        QCOMPARE(item->endTime(), at(10, 0));

        // A start beyond the end is not refused but pulls the end along: 09:00-10:00 becomes
        // 11:00-11:00, of zero length. An end that is still later than the new start stays put, as
        // changedItemsMoveToTheirPlace shows.
        item->setStartTime(at(11, 0));
        QCOMPARE(item->startTime(), at(11, 0));
        QCOMPARE(item->endTime(), at(11, 0));
    }

    // The planners lay out the caption's lines but only its first
    // characters (a cut one ends in an ellipsis); the shown part follows
    // every way the caption changes.
    void displayCaptionFollowsTheCaption()
    {
        const QString longText = QString(kDisplayPrefixChars + 40, QLatin1Char('x'));
        // The emoji takes two UTF-16 units, at indexes kDisplayPrefixChars - 1 and
        // kDisplayPrefixChars, so a cut at the limit would split it. The expected text therefore
        // stops one unit earlier.
        const QString cutPair = QString(kDisplayPrefixChars - 1, QLatin1Char('y')) + QString::fromUtf8("😀") + "z";
        const struct {
            const char* name;
            QString caption;
            QString shown;
        } cases[] = {
            {"short", QString::fromUtf8("例会"), QString::fromUtf8("例会")},
            {"lines kept", "a\nb\r\nc", "a\nb\r\nc"},
            {"long", longText, longText.left(kDisplayPrefixChars) + QChar(0x2026)},
            {"never half a character", cutPair, cutPair.left(kDisplayPrefixChars - 1) + QChar(0x2026)},
        };
        ScheduleItemSource source;
        // Stays through all cases as the target of assign(), so each case also has to replace the
        // shown text left by the one before.
        PlannerItem* other = addTimed(source, "other", at(8, 0), at(9, 0));
        for (const auto& c : cases) {
            PlannerItem* item = addTimed(source, c.caption, at(9, 0), at(10, 0));
            QCOMPARE(item->displayCaption(), c.shown);
            item->setCaption("edited");
            QCOMPARE(item->displayCaption(), QStringLiteral("edited"));
            // Returns to the caption as added, so the shown part has to be worked out again from
            // the restored text and not stay "edited".
            item->cancel();
            QCOMPARE(item->displayCaption(), c.shown);
            other->assign(*item);
            QCOMPARE(other->displayCaption(), c.shown);
            item->setCaption("edited");
            // A second assign from a changed item: the target must take the new shown part, not
            // keep the cut text from the first.
            other->assign(*item);
            QCOMPARE(other->displayCaption(), QStringLiteral("edited"));
            // Deleting an item directly also takes it out of the source, so the next case starts
            // with only the assign target in it.
            delete item;
        }
    }

    void snapshotCancelAndSave()
    {
        ScheduleItemSource source;
        QSignalSpy saves(&source, &PlannerItemSource::onItemSave);
        PlannerItem* item = source.addItem("r", "first", at(9, 0), at(10, 0), false, false, QColor(Qt::red), 1);
        item->setCaption("second");
        item->setEndTime(at(12, 0));
        item->setAllDay(true);
        // Nothing was saved since the add, so this goes back to the values passed to addItem().
        // Colour and busy status were not edited and must come through unchanged.
        item->cancel();
        QCOMPARE(item->caption(), QStringLiteral("first"));
        QCOMPARE(item->endTime(), at(10, 0));
        QVERIFY(!item->allDay());
        QCOMPARE(item->color(), QColor(Qt::red));
        QCOMPARE(item->busyStatus(), 1);

        item->setCaption("third");
        // Raises onItemSave with the item and makes the current state the new snapshot. The cancel
        // below therefore returns to "third", no longer to "first".
        item->save();
        QCOMPARE(saves.count(), 1);
        QCOMPARE(saves.at(0).at(0).value<PlannerItem*>(), item);
        item->setCaption("fourth");
        item->cancel();
        QCOMPARE(item->caption(), QStringLiteral("third"));
    }

    // The snapshot is the item as added (fill included), saved or cancelled
    // to; changes the owner makes after the add are edits like any other.
    void snapshotIsTheStateAsAddedOrSaved()
    {
        ScheduleItemSource source;
        PlannerItem* item = source.addItem("r", "first", at(9, 0), at(10, 0), false, false, QColor(Qt::red), 1,
                                           [](PlannerItem* it) {
                                               it->setCaption("filled");
                                               it->setBusyStatus(3);
                                           });
        // The fill callback has run before the snapshot is taken, so "filled" and status 3 are the
        // starting state and not edits.
        QVERIFY(!item->changedSinceSnapshot());
        item->setColor(QColor(Qt::blue)); // kept by the snapshot but not an edit of it
        QVERIFY(!item->changedSinceSnapshot());
        item->moveBy(kHalfHour);
        item->setResource("other");
        item->setPrivate(true);
        QVERIFY(item->changedSinceSnapshot());
        item->cancel();
        QVERIFY(!item->changedSinceSnapshot());
        QCOMPARE(item->caption(), QStringLiteral("filled"));
        QCOMPARE(item->busyStatus(), 3);
        QCOMPARE(item->startTime(), at(9, 0));
        QCOMPARE(item->endTime(), at(10, 0));
        QCOMPARE(item->resource(), QStringLiteral("r"));
        QVERIFY(!item->isPrivate());
        // The snapshot does hold the colour: the change to blue did not count as an edit, yet
        // cancel() brings red back.
        QCOMPARE(item->color(), QColor(Qt::red));

        // A refused end changes nothing to return to.
        QVERIFY_THROWS_EXCEPTION(PlannerError, item->setEndTime(at(8, 0)));
        QVERIFY(!item->changedSinceSnapshot());

        // 11:00 lies past the end at 10:00, so start and end both become 11:00. That state is
        // saved next and is what the last cancel has to restore.
        item->setStartTime(at(11, 0)); // moves the end along
        QVERIFY(item->changedSinceSnapshot());
        item->save();
        QVERIFY(!item->changedSinceSnapshot());
        item->setAllDay(true);
        item->cancel();
        QVERIFY(!item->allDay());
        QCOMPARE(item->startTime(), at(11, 0));
        QCOMPARE(item->endTime(), at(11, 0));
        // Cancelling with nothing changed still tells the planners.
        QSignalSpy itemChanges(&source, &PlannerItemSource::onItemChange);
        item->cancel();
        QCOMPARE(itemChanges.count(), 1);
        QCOMPARE(item->caption(), QStringLiteral("filled"));
    }

    // Handles on an item read null once it is freed, whichever way it goes;
    // handles on other items and copies made before keep working.
    void handlesOutliveTheirItems()
    {
        // Each case is one way for an item to go. The callback gets the owning pointer by
        // reference so that it can destroy the source itself; otherStays is false where the second
        // item goes too.
        const struct {
            const char* how;
            std::function<void(std::unique_ptr<ScheduleItemSource>&, PlannerItem*)> free;
            bool otherStays = true;
        } cases[] = {
            {"Delete", [](auto&, PlannerItem* item) { item->destroy(); }},
            {"delete", [](auto&, PlannerItem* item) { delete item; }},
            {"Clear", [](auto& source, PlannerItem*) { source->clear(); }, false},
            {"source freed", [](auto& source, PlannerItem*) { source.reset(); }, false},
            {"save handler", [](auto& source, PlannerItem* item) {
                 // The handler deletes the item while its own save() is still running, so save()
                 // must not touch the item's members after the signal. The change handler below
                 // asks the same of setCaption().
                 QObject::connect(source.get(), &PlannerItemSource::onItemSave, source.get(),
                                  [](PlannerItem* saved) { delete saved; });
                 item->save();
             }},
            {"change handler", [](auto& source, PlannerItem* item) {
                 QObject::connect(source.get(), &PlannerItemSource::onItemChange, source.get(),
                                  [](PlannerItem* changed) { delete changed; });
                 item->setCaption("gone");
             }},
        };
        for (const auto& c : cases) {
            auto source = std::make_unique<ScheduleItemSource>();
            PlannerItem* item = addTimed(*source, "a", at(8, 0), at(9, 0));
            PlannerItem* other = addTimed(*source, "b", at(9, 0), at(10, 0));
            PlannerItemRef first(item);
            PlannerItemRef second = first;
            PlannerItemRef moved(other);
            // Reassigning has to detach the handle from the other item and attach it to this one.
            // Otherwise it would miss this item's end or react to that of the other.
            moved = item; // reassigned: now on item only
            QList<PlannerItemRef> kept{item, other, item};
            // Removing the first entry shifts the handles in the list, leaving other at 0 and item
            // at 1. A handle that relies on its address has to follow such moves.
            kept.removeAt(0);
            PlannerItemRef onOther(other);
            {
                // A handle that ends before its item must take itself off the item's books, or
                // freeing the item later would write to a dead handle.
                PlannerItemRef gone(item); // leaves before the item does
                QCOMPARE(gone.data(), item);
            }
            QCOMPARE(first.data(), item);
            QCOMPARE(kept.at(1).data(), item);

            c.free(source, item);

            QVERIFY2(first.isNull(), c.how);
            QVERIFY2(second.isNull(), c.how);
            QVERIFY2(moved.isNull(), c.how);
            QVERIFY2(kept.at(1).isNull(), c.how);
            if (c.otherStays) {
                QCOMPARE(onOther.data(), other);
                QCOMPARE(kept.at(0).data(), other);
                // The item left the source as well as the handles, so the second one has moved up
                // to index 0.
                QCOMPARE(source->indexOf(other), 0);
                // A handle taken again later works as new.
                first = other;
                QCOMPARE(first->caption(), QStringLiteral("b"));
                // The surviving handles were not merely left alone: they are still attached and go
                // null when their own item is freed.
                delete other;
                QVERIFY2(first.isNull() && onOther.isNull() && kept.at(0).isNull(), c.how);
            } else {
                QVERIFY2(onOther.isNull() && kept.at(0).isNull(), c.how);
            }
        }
    }

    void saveAllSavesEveryItem()
    {
        ScheduleItemSource source;
        QSignalSpy saves(&source, &PlannerItemSource::onItemSave);
        for (int i = 0; i < 4; ++i) addTimed(source, QString::number(i), at(8 + i, 0), at(9 + i, 0));
        // One onItemSave per item, whether or not it was edited; none of these four was.
        source.saveAll();
        QCOMPARE(saves.count(), 4);
    }

    void iconsGrowAndShrinkInSteps()
    {
        ScheduleItemSource source;
        PlannerItem* item = addTimed(source, "a", at(8, 0), at(9, 0));
        QSignalSpy itemChanges(&source, &PlannerItemSource::onItemChange);
        PlannerItemIcons& icons = item->icons();
        QCOMPARE(icons.capacity(), 8);
        // add() returns the index of the new icon. The values are 10 to 18, so they cannot be
        // mistaken for indexes. Eight fit the first step and the ninth raises the capacity to 16.
        for (int i = 0; i < 9; ++i) QCOMPARE(icons.add(i + 10), i);
        QCOMPARE(icons.capacity(), 16);
        QCOMPARE(itemChanges.count(), 9);
        // Removing the first icon moves the others down: 11 is now at 0 and 18 at 7. With eight
        // left the capacity falls back to 8, and an index past the end reads -1.
        icons.remove(0);
        QCOMPARE(icons.count(), 8);
        QCOMPARE(icons.capacity(), 8);
        QCOMPARE(icons.items(0), 11);
        QCOMPARE(icons.items(7), 18);
        QCOMPARE(icons.items(8), -1);
    }

    void assignCopiesStoredFieldsAndIcons()
    {
        ScheduleItemSource source;
        PlannerItem* a = source.addItem("room", "talk", at(9, 0), at(10, 0), true, true, QColor(Qt::green), 3);
        a->icons().add(1);
        a->icons().add(4);
        a->icons().add(7);
        // Kind, progress and data are not carried over by assign(); they are set here so that the
        // checks on the copy can tell left out from copied.
        a->setKind(QString::fromUtf8("日程"));
        a->setProgress(100);
        a->setData(42);
        PlannerItem* b = source.newItem();
        b->assign(*a);
        QCOMPARE(b->icons().count(), 3);
        QCOMPARE(b->icons().items(2), 7);
        QCOMPARE(b->caption(), QStringLiteral("talk"));
        QCOMPARE(b->resource(), QStringLiteral("room"));
        QVERIFY(b->allDay());
        QVERIFY(b->isPrivate());
        QCOMPARE(b->busyStatus(), 3);
        QCOMPARE(b->color(), QColor(Qt::green));
        QVERIFY(b->kind().isEmpty());
        QCOMPARE(b->progress(), 0);
        QVERIFY(!b->data().isValid());
        // The copy's snapshot is the assigned state.
        b->setCaption("changed");
        b->cancel();
        QCOMPARE(b->caption(), QStringLiteral("talk"));
    }

    // The owner's record: a schedule record is kept in the item and read
    // back the same through Data and Info; any other value replaces it.
    void recordRoundTripsThroughDataAndInfo()
    {
        ScheduleItemSource source;
        ScheduleEntry info;
        info.id = 7;
        info.groupId = 3;
        info.title = QString::fromUtf8("讨论方案");
        info.kind = QString::fromUtf8("日程");
        info.start = QDateTime(QDate(2025, 3, 4), QTime(9, 0));
        info.end = QDateTime(QDate(2025, 3, 4), QTime(10, 30));
        info.recurring = true;
        info.titleCut = true;
        // Compares the eight fields filled in above. A new field of ScheduleEntry goes unchecked
        // until it is both set there and compared here.
        auto same = [](const ScheduleEntry& a, const ScheduleEntry& b) {
            return a.id == b.id && a.groupId == b.groupId && a.title == b.title && a.kind == b.kind &&
                   a.start == b.start && a.end == b.end && a.recurring == b.recurring && a.titleCut == b.titleCut;
        };
        const struct {
            const char* how;
            bool throughData;
        } cases[] = {{"SetInfo", false}, {"SetData", true}};
        for (const auto& c : cases) {
            PlannerItem* item = source.addItem("", "talk", at(9, 0), at(10, 0), false, false, QColor(), 2);
            QVERIFY2(!item->record(), c.how);
            QVERIFY2(!item->data().isValid(), c.how);
            // Both ways in must end the same: a variant holding a ScheduleEntry is recognised and
            // stored as the record, just as if setRecord() had been called.
            if (c.throughData) item->setData(QVariant::fromValue(info));
            else item->setRecord(info);
            QVERIFY2(item->record(), c.how);
            QVERIFY2(same(*item->record(), info), c.how);
            // Whichever way it was set, the record can be read as a typed pointer and as a
            // variant.
            QVERIFY2(item->data().canConvert<ScheduleEntry>(), c.how);
            QVERIFY2(same(item->data().value<ScheduleEntry>(), info), c.how);
            // Assign leaves the record where it was.
            PlannerItem* copy = source.newItem();
            copy->assign(*item);
            QVERIFY2(!copy->record(), c.how);
            QVERIFY2(!copy->data().isValid(), c.how);
            // Another value replaces the record, and a record replaces it.
            item->setData(42);
            QVERIFY2(!item->record(), c.how);
            QCOMPARE(item->data().toInt(), 42);
            QVERIFY2(!item->data().canConvert<ScheduleEntry>(), c.how);
            item->setRecord(info);
            QVERIFY2(item->record(), c.how);
            QVERIFY2(item->data().canConvert<ScheduleEntry>(), c.how);
            // An invalid variant clears the item's data, the record included.
            item->setData(QVariant());
            QVERIFY2(!item->record(), c.how);
            QVERIFY2(!item->data().isValid(), c.how);
        }
    }

    void imageListChangesRepaintThePlanners()
    {
        ScheduleItemSource source;
        CountingLink planner;
        source.registerLink(&planner.link);
        // Held by pointer so that it can be destroyed in mid-test, while the source still refers
        // to it.
        auto first = std::make_unique<PlannerImageList>();
        PlannerImageList second;
        source.setImages(first.get());
        // A QPixmap needs a GUI application object, though no window.
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        first->add(picture);
        // One notice, from the added picture; choosing the list raised none.
        QCOMPARE(planner.changes, 1);
        // Another list: the first one no longer reaches the planners.
        source.setImages(&second);
        first->add(picture);
        QCOMPARE(planner.changes, 1);
        // The source follows the list it was given last, so this change does reach the planner.
        second.add(picture);
        QCOMPARE(planner.changes, 2);
        // A destroyed list leaves no dangling pointer behind.
        source.setImages(first.get());
        // The source has to notice that its current list is gone and drop the pointer. Neither
        // that nor choosing the list counts as a change, so the counter stays at 2.
        first.reset();
        QVERIFY(!source.images());
        second.add(picture);
        QCOMPARE(planner.changes, 2);
    }

    void requests_data()
    {
        QTest::addColumn<DayRanges>("asked");
        QTest::addColumn<DayRanges>("fired");
        QTest::addColumn<DayRanges>("recorded");
        using R = DayRanges;
        // Asking for 1-8 after 3-5 leaves the gaps 1-3 and 5-8. The record keeps firing order:
        // 3-5, 1-3, 5-8. No entry ends where the next one in the list starts, so nothing merges
        // although the days join up.
        QTest::newRow("a wider range fires only its new parts")
            << R{{3, 5}, {1, 8}} << R{{3, 5}, {1, 3}, {5, 8}} << R{{3, 5}, {1, 3}, {5, 8}};
        // No single entry covers 2-4; 1-3 and 3-5 do so together, so coverage has to be judged
        // over the whole record.
        QTest::newRow("a covered range fires nothing")
            << R{{3, 5}, {1, 8}, {2, 4}} << R{{3, 5}, {1, 3}, {5, 8}} << R{{3, 5}, {1, 3}, {5, 8}};
        // 1-3 ends on the day the next entry, 3-5, starts, so the record becomes 1-5. What was
        // fired stays two separate requests.
        QTest::newRow("neighbours in list order merge")
            << R{{1, 3}, {3, 5}} << R{{1, 3}, {3, 5}} << R{{1, 5}};
        QTest::newRow("a range inside a recorded one")
            << R{{1, 10}, {4, 6}} << R{{1, 10}} << R{{1, 10}};
    }

    void requests()
    {
        QFETCH(DayRanges, asked);
        QFETCH(DayRanges, fired);
        QFETCH(DayRanges, recorded);
        const auto march = [](int day) { return PlanTime::fromDate(QDate(2024, 3, day)); };
        ScheduleItemSource source;
        DayRanges got;
        // The handler only notes the ranges and adds no items, so what counts as covered comes
        // from the record of requests and not from items being there.
        connect(&source, &PlannerItemSource::onRequestItems, [&got](PlanTime s, PlanTime e) {
            got.append({s.date().day(), e.date().day()});
        });
        for (const auto& r : asked) source.requestItems(march(r.first), march(r.second));
        // Compared as lists, so the order of the signals matters as well as their ranges.
        QCOMPARE(got, fired);
        DayRanges list;
        for (const PlannerFillRequest& r : source.requests()) list.append({r.startTime.date().day(), r.endTime.date().day()});
        QCOMPARE(list, recorded);
        source.clear(); // requests outlive a clear
        QCOMPARE(source.requests().size(), recorded.size());
    }

    void slotPlacement_data()
    {
        QTest::addColumn<PlanTime>("start");
        QTest::addColumn<PlanTime>("end");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("startSlot");
        QTest::addColumn<int>("endSlot");
        QTest::addColumn<double>("startFraction");
        QTest::addColumn<double>("endFraction");
        // The end slot is the last one touched, not the one after: 10:00 closes slot 19
        // (09:30-10:00), so its fraction is 1.0 and not 0.0 of slot 20.
        QTest::newRow("09:00-10:00") << at(9, 0) << at(10, 0) << qint64(0) << 18 << 19 << 0.0 << 1.0;
        // Fractions measure from the top of their own slot: 09:10 is 10 of 30 minutes into slot
        // 18, and 09:40 is 10 of 30 into slot 19.
        QTest::newRow("09:10-09:40") << at(9, 10) << at(9, 40) << qint64(0) << 18 << 19 << 1.0 / 3 << 1.0 / 3;
        // An end even slightly past 09:30 opens slot 19, with 1/1800000 of it filled.
        QTest::newRow("ends 1 ms after a boundary")
            << at(9, 0) << at(9, 30).addMs(1) << qint64(0) << 18 << 19 << 0.0 << 1.0 / double(kHalfHour);
        // A start just short of 09:00 is counted to slot 18, not 17, and its fraction turns
        // slightly negative. Code that uses startFraction must therefore not assume a value of
        // zero or more.
        QTest::newRow("starts 1 ms before a boundary")
            << at(9, 0).addMs(-1) << at(9, 30) << qint64(0) << 18 << 18 << -1.0 / double(kHalfHour) << 1.0;
        // The offset is added to the item's times for display: one day is 48 slots, so 18 and 19
        // become 66 and 67.
        QTest::newRow("moved a day by its offset")
            << at(9, 0) << at(10, 0) << PlanTime::MsPerDay << 66 << 67 << 0.0 << 1.0;
        // 23:00 is 60 minutes before the origin, slot -2. The end at -30 minutes closes that same
        // slot, so it is -2 as well, not -1.
        QTest::newRow("the day before the origin") << at(23, 0, 5) << at(23, 30, 5) << qint64(0) << -2 << -2 << 0.0 << 1.0;
    }

    void slotPlacement()
    {
        QFETCH(PlanTime, start);
        QFETCH(PlanTime, end);
        QFETCH(qint64, offset);
        ScheduleItemSource source;
        PlannerItem* item = addTimed(source, "a", start, end);
        PlannerLayout list;
        list.setOrigin(PlanTime::fromDate(QDate(2024, 5, 6)));
        list.setSlotLength(kHalfHour);
        // Added outside an update, so slots and fractions can be read from the returned entry at
        // once. Origin and slot length are set beforehand because both go into them.
        PlannerDisplayItem* d = list.add(item, offset);
        QTEST(d->startSlot, "startSlot");
        QTEST(d->endSlot, "endSlot");
        QFETCH(double, startFraction);
        QFETCH(double, endFraction);
        // An absolute tolerance, as some expected values are 0.0. It is still far below the
        // smallest fraction in the rows, 1/1800000 or about 5.6e-7.
        QVERIFY2(qAbs(d->startFraction - startFraction) < 1e-12, qPrintable(QString::number(d->startFraction)));
        QVERIFY2(qAbs(d->endFraction - endFraction) < 1e-12, qPrintable(QString::number(d->endFraction)));
    }

    void lanes_data()
    {
        QTest::addColumn<QList<LaneEntry>>("items");
        // Per caption: Column, ColumnEnd, ColumnCount.
        QTest::addColumn<QStringList>("expected");
        // A fills slots 18-21, B slot 19, C slots 21-22. A takes lane 0 and B lane 1; C meets A in
        // slot 21 but B is over, so it reuses lane 1. ColumnEnd is exclusive: "0 1 2" is lane 0 of
        // two.
        QTest::newRow("three in one cluster")
            << QList<LaneEntry>{{"A", "09:00", "11:00"}, {"B", "09:30", "10:00"}, {"C", "10:30", "11:30"}}
            << QStringList{"A 0 1 2", "B 1 2 2", "C 1 2 2"};
        // An item that shares no slot gets a column count of 0, not 1, so code dividing a width by
        // the count has to handle that case.
        QTest::newRow("alone") << QList<LaneEntry>{{"A", "09:00", "10:00"}} << QStringList{"A 0 0 0"};
        // A ends at 10:00 in slot 19 and B starts in slot 20, so touching times do not make a
        // cluster.
        QTest::newRow("apart")
            << QList<LaneEntry>{{"A", "09:00", "10:00"}, {"B", "10:00", "11:00"}}
            << QStringList{"A 0 0 0", "B 0 0 0"};
        // A and C never share a slot, but B overlaps both and ties all three into one cluster with
        // two lanes. C gets lane 0 again because A ended before it.
        QTest::newRow("two overlapping, a third overlapping the second")
            << QList<LaneEntry>{{"A", "09:00", "10:00"}, {"B", "09:30", "11:00"}, {"C", "10:00", "10:30"}}
            << QStringList{"A 0 1 2", "B 1 2 2", "C 0 1 2"};
        // C, B and A take lanes 0, 1 and 2: the shorter ones first, and of those the later caption
        // first. D in slot 19 meets only A in lane 2, so it starts in lane 0 and widens across
        // lane 1, up to end 2.
        QTest::newRow("a late item widens over free lanes")
            << QList<LaneEntry>{{"A", "09:00", "10:30"}, {"B", "09:00", "09:30"}, {"C", "09:00", "09:30"},
                                {"D", "09:30", "10:00"}}
            << QStringList{"A 2 3 3", "B 1 2 3", "C 0 1 3", "D 0 2 3"};
    }

    void lanes()
    {
        QFETCH(QList<LaneEntry>, items);
        QFETCH(QStringList, expected);
        ScheduleItemSource source;
        PlannerLayout list;
        list.setOrigin(PlanTime::fromDate(QDate(2024, 5, 6)));
        list.setSlotLength(kHalfHour);
        // Holds the arranging back until all items are in, since lanes depend on the whole
        // cluster.
        list.beginUpdate();
        for (const LaneEntry& e : items) list.add(addTimed(source, e.caption, timeOfText(e.start), timeOfText(e.end)));
        list.endUpdate();
        QStringList got;
        for (const LaneEntry& e : items) {
            PlannerDisplayItem* d = nullptr;
            // Looks entries up by caption because the layout has its own order, unlike the rows.
            // Captions within a row must therefore differ.
            for (int i = 0; i < list.count(); ++i)
                if (list.get(i)->item->caption() == e.caption) d = list.get(i);
            QVERIFY(d);
            got << QStringLiteral("%1 %2 %3 %4").arg(e.caption).arg(d->column).arg(d->columnEnd).arg(d->columnCount);
        }
        QCOMPARE(got, expected);
    }

    void displayOrderPutsAllDayFirst()
    {
        ScheduleItemSource source;
        PlannerLayout list;
        list.setOrigin(PlanTime::fromDate(QDate(2024, 5, 6)));
        list.beginUpdate();
        list.add(addTimed(source, "timed", at(0, 0), at(1, 0)));
        // This item starts nine hours after the timed one, so the source keeps it second, as
        // all-day only breaks ties there. The display list puts it first regardless of start.
        list.add(source.addItem(QString(), "later all-day", at(9, 0), at(10, 0), true, false, QColor(), 2));
        list.endUpdate();
        QCOMPARE(list.get(0)->item->caption(), QStringLiteral("later all-day"));
        QCOMPARE(list.get(1)->item->caption(), QStringLiteral("timed"));
    }

    void freedItemsLeaveDisplayLists()
    {
        auto source = std::make_unique<ScheduleItemSource>();
        PlannerLayout list;
        list.setSlotLength(kHalfHour);
        list.setOrigin(PlanTime::fromDate(QDate(2024, 5, 6)));
        list.beginUpdate();
        list.add(addTimed(*source, "a", at(9, 0), at(10, 0)));
        list.add(addTimed(*source, "b", at(9, 0), at(10, 0)));
        list.endUpdate();
        QCOMPARE(list.count(), 2);
        source->clear();
        // Entries stay in the list after their items are freed and merely read null. Code that
        // walks the list before the next arrange() has to check for that.
        for (int i = 0; i < list.count(); ++i) QVERIFY(list.get(i)->item.isNull());
        // Arranging is what drops the entries whose items are gone.
        list.arrange();
        QCOMPARE(list.count(), 0);
    }
};

// The class uses Q_OBJECT inside a .cpp, so moc's output is included after the class definition,
// which it needs to see.
QM_TEST_MAIN(TestPlannerSource)
#include "tst_plannersource.moc"
