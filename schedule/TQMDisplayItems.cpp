#include "schedule/TQMDisplayItems.h"

#include "platform/Gbk.h"
#include "schedule/TQMPlanItem.h"

#include <algorithm>
#include <limits>

namespace {

// Display order: all-day first, then displayed start, displayed end, and the
// caption whose bytes sort later first.
bool displayOrderBefore(const std::unique_ptr<TQMDisplayItem>& a,
                        const std::unique_ptr<TQMDisplayItem>& b)
{
    const TQMPlanItem* x = a->Item.data();
    const TQMPlanItem* y = b->Item.data();
    if (x->AllDay() != y->AllDay()) return x->AllDay();
    if (a->DisplayStart() != b->DisplayStart()) return a->DisplayStart() < b->DisplayStart();
    if (a->DisplayEnd() != b->DisplayEnd()) return a->DisplayEnd() < b->DisplayEnd();
    return TQMPlanItem::CompareCaptions(*y, *x) < 0;
}

} // namespace

PlanTime TQMDisplayItem::DisplayStart() const
{
    return Item ? Item->StartTime().addMs(Offset) : PlanTime();
}

PlanTime TQMDisplayItem::DisplayEnd() const
{
    return Item ? Item->EndTime().addMs(Offset) : PlanTime();
}

TQMDisplayItem* TQMDisplayItems::Add(TQMPlanItem* item, qint64 offsetMs)
{
    auto d = std::make_unique<TQMDisplayItem>();
    d->Owner = this;
    d->Item = item;
    d->Offset = offsetMs;
    TQMDisplayItem* raw = d.get();
    items_.push_back(std::move(d));
    if (updateCount_ == 0) Arrange();
    return raw;
}

void TQMDisplayItems::Remove(TQMDisplayItem* displayItem)
{
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const auto& d) { return d.get() == displayItem; });
    if (it == items_.end()) return;
    items_.erase(it);
    if (updateCount_ == 0) Arrange();
}

void TQMDisplayItems::Clear()
{
    BeginUpdate();
    items_.clear();
    EndUpdate();
}

void TQMDisplayItems::BeginUpdate() { ++updateCount_; }

void TQMDisplayItems::EndUpdate()
{
    if (updateCount_ <= 0) return;
    if (--updateCount_ == 0) Arrange();
}

TQMDisplayItem* TQMDisplayItems::Find(const TQMPlanItem* item) const
{
    for (const auto& d : items_)
        if (d->Item == item) return d.get();
    return nullptr;
}

void TQMDisplayItems::SetOrigin(PlanTime value)
{
    if (origin_ == value) return;
    origin_ = value;
    Arrange();
}

void TQMDisplayItems::SetSlotLength(qint64 ms)
{
    if (slotLength_ == ms || ms <= 0) return;
    slotLength_ = ms;
    Arrange();
}

void TQMDisplayItems::computeSlots(TQMDisplayItem& d) const
{
    const qint64 len = slotLength_;
    const qint64 s = d.DisplayStart() - origin_;
    const qint64 e = d.DisplayEnd() - origin_;
    d.StartSlot = int(PlanTime::floorDiv(s + OneMs, len));
    d.StartFraction = double(s - qint64(d.StartSlot) * len) / double(len);
    d.EndSlot = int(PlanTime::floorDiv(e - OneMs, len));
    const qint64 endRest = e - qint64(d.EndSlot) * len;
    d.EndFraction = double(endRest) / double(len);
    if (endRest < OneMs && endRest > -OneMs && d.EndSlot > d.StartSlot) {
        d.EndFraction = 1.0;
        --d.EndSlot;
    }
    d.Column = 0;
    d.ColumnEnd = 0;
    d.ColumnCount = 0;
}

void TQMDisplayItems::Arrange()
{
    if (updateCount_ > 0) return;
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](const auto& d) { return !d->Item; }),
                 items_.end());
    std::stable_sort(items_.begin(), items_.end(), displayOrderBefore);
    for (auto& d : items_) computeSlots(*d);
    const int n = int(items_.size());
    if (n == 0) return;

    // The first start among the items from each position on.
    std::vector<int> firstStartFrom(size_t(n) + 1, std::numeric_limits<int>::max());
    for (int i = n - 1; i >= 0; --i)
        firstStartFrom[size_t(i)] = std::min(firstStartFrom[size_t(i) + 1], items_[size_t(i)]->StartSlot);

    // A cluster closes where the next item starts after every item of it
    // has ended. With all-day items ahead of timed ones a later item may
    // still start before that end; then two clusters can meet in time.
    bool clustersMeet = false;
    layoutClusters([&](int i, int maxEnd) {
        if (items_[size_t(i) + 1]->StartSlot <= maxEnd) return false;
        if (firstStartFrom[size_t(i) + 1] <= maxEnd) clustersMeet = true;
        return true;
    });
    if (!clustersMeet || !linesShared()) return;

    // Items of two clusters share a line on the same day and hide each
    // other: a cluster closes only when every item still to come starts
    // after it has ended.
    for (auto& d : items_) {
        d->Column = 0;
        d->ColumnEnd = 0;
        d->ColumnCount = 0;
    }
    layoutClusters([&](int i, int maxEnd) { return firstStartFrom[size_t(i) + 1] > maxEnd; });
}

void TQMDisplayItems::layoutClusters(const std::function<bool(int i, int maxEnd)>& closesAfter)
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
        maxEnd = std::max(maxEnd, items_[size_t(i)]->EndSlot);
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
bool TQMDisplayItems::linesShared() const
{
    std::vector<std::vector<const TQMDisplayItem*>> lines;
    for (const auto& d : items_) {
        const int first = d->ColumnCount == 0 ? 0 : d->Column;
        const int end = d->ColumnCount == 0 ? 1 : d->ColumnEnd;
        if (int(lines.size()) < end) lines.resize(size_t(end));
        for (int lane = first; lane < end; ++lane) lines[size_t(lane)].push_back(d.get());
    }
    auto meet = [](const TQMDisplayItem* a, const TQMDisplayItem* b) {
        return a->StartSlot <= b->EndSlot && b->StartSlot <= a->EndSlot;
    };
    for (std::vector<const TQMDisplayItem*>& line : lines) {
        if (std::any_of(line.begin(), line.end(), [](const TQMDisplayItem* d) { return d->EndSlot < d->StartSlot; })) {
            for (size_t i = 0; i < line.size(); ++i)
                for (size_t j = i + 1; j < line.size(); ++j)
                    if (meet(line[i], line[j])) return true;
            continue;
        }
        std::sort(line.begin(), line.end(),
                  [](const TQMDisplayItem* a, const TQMDisplayItem* b) { return a->StartSlot < b->StartSlot; });
        int latestEnd = std::numeric_limits<int>::min();
        for (const TQMDisplayItem* d : line) {
            if (d->StartSlot <= latestEnd) return true;
            latestEnd = std::max(latestEnd, d->EndSlot);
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
void TQMDisplayItems::layoutCluster(int first, int last)
{
    auto at = [this](int i) -> TQMDisplayItem& { return *items_[size_t(i)]; };
    // The items of each lane in placing order, and the latest end in it.
    std::vector<std::vector<TQMDisplayItem*>> laneItems;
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
        for (node /= 2; node >= 1; node /= 2) least[node] = std::min(least[2 * node], least[2 * node + 1]);
    };
    for (int i = first; i <= last; ++i) {
        TQMDisplayItem& p = at(i);
        const int lane = lowestFreeLane(p.StartSlot);
        if (lane == int(laneEnd.size())) {
            laneItems.emplace_back();
            laneEnd.push_back(p.EndSlot);
            laneOrdered.push_back(1);
        } else {
            const TQMDisplayItem* before = laneItems[size_t(lane)].back();
            if (p.EndSlot < before->EndSlot || p.StartSlot < before->StartSlot) laneOrdered[size_t(lane)] = 0;
            laneEnd[size_t(lane)] = std::max(laneEnd[size_t(lane)], p.EndSlot);
        }
        setLaneEnd(lane, laneEnd[size_t(lane)]);
        laneItems[size_t(lane)].push_back(&p);
        p.Column = lane;
        p.ColumnEnd = lane + 1;
    }
    const int lanes = int(laneItems.size());
    auto laneMeets = [&](int lane, int start, int end) {
        const std::vector<TQMDisplayItem*>& list = laneItems[size_t(lane)];
        if (!laneOrdered[size_t(lane)]) {
            for (const TQMDisplayItem* q : list)
                if (start <= q->EndSlot && q->StartSlot <= end) return true;
            return false;
        }
        const auto q = std::lower_bound(list.begin(), list.end(), start,
                                        [](const TQMDisplayItem* d, int s) { return d->EndSlot < s; });
        return q != list.end() && (*q)->StartSlot <= end;
    };
    for (int i = first; i <= last; ++i) {
        TQMDisplayItem& p = at(i);
        p.ColumnCount = lanes;
        int end = p.Column + 1;
        while (end < lanes && !laneMeets(end, p.StartSlot, p.EndSlot)) ++end;
        p.ColumnEnd = end;
    }
}
