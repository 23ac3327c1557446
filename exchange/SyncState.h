#pragma once
// What the last sync pass saw of each record it exchanged, kept in the
// account's syncstate table per collection of the store it ran against
// (the collection's mark, StoreFolder::identity()): per kind, the row's id,
// the item's UID and file name in its collection, the item's time and file
// stamp, the row's time, what the row held of the values written only when
// they change, and the values both sides held when they last agreed.
// A row sent once keeps its UID for good, in every collection; an item
// read once keeps its row. An entry without a file name only reserves a
// UID for the row (the iCalendar export gives every item one, kept under
// the collection ''): the sync treats such a row as never seen and writes
// its first file under that UID. Entries of an earlier version, kept
// before collections were told apart, are under '' with their file.
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>

class Database;

struct SyncStateEntry {
    qint64 row = 0;
    QString uid;
    QString file;     // the item's name in its collection; empty: reserved only
    QString itemTime; // the item's LAST-MODIFIED (or file time) at the last pass
    QString stamp;    // the item's file time and size at the last pass
    QString rowTime;  // the row's stored time at the last pass ("": to be sent)
    // What the row held at the last pass of the values its kind writes only
    // when they change (SyncKindMap::rowHeld); "" not known.
    QString rowHeld;
    // The values both sides held when they last agreed (SyncHeld's text);
    // "" none kept.
    QString agreed;

    bool synced() const { return !file.isEmpty(); }
};

class SyncState {
public:
    // The kinds of entries.
    static const char* const Contacts; // userinfo.keyid
    static const char* const Tasks;    // mytask.id
    static const char* const Calendar; // rctable.id
    static const char* const Notes;    // usernote.keyid
    static const char* const Series;   // rcmytask.id (the export's repeating series)

    // The entries of the kind kept for the collection folder ("": the
    // export's, and a store that tells no collections apart).
    SyncState(Database& db, const char* kind, const QString& folder = {});

    // The row number a repeating schedule series is kept under in the
    // calendar entries (past every occurrence row's id), and back (0 for
    // an occurrence row's number).
    static qint64 seriesRow(qint64 series) { return kSeriesRows + series; }
    static qint64 seriesOf(qint64 row) { return row > kSeriesRows ? row - kSeriesRows : 0; }

    // Reads every entry of the kind; false when the statement fails.
    // keepGoing, when set, is asked every thousand entries: false ends the
    // read there (and gives false).
    bool load(const std::function<bool()>& keepGoing = {});

    const SyncStateEntry* byRow(qint64 row) const;
    // The synced entry of a UID (reserved ones are not found).
    const SyncStateEntry* byUid(const QString& uid) const;
    // The entry that only reserves a UID (no file recorded yet).
    const SyncStateEntry* reservedFor(const QString& uid) const;
    // The synced entry of an item's file.
    const SyncStateEntry* byFile(const QString& file) const;
    const QVector<SyncStateEntry>& entries() const { return entries_; }

    // The row another collection (or an earlier version) keeps the UID
    // under, and the UID it keeps for a row; 0 and "" when none.
    qint64 rowElsewhere(const QString& uid) const { return elsewhereRow_.value(uid, 0); }
    QString uidElsewhere(qint64 row) const { return elsewhereUid_.value(row); }
    // The files of the entries an earlier version kept (before collections
    // were told apart), and whether this collection holds any entry.
    const QStringList& unclaimedFiles() const { return unclaimed_; }
    bool holdsPairs() const { return !byFile_.isEmpty(); }
    // Makes the earlier version's entries this collection's; false when the
    // statement fails (reload to see them).
    bool claimUnclaimed();
    // The collection was emptied: its entries keep their rows' UIDs but no
    // longer pair them with files, so every row goes out again as new.
    // False when the statement fails (reload to see the change).
    bool releasePairs();

    // Writes the entry of its row (replacing an older one); false when the
    // statement fails.
    bool put(const SyncStateEntry& entry);
    // Drops the entry of a row (with a UID reserved for it); reservedOnly:
    // only UIDs reserved for it, not its pair.
    bool forget(qint64 row, bool reservedOnly = false);

    // The UID of a row for a file outside the sync (the iCalendar export):
    // its entry's, else a new one, remembered here and written by
    // storeReserved().
    QString uidFor(qint64 row);
    // Writes the UIDs given out, all or none (in one transaction; its pages
    // go to the file every so many rows). keepGoing, when set, is asked
    // every few hundred rows: false stops and writes none. False when a
    // statement failed or it was stopped.
    bool storeReserved(const std::function<bool()>& keepGoing = {});

private:
    static constexpr qint64 kSeriesRows = qint64(1) << 40;
    void index(int at);

    Database& db_;
    QString kind_;
    QString folder_;
    QHash<QString, qint64> elsewhereRow_;
    QHash<qint64, QString> elsewhereUid_;
    QStringList unclaimed_;
    QVector<SyncStateEntry> entries_;
    QHash<qint64, int> byRow_;
    QHash<QString, int> byUid_;
    QHash<QString, int> byFile_;
    QHash<QString, int> reservedByUid_;
    QVector<SyncStateEntry> reserved_;
};
