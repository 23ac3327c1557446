#pragma once
// The local item store the OutLook同步 commands exchange records with: a
// store of contacts, tasks, appointments and notes, each kind in a default
// folder of its own. The sync passes rely on exactly what is declared here;
// the program's store is VdirItemStore (a vdir folder of vCard and
// iCalendar files), tests put a store of their own behind the same
// interface.
//
// Item properties are read and written by name:
//   contacts      Subject, FirstName, LastName, CompanyName, Department,
//                 Email1Address,
//                 Email2Address, WebPage, Birthday, Anniversary, JobTitle,
//                 Spouse, NickName, HomeAddress, HomeTelephoneNumber,
//                 CompanyMainTelephoneNumber, BusinessFaxNumber,
//                 BusinessAddress, MobileTelephoneNumber, Body;
//                 LunarBirthday (read only: a birthday the item marks as a
//                 Chinese lunar date, "yyyy-MM-dd" in that calendar)
//   tasks         Subject, StartDate, DueDate, ReminderTime,
//                 ReminderSoundFile, Body, PercentComplete, ReminderSet
//   appointments  Subject, AllDayEvent, Start, End,
//                 ReminderMinutesBeforeStart (below 0: after the start),
//                 ReminderSoundFile, Body,
//                 ReminderSet; Recurrence (a repeating one: its rule as
//                 RruleReader carries it, an empty map for none) and
//                 RecurrenceExceptions (the days it leaves out, QDate)
//   notes         Subject (the first line of Body), Body
//   every item    LastModificationTime, CreationTime
// Texts are QString, moments QDateTime (local time; a missing date reads
// as StoreNoDate()), numbers int, switches bool.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

// The default folders of the store.
enum class StoreFolderKind { Calendar = 9, Contacts = 10, Notes = 12, Tasks = 13 };
// The item types an add makes.
enum class StoreItemKind { Appointment = 1, Contact = 2, Task = 3, Note = 5 };

// The store's "no date": 4501-01-01 00:00.
QDateTime StoreNoDate();
// True for an invalid moment or the no-date value (any time of that day).
bool IsStoreNoDate(const QDateTime& moment);

class StoreItem {
public:
    virtual ~StoreItem() = default;
    // Whether the item is of that kind (a distribution list in the
    // contacts folder is not a contact).
    virtual bool isKind(StoreItemKind kind) const = 0;
    // The property's value; an invalid QVariant when it cannot be read.
    virtual QVariant property(const QString& name) const = 0;
    // Sets a property; false when it cannot be set. A value equal to the
    // stored one changes nothing.
    virtual bool setProperty(const QString& name, const QVariant& value) = 0;
    // Writes the item back when a property changed (a new item always), its
    // LastModificationTime stamped with the program clock's now. False when
    // it cannot be written.
    virtual bool save() = 0;

    // What names the item across edits on either side (its UID).
    virtual QString uid() const = 0;
    // The item's name in its folder (a file name); by default its UID.
    virtual QString name() const { return uid(); }
    // A mark of the stored item that moves whenever it is written, read
    // without parsing it (a file's time, size and inode); empty for a store
    // without one, whose items tell a change by LastModificationTime.
    virtual QString stamp() const { return {}; }
    // When the stored item was last written (a file's time); invalid when
    // unknown. It stands for LastModificationTime where an item has none.
    virtual QDateTime storedTime() const { return {}; }
    // Why the item cannot take part (a file that does not parse, an item
    // of another kind, a recurring to-do, a series the repeat rules cannot
    // hold); empty when it can. Every
    // pass skips such an item, leaves it as it is and names it.
    virtual QString problem() const { return {}; }
    // What the reading of an item that takes part left out or read
    // otherwise than written (a value that cannot be read, an end before
    // the start, a further item of the same file), each said in words a
    // user understands; empty when nothing.
    virtual QStringList notes() const { return {}; }
    // Why the last save failed, in words a user understands (the system's
    // reason in Chinese: "磁盘已满"); empty when unknown.
    virtual QString saveError() const { return {}; }

    // Convenience readings (an unreadable property reads as empty).
    QString text(const QString& name) const { return property(name).toString(); }
    QDateTime moment(const QString& name) const;
};

using StoreItemPtr = std::shared_ptr<StoreItem>;

class StoreFolder {
public:
    virtual ~StoreFolder() = default;
    // The number of items.
    virtual int count() = 0;
    // Item i, 1-based; null when there is no such item or it cannot be read.
    virtual StoreItemPtr item(int index) = 0;
    // A new item of the folder's kind with that UID (a new UUID when
    // empty), not written until saved; null when the folder cannot take
    // one. A saved new item joins the folder's items.
    virtual StoreItemPtr add(const QString& uid = {}) = 0;
    // Whether the folder holds an item of that name, readable or not (a
    // name it no longer holds was deleted there).
    virtual bool holds(const QString& name) = 0;
    // Makes what was written since the last flush durable: the files the
    // pass wrote, each on its own, never the whole disk; tick is called
    // while the disk works. Once stopped answers true (the user's 取消, asked
    // as often) the flush is no longer waited for: what is left goes to the
    // disk beside. False when it failed.
    virtual bool flush(const std::function<void()>& tick, const std::function<bool()>& stopped)
    {
        return (void)tick, (void)stopped, true;
    }

    // What names the folder across passes, whatever path reaches it (the
    // mark a vdir collection keeps in itself, made on its first pass): the
    // sync's memory of pairs belongs to it. Empty for a store that tells
    // no folders apart (its passes share one memory).
    virtual QString identity() { return {}; }

    // The first item that can take part and whose text property equals
    // value; null when none (a walk over the folder).
    StoreItemPtr find(const QString& property, const QString& value);
};

class ItemStore {
public:
    virtual ~ItemStore() = default;
    // The default folder of the kind; null when the store cannot be reached
    // or the folder cannot be opened.
    virtual std::unique_ptr<StoreFolder> openDefaultFolder(StoreFolderKind kind) = 0;
    // Where the store keeps its items, as a user finds them (a folder's
    // path); empty when it has no such place.
    virtual QString place() const { return {}; }

    // Work goes on while a folder is opened (the windows may repaint).
    std::function<void()> tick;
    // Asked as often: true when the user stopped the routine, which ends
    // the opening there (openDefaultFolder gives null).
    std::function<bool()> stopped;
};
