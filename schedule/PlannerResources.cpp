/*
 * Holds an ordered list of resources and reports changes through one path: a resource's setter
 * calls its own changed(), which passes to the collection and from there to changeHook. Setters
 * given the current value stay silent, so the hook runs only on a real difference. The collection
 * owns its resources, so pointers from items() and add() die with remove, clear or assign.
 */
#include "schedule/PlannerResources.h"

void PlannerResource::setColor(const QColor& value)
{
    if (color_ == value) return;
    color_ = value;
    changed();
}

void PlannerResource::setName(const QString& value)
{
    if (name_ == value) return;
    name_ = value;
    changed();
}

void PlannerResource::setImageIndex(int value)
{
    if (imageIndex_ == value) return;
    imageIndex_ = value;
    changed();
}

QString PlannerResource::displayName() const
{
    return name_.isEmpty() ? QStringLiteral("TQMPlannerResource") : name_;
}

// Searched on each call rather than stored, so it stays right after earlier resources are removed;
// -1 without an owner.
int PlannerResource::index() const
{
    if (!owner_) return -1;
    for (int i = 0; i < owner_->count(); ++i)
        if (owner_->items(i) == this) return i;
    return -1;
}

void PlannerResource::changed()
{
    if (owner_) owner_->changed();
}

PlannerResource* PlannerResources::items(int index) const
{
    return index >= 0 && index < count() ? items_[size_t(index)].get() : nullptr;
}

PlannerResource* PlannerResources::add()
{
    auto r = std::make_unique<PlannerResource>();
    // The owner must be set for later setter calls on the returned pointer to reach the hook.
    r->owner_ = this;
    PlannerResource* raw = r.get();
    items_.push_back(std::move(r));
    changed();
    return raw;
}

void PlannerResources::remove(int index)
{
    if (index < 0 || index >= count()) return;
    items_.erase(items_.begin() + index);
    changed();
}

void PlannerResources::clear()
{
    if (items_.empty()) return;
    items_.clear();
    changed();
}

void PlannerResources::assign(const PlannerResources& other)
{
    if (&other == this) return;
    items_.clear();
    for (const auto& src : other.items_) {
        auto r = std::make_unique<PlannerResource>();
        r->owner_ = this;
        // Fields are written directly, not through the setters, so the hook runs once after the
        // whole copy instead of for each value.
        r->color_ = src->color_;
        r->name_ = src->name_;
        r->imageIndex_ = src->imageIndex_;
        items_.push_back(std::move(r));
    }
    changed();
}

int PlannerResources::indexOfName(const QString& name) const
{
    for (int i = 0; i < count(); ++i)
        if (items_[size_t(i)]->name_ == name) return i;
    return -1;
}

void PlannerResources::changed()
{
    if (changeHook) changeHook();
}
