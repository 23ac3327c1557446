#pragma once
// The layout engine of the planners: one list per day column, all-day band
// or month week row. It places the items of its stretch of time into slots
// of slotLength starting at Origin and gives overlapping items lanes side by
// side (lanes of a day column, lines of a band or week row), widening an item
// over free lanes to its right.
#include "schedule/PlanTime.h"
#include "schedule/PlannerItemRef.h"

#include <functional>
#include <memory>
#include <vector>

class PlannerLayout;
class PlannerItem;

class PlannerDisplayItem {
public:
    PlannerLayout* owner = nullptr;
    int columnEnd = 0;   // the lane after the last lane the item covers
    int columnCount = 0; // lanes of its cluster; 0 when it is in none
    int endSlot = 0;
    int startSlot = 0;
    int column = 0;      // its first lane
    PlannerItemRef item; // not owned; null once the item is freed
    double endFraction = 0;   // 0..1, where in its end slot it ends
    double startFraction = 0; // 0..1, where in its start slot it starts
    qint64 offset = 0;        // added to the item's times (drag preview)

    PlanTime displayStart() const;
    PlanTime displayEnd() const;
};

class PlannerLayout {
public:
    static constexpr qint64 OneMs = 1;

    PlannerLayout() = default;
    PlannerLayout(const PlannerLayout&) = delete;
    PlannerLayout& operator=(const PlannerLayout&) = delete;

    // Adds a display item for item moved by offsetMs; arranges unless
    // updates are suspended.
    PlannerDisplayItem* add(PlannerItem* item, qint64 offsetMs = 0);
    // Frees one display item and arranges.
    void remove(PlannerDisplayItem* displayItem);
    void clear();
    void beginUpdate();
    void endUpdate();

    // Display items in display order (as of the last arrange).
    int count() const { return int(items_.size()); }
    PlannerDisplayItem* get(int index) const { return items_[size_t(index)]; }
    // The display item that shows item; null when none.
    PlannerDisplayItem* find(const PlannerItem* item) const;

    PlanTime origin() const { return origin_; }
    void setOrigin(PlanTime value);
    qint64 slotLength() const { return slotLength_; }
    void setSlotLength(qint64 ms);

    // Drops the entries of freed items, sorts, computes slots and lanes.
    void arrange();

private:
    // Slots of d shown from start to end; clears its lanes.
    void computeSlots(PlannerDisplayItem& d, PlanTime start, PlanTime end) const;
    // Walks the sorted items with the running latest end since the last
    // cluster closed; closesAfter(i, maxEnd) says whether a cluster closes
    // after item i. Lays out each cluster.
    template <typename ClosesAfter>
    void layoutClusters(const ClosesAfter& closesAfter);
    void layoutCluster(int first, int last);
    bool linesShared() const;

    // The display items live in blocks, handed out in turn and freed
    // together by Clear: a removed one keeps its place until then.
    static constexpr size_t BlockSize = 256;
    std::vector<std::unique_ptr<PlannerDisplayItem[]>> blocks_;
    size_t blockUsed_ = 0;
    std::vector<PlannerDisplayItem*> items_;
    int updateCount_ = 0;
    PlanTime origin_;
    qint64 slotLength_ = PlanTime::MsPerDay;
};
