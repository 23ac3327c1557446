#pragma once
// The item store of the OutLook同步 commands: a vdir folder, the layout
// that vdirsyncer syncs with CalDAV/CardDAV servers and khal, khard and
// todoman read. The folder ([SYNC] StoreFolder in config.ini, by default
// AppDir() + "pim/") holds four collections, one file per item:
//   contacts/  <UID>.vcf  vCard 3.0 in UTF-8 (4.0 read too)
//   tasks/     <UID>.ics  one VTODO
//   calendar/  <UID>.ics  one VEVENT
//   notes/     <UID>.ics  one VJOURNAL
// A collection is listed with each file's stamp and nothing read; a file is
// read (with the vCard/iCalendar codec of this folder) when a pass first
// needs more of it (VdirItem). A write replaces the item's file through a
// temporary file in the collection and keeps every line the store does not
// map as it was; new files reach the disk with one flush of the collection
// at the end of a pass. A file that does not parse, an item of another
// kind, a recurring to-do, a series the repeat rules cannot hold, a
// calendar item whose start or another date cannot be read or that was cut
// before its end, and a card file whose cards hold no name and no value
// are skipped (named, never overwritten). What the reading of an item that
// takes part leaves out is named once it is taken (VdirItem::notes).
#include "exchange/ItemStore.h"

#include <QString>

class VdirItemStore : public ItemStore {
public:
    explicit VdirItemStore(const QString& folder);

    // [SYNC] StoreFolder, or AppDir() + "pim/", with a trailing "/".
    static QString configuredFolder();
    // The default folder: the program makes it on first use; a folder the
    // user named must exist.
    static bool isDefaultFolder(const QString& folder);

    // Null when the folder does not exist (the store cannot be reached).
    std::unique_ptr<StoreFolder> openDefaultFolder(StoreFolderKind kind) override;
    // The folder, in the system's form.
    QString place() const override;

    // The collection folder of a kind ("contacts", "tasks", "calendar",
    // "notes").
    static QString collectionName(StoreFolderKind kind);

private:
    QString folder_;
};
