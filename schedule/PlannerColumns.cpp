/*
 * A setter that receives a new value reports it through the owning collection to changeHook; an
 * equal value stops at the setter and causes no relayout.
 */
#include "schedule/PlannerColumns.h"

void PlannerColumn::setHeader(const QString& value)
{
    if (header_ == value) return;
    header_ = value;
    changed();
}

void PlannerColumn::setImageIndex(int value)
{
    if (imageIndex_ == value) return;
    imageIndex_ = value;
    changed();
}

void PlannerColumn::setBackColor(const QColor& value)
{
    if (backColor_ == value) return;
    backColor_ = value;
    changed();
}

void PlannerColumn::changed()
{
    // Only setCount sets the owner; a column made elsewhere changes silently.
    if (owner_) owner_->changed();
}

PlannerColumn* PlannerColumns::items(int index) const
{
    return index >= 0 && index < size() ? items_[size_t(index)].get() : nullptr;
}

void PlannerColumns::setCount(int count)
{
    // A negative count empties the list.
    count = qMax(0, count);
    while (size() > count) items_.pop_back();
    while (size() < count) {
        auto c = std::make_unique<PlannerColumn>();
        c->owner_ = this;
        items_.push_back(std::move(c));
    }
}

void PlannerColumns::changed()
{
    if (changeHook) changeHook();
}
