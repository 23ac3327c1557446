#pragma once
// An item store held in memory behind the sync passes' interface, with the
// faults a real store shows: an item of another kind, a property that
// cannot be set, a count that overstates, a store that cannot be reached.
#include "exchange/ItemStore.h"
#include "platform/Clock.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <QVector>
#include <algorithm>
#include <functional>

class MemoryItem : public StoreItem {
public:
    StoreItemKind kind = StoreItemKind::Contact;
    bool foreign = false;            // of another kind than its folder's
    QHash<QString, QVariant> values; // the properties
    QSet<QString> failing;           // properties that cannot be set
    QVector<std::shared_ptr<MemoryItem>>* owner = nullptr;
    bool stored = false;
    int saves = 0;
    QString id; // the UID
    // Its moments kept as instants and read in the machine's zone of the
    // moment, as a file's TZID or UTC times are (else kept as set).
    bool instants = false;

    QString uid() const override { return id; }

    bool isKind(StoreItemKind k) const override { return !foreign && k == kind; }
    QVariant property(const QString& name) const override
    {
        if (name == QLatin1String("Subject") && kind == StoreItemKind::Note)
            return values.value(QStringLiteral("Body")).toString().section(QLatin1Char('\n'), 0, 0);
        const auto it = values.constFind(name);
        if (it != values.constEnd()) {
            if (instants && it->typeId() == QMetaType::QDateTime && it->toDateTime().timeSpec() == Qt::UTC)
                return it->toDateTime().toLocalTime();
            return *it;
        }
        // Missing dates read as the store's no-date, other values as empty.
        static const QSet<QString> dates{"Birthday",  "Anniversary", "StartDate", "DueDate", "ReminderTime",
                                         "Start",     "End",         "LastModificationTime", "CreationTime"};
        if (dates.contains(name)) return StoreNoDate();
        return QString();
    }
    bool setProperty(const QString& name, const QVariant& value) override
    {
        if (failing.contains(name)) return false;
        values.insert(name, held(name, value));
        return true;
    }
    // A value as the item keeps it: an instant for a moment of one
    // (instants), the no-date and days aside.
    QVariant held(const QString& name, const QVariant& value) const
    {
        static const QSet<QString> moments{"Start", "End", "StartDate", "DueDate", "ReminderTime",
                                           "LastModificationTime", "CreationTime"};
        if (!instants || value.typeId() != QMetaType::QDateTime || !moments.contains(name)) return value;
        const QDateTime t = value.toDateTime();
        return t.isValid() && !IsStoreNoDate(t) ? QVariant(t.toUTC()) : value;
    }
    bool save() override
    {
        values.insert(QStringLiteral("LastModificationTime"), held(QStringLiteral("LastModificationTime"), Clock::now()));
        if (!values.contains(QStringLiteral("CreationTime")))
            values.insert(QStringLiteral("CreationTime"), held(QStringLiteral("CreationTime"), Clock::now()));
        ++saves;
        if (!stored && owner) {
            owner->append(std::static_pointer_cast<MemoryItem>(shared_from_this()));
            stored = true;
        }
        return true;
    }
    std::shared_ptr<StoreItem> shared_from_this() { return self.lock(); }
    std::weak_ptr<MemoryItem> self;
};

class MemoryFolder : public StoreFolder {
public:
    StoreItemKind kind;
    QVector<std::shared_ptr<MemoryItem>> items;
    int overstate = 0; // added to the count
    bool instants = false; // its items keep moments as instants (MemoryItem::instants)
    QString mark;      // its identity (empty: one memory for every folder)
    std::function<void()> onAdd;   // called on every add

    explicit MemoryFolder(StoreItemKind k) : kind(k) {}

    std::shared_ptr<MemoryItem> make(const QHash<QString, QVariant>& values, bool stored = true, const QString& uid = {})
    {
        auto item = std::make_shared<MemoryItem>();
        item->self = item;
        item->id = uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : uid;
        item->kind = kind;
        item->instants = instants;
        for (auto it = values.begin(); it != values.end(); ++it) item->values.insert(it.key(), item->held(it.key(), it.value()));
        item->owner = &items;
        if (stored) {
            item->stored = true;
            items.append(item);
        }
        return item;
    }

    int count() override { return int(items.size()) + overstate; }
    StoreItemPtr item(int index) override
    {
        if (index < 1 || index > items.size()) return {};
        return items.at(index - 1);
    }
    StoreItemPtr find(const QString& property, const QString& value)
    {
        for (const auto& i : items)
            if (!i->foreign && i->property(property).toString() == value) return i;
        return {};
    }
    StoreItemPtr add(const QString& uid) override
    {
        if (onAdd) onAdd();
        return make({}, false, uid);
    }
    bool holds(const QString& name) override
    {
        for (const auto& i : items)
            if (i->id == name) return true;
        return false;
    }
    QString identity() override { return mark; }
};

class MemoryItemStore : public ItemStore {
public:
    bool reachable = true;
    MemoryFolder contacts{StoreItemKind::Contact};
    MemoryFolder tasks{StoreItemKind::Task};
    MemoryFolder calendar{StoreItemKind::Appointment};
    MemoryFolder notes{StoreItemKind::Note};

    // The folder as the passes see it: a view of the same items.
    std::unique_ptr<StoreFolder> openDefaultFolder(StoreFolderKind kind) override
    {
        if (!reachable) return {};
        MemoryFolder* f = nullptr;
        switch (kind) {
        case StoreFolderKind::Contacts: f = &contacts; break;
        case StoreFolderKind::Tasks: f = &tasks; break;
        case StoreFolderKind::Calendar: f = &calendar; break;
        case StoreFolderKind::Notes: f = &notes; break;
        }
        return std::make_unique<FolderRef>(*f);
    }

private:
    // A folder handle that forwards to the folder the store keeps.
    class FolderRef : public StoreFolder {
    public:
        explicit FolderRef(MemoryFolder& f) : f_(f) {}
        int count() override { return f_.count(); }
        StoreItemPtr item(int index) override { return f_.item(index); }
        StoreItemPtr add(const QString& uid) override { return f_.add(uid); }
        bool holds(const QString& name) override { return f_.holds(name); }
        QString identity() override { return f_.identity(); }

    private:
        MemoryFolder& f_;
    };
};

// A store handle over a store the test keeps (the sync window opens one per
// routine).
class MemoryStoreHandle : public ItemStore {
public:
    explicit MemoryStoreHandle(MemoryItemStore& store) : store_(store) {}
    std::unique_ptr<StoreFolder> openDefaultFolder(StoreFolderKind kind) override
    {
        return store_.openDefaultFolder(kind);
    }

private:
    MemoryItemStore& store_;
};
