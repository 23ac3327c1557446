#pragma once
// The item source behind the planners: it owns the items, keeps them in the
// order the planners scan them (start, end, all-day first, then the caption
// that sorts later first), tells every linked planner of each change and its
// owner of each edit, and remembers which time ranges it has already asked
// its owner to fill. The owner fills it with addItem inside
// beginUpdate/endUpdate so that the planners rebuild once.
#include "schedule/PlanTime.h"
#include "schedule/PlannerImageList.h"
#include "schedule/PlannerItem.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class PlannerSourceLink;

// A time range already handed to onRequestItems.
struct PlannerFillRequest {
    PlanTime startTime;
    PlanTime endTime;
};

class PlannerItemSource : public QObject {
    Q_OBJECT
public:
    explicit PlannerItemSource(QObject* parent = nullptr);
    // Unlinks every planner and frees every item without events.
    ~PlannerItemSource() override;

    // A new item with these fields (not read-only), sorted in; fires
    // onItemChange and then notifies the planners (or marks a change pending
    // while updates are suspended).
    PlannerItem* addItem(const QString& resource, const QString& caption, PlanTime startTime,
                         PlanTime endTime, bool allDay, bool isPrivate, const QColor& color,
                         int busyStatus);
    // The same, with fill setting its other fields (kind, record, icons,
    // progress) before it joins the source: one onItemChange for the whole
    // item, as if those had been set with it.
    PlannerItem* addItem(const QString& resource, const QString& caption, PlanTime startTime,
                         PlanTime endTime, bool allDay, bool isPrivate, const QColor& color,
                         int busyStatus, const std::function<void(PlannerItem*)>& fill);
    // An empty item, appended and sorted in; no events.
    PlannerItem* newItem();

    // While updates are suspended, changes only mark themselves pending.
    void beginUpdate();
    // Does nothing when not suspended; otherwise resumes one level and, when
    // a change is pending, notifies at once.
    void endUpdate();
    int updateCount() const { return updateCount_; }
    // A fill of many items: beginUpdate, and the items added until
    // endBulkAdd join the list unsorted and are sorted in once at its end,
    // in the order adding them one by one gives (equals in the order they
    // were added). Whatever reads or changes the list meanwhile sorts them
    // in first. endBulkAdd then resumes updates as endUpdate does.
    void beginBulkAdd();
    void endBulkAdd();

    // Frees every item (no onItemDelete), notifying once.
    void clear();
    int count() const { return int(items_.size()); }
    PlannerItem* getItem(int index) const;
    int indexOf(const PlannerItem* item) const;
    // Save on every item in order.
    void saveAll();
    // Tells every linked planner, then fires OnChange.
    void changed();

    // Hands the parts of [startTime, endTime) not asked for before to
    // onRequestItems and records them.
    void requestItems(PlanTime startTime, PlanTime endTime);
    const QVector<PlannerFillRequest>& requests() const { return requests_; }

    PlannerImageList* images() const { return images_; }
    void setImages(PlannerImageList* images);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool value) { readOnly_ = value; }
    // Whether planners may edit its items: not read-only.
    virtual bool canEdit() const { return !readOnly_; }

    void registerLink(PlannerSourceLink* link);
    void unregisterLink(PlannerSourceLink* link);

Q_SIGNALS:
    void onChange();
    void onItemChange(PlannerItem* item);
    void onItemDelete(PlannerItem* item);
    void onItemSave(PlannerItem* item);
    void onRequestItems(PlanTime startTime, PlanTime endTime);

protected:
    void connectNotify(const QMetaMethod& signal) override;
    // Makes an item of the source's item class.
    virtual PlannerItem* createItem();
    virtual void doItemChange(PlannerItem* item);
    virtual void doItemDelete(PlannerItem* item);
    virtual void doItemSave(PlannerItem* item);
    virtual void doRequestItems(PlanTime startTime, PlanTime endTime);

private:
    friend class PlannerItem;

    void placeItem(PlannerItem* item);
    // Sorts the items added in bulk into the list.
    void sortInAdded() const;
    void notify();
    void itemChanged(PlannerItem* item);
    void itemDestroyed(PlannerItem* item);

    QList<PlannerSourceLink*> links_;
    // Sorted but for items_[addedFrom_ ..] when addedFrom_ >= 0: the items
    // of an open bulk add, sorted in when the list is next read.
    mutable QList<PlannerItem*> items_;
    mutable qsizetype addedFrom_ = -1;
    int bulkCount_ = 0;
    bool itemChangeHeard_ = false; // onItemChange has had a receiver
    qsizetype lastPlacedAt_ = -1; // where placeItem last left an item
    bool pending_ = false;
    int updateCount_ = 0;
    QPointer<PlannerImageList> images_;
    QMetaObject::Connection imagesChanged_;
    bool readOnly_ = false;
    QVector<PlannerFillRequest> requests_;
};
