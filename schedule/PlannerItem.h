#pragma once
// One item of a planner item source: a caption between two moments, all-day
// or timed, with its colours, icons and status strip. Items are made only by
// a source (PlannerItemSource::addItem / NewItem), which owns them and keeps
// them in its order. Every change tells the source, and through it every
// planner on it; every edit a user finishes ends in Save, which hands the
// item to the owner's onItemSave. A plain object: whoever keeps one beyond
// the moment holds it through a PlannerItemRef, which reads null once it is freed.
#include "schedule/PlanTime.h"
#include "schedule/PlannerItemRef.h"
#include "schedule/PlannerItemIcons.h"
#include "schedule/ScheduleEntry.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVariant>
#include <memory>

class PlannerItemSource;

class PlannerItem {
public:
    // Clears every handle on the item once its source has been told.
    virtual ~PlannerItem();
    PlannerItem(const PlannerItem&) = delete;
    PlannerItem& operator=(const PlannerItem&) = delete;

    // The owning source; null once the item is detached.
    PlannerItemSource* source() const { return source_; }

    bool allDay() const { return allDay_; }
    void setAllDay(bool value);
    // The owner's record for the item; the item never looks into it. A
    // schedule record handed in is kept as Info, and read back from there.
    QVariant data() const;
    void setData(const QVariant& value);
    // The schedule record the item carries, held in the item itself (no
    // allocation of its own); null when it carries none.
    const ScheduleEntry* record() const { return hasRecord_ ? &info_ : nullptr; }
    void setRecord(const ScheduleEntry& value);
    void setRecord(ScheduleEntry&& value);
    QString caption() const { return caption_; }
    void setCaption(const QString& value);
    // The part of the caption the planners lay out (its lines kept, its
    // length bounded); the in-place editor and the owner keep the whole.
    // Made when first asked for: most loaded items are never drawn.
    const QString& displayCaption() const;
    // The order of two captions by their code page 936 bytes (as
    // Gbk::compareBytes orders them): below, at or above zero.
    static int compareCaptions(const PlannerItem& a, const PlannerItem& b);
    PlanTime startTime() const { return startTime_; }
    // A start after the end moves the end along.
    void setStartTime(PlanTime value);
    PlanTime endTime() const { return endTime_; }
    // Throws PlannerError("End time cannot be earlier than start time") for
    // an end before the start; the item keeps its end.
    void setEndTime(PlanTime value);
    PlannerItemIcons& icons() { return icons_; }
    const PlannerItemIcons& icons() const { return icons_; }
    // Fill colour; an invalid colour draws white.
    QColor color() const { return color_; }
    void setColor(const QColor& value);
    bool isPrivate() const { return private_; }
    void setPrivate(bool value);
    QString resource() const { return resource_; }
    void setResource(const QString& value);
    // 0 free (white strip), 1 out of office (pattern), 2 busy (blue),
    // 3 purple; other values draw blue.
    int busyStatus() const { return busyStatus_; }
    void setBusyStatus(int value);
    // 100 marks a completed item.
    int progress() const { return progress_; }
    void setProgress(int value);
    // Caption colour in the month grid; invalid keeps the planner's font colour.
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& value);
    // A hidden item is neither painted nor found under the mouse.
    bool visible() const { return visible_; }
    void setVisible(bool value);
    // The owner's kind text; the planners never read it.
    QString kind() const { return kind_; }
    void setKind(const QString& value) { kind_ = value; }
    // No resizing, moving or editing in place.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool value) { readOnly_ = value; }

    // Moves start and end by deltaMs milliseconds.
    void moveBy(qint64 deltaMs);
    // Copies the stored fields (all-day, caption, times, colour, private,
    // resource, status) and the icons, and takes a new snapshot. Data, kind,
    // progress, text colour, visibility and read-only are not copied.
    virtual void assign(const PlannerItem& other);
    // Re-sorts the source and tells it and its planners of the change.
    virtual void changed();
    // Hands the item to the source's onItemSave, then takes a new snapshot.
    void save();
    // Returns to the snapshot (an aborted resize).
    void cancel();
    // Whether its all-day flag, caption, times or resource differ from the
    // snapshot: an edit not yet saved. The snapshot is the item as it was
    // added, last saved or assigned; it is copied out only when one of its
    // fields first changes after that.
    bool changedSinceSnapshot() const;
    // Fires the source's onItemDelete and frees the item; an item without a
    // source is left alone.
    void destroy();

protected:
    explicit PlannerItem(PlannerItemSource* source);
    // The item as it is now becomes the snapshot.
    void takeSnapshot() { snapshot_.reset(); }

private:
    friend class PlannerItemSource;
    friend class PlannerItemRef;

    struct Snapshot {
        bool allDay = false;
        QString caption;
        PlanTime endTime;
        PlanTime startTime;
        QColor color;
        bool isPrivate = false;
        QString resource;
        int busyStatus = 2;
    };

    void setCaptionText(const QString& value);
    // Copies the snapshot out before a field of it changes.
    void keepSnapshot();

    PlannerItemSource* source_ = nullptr;
    PlannerItemRef* refs_ = nullptr; // the handles on the item
    bool allDay_ = false;
    std::unique_ptr<QVariant> data_; // only for a record other than Info
    bool hasRecord_ = false;
    ScheduleEntry info_;
    QString caption_;
    mutable QString displayCaption_;
    mutable bool displayCaptionMade_ = false;
    PlanTime endTime_;
    PlanTime startTime_;
    PlannerItemIcons icons_;
    QColor color_;
    bool private_ = false;
    QString resource_;
    int busyStatus_ = 2;
    std::unique_ptr<Snapshot> snapshot_; // null: the item as it is
    int progress_ = 0;
    QColor textColor_;
    bool visible_ = true;
    QString kind_;
    bool readOnly_ = false;
};
