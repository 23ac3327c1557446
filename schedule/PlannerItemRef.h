#pragma once
// A weak handle on a planner item: it reads as the item while the item lives
// and as null once it is freed, like a guarded pointer. The item keeps its
// handles in a list threaded through the handles themselves, so taking one
// allocates nothing and an item nobody holds pays one pointer. Handles are
// for the thread that owns the items (the GUI thread).
class TQMPlanItem;

class TQMItemRef {
public:
    TQMItemRef() = default;
    TQMItemRef(TQMPlanItem* item) { attach(item); }
    TQMItemRef(const TQMItemRef& other) { attach(other.item_); }
    TQMItemRef& operator=(const TQMItemRef& other)
    {
        reset(other.item_);
        return *this;
    }
    TQMItemRef& operator=(TQMPlanItem* item)
    {
        reset(item);
        return *this;
    }
    ~TQMItemRef() { detach(); }

    TQMPlanItem* data() const { return item_; }
    bool isNull() const { return item_ == nullptr; }
    operator TQMPlanItem*() const { return item_; }
    TQMPlanItem* operator->() const { return item_; }
    TQMPlanItem& operator*() const { return *item_; }

private:
    friend class TQMPlanItem;

    void reset(TQMPlanItem* item)
    {
        if (item == item_) return;
        detach();
        attach(item);
    }
    void attach(TQMPlanItem* item);
    void detach();

    TQMPlanItem* item_ = nullptr;
    TQMItemRef* prev_ = nullptr;
    TQMItemRef* next_ = nullptr;
};
