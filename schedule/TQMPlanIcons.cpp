/*
 * Keeps a list of image indices in a buffer that grows and shrinks by Step, and calls OnChange
 * after an add, an assignment or a delete of an existing index.
 */
#include "schedule/TQMPlanIcons.h"

// The room is reserved when the first icon comes: most items carry none.
TQMPlanIcons::TQMPlanIcons() = default;

int TQMPlanIcons::Add(int imageIndex)
{
    if (count_ == capacity_) capacity_ += Step;
    if (slots_.size() < capacity_) slots_.resize(capacity_);
    slots_[count_] = imageIndex;
    ++count_;
    notify();
    return count_ - 1;
}

void TQMPlanIcons::Delete(int index)
{
    if (index < 0 || index >= count_) return;
    for (int i = index; i < count_ - 1; ++i) slots_[i] = slots_[i + 1];
    --count_;
    // Gives back one Step of room once a whole Step lies unused, but keeps the last one.
    if (capacity_ - count_ >= Step && capacity_ > Step) {
        capacity_ -= Step;
        slots_.resize(capacity_);
    }
    notify();
}

int TQMPlanIcons::Items(int index) const
{
    return index >= 0 && index < count_ ? slots_[index] : -1;
}

void TQMPlanIcons::Assign(const TQMPlanIcons& other)
{
    slots_ = other.slots_;
    count_ = other.count_;
    capacity_ = other.capacity_;
    notify();
}

void TQMPlanIcons::notify()
{
    if (OnChange) OnChange();
}
