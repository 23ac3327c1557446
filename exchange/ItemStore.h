#pragma once
// The local item store the OutLook同步 commands exchange records with: a
// store of contacts, tasks, appointments and notes, each kind in a default
// folder of its own. The sync passes rely on exactly what is declared here;
// the program's store is VdirItemStore (a vdir folder of vCard and
// iCalendar files), tests put a store of their own behind the same
// interface.
//
// Item properties are read and written by name:
//   contacts      Subject, FirstName, LastName, CompanyName, Email1Address,
//                 Email2Address, WebPage, Birthday, Anniversary, JobTitle,
//                 Spouse, NickName, HomeAddress, HomeTelephoneNumber,
//                 CompanyMainTelephoneNumber, BusinessFaxNumber,
//                 BusinessAddress, MobileTelephoneNumber, Body
//   tasks         Subject, StartDate, DueDate, ReminderTime,
//                 ReminderSoundFile, Body, PercentComplete, ReminderSet
//   appointments  Subject, AllDayEvent, Start, End,
//                 ReminderMinutesBeforeStart, ReminderSoundFile, Body,
//                 ReminderSet
//   notes         Subject (the first line of Body), Body
//   every item    LastModificationTime, CreationTime
// Texts are QString, moments QDateTime (local time; a missing date reads
// as StoreNoDate()), numbers int, switches bool.
#include <QDateTime>
#include <QString>
#include <QVariant>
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
    // Sets a property; false when it cannot be set.
    virtual bool setProperty(const QString& name, const QVariant& value) = 0;
    // Writes the item back, its LastModificationTime stamped with the
    // program clock's now. False when it cannot be written.
    virtual bool save() = 0;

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
    // The first item whose property (a text: Subject, or Body for notes)
    // equals value; null when none.
    virtual StoreItemPtr find(const QString& property, const QString& value) = 0;
    // A new item of the folder's kind (not written until saved); null when
    // the folder cannot take one.
    virtual StoreItemPtr add() = 0;
    // The calendar's items whose End is after endAfter and whose Start is
    // before startBefore, sorted by Start, as a folder of their own (adds
    // go to the whole folder). Null for other folders.
    virtual std::unique_ptr<StoreFolder> restrict(const QDateTime& endAfter, const QDateTime& startBefore) = 0;
    // Items the folder holds but cannot read (skipped by every pass).
    virtual int unreadable() const { return 0; }
};

class ItemStore {
public:
    virtual ~ItemStore() = default;
    // The default folder of the kind; null when the store cannot be reached
    // or the folder cannot be opened.
    virtual std::unique_ptr<StoreFolder> openDefaultFolder(StoreFolderKind kind) = 0;
};
