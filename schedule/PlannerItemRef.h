#pragma once
// A weak handle on a planner item: it reads as the item while the item lives
// and as null once it is freed, like a guarded pointer. The item keeps its
// handles in a list threaded through the handles themselves, so taking one
// allocates nothing and an item nobody holds pays one pointer. Handles are
// for the thread that owns the items (the GUI thread).
class PlannerItem;

class PlannerItemRef {
public:
    PlannerItemRef() = default;
    PlannerItemRef(PlannerItem* item) { attach(item); }
    PlannerItemRef(const PlannerItemRef& other) { attach(other.item_); }
    PlannerItemRef& operator=(const PlannerItemRef& other)
    {
        reset(other.item_);
        return *this;
    }
    PlannerItemRef& operator=(PlannerItem* item)
    {
        reset(item);
        return *this;
    }
    ~PlannerItemRef() { detach(); }

    PlannerItem* data() const { return item_; }
    bool isNull() const { return item_ == nullptr; }
    operator PlannerItem*() const { return item_; }
    PlannerItem* operator->() const { return item_; }
    PlannerItem& operator*() const { return *item_; }

private:
    friend class PlannerItem;

    void reset(PlannerItem* item)
    {
        if (item == item_) return;
        detach();
        attach(item);
    }
    void attach(PlannerItem* item);
    void detach();

    PlannerItem* item_ = nullptr;
    PlannerItemRef* prev_ = nullptr;
    PlannerItemRef* next_ = nullptr;
};
