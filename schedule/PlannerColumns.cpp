#include "schedule/PlannerColumns.h"

void PlannerColumn::SetHeader(const QString& value)
{
    if (header_ == value) return;
    header_ = value;
    changed();
}

void PlannerColumn::SetImageIndex(int value)
{
    if (imageIndex_ == value) return;
    imageIndex_ = value;
    changed();
}

void PlannerColumn::SetBackColor(const QColor& value)
{
    if (backColor_ == value) return;
    backColor_ = value;
    changed();
}

void PlannerColumn::changed()
{
    if (owner_) owner_->changed();
}

PlannerColumn* PlannerColumns::Items(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

void PlannerColumns::SetCount(int count)
{
    count = qMax(0, count);
    while (Count() > count) items_.pop_back();
    while (Count() < count) {
        auto c = std::make_unique<PlannerColumn>();
        c->owner_ = this;
        items_.push_back(std::move(c));
    }
}

void PlannerColumns::changed()
{
    if (OnChange) OnChange();
}
