/*
 * Keeps one planner item's fields, reports edits to its source and can take unsaved ones back. A
 * setter that sees a new value first lets keepSnapshot() copy the old state, then writes the field
 * and calls changed(), which passes the item to the source. save() and assign() drop that copy, so
 * the present state becomes the baseline, while cancel() writes it back. Handles form a linked
 * list through the item, and the destructor walks it to set them to null; save() and destroy()
 * rely on this when a call to the source frees the item.
 */
#include "schedule/PlannerItem.h"
#include "core/TextRoutines.h"

#include "platform/Gbk.h"
#include "schedule/PlannerError.h"
#include "schedule/PlannerItemSource.h"

PlannerItem::PlannerItem(PlannerItemSource* source) : source_(source)
{
    icons_.changeHook = [this] { changed(); };
}

PlannerItem::~PlannerItem()
{
    // Unhooked first, so nothing the icons do during teardown can call changed() on a dying item.
    icons_.changeHook = nullptr;
    if (source_) {
        PlannerItemSource* s = source_;
        // Cleared before the call, so a changed() or destroy() reached from itemDestroyed() finds
        // no source and does nothing there.
        source_ = nullptr;
        s->itemDestroyed(this);
    }
    // Only now: the planners told above still find the item in their handles.
    for (PlannerItemRef* r = refs_; r;) {
        PlannerItemRef* next = r->next_;
        r->item_ = nullptr;
        r->prev_ = nullptr;
        r->next_ = nullptr;
        r = next;
    }
    refs_ = nullptr;
}

// Pushes the handle onto the front of the item's list in constant time. It overwrites the links
// without unlinking, so the handle must not be on a list already.
void PlannerItemRef::attach(PlannerItem* item)
{
    item_ = item;
    prev_ = nullptr;
    next_ = nullptr;
    if (!item) return;
    next_ = item->refs_;
    if (next_) next_->prev_ = this;
    item->refs_ = this;
}

void PlannerItemRef::detach()
{
    if (!item_) return;
    // A handle with no predecessor is the head, so the item's own pointer has to move on.
    if (prev_) prev_->next_ = next_;
    else item_->refs_ = next_;
    if (next_) next_->prev_ = prev_;
    item_ = nullptr;
    prev_ = nullptr;
    next_ = nullptr;
}

void PlannerItem::setCaptionText(const QString& value)
{
    caption_ = value;
    if (displayCaptionMade_) {
        displayCaption_ = QString();
        displayCaptionMade_ = false;
    }
}

const QString& PlannerItem::displayCaption() const
{
    // A flag marks the cache as made, since an empty text can be a valid result.
    if (!displayCaptionMade_) {
        displayCaption_ = DisplayPrefix(caption_, DisplayBreaks::Keep);
        displayCaptionMade_ = true;
    }
    return displayCaption_;
}

int PlannerItem::compareCaptions(const PlannerItem& a, const PlannerItem& b)
{
    // Only captions that tie on everything else are compared, and only up
    // to their first differing character: no bytes are made per item.
    return Gbk::compare(a.caption_, b.caption_);
}

QVariant PlannerItem::data() const
{
    if (hasRecord_) return QVariant::fromValue(info_);
    return data_ ? *data_ : QVariant();
}

void PlannerItem::setData(const QVariant& value)
{
    // Records are recognised by exact metatype and go to info_; storing either form clears the
    // other, so data() has one answer.
    if (value.metaType() == QMetaType::fromType<ScheduleEntry>()) {
        setRecord(value.value<ScheduleEntry>());
        return;
    }
    hasRecord_ = false;
    info_ = ScheduleEntry();
    if (value.isValid()) data_ = std::make_unique<QVariant>(value);
    else data_.reset();
}

void PlannerItem::setRecord(const ScheduleEntry& value)
{
    data_.reset();
    info_ = value;
    hasRecord_ = true;
}

void PlannerItem::setRecord(ScheduleEntry&& value)
{
    data_.reset();
    info_ = std::move(value);
    hasRecord_ = true;
}

void PlannerItem::setAllDay(bool value)
{
    if (allDay_ == value) return;
    keepSnapshot();
    allDay_ = value;
    changed();
}

void PlannerItem::setCaption(const QString& value)
{
    if (caption_ == value) return;
    keepSnapshot();
    setCaptionText(value);
    changed();
}

void PlannerItem::setStartTime(PlanTime value)
{
    if (startTime_ == value) return;
    keepSnapshot();
    startTime_ = value;
    // With 9:00 to 10:00, a start of 11:00 gives 11:00 to 11:00, while a start of 8:00 leaves the
    // end at 10:00. To move an item wholly earlier, set the start first, or the end is refused.
    if (startTime_ > endTime_) endTime_ = startTime_;
    changed();
}

void PlannerItem::setEndTime(PlanTime value)
{
    if (endTime_ == value) return;
    // Checked before keepSnapshot(), so a refused end leaves both the item and its snapshot
    // untouched.
    if (value < startTime_) throw PlannerError("End time cannot be earlier than start time");
    keepSnapshot();
    endTime_ = value;
    changed();
}

void PlannerItem::setColor(const QColor& value)
{
    if (color_ == value) return;
    keepSnapshot();
    color_ = value;
    changed();
}

void PlannerItem::setPrivate(bool value)
{
    if (private_ == value) return;
    keepSnapshot();
    private_ = value;
    changed();
}

void PlannerItem::setResource(const QString& value)
{
    if (resource_ == value) return;
    keepSnapshot();
    resource_ = value;
    changed();
}

void PlannerItem::setBusyStatus(int value)
{
    if (busyStatus_ == value) return;
    keepSnapshot();
    busyStatus_ = value;
    changed();
}

// Progress is not part of the snapshot, so cancel() does not bring it back; the same goes for text
// colour and visibility.
void PlannerItem::setProgress(int value)
{
    if (progress_ == value) return;
    progress_ = value;
    changed();
}

void PlannerItem::setTextColor(const QColor& value)
{
    if (textColor_ == value) return;
    textColor_ = value;
    changed();
}

void PlannerItem::setVisible(bool value)
{
    if (visible_ == value) return;
    visible_ = value;
    changed();
}

void PlannerItem::moveBy(qint64 deltaMs)
{
    if (deltaMs == 0) return;
    keepSnapshot();
    // Both ends shift before the single changed(), so the length is kept and the source never sees
    // a half-moved item.
    startTime_ = startTime_.addMs(deltaMs);
    endTime_ = endTime_.addMs(deltaMs);
    changed();
}

void PlannerItem::assign(const PlannerItem& other)
{
    allDay_ = other.allDay_;
    setCaptionText(other.caption_);
    endTime_ = other.endTime_;
    startTime_ = other.startTime_;
    color_ = other.color_;
    private_ = other.private_;
    resource_ = other.resource_;
    busyStatus_ = other.busyStatus_;
    // Dropped before the icons report the change, so whoever is told already sees the item as
    // unsaved-free.
    takeSnapshot();
    icons_.assign(other.icons_); // tells the source through Changed
}

void PlannerItem::changed()
{
    if (source_) source_->itemChanged(this);
}

void PlannerItem::save()
{
    // The source may free the item during the call; the handle then reads null and the members are
    // not touched again.
    const PlannerItemRef self(this);
    if (source_) source_->doItemSave(this);
    if (self) takeSnapshot();
}

void PlannerItem::cancel()
{
    if (snapshot_) {
        // Back to the snapshot, which is then the item as it is.
        const std::unique_ptr<Snapshot> snap = std::move(snapshot_);
        // Fields are written directly, not through the setters, which would start a new snapshot
        // and report each one.
        allDay_ = snap->allDay;
        setCaptionText(snap->caption);
        endTime_ = snap->endTime;
        startTime_ = snap->startTime;
        color_ = snap->color;
        private_ = snap->isPrivate;
        resource_ = snap->resource;
        busyStatus_ = snap->busyStatus;
    }
    changed();
}

void PlannerItem::destroy()
{
    if (!source_) return;
    const PlannerItemRef self(this);
    source_->doItemDelete(this);
    // Deletes only if doItemDelete() has not already done so; the destructor then tells the
    // source.
    if (self) delete this;
}

void PlannerItem::keepSnapshot()
{
    // Only the first change copies: moving a start from 9:00 to 10:00 and then 11:00 still leaves
    // 9:00 to return to.
    if (snapshot_) return;
    snapshot_ = std::make_unique<Snapshot>(
        Snapshot{allDay_, caption_, endTime_, startTime_, color_, private_, resource_, busyStatus_});
}

bool PlannerItem::changedSinceSnapshot() const
{
    // Values are compared, so a caption changed and then typed back counts as unchanged although a
    // snapshot exists.
    if (!snapshot_) return false;
    const Snapshot& snap = *snapshot_;
    return allDay_ != snap.allDay || startTime_ != snap.startTime || endTime_ != snap.endTime ||
           caption_ != snap.caption || resource_ != snap.resource;
}
