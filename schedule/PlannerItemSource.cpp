#include "schedule/PlannerItemSource.h"

#include "platform/Gbk.h"
#include "schedule/PlannerImageList.h"
#include "schedule/PlannerItem.h"
#include "schedule/PlannerSourceLink.h"

#include <QMetaMethod>
#include <algorithm>

namespace {

// Source order: start, end, all-day before timed, then the caption whose
// bytes sort later comes first.
bool sourceOrderBefore(const PlannerItem* a, const PlannerItem* b)
{
    if (a->startTime() != b->startTime()) return a->startTime() < b->startTime();
    if (a->endTime() != b->endTime()) return a->endTime() < b->endTime();
    if (a->allDay() != b->allDay()) return a->allDay();
    return PlannerItem::compareCaptions(*b, *a) < 0;
}

} // namespace

PlannerItemSource::PlannerItemSource(QObject* parent) : QObject(parent) {}

PlannerItemSource::~PlannerItemSource()
{
    const QList<PlannerSourceLink*> links = links_;
    links_.clear();
    for (PlannerSourceLink* link : links) {
        link->source = nullptr;
        if (link->sourceDestroyed) link->sourceDestroyed();
    }
    const QList<PlannerItem*> items = items_;
    items_.clear();
    for (PlannerItem* item : items) {
        item->source_ = nullptr;
        delete item;
    }
    requests_.clear();
}

PlannerItem* PlannerItemSource::createItem() { return new PlannerItem(this); }

PlannerItem* PlannerItemSource::newItem()
{
    sortInAdded();
    PlannerItem* item = createItem();
    item->source_ = this;
    items_.append(item);
    placeItem(item);
    return item;
}

PlannerItem* PlannerItemSource::addItem(const QString& resource, const QString& caption,
                                      PlanTime startTime, PlanTime endTime, bool allDay,
                                      bool isPrivate, const QColor& color, int busyStatus)
{
    return addItem(resource, caption, startTime, endTime, allDay, isPrivate, color, busyStatus, {});
}

PlannerItem* PlannerItemSource::addItem(const QString& resource, const QString& caption,
                                      PlanTime startTime, PlanTime endTime, bool allDay,
                                      bool isPrivate, const QColor& color, int busyStatus,
                                      const std::function<void(PlannerItem*)>& fill)
{
    // Placed once, with its fields: an empty item would go to the front
    // first and move the whole list on every add of a fill.
    PlannerItem* item = createItem();
    item->source_ = this;
    item->resource_ = resource;
    item->setCaptionText(caption);
    item->startTime_ = startTime;
    item->endTime_ = endTime;
    item->allDay_ = allDay;
    item->private_ = isPrivate;
    item->color_ = color;
    item->busyStatus_ = busyStatus;
    item->readOnly_ = false;
    if (fill) {
        // Not in the source yet: its setters tell no one.
        item->source_ = nullptr;
        fill(item);
        item->source_ = this;
    }
    if (bulkCount_ > 0) {
        if (addedFrom_ < 0) addedFrom_ = items_.size();
        items_.append(item);
    } else {
        items_.append(item);
        lastPlacedAt_ = items_.size() - 1;
        placeItem(item);
    }
    item->takeSnapshot();
    // A receiver of onItemChange may free the item.
    const PlannerItemRef guard(item);
    doItemChange(item);
    notify();
    return guard.data();
}

void PlannerItemSource::beginUpdate() { ++updateCount_; }

void PlannerItemSource::endUpdate()
{
    if (updateCount_ <= 0) return;
    --updateCount_;
    if (pending_) changed();
}

void PlannerItemSource::beginBulkAdd()
{
    beginUpdate();
    ++bulkCount_;
}

void PlannerItemSource::endBulkAdd()
{
    if (bulkCount_ <= 0) return;
    if (--bulkCount_ == 0) sortInAdded();
    endUpdate();
}

void PlannerItemSource::sortInAdded() const
{
    if (addedFrom_ < 0) return;
    const qsizetype from = addedFrom_;
    addedFrom_ = -1;
    // Adding one by one puts each item after every item not after it: a
    // stable sort of the list in the order the items came.
    // Filled by start (as a store reads them), in a few stretches: within a
    // stretch only the items of one start need sorting among themselves,
    // then each joins the sorted ones before it. Past a few stretches the
    // rest is sorted whole.
    const auto mid = items_.begin() + from;
    const auto end = items_.end();
    auto sorted = mid; // [mid, sorted) is in order
    for (int stretches = 0; sorted != end && stretches < 8; ++stretches) {
        auto stop = sorted + 1;
        while (stop != end && !((*stop)->startTime() < (*(stop - 1))->startTime())) ++stop;
        for (auto first = sorted; first != stop;) {
            auto last = first + 1;
            while (last != stop && (*last)->startTime() == (*first)->startTime()) ++last;
            if (last - first > 1) std::stable_sort(first, last, sourceOrderBefore);
            first = last;
        }
        std::inplace_merge(mid, sorted, stop, sourceOrderBefore);
        sorted = stop;
    }
    if (sorted != end) {
        std::stable_sort(sorted, end, sourceOrderBefore);
        std::inplace_merge(mid, sorted, end, sourceOrderBefore);
    }
    std::inplace_merge(items_.begin(), mid, end, sourceOrderBefore);
}

void PlannerItemSource::clear()
{
    beginUpdate();
    while (!items_.isEmpty()) delete items_.last();
    endUpdate();
}

PlannerItem* PlannerItemSource::getItem(int index) const
{
    if (addedFrom_ >= 0) sortInAdded();
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

int PlannerItemSource::indexOf(const PlannerItem* item) const
{
    sortInAdded();
    return int(items_.indexOf(const_cast<PlannerItem*>(item)));
}

void PlannerItemSource::saveAll()
{
    // Saving may change the list (an owner that reloads); walk a guarded copy.
    sortInAdded();
    QList<PlannerItemRef> items;
    items.reserve(items_.size());
    for (PlannerItem* item : items_) items.append(item);
    for (const PlannerItemRef& item : items)
        if (item && item->source() == this) item->save();
}

void PlannerItemSource::changed()
{
    sortInAdded();
    pending_ = false;
    const QList<PlannerSourceLink*> links = links_;
    for (PlannerSourceLink* link : links)
        if (links_.contains(link) && link->sourceChanged) link->sourceChanged();
    Q_EMIT onChange();
}

void PlannerItemSource::notify()
{
    if (updateCount_ > 0) pending_ = true;
    else changed();
}

void PlannerItemSource::requestItems(PlanTime s, PlanTime e)
{
    for (const PlannerFillRequest& r : std::as_const(requests_)) {
        if (s >= r.startTime && e <= r.endTime) return;
        if (s < r.startTime && e > r.startTime) {
            const PlanTime split = r.startTime;
            requestItems(s, split);
            requestItems(split, e);
            return;
        }
        if (s < r.endTime && e > r.endTime) {
            const PlanTime split = r.endTime;
            requestItems(s, split);
            requestItems(split, e);
            return;
        }
    }
    requests_.append({s, e});
    doRequestItems(s, e);
    for (int i = int(requests_.size()) - 1; i >= 1; --i) {
        if (requests_[i - 1].endTime == requests_[i].startTime) {
            requests_[i - 1].endTime = requests_[i].endTime;
            requests_.remove(i);
        }
    }
}

void PlannerItemSource::setImages(PlannerImageList* images)
{
    if (images_ == images) return;
    if (imagesChanged_) disconnect(imagesChanged_);
    images_ = images;
    if (images) imagesChanged_ = connect(images, &PlannerImageList::changed, this, &PlannerItemSource::changed);
}

void PlannerItemSource::registerLink(PlannerSourceLink* link)
{
    if (!link || links_.contains(link)) return;
    link->source = this;
    links_.append(link);
}

void PlannerItemSource::unregisterLink(PlannerSourceLink* link)
{
    if (links_.removeAll(link) > 0) link->source = nullptr;
}

void PlannerItemSource::doItemChange(PlannerItem* item)
{
    // A fill adds many items and mostly no one listens to each one.
    if (itemChangeHeard_) Q_EMIT onItemChange(item);
}

void PlannerItemSource::connectNotify(const QMetaMethod& signal)
{
    // Never cleared again: emitting to no one is only slower.
    if (signal == QMetaMethod::fromSignal(&PlannerItemSource::onItemChange)) itemChangeHeard_ = true;
    QObject::connectNotify(signal);
}
void PlannerItemSource::doItemDelete(PlannerItem* item) { Q_EMIT onItemDelete(item); }
void PlannerItemSource::doItemSave(PlannerItem* item) { Q_EMIT onItemSave(item); }
void PlannerItemSource::doRequestItems(PlanTime startTime, PlanTime endTime)
{
    Q_EMIT onRequestItems(startTime, endTime);
}

void PlannerItemSource::placeItem(PlannerItem* item)
{
    sortInAdded();
    // The list is in order but for this item: take it out and put it back
    // after every item that does not come after it.
    // A change of an item (a fill's, a save's) finds it where it was last
    // put, or else among its equals in the sorted list (when its order did
    // not change); one that moved is searched for.
    qsizetype at = lastPlacedAt_;
    if (at < 0 || at >= items_.size() || items_[at] != item) {
        at = -1;
        const auto range = std::equal_range(items_.begin(), items_.end(), item, sourceOrderBefore);
        for (auto it = range.first; it != range.second; ++it)
            if (*it == item) {
                at = it - items_.begin();
                break;
            }
        if (at < 0) at = items_.indexOf(item);
    }
    if (at < 0) return;
    lastPlacedAt_ = at;
    const bool inPlace = (at == 0 || !sourceOrderBefore(item, items_[at - 1]))
                         && (at == items_.size() - 1 || !sourceOrderBefore(items_[at + 1], item));
    if (inPlace) return;
    items_.removeAt(at);
    const auto pos = std::upper_bound(items_.begin(), items_.end(), item, sourceOrderBefore);
    lastPlacedAt_ = pos - items_.begin();
    items_.insert(pos, item);
}

void PlannerItemSource::itemChanged(PlannerItem* item)
{
    placeItem(item);
    doItemChange(item);
    notify();
}

void PlannerItemSource::itemDestroyed(PlannerItem* item)
{
    sortInAdded();
    const qsizetype at = items_.lastIndexOf(item);
    if (at >= 0) items_.removeAt(at);
    const QList<PlannerSourceLink*> links = links_;
    for (PlannerSourceLink* link : links)
        if (links_.contains(link) && link->itemFreed) link->itemFreed(item);
    notify();
}
