#include "schedule/TQMPlanIcons.h"

TQMPlanIcons::TQMPlanIcons() : slots_(Step, 0) {}

int TQMPlanIcons::Add(int imageIndex)
{
    if (count_ == Capacity()) slots_.resize(Capacity() + Step);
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
    if (Capacity() - count_ >= Step && Capacity() > Step) slots_.resize(Capacity() - Step);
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
    notify();
}

void TQMPlanIcons::notify()
{
    if (OnChange) OnChange();
}
