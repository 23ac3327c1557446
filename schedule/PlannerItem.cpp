#include "schedule/PlannerItem.h"
#include "core/TextRoutines.h"

#include "platform/Gbk.h"
#include "schedule/PlannerError.h"
#include "schedule/PlannerItemSource.h"

PlannerItem::PlannerItem(PlannerItemSource* source) : source_(source)
{
    icons_.OnChange = [this] { Changed(); };
}

PlannerItem::~PlannerItem()
{
    icons_.OnChange = nullptr;
    if (source_) {
        PlannerItemSource* s = source_;
        source_ = nullptr;
        s->ItemDestroyed(this);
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

const QString& PlannerItem::DisplayCaption() const
{
    if (!displayCaptionMade_) {
        displayCaption_ = DisplayPrefix(caption_, DisplayBreaks::Keep);
        displayCaptionMade_ = true;
    }
    return displayCaption_;
}

int PlannerItem::CompareCaptions(const PlannerItem& a, const PlannerItem& b)
{
    // Only captions that tie on everything else are compared, and only up
    // to their first differing character: no bytes are made per item.
    return Gbk::compare(a.caption_, b.caption_);
}

QVariant PlannerItem::Data() const
{
    if (hasInfo_) return QVariant::fromValue(info_);
    return data_ ? *data_ : QVariant();
}

void PlannerItem::SetData(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<TRC_Info>()) {
        SetInfo(value.value<TRC_Info>());
        return;
    }
    hasInfo_ = false;
    info_ = TRC_Info();
    if (value.isValid()) data_ = std::make_unique<QVariant>(value);
    else data_.reset();
}

void PlannerItem::SetInfo(const TRC_Info& value)
{
    data_.reset();
    info_ = value;
    hasInfo_ = true;
}

void PlannerItem::SetInfo(TRC_Info&& value)
{
    data_.reset();
    info_ = std::move(value);
    hasInfo_ = true;
}

void PlannerItem::SetAllDay(bool value)
{
    if (allDay_ == value) return;
    keepSnapshot();
    allDay_ = value;
    Changed();
}

void PlannerItem::SetCaption(const QString& value)
{
    if (caption_ == value) return;
    keepSnapshot();
    setCaptionText(value);
    Changed();
}

void PlannerItem::SetStartTime(PlanTime value)
{
    if (startTime_ == value) return;
    keepSnapshot();
    startTime_ = value;
    if (startTime_ > endTime_) endTime_ = startTime_;
    Changed();
}

void PlannerItem::SetEndTime(PlanTime value)
{
    if (endTime_ == value) return;
    if (value < startTime_) throw PlannerError("End time cannot be earlier than start time");
    keepSnapshot();
    endTime_ = value;
    Changed();
}

void PlannerItem::SetColor(const QColor& value)
{
    if (color_ == value) return;
    keepSnapshot();
    color_ = value;
    Changed();
}

void PlannerItem::SetPrivate(bool value)
{
    if (private_ == value) return;
    keepSnapshot();
    private_ = value;
    Changed();
}

void PlannerItem::SetResource(const QString& value)
{
    if (resource_ == value) return;
    keepSnapshot();
    resource_ = value;
    Changed();
}

void PlannerItem::SetBusyStatus(int value)
{
    if (busyStatus_ == value) return;
    keepSnapshot();
    busyStatus_ = value;
    Changed();
}

void PlannerItem::SetProgress(int value)
{
    if (progress_ == value) return;
    progress_ = value;
    Changed();
}

void PlannerItem::SetTextColor(const QColor& value)
{
    if (textColor_ == value) return;
    textColor_ = value;
    Changed();
}

void PlannerItem::SetVisible(bool value)
{
    if (visible_ == value) return;
    visible_ = value;
    Changed();
}

void PlannerItem::MoveBy(qint64 deltaMs)
{
    if (deltaMs == 0) return;
    keepSnapshot();
    startTime_ = startTime_.addMs(deltaMs);
    endTime_ = endTime_.addMs(deltaMs);
    Changed();
}

void PlannerItem::Assign(const PlannerItem& other)
{
    allDay_ = other.allDay_;
    setCaptionText(other.caption_);
    endTime_ = other.endTime_;
    startTime_ = other.startTime_;
    color_ = other.color_;
    private_ = other.private_;
    resource_ = other.resource_;
    busyStatus_ = other.busyStatus_;
    TakeSnapshot();
    icons_.Assign(other.icons_); // tells the source through Changed
}

void PlannerItem::Changed()
{
    if (source_) source_->ItemChanged(this);
}

void PlannerItem::Save()
{
    const PlannerItemRef self(this);
    if (source_) source_->DoItemSave(this);
    if (self) TakeSnapshot();
}

void PlannerItem::Cancel()
{
    if (snapshot_) {
        // Back to the snapshot, which is then the item as it is.
        const std::unique_ptr<Snapshot> snap = std::move(snapshot_);
        allDay_ = snap->allDay;
        setCaptionText(snap->caption);
        endTime_ = snap->endTime;
        startTime_ = snap->startTime;
        color_ = snap->color;
        private_ = snap->isPrivate;
        resource_ = snap->resource;
        busyStatus_ = snap->busyStatus;
    }
    Changed();
}

void PlannerItem::Delete()
{
    if (!source_) return;
    const PlannerItemRef self(this);
    source_->DoItemDelete(this);
    if (self) delete this;
}

void PlannerItem::keepSnapshot()
{
    if (snapshot_) return;
    snapshot_ = std::make_unique<Snapshot>(
        Snapshot{allDay_, caption_, endTime_, startTime_, color_, private_, resource_, busyStatus_});
}

bool PlannerItem::ChangedSinceSnapshot() const
{
    if (!snapshot_) return false;
    const Snapshot& snap = *snapshot_;
    return allDay_ != snap.allDay || startTime_ != snap.startTime || endTime_ != snap.endTime ||
           caption_ != snap.caption || resource_ != snap.resource;
}
