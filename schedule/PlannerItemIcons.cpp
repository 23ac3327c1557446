/*
 * Entries run unbroken from a fixed array into a vector, with slot() hiding the split; add, remove
 * and assign finish their bookkeeping before notify() runs the hook.
 */
#include "schedule/PlannerItemIcons.h"

#include <algorithm>
#include <iterator>

PlannerItemIcons::PlannerItemIcons() = default;

int PlannerItemIcons::add(int imageIndex)
{
    if (count_ == capacity_) capacity_ += Step;
    if (more_.size() < capacity_ - Step) more_.resize(capacity_ - Step);
    slot(count_) = imageIndex;
    ++count_;
    notify();
    return count_ - 1;
}

void PlannerItemIcons::remove(int index)
{
    if (index < 0 || index >= count_) return;
    for (int i = index; i < count_ - 1; ++i) slot(i) = slot(i + 1);
    --count_;
    // Going from nine entries to eight at capacity 16 leaves 16 - 8 >= 8, so capacity drops to 8
    // and more_ empties.
    if (capacity_ - count_ >= Step && capacity_ > Step) {
        capacity_ -= Step;
        more_.resize(capacity_ - Step);
    }
    notify();
}

int PlannerItemIcons::items(int index) const
{
    return index >= 0 && index < count_ ? slot(index) : -1;
}

void PlannerItemIcons::assign(const PlannerItemIcons& other)
{
    std::copy(std::begin(other.first_), std::end(other.first_), std::begin(first_));
    more_ = other.more_;
    count_ = other.count_;
    capacity_ = other.capacity_;
    notify();
}

void PlannerItemIcons::notify()
{
    // Calling an empty std::function throws, so an unset hook is skipped.
    if (changeHook) changeHook();
}
