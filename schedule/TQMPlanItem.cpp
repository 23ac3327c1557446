/*
 * Holds one planner entry with its times, caption, looks and optional record, and reports changes
 * to its source. Setters such as SetCaption ignore an equal value, store a new one and call
 * Changed, which passes the item to the source; the icon list is wired to the same call. Save
 * hands the item to the source and then copies its main fields into snapshot_, which Cancel
 * restores and ChangedSinceSnapshot compares with. SetData and SetInfo notify nobody.
 */
#include "schedule/TQMPlanItem.h"
#include "core/TextRoutines.h"

#include "platform/Gbk.h"
#include "schedule/PlannerError.h"
#include "schedule/TQMCustomSource.h"

#include <QPointer>

TQMPlanItem::TQMPlanItem(TQMCustomSource* source) : source_(source)
{
    icons_.OnChange = [this] { Changed(); };
}

TQMPlanItem::~TQMPlanItem()
{
    // The icon handler captures this, so it goes first. source_ is cleared before the call, so a
    // Changed made meanwhile finds no source.
    icons_.OnChange = nullptr;
    if (source_) {
        TQMCustomSource* s = source_;
        source_ = nullptr;
        s->ItemDestroyed(this);
    }
}

void TQMPlanItem::setCaptionText(const QString& value)
{
    caption_ = value;
    displayCaption_ = DisplayPrefix(value, DisplayBreaks::Keep);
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
    return data_;
}

void TQMPlanItem::SetData(const QVariant& value)
{
    // A record wrapped in a QVariant is unpacked into info_, so data_ and info_ are not both in
    // use; hasInfo_ tells Data which one to return.
    if (value.metaType() == QMetaType::fromType<TRC_Info>()) {
        SetInfo(value.value<TRC_Info>());
        return;
    }
    hasInfo_ = false;
    info_ = TRC_Info();
    data_ = value;
}

void TQMPlanItem::SetInfo(const TRC_Info& value)
{
    data_ = QVariant();
    info_ = value;
    hasInfo_ = true;
}

void TQMPlanItem::SetInfo(TRC_Info&& value)
{
    data_ = QVariant();
    info_ = std::move(value);
    hasInfo_ = true;
}

void TQMPlanItem::SetAllDay(bool value)
{
    if (allDay_ == value) return;
    allDay_ = value;
    Changed();
}

void TQMPlanItem::SetCaption(const QString& value)
{
    if (caption_ == value) return;
    setCaptionText(value);
    Changed();
}

void TQMPlanItem::SetStartTime(PlanTime value)
{
    if (startTime_ == value) return;
    startTime_ = value;
    // A start beyond the end pulls the end along: 9:00 to 10:00 with a start of 11:00 becomes
    // 11:00 to 11:00. SetEndTime throws instead.
    if (startTime_ > endTime_) endTime_ = startTime_;
    Changed();
}

void TQMPlanItem::SetEndTime(PlanTime value)
{
    if (endTime_ == value) return;
    if (value < startTime_) throw PlannerError("End time cannot be earlier than start time");
    endTime_ = value;
    Changed();
}

void TQMPlanItem::SetColor(const QColor& value)
{
    if (color_ == value) return;
    color_ = value;
    Changed();
}

void TQMPlanItem::SetPrivate(bool value)
{
    if (private_ == value) return;
    private_ = value;
    Changed();
}

void TQMPlanItem::SetResource(const QString& value)
{
    if (resource_ == value) return;
    resource_ = value;
    Changed();
}

void TQMPlanItem::SetBusyStatus(int value)
{
    if (busyStatus_ == value) return;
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
    // Taken before the icons are assigned, so a handler they reach already sees the item as
    // unchanged.
    TakeSnapshot();
    icons_.Assign(other.icons_); // tells the source through Changed
}

void TQMPlanItem::Changed()
{
    if (source_) source_->ItemChanged(this);
}

void TQMPlanItem::Save()
{
    QPointer<TQMPlanItem> self(this);
    // The save handler may delete this item, so members are touched again only if the QPointer
    // still holds it. Delete takes the same care.
    if (source_) source_->DoItemSave(this);
    if (self) TakeSnapshot();
}

void TQMPlanItem::Cancel()
{
    // Record, icons and progress are not in the snapshot and keep their present values.
    allDay_ = snapshot_.allDay;
    setCaptionText(snapshot_.caption);
    endTime_ = snapshot_.endTime;
    startTime_ = snapshot_.startTime;
    color_ = snapshot_.color;
    private_ = snapshot_.isPrivate;
    resource_ = snapshot_.resource;
    busyStatus_ = snapshot_.busyStatus;
    Changed();
}

void TQMPlanItem::Delete()
{
    if (!source_) return;
    QPointer<TQMPlanItem> self(this);
    source_->DoItemDelete(this);
    if (self) delete this;
}

void TQMPlanItem::TakeSnapshot()
{
    snapshot_.allDay = allDay_;
    snapshot_.caption = caption_;
    snapshot_.endTime = endTime_;
    snapshot_.startTime = startTime_;
    snapshot_.color = color_;
    snapshot_.isPrivate = private_;
    snapshot_.resource = resource_;
    snapshot_.busyStatus = busyStatus_;
}

bool TQMPlanItem::ChangedSinceSnapshot() const
{
    return allDay_ != snapshot_.allDay || startTime_ != snapshot_.startTime || endTime_ != snapshot_.endTime ||
           caption_ != snapshot_.caption || resource_ != snapshot_.resource;
}
