#include "schedule/TQMPlannerColumns.h"

void TQMPlannerColumn::SetHeader(const QString& value)
{
    if (header_ == value) return;
    header_ = value;
    changed();
}

void TQMPlannerColumn::SetImageIndex(int value)
{
    if (imageIndex_ == value) return;
    imageIndex_ = value;
    changed();
}

void TQMPlannerColumn::SetBackColor(const QColor& value)
{
    if (backColor_ == value) return;
    backColor_ = value;
    changed();
}

void TQMPlannerColumn::changed()
{
    if (owner_) owner_->changed();
}

TQMPlannerColumn* TQMPlannerColumns::Items(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

void TQMPlannerColumns::SetCount(int count)
{
    count = qMax(0, count);
    while (Count() > count) items_.pop_back();
    while (Count() < count) {
        auto c = std::make_unique<TQMPlannerColumn>();
        c->owner_ = this;
        items_.push_back(std::move(c));
    }
}

void TQMPlannerColumns::changed()
{
    if (OnChange) OnChange();
}
