#include "schedule/TQMPlanItem.h"
#include "core/TextRoutines.h"

#include "platform/Gbk.h"
#include "schedule/PlannerError.h"
#include "schedule/TQMCustomSource.h"

TQMPlanItem::TQMPlanItem(TQMCustomSource* source) : source_(source)
{
    icons_.OnChange = [this] { Changed(); };
}

TQMPlanItem::~TQMPlanItem()
{
    icons_.OnChange = nullptr;
    if (source_) {
        TQMCustomSource* s = source_;
        source_ = nullptr;
        s->ItemDestroyed(this);
    }
    // Only now: the planners told above still find the item in their handles.
    for (TQMItemRef* r = refs_; r;) {
        TQMItemRef* next = r->next_;
        r->item_ = nullptr;
        r->prev_ = nullptr;
        r->next_ = nullptr;
        r = next;
    }
    refs_ = nullptr;
}

void TQMItemRef::attach(TQMPlanItem* item)
{
    item_ = item;
    prev_ = nullptr;
    next_ = nullptr;
    if (!item) return;
    next_ = item->refs_;
    if (next_) next_->prev_ = this;
    item->refs_ = this;
}

void TQMItemRef::detach()
{
    if (!item_) return;
    if (prev_) prev_->next_ = next_;
    else item_->refs_ = next_;
    if (next_) next_->prev_ = prev_;
    item_ = nullptr;
    prev_ = nullptr;
    next_ = nullptr;
}

void TQMPlanItem::setCaptionText(const QString& value)
{
    caption_ = value;
    if (displayCaptionMade_) {
        displayCaption_ = QString();
        displayCaptionMade_ = false;
    }
}

const QString& TQMPlanItem::DisplayCaption() const
{
    if (!displayCaptionMade_) {
        displayCaption_ = DisplayPrefix(caption_, DisplayBreaks::Keep);
        displayCaptionMade_ = true;
    }
    return displayCaption_;
}

int TQMPlanItem::CompareCaptions(const TQMPlanItem& a, const TQMPlanItem& b)
{
    // Only captions that tie on everything else are compared, and only up
    // to their first differing character: no bytes are made per item.
    return Gbk::compare(a.caption_, b.caption_);
}

QVariant TQMPlanItem::Data() const
{
    if (hasInfo_) return QVariant::fromValue(info_);
    return data_ ? *data_ : QVariant();
}

void TQMPlanItem::SetData(const QVariant& value)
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

void TQMPlanItem::SetInfo(const TRC_Info& value)
{
    data_.reset();
    info_ = value;
    hasInfo_ = true;
}

void TQMPlanItem::SetInfo(TRC_Info&& value)
{
    data_.reset();
    info_ = std::move(value);
    hasInfo_ = true;
}

void TQMPlanItem::SetAllDay(bool value)
{
    if (allDay_ == value) return;
    keepSnapshot();
    allDay_ = value;
    Changed();
}

void TQMPlanItem::SetCaption(const QString& value)
{
    if (caption_ == value) return;
    keepSnapshot();
    setCaptionText(value);
    Changed();
}

void TQMPlanItem::SetStartTime(PlanTime value)
{
    if (startTime_ == value) return;
    keepSnapshot();
    startTime_ = value;
    if (startTime_ > endTime_) endTime_ = startTime_;
    Changed();
}

void TQMPlanItem::SetEndTime(PlanTime value)
{
    if (endTime_ == value) return;
    if (value < startTime_) throw PlannerError("End time cannot be earlier than start time");
    keepSnapshot();
    endTime_ = value;
    Changed();
}

void TQMPlanItem::SetColor(const QColor& value)
{
    if (color_ == value) return;
    keepSnapshot();
    color_ = value;
    Changed();
}

void TQMPlanItem::SetPrivate(bool value)
{
    if (private_ == value) return;
    keepSnapshot();
    private_ = value;
    Changed();
}

void TQMPlanItem::SetResource(const QString& value)
{
    if (resource_ == value) return;
    keepSnapshot();
    resource_ = value;
    Changed();
}

void TQMPlanItem::SetBusyStatus(int value)
{
    if (busyStatus_ == value) return;
    keepSnapshot();
    busyStatus_ = value;
    Changed();
}

void TQMPlanItem::SetProgress(int value)
{
    if (progress_ == value) return;
    progress_ = value;
    Changed();
}

void TQMPlanItem::SetTextColor(const QColor& value)
{
    if (textColor_ == value) return;
    textColor_ = value;
    Changed();
}

void TQMPlanItem::SetVisible(bool value)
{
    if (visible_ == value) return;
    visible_ = value;
    Changed();
}

void TQMPlanItem::MoveBy(qint64 deltaMs)
{
    if (deltaMs == 0) return;
    keepSnapshot();
    startTime_ = startTime_.addMs(deltaMs);
    endTime_ = endTime_.addMs(deltaMs);
    Changed();
}

void TQMPlanItem::Assign(const TQMPlanItem& other)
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

void TQMPlanItem::Changed()
{
    if (source_) source_->ItemChanged(this);
}

void TQMPlanItem::Save()
{
    const TQMItemRef self(this);
    if (source_) source_->DoItemSave(this);
    if (self) TakeSnapshot();
}

void TQMPlanItem::Cancel()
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

void TQMPlanItem::Delete()
{
    if (!source_) return;
    const TQMItemRef self(this);
    source_->DoItemDelete(this);
    if (self) delete this;
}

void TQMPlanItem::keepSnapshot()
{
    if (snapshot_) return;
    snapshot_ = std::make_unique<Snapshot>(
        Snapshot{allDay_, caption_, endTime_, startTime_, color_, private_, resource_, busyStatus_});
}

bool TQMPlanItem::ChangedSinceSnapshot() const
{
    if (!snapshot_) return false;
    const Snapshot& snap = *snapshot_;
    return allDay_ != snap.allDay || startTime_ != snap.startTime || endTime_ != snap.endTime ||
           caption_ != snap.caption || resource_ != snap.resource;
}
