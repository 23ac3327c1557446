#include "schedule/PlannerLayout.h"

#include "platform/Gbk.h"
#include "schedule/PlannerItem.h"

#include <algorithm>
#include <limits>

namespace {

// What display order compares of one item, read once per arrange rather
// than through the item at every comparison.
struct DisplayOrderKey {
    PlanTime start;
    PlanTime end;
    const PlannerItem* item;
    size_t index; // position before sorting
    bool allDay;
};

// Display order: all-day first, then displayed start, displayed end, and the
// caption whose bytes sort later first.
bool displayOrderBefore(const DisplayOrderKey& a, const DisplayOrderKey& b)
{
    if (a.allDay != b.allDay) return a.allDay;
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    return PlannerItem::compareCaptions(*b.item, *a.item) < 0;
}

} // namespace

PlanTime PlannerDisplayItem::displayStart() const
{
    return item ? item->startTime().addMs(offset) : PlanTime();
}

PlanTime PlannerDisplayItem::displayEnd() const
{
    return item ? item->endTime().addMs(offset) : PlanTime();
}

PlannerDisplayItem* PlannerLayout::add(PlannerItem* item, qint64 offsetMs)
{
    if (blocks_.empty() || blockUsed_ == BlockSize) {
        blocks_.push_back(std::make_unique<PlannerDisplayItem[]>(BlockSize));
        blockUsed_ = 0;
    }
    PlannerDisplayItem* d = &blocks_.back()[blockUsed_++];
    d->owner = this;
    d->item = item;
    d->offset = offsetMs;
    items_.push_back(d);
    if (updateCount_ == 0) arrange();
    return d;
}

void PlannerLayout::remove(PlannerDisplayItem* displayItem)
{
    const auto it = std::find(items_.begin(), items_.end(), displayItem);
    if (it == items_.end()) return;
    items_.erase(it);
    displayItem->item = nullptr;
    if (updateCount_ == 0) arrange();
}

void PlannerLayout::clear()
{
    beginUpdate();
    items_.clear();
    blocks_.clear();
    blockUsed_ = 0;
    endUpdate();
}

void PlannerLayout::beginUpdate() { ++updateCount_; }

void PlannerLayout::endUpdate()
{
    if (updateCount_ <= 0) return;
    if (--updateCount_ == 0) arrange();
}

PlannerDisplayItem* PlannerLayout::find(const PlannerItem* item) const
{
    for (PlannerDisplayItem* d : items_)
        if (d->item == item) return d;
    return nullptr;
}

void PlannerLayout::setOrigin(PlanTime value)
{
    if (origin_ == value) return;
    origin_ = value;
    arrange();
}

void PlannerLayout::setSlotLength(qint64 ms)
{
    if (slotLength_ == ms || ms <= 0) return;
    slotLength_ = ms;
    arrange();
}

void PlannerLayout::computeSlots(PlannerDisplayItem& d, PlanTime start, PlanTime end) const
{
    const qint64 len = slotLength_;
    const qint64 s = start - origin_;
    const qint64 e = end - origin_;
    d.startSlot = int(PlanTime::floorDiv(s + OneMs, len));
    d.startFraction = double(s - qint64(d.startSlot) * len) / double(len);
    d.endSlot = int(PlanTime::floorDiv(e - OneMs, len));
    const qint64 endRest = e - qint64(d.endSlot) * len;
    d.endFraction = double(endRest) / double(len);
    if (endRest < OneMs && endRest > -OneMs && d.endSlot > d.startSlot) {
        d.endFraction = 1.0;
        --d.endSlot;
    }
    d.column = 0;
    d.columnEnd = 0;
    d.columnCount = 0;
}

void PlannerLayout::arrange()
{
    if (updateCount_ > 0) return;
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](const auto& d) { return !d->item; }),
                 items_.end());
    const int n = int(items_.size());
    if (n == 0) return;
    std::vector<DisplayOrderKey> keys;
    keys.reserve(size_t(n));
    for (size_t i = 0; i < size_t(n); ++i) {
        const PlannerDisplayItem& d = *items_[i];
        const PlannerItem* item = d.item.data();
        keys.push_back({item->startTime().addMs(d.offset), item->endTime().addMs(d.offset), item, i, item->allDay()});
    }
    // Items come mostly in source order, which is display order but for
    // all-day items going first: with those put first (keeping the order
    // of each kind), the sort has nothing left to do unless the order
    // changed since.
    const auto timed = std::stable_partition(keys.begin(), keys.end(), [](const DisplayOrderKey& k) { return k.allDay; });
    if (!std::is_sorted(keys.begin(), timed, displayOrderBefore)) std::stable_sort(keys.begin(), timed, displayOrderBefore);
    if (!std::is_sorted(timed, keys.end(), displayOrderBefore)) std::stable_sort(timed, keys.end(), displayOrderBefore);
    bool moved = false;
    for (size_t i = 0; i < size_t(n) && !moved; ++i) moved = keys[i].index != i;
    if (moved) {
        std::vector<PlannerDisplayItem*> sorted;
        sorted.reserve(size_t(n));
        for (const DisplayOrderKey& k : keys) sorted.push_back(items_[k.index]);
        items_.swap(sorted);
    }
    for (size_t i = 0; i < size_t(n); ++i) computeSlots(*items_[i], keys[i].start, keys[i].end);

    // The first start among the items from each position on.
    std::vector<int> firstStartFrom(size_t(n) + 1, std::numeric_limits<int>::max());
    for (int i = n - 1; i >= 0; --i)
        firstStartFrom[size_t(i)] = std::min(firstStartFrom[size_t(i) + 1], items_[size_t(i)]->startSlot);

    // A cluster closes where the next item starts after every item of it
    // has ended. With all-day items ahead of timed ones a later item may
    // still start before that end; then two clusters can meet in time.
    bool clustersMeet = false;
    layoutClusters([&](int i, int maxEnd) {
        if (items_[size_t(i) + 1]->startSlot <= maxEnd) return false;
        if (firstStartFrom[size_t(i) + 1] <= maxEnd) clustersMeet = true;
        return true;
    });
    if (!clustersMeet || !linesShared()) return;

    // Items of two clusters share a line on the same day and hide each
    // other: a cluster closes only when every item still to come starts
    // after it has ended.
    for (auto& d : items_) {
        d->column = 0;
        d->columnEnd = 0;
        d->columnCount = 0;
    }
    layoutClusters([&](int i, int maxEnd) { return firstStartFrom[size_t(i) + 1] > maxEnd; });
}

template <typename ClosesAfter>
void PlannerLayout::layoutClusters(const ClosesAfter& closesAfter)
{
    const int n = int(items_.size());
    int clusterStart = -1;
    int maxEnd = 0;
    auto close = [&](int last) { layoutCluster(clusterStart, last); };
    for (int i = 0; i < n; ++i) {
        if (i == n - 1) {
            if (clusterStart >= 0) close(i);
            break;
        }
        maxEnd = std::max(maxEnd, items_[size_t(i)]->endSlot);
        if (closesAfter(i, maxEnd)) {
            if (clusterStart >= 0) close(i);
            clusterStart = -1;
            maxEnd = 0;
        } else if (clusterStart < 0) {
            clusterStart = i;
        }
    }
}

// Whether two items meet in time on a common line (an item of no cluster
// is drawn on line 0). Items of one cluster never do, so this finds items
// of two clusters on one line. Each line's items are swept by start; a line
// holding an item that ends before it starts is compared pair by pair.
bool PlannerLayout::linesShared() const
{
    auto firstLine = [](const PlannerDisplayItem& d) { return d.columnCount == 0 ? 0 : d.column; };
    auto endLine = [](const PlannerDisplayItem& d) { return d.columnCount == 0 ? 1 : d.columnEnd; };
    // The items of each line in display order, one line after another:
    // line l holds lineItems[lineStart[l] .. lineStart[l + 1]).
    int lines = 0;
    for (const auto& d : items_) lines = std::max(lines, endLine(*d));
    std::vector<size_t> lineStart(size_t(lines) + 1, 0);
    for (const auto& d : items_)
        for (int line = firstLine(*d); line < endLine(*d); ++line) ++lineStart[size_t(line) + 1];
    for (size_t line = 0; line < size_t(lines); ++line) lineStart[line + 1] += lineStart[line];
    std::vector<const PlannerDisplayItem*> lineItems(lineStart.back());
    {
        std::vector<size_t> fill(lineStart.begin(), lineStart.end() - 1);
        for (const auto& d : items_)
            for (int line = firstLine(*d); line < endLine(*d); ++line) lineItems[fill[size_t(line)]++] = d;
    }
    auto meet = [](const PlannerDisplayItem* a, const PlannerDisplayItem* b) {
        return a->startSlot <= b->endSlot && b->startSlot <= a->endSlot;
    };
    for (size_t line = 0; line < size_t(lines); ++line) {
        const auto begin = lineItems.begin() + std::ptrdiff_t(lineStart[line]);
        const auto end = lineItems.begin() + std::ptrdiff_t(lineStart[line + 1]);
        if (std::any_of(begin, end, [](const PlannerDisplayItem* d) { return d->endSlot < d->startSlot; })) {
            for (auto i = begin; i != end; ++i)
                for (auto j = i + 1; j != end; ++j)
                    if (meet(*i, *j)) return true;
            continue;
        }
        std::sort(begin, end, [](const PlannerDisplayItem* a, const PlannerDisplayItem* b) { return a->startSlot < b->startSlot; });
        int latestEnd = std::numeric_limits<int>::min();
        for (auto i = begin; i != end; ++i) {
            if ((*i)->startSlot <= latestEnd) return true;
            latestEnd = std::max(latestEnd, (*i)->endSlot);
        }
    }
    return false;
}

// Each item of the cluster, in display order, takes the lowest lane whose
// items all end before it starts (a new lane when there is none); then each
// widens to its right over the lanes up to the first one holding an item
// that meets it in time (items that widened before it never reach over a
// lane whose item meets them).
//
// A lane's items, in the order they were placed, start after every earlier
// one ended, so their starts and ends both only grow (unless an item ends
// before it starts: such a lane is searched item by item): whether a lane
// holds an item meeting [start, end] is asked of the first of its items
// that ends at or after start. The work grows with items times the lanes
// looked at, not with the square of a busy day's items.
void PlannerLayout::layoutCluster(int first, int last)
{
    auto at = [this](int i) -> PlannerDisplayItem& { return *items_[size_t(i)]; };
    // The last item placed in each lane, the latest end in it, and whether
    // its items' starts and ends only grow.
    std::vector<const PlannerDisplayItem*> laneLast;
    std::vector<int> laneEnd;
    std::vector<char> laneOrdered;
    // The lowest lane whose latest end lies before a start, found in a tree
    // of the least latest end below each node; lanes not yet opened count
    // as ending before anything, so the first of them comes after the
    // opened ones.
    size_t leaves = 1;
    while (leaves < size_t(last - first + 1)) leaves *= 2;
    std::vector<int> least(2 * leaves, std::numeric_limits<int>::min());
    auto lowestFreeLane = [&](int start) {
        size_t node = 1;
        while (node < leaves) node = least[2 * node] < start ? 2 * node : 2 * node + 1;
        return int(node - leaves);
    };
    auto setLaneEnd = [&](int lane, int end) {
        size_t node = leaves + size_t(lane);
        least[node] = end;
        // Above a node whose least end stays, nothing changes.
        for (node /= 2; node >= 1; node /= 2) {
            const int value = std::min(least[2 * node], least[2 * node + 1]);
            if (least[node] == value) break;
            least[node] = value;
        }
    };
    for (int i = first; i <= last; ++i) {
        PlannerDisplayItem& p = at(i);
        const int lane = lowestFreeLane(p.startSlot);
        if (lane == int(laneEnd.size())) {
            laneLast.push_back(&p);
            laneEnd.push_back(p.endSlot);
            laneOrdered.push_back(1);
        } else {
            const PlannerDisplayItem* before = laneLast[size_t(lane)];
            if (p.endSlot < before->endSlot || p.startSlot < before->startSlot) laneOrdered[size_t(lane)] = 0;
            laneEnd[size_t(lane)] = std::max(laneEnd[size_t(lane)], p.endSlot);
            laneLast[size_t(lane)] = &p;
        }
        setLaneEnd(lane, laneEnd[size_t(lane)]);
        p.column = lane;
        p.columnEnd = lane + 1;
    }
    const int lanes = int(laneEnd.size());
    // The items of each lane in placing order, one lane after another:
    // lane l holds laneItems[laneStart[l] .. laneStart[l + 1]).
    std::vector<int> laneStart(size_t(lanes) + 1, 0);
    for (int i = first; i <= last; ++i) ++laneStart[size_t(at(i).column) + 1];
    for (int l = 0; l < lanes; ++l) laneStart[size_t(l) + 1] += laneStart[size_t(l)];
    std::vector<const PlannerDisplayItem*> laneItems(size_t(last - first + 1));
    {
        std::vector<int> fill(laneStart.begin(), laneStart.end() - 1);
        for (int i = first; i <= last; ++i) laneItems[size_t(fill[size_t(at(i).column)]++)] = &at(i);
    }
    auto laneMeets = [&](int lane, int start, int end) {
        const auto begin = laneItems.begin() + laneStart[size_t(lane)];
        const auto stop = laneItems.begin() + laneStart[size_t(lane) + 1];
        if (!laneOrdered[size_t(lane)]) {
            for (auto q = begin; q != stop; ++q)
                if (start <= (*q)->endSlot && (*q)->startSlot <= end) return true;
            return false;
        }
        const auto q = std::lower_bound(begin, stop, start, [](const PlannerDisplayItem* d, int s) { return d->endSlot < s; });
        return q != stop && (*q)->startSlot <= end;
    };
    for (int i = first; i <= last; ++i) {
        PlannerDisplayItem& p = at(i);
        p.columnCount = lanes;
        int end = p.column + 1;
        while (end < lanes && !laneMeets(end, p.startSlot, p.endSlot)) ++end;
        p.columnEnd = end;
    }
}
