/*
 * Keeps the sync records of one kind and one collection in memory beside their rows in the
 * syncstate table. load() fills a list of entries plus hashes that lead from row, UID and file
 * name to positions in that list, and the lookups go through those hashes. put() and forget()
 * write the table first and then bring the list and hashes into line, while claimUnclaimed() and
 * releasePairs() change the table alone. uidFor() gives out UIDs from memory, and storeReserved()
 * later writes them.
 */
#include "exchange/SyncState.h"

#include "platform/Database.h"
#include "platform/DirtyPages.h"
#include "platform/SqlCursor.h"

#include <QUuid>

// These strings are stored in the table's kind column and matched there, so entries saved under an
// old spelling would no longer be found after a change.
const char* const SyncState::Contacts = "contact";
const char* const SyncState::Tasks = "task";
const char* const SyncState::Calendar = "event";
const char* const SyncState::Notes = "note";
const char* const SyncState::Series = "series";

// Reads nothing yet: before load(), uidFor() would make up a new UID even for a row whose UID is
// already in the table.
SyncState::SyncState(Database& db, const char* kind, const QString& folder)
    : db_(db), kind_(QString::fromLatin1(kind)), folder_(folder)
{
}

// Enters the entry at this position into the hashes, after each append or overwrite of a slot.
// With row 7 synced at position 0 and reserved at position 3, byRow_ keeps giving 0; had position
// 0 been reserved too, 3 would take over.
void SyncState::index(int at)
{
    const SyncStateEntry& e = entries_.at(at);
    // A collection's own entry of a row stands before a UID reserved for
    // every collection.
    if (const int before = byRow_.value(e.row, -1); before < 0 || before == at || !entries_.at(before).synced())
        byRow_.insert(e.row, at);
    if (!e.synced()) {
        if (!e.uid.isEmpty()) reservedByUid_.insert(e.uid, at);
        return;
    }
    byUid_.insert(e.uid, at);
    byFile_.insert(e.file, at);
}

bool SyncState::load(const std::function<bool()>& keepGoing)
{
    entries_.clear();
    byRow_.clear();
    byUid_.clear();
    byFile_.clear();
    reservedByUid_.clear();
    elsewhereRow_.clear();
    elsewhereUid_.clear();
    unclaimed_.clear();
    // The sort key folder<>? is 0 for this collection and 1 for the rest, so its own entries are
    // indexed before the shared reservations.
    SqlCursor c(db_,
                QStringLiteral("select recid,uid,filename,itemtime,filestamp,rowtime,rowheld,agreed,folder from syncstate "
                               "where kind=? order by folder<>?"),
                {kind_, folder_});
    while (c.next()) {
        // The mask is zero at multiples of 1024. A stop here leaves the entries read so far in
        // place, so after false the state is incomplete.
        if (keepGoing && (c.rowNumber() & 1023) == 0 && !keepGoing()) return false;
        SyncStateEntry e{c.integer(0), c.textOr(1), c.textOr(2), c.textOr(3), c.textOr(4), c.textOr(5), c.textOr(6),
                         c.textOr(7)};
        const QString folder = c.textOr(8);
        // This collection's entries, and the UIDs reserved for every one.
        if (folder == folder_ || (folder.isEmpty() && !e.synced())) {
            entries_.append(e);
            index(int(entries_.size()) - 1);
            continue;
        }
        // Another collection's (or an earlier version's) pair: its UID is
        // the row's there too.
        if (e.uid.isEmpty()) continue;
        // The first pair read wins when several other collections know the same UID or row.
        if (!elsewhereRow_.contains(e.uid)) elsewhereRow_.insert(e.uid, e.row);
        if (!elsewhereUid_.contains(e.row)) elsewhereUid_.insert(e.row, e.uid);
        // An entry under '' gets this far only with a file name; those without one were taken as
        // reservations above.
        if (folder.isEmpty()) unclaimed_ << e.file;
    }
    return !c.failed();
}

bool SyncState::claimUnclaimed()
{
    if (folder_.isEmpty()) return true;
    return db_.exec(QStringLiteral("update syncstate set folder=? where kind=? and folder='' and ifnull(filename,'')<>''"),
                    {folder_, kind_});
}

bool SyncState::releasePairs()
{
    // The uid column is left out on purpose: with the file name emptied, the next load() sees
    // these entries as reservations of the same UIDs.
    return db_.exec(QStringLiteral("update syncstate set filename='',itemtime=null,filestamp=null,rowtime=null,"
                                   "rowheld=null,agreed=null where kind=? and folder=?"),
                    {kind_, folder_});
}

// The pointer leads into entries_, so it may dangle after an append by put() or uidFor() or after
// a load(), and forget() blanks the entry under it. The same holds for the other lookups.
const SyncStateEntry* SyncState::byRow(qint64 row) const
{
    const auto it = byRow_.constFind(row);
    return it == byRow_.constEnd() ? nullptr : &entries_.at(*it);
}

const SyncStateEntry* SyncState::byUid(const QString& uid) const
{
    const auto it = byUid_.constFind(uid);
    return it == byUid_.constEnd() ? nullptr : &entries_.at(*it);
}

const SyncStateEntry* SyncState::reservedFor(const QString& uid) const
{
    const auto it = reservedByUid_.constFind(uid);
    if (it == reservedByUid_.constEnd()) return nullptr;
    const SyncStateEntry& e = entries_.at(*it);
    // reservedByUid_ may hold outdated positions, because put() and a full forget() do not clean
    // it. The entry counts only if it is still unsynced, still has this UID and is the one its row
    // leads to.
    return !e.synced() && e.uid == uid && byRow_.value(e.row, -1) == *it ? &e : nullptr;
}

const SyncStateEntry* SyncState::byFile(const QString& file) const
{
    const auto it = byFile_.constFind(file);
    return it == byFile_.constEnd() ? nullptr : &entries_.at(*it);
}

bool SyncState::put(const SyncStateEntry& entry)
{
    if (!db_.exec(QStringLiteral("insert or replace into syncstate (kind,recid,uid,filename,itemtime,filestamp,rowtime,"
                                 "rowheld,agreed,folder) values (?,?,?,?,?,?,?,?,?,?)"),
                  {kind_, entry.row, entry.uid, entry.file, entry.itemTime, entry.stamp, entry.rowTime, entry.rowHeld,
                   entry.agreed, folder_}))
        return false;
    const int at = byRow_.value(entry.row, -1);
    // A UID reserved for every collection that the row no longer goes by
    // here is given up (another collection then gives out this one).
    if (!folder_.isEmpty() && at >= 0 && !entries_.at(at).synced() && entries_.at(at).uid != entry.uid &&
        !db_.exec(QStringLiteral("delete from syncstate where kind=? and folder='' and recid=? and "
                                 "ifnull(filename,'')=''"),
                  {kind_, entry.row}))
        return false;
    if (at >= 0) {
        const SyncStateEntry& old = entries_.at(at);
        if (old.synced()) {
            // Another entry may have taken over the key. If row 9 was stored with the file row 5
            // had, byFile_ leads to row 9, and moving row 5 to a new file must not remove that.
            if (byUid_.value(old.uid, -1) == at) byUid_.remove(old.uid);
            if (byFile_.value(old.file, -1) == at) byFile_.remove(old.file);
        }
        entries_[at] = entry;
        index(at);
    } else {
        entries_.append(entry);
        index(int(entries_.size()) - 1);
    }
    return true;
}

bool SyncState::forget(qint64 row, bool reservedOnly)
{
    if (reservedOnly) {
        if (!db_.exec(QStringLiteral("delete from syncstate where kind=? and recid=? and (folder=? or folder='') and "
                                     "ifnull(filename,'')=''"),
                      {kind_, row, folder_}))
            return false;
        // The whole list is searched because byRow_ gives one entry per row, and a synced one
        // there hides a reservation of the same row.
        for (int at = 0; at < entries_.size(); ++at)
            if (entries_.at(at).row == row && !entries_.at(at).synced()) {
                reservedByUid_.remove(entries_.at(at).uid);
                if (byRow_.value(row, -1) == at) byRow_.remove(row);
                entries_[at] = SyncStateEntry{};
            }
        return true;
    }
    // The collection's entry, and a UID reserved for every collection.
    if (!db_.exec(QStringLiteral("delete from syncstate where kind=? and recid=? and (folder=? or "
                                 "(folder='' and ifnull(filename,'')=''))"),
                  {kind_, row, folder_}))
        return false;
    const int at = byRow_.value(row, -1);
    if (at < 0) return true;
    const SyncStateEntry& old = entries_.at(at);
    if (old.synced()) {
        if (byUid_.value(old.uid, -1) == at) byUid_.remove(old.uid);
        if (byFile_.value(old.file, -1) == at) byFile_.remove(old.file);
    }
    byRow_.remove(row);
    // The entry stays in the list as one no one finds.
    entries_[at] = SyncStateEntry{};
    return true;
}

QString SyncState::uidFor(qint64 row)
{
    if (const SyncStateEntry* e = byRow(row)) return e->uid;
    SyncStateEntry e;
    e.row = row;
    // The UID the row has in another collection, else a new one.
    e.uid = elsewhereUid_.value(row);
    if (e.uid.isEmpty()) e.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Queued for storeReserved() and also indexed, so a second call for the row returns the same
    // UID before anything is written.
    reserved_.append(e);
    entries_.append(e);
    index(int(entries_.size()) - 1);
    return e.uid;
}

bool SyncState::storeReserved(const std::function<bool()>& keepGoing)
{
    if (reserved_.isEmpty()) return true;
    Transaction t(db_);
    int done = 0;
    for (const SyncStateEntry& e : std::as_const(reserved_)) {
        // A record already in the table that conflicts with this one stays as it is.
        if (!db_.exec(QStringLiteral("insert or ignore into syncstate (kind,recid,uid) values (?,?,?)"),
                      {kind_, e.row, e.uid}))
            return false;
        if (++done % 256 == 0 && keepGoing && !keepGoing()) return false;
        if (done % 1024 == 0) WriteDirtyPages(db_);
    }
    if (!t.commit()) return false;
    // Cleared only after the commit, so a stopped or failed call leaves the UIDs queued for the
    // next one.
    reserved_.clear();
    return true;
}
