#pragma once
// The one shape of every sync pass: a kind's account rows and its store
// folder's items matched by identity (the sync state of the folder: a row
// keeps its UID, an item its row), a never-seen row or item matched once
// by the kind's keys (name and name parts, subject and due, subject and
// dates, text), among several candidates by the values that agree, and
// merged three ways field by field: the values both sides held when they
// last agreed are kept per pair; a field changed on one side only goes to
// the other, one changed on both sides to different values takes the later
// edit (the item's own REV or LAST-MODIFIED, its file's time only where it
// has none; the row's time) and is named with both values, and a field
// neither side changed is never written (a time reads otherwise once the
// machine's zone changed). A first match is the case with nothing held: a
// value one side lacks is taken from the other, never erased. Nothing is
// brought back that one side deleted; each such record is named. What
// differs between kinds is their mapping (SyncKindMap) and its fields.
//
// The memory belongs to the folder (StoreFolder::identity()): a folder
// never synced is a first pass; one that held items and is now empty is
// read as emptied, not as every record deleted: the account keeps its
// records and they go out again as new.
//
// Items are looked up through an index built once per routine. An item
// whose file stamp is the one the last pass recorded is known unchanged
// and never read. The kind's rows are read once per routine. A pass
// commits what it did every half second of work, and where the user
// stopped it: the stop is asked at every step (reading the sync state and
// the rows, matching, giving out UIDs, between items), every few hundred
// rows or items; files written reach the disk before each commit that
// records them. What it wrote is announced once, at its end.
#include "core/ChangeNotices.h"
#include "exchange/ItemStore.h"
#include "exchange/SyncPasses.h"
#include "exchange/SyncState.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class Database;
class Transaction;

// One kind's part of the passes: its rows, its keys and its mapping.
class SyncKindMap {
public:
    virtual ~SyncKindMap() = default;

    virtual StoreItemKind itemKind() const = 0;
    virtual const char* stateKind() const = 0;
    virtual RecordKind noticeKind() const = 0;
    // The window's caption during the pass from the store and its label
    // during the pass to the store.
    virtual QString captionFromStore() const = 0;
    virtual QString labelToStore() const = 0;

    // Reads every row of the kind (asking rowRead() as it goes, and ending
    // where it says so); false when the statement failed.
    virtual bool loadRows(Database& db) = 0;
    virtual int rowCount() const = 0;
    virtual qint64 rowId(int row) const = 0;
    // The row's change time as stored.
    virtual QString rowTime(int row) const = 0;
    // What tells the row from an earlier one its number was given before
    // (a kind whose new rows may take a deleted row's number); empty when
    // numbers are never given twice.
    virtual QString rowBorn(int row) const { return (void)row, QString(); }
    // The same of the row the last takeIn() wrote.
    virtual QString bornTaken() const { return {}; }
    // The keys a never-seen item matches the row by (and the row looks
    // items up by, in their order).
    virtual QStringList rowKeys(int row) const = 0;
    // What the user calls the row's record (its name, subject, first line).
    virtual QString rowTitle(int row) const = 0;
    // The fields the kind exchanges beside its key.
    virtual const QVector<SyncField>& fields() const = 0;
    // Whether the row can be sent at all, and whether a row never sent
    // is (the calendar's window).
    virtual bool rowSendable(int row) const { return (void)row, true; }
    virtual bool sendsNew(int row) const { return (void)row, true; }
    // The key a never-seen item matches rows by, and every key it matches
    // by (the first: that key).
    virtual QString itemKey(const StoreItem& item) const = 0;
    virtual QStringList itemKeys(const StoreItem& item) const { return {itemKey(item)}; }
    // The record's name, subject or text as a field: merged like the
    // others once a pair is known (a rename on either side).
    virtual const SyncField& keyField() const = 0;
    // Sends the row's key to its item (a rename in the account): by
    // default the key field's value.
    virtual bool sendKey(int row, StoreItem& item) { return keyField().toItem(item, keyField().fromRow(row)); }
    // Whether a never-seen item is taken in (the calendar's window).
    virtual bool takesNew(const StoreItem& item) const { return (void)item, true; }
    // Whether a failed write of an item ends the pass to the store.
    virtual bool failureEndsSend() const { return false; }

    // Writes the item into row (-1: a new row) with that change time; the
    // row's id, 0 on failure.
    virtual qint64 takeIn(Database& db, const StoreItem& item, int row, const QDateTime& time) = 0;
    // Sets the item's properties from the row (isNew: an item just added).
    virtual bool sendOut(int row, StoreItem& item, bool isNew) = 0;

    // What the row holds of the values the kind sends only where the row
    // changed them since the last pass (the calendar's times, which read
    // otherwise on a machine now in another zone), as a text the sync state
    // keeps; empty for a kind without such values.
    virtual QString rowHeld(int row) const { return (void)row, QString(); }
    // The same of the row the last takeIn() wrote.
    virtual QString heldTaken() const { return {}; }
    // What the row held at the last pass, for sendOut() (empty: not known,
    // as for a new item). Set by the driver.
    QString heldBefore;

    // Work goes on (the windows may repaint); false once the user stopped
    // the routine. Set by the driver.
    std::function<bool()> keepGoing;

protected:
    // For loadRows, after each row: false when the read is to end there
    // (asked every 256 rows).
    [[nodiscard]] bool rowRead(qint64 rows) const { return (rows & 255) != 0 || !keepGoing || keepGoing(); }
};

// An item as a first match writes it into a row: the item's values, with
// those the row keeps set over them (without a base item: those values
// alone). It is never saved.
class SyncItemView : public StoreItem {
public:
    explicit SyncItemView(const StoreItem* base = nullptr) : base_(base) {}
    bool isKind(StoreItemKind kind) const override { return base_ && base_->isKind(kind); }
    QVariant property(const QString& name) const override;
    bool setProperty(const QString& name, const QVariant& value) override;
    bool save() override { return false; }
    QString uid() const override { return base_ ? base_->uid() : QString(); }
    QString name() const override { return base_ ? base_->name() : QString(); }
    QString stamp() const override { return base_ ? base_->stamp() : QString(); }
    QDateTime storedTime() const override { return base_ ? base_->storedTime() : QDateTime(); }

private:
    const StoreItem* base_;
    QHash<QString, QVariant> set_;
};

class SyncPassDriver {
public:
    SyncPassDriver(Database& db, StoreFolder& folder, SyncKindMap& map, const SyncProgress& progress,
                   SyncResult& result);

    // Reads the kind's sync state; false when it cannot be read or the user
    // stopped the routine meanwhile.
    bool loadState();
    // The pass from the store into the account, and from the account to
    // the store. A routine that runs both (bothWays) merges a first match
    // into both sides at once; a routine of one direction writes only its
    // own side and leaves the other to the next pass the other way.
    void fromStore(bool bothWays = false);
    void toStore(bool bothWays = false);
    // Counts what one side deleted and the other kept; forgets records
    // both sides deleted.
    void finish();

    // The time an item stands at: its LastModificationTime, else when it
    // was stored; invalid when neither is known.
    static QDateTime itemTime(const StoreItem& item);
    // When the item was last edited: its own time (REV, LAST-MODIFIED),
    // whatever its file's time says (a file downloaded or written again
    // unchanged is no edit); its file's time only where it has none.
    QDateTime editTime(const StoreItem& item, const SyncStateEntry* e) const;
    // Whether an item edited at itemAt wins over its row changed at rowAt:
    // one rule for both passes, by whole seconds; a tie goes to the row.
    static bool itemWins(const QDateTime& itemAt, const QDateTime& rowAt);

    // The values both sides held, as the sync state keeps them (a moment
    // of the row by its wall-clock time, one of the item by its instant),
    // and back; false for a text that holds none.
    static QString heldText(const QVariantMap& row, const QVariantMap& item);
    static bool readHeld(const QString& text, QVariantMap& row, QVariantMap& item);
    // A field's value as the result names it.
    static QString valueText(const QVariant& v);

private:
    struct Slot {
        bool indexed = false;
        bool missing = false; // no such item
        bool foreign = false; // of another kind
        bool problem = false; // skipped
        bool known = false;   // unchanged since the last pass, not read
        bool fresh = false;   // never seen
        bool linked = false;  // matched in this routine
        qint64 reservedRow = 0; // the row that gave out its UID (no file recorded yet)
        qint64 elsewhereRow = 0; // the row another folder pairs its UID with
        StoreItemPtr item;
        QString uid;
        QString name;
    };

    void begin(int steps, const QString& caption, const QString& label);
    void step();
    void tick();
    bool going();
    void indexItem(int i);
    bool indexAll();
    bool readRows();
    bool indexRows();
    bool settleFolder();
    bool matchFirst();
    void pairFirst(int slot, int row);
    int agreeing(int slot, int row, int* conflicts = nullptr) const;
    void nameUnpaired(const QVector<int>& slots, const QHash<int, QVector<int>>& rowsOf);
    bool itemChanged(const StoreItem& item, const SyncStateEntry& e) const;
    bool record(qint64 row, const StoreItem& item, const QString& rowTime, bool itemPending = false,
                const QString& held = {}, const QString& agreed = {});
    QString agreedOf(const StoreItem& item, int row) const;
    void skip(const QString& name, const QString& why);
    void takeIn(int slot, int row, bool update);
    bool merge(int slot, int row, const SyncStateEntry* e, bool intoRow, bool intoItem);
    void nameDeleted(const SyncStateEntry& e, bool rowThere);
    bool reborn(int row, const SyncStateEntry& e);
    void keepApart(qint64 row);
    bool send(int row, int slot, bool isNew);
    bool stopNow();
    bool reserveUids(const QVector<int>& rows);
    bool commitChunk(std::unique_ptr<Transaction>& t, bool flushFiles, bool last);
    void announceAfter();

    Database& db_;
    StoreFolder& folder_;
    SyncKindMap& map_;
    const SyncProgress& progress_;
    SyncResult& r_;
    SyncState state_;
    QVector<SyncField> fields_; // the key, then the map's fields
    QVector<Slot> slots_;
    QHash<QString, int> byUid_;
    QHash<QString, QVector<int>> freshByKey_;
    QHash<qint64, int> rowById_;
    QHash<QString, QVector<int>> rowsByKey_;
    QSet<qint64> newRows_;
    QSet<qint64> updatedRows_; // rows this routine wrote from their items
    QSet<qint64> mergedRows_;  // rows the pass from the store merged with their items
    QHash<int, int> firstRowOf_;  // a never-seen item's slot → the row it pairs with
    QHash<int, int> firstSlotOf_; // and back
    bool matched_ = false;
    bool rowsRead_ = false;
    bool rowsFailed_ = false;
    QSet<QString> skippedNames_;
    QList<QPair<qint64, ChangeKind>> notices_;   // of the open chunk
    QList<QPair<qint64, ChangeKind>> committed_; // of the chunks committed
    QElapsedTimer sinceCommit_;
};
