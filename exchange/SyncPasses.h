#pragma once
// The OutLook同步 passes: contacts (userinfo), tasks (mytask), schedule
// items (rctable) and in-basket notes (usernote) exchanged with the default
// folders of an item store.
//
// Direction 1 sends the account's rows to the store, 2 takes the store's
// items into the account, 3 does both (from the store first); any other
// value runs neither pass. A record keeps its identity across passes (the
// sync state of the folder: a row sent once keeps its item's UID, an item
// read once keeps its row), so an edit on either side changes the one item
// and the one row. Every pass merges three ways, field by field, against
// the values both sides held when they last agreed: a field changed on one
// side goes to the other, a field changed on both to different values
// takes the later edit (the item's own REV or LAST-MODIFIED, its file's
// time only where it has none) and is named with both values, a field
// neither changed is never written. A row and an item never seen before
// are matched once by the kind's keys (name or name parts, subject and
// due, subject and dates, text; among several candidates by the values
// that agree, and left apart and named where that stays ambiguous) and
// merged with nothing held: a value one side lacks is taken from the
// other, never erased; where both hold different values the newer side's
// is kept (the account's where both times are equal) and the record and
// field are named in the result. A record deleted on one side is not
// brought back and is named. The memory belongs to the folder: a folder
// never synced with is a first pass, and one emptied since the last pass
// loses no record of the account (they go out again). A pass commits what
// it wrote, with the sync state of every item written, every half second
// (the files written reach the disk first), so a stopped or killed pass is
// taken up by the next where it ended; the rows written are announced
// through the notice hub as one batch at the pass's end. A row written
// from the store takes the item's edit time as its time; a row sent to the
// store is left as it was.
#include "exchange/ItemStore.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class Database;

// A line of a routine's result that names one item: its file in the
// store's folder ("" for a line about no one file) and what became of it
// (a value left out, a further item of the file, a write that failed).
struct SyncNamed {
    QString file;
    QString text;
};

// What a routine did.
struct SyncResult {
    bool reached = false;  // the store's folder was opened
    bool failed = false;   // a row or an item could not be written
    int written = 0;       // account rows written from the store
    int sent = 0;          // store items written from the account
    int skipped = 0;       // store items that could not be read
    int leftDeleted = 0;   // records one side deleted since the last pass, left on the other
    bool cancelled = false; // the user stopped it (what was done so far is kept)
    int done = 0;           // items and rows handled, in every pass of the routine
    QString place; // where the store keeps the items (ItemStore::place())
    QList<QPair<QString, QString>> skippedFiles; // each skipped item's name and why
    // Each record matched for the first time whose two sides held different
    // values of a field: "张三：手机号码两边不同，已取较新的一方".
    QStringList differences;
    // Each field both sides changed since they last agreed, to different
    // values: "张三：手机号码两边都改了（墨舟：…；同步文件夹：…），已取较晚的修改（…）",
    // under the item's file.
    QList<SyncNamed> overwritten;
    // Each record deleted on one side since the last pass and kept on the
    // other, under its file.
    QList<SyncNamed> deleted;
    // Records of one key a first match could not tell apart (each stays a
    // record of its own), one line per key.
    QStringList unpaired;
    // The records paired with the folder at the last pass when the folder
    // is found empty (0: it was not emptied): the account keeps them and
    // they go out again as new.
    int emptied = 0;
    // Everything else the routine names about its items, in the order it
    // met them; the result says each under its file.
    QList<SyncNamed> named;
    void name(const QString& file, const QString& text) { named.append({file, text}); }
    bool ok() const { return reached && !failed; }
};

// How a routine reports its passes (each member may be empty).
struct SyncProgress {
    std::function<void(const QString&)> caption; // the text of a pass from the store
    std::function<void(const QString&)> label;   // the text of a pass to the store
    std::function<void(int)> start;              // a pass of that many steps begins
    std::function<void()> step;                  // one step done
    std::function<void()> tick;                  // work goes on between steps
    std::function<bool()> stopped;               // the user asked to stop (asked between items)
};

// A field a kind exchanges beside its key, as a first match merges it:
// what the user calls it, its value in an item and in a row of the account
// (an invalid or empty value: none), how an item takes a value, and when
// two values are the same (by default: equal, line breaks aside).
struct SyncField {
    QString caption;
    std::function<QVariant(const StoreItem&)> fromItem;
    std::function<QVariant(int row)> fromRow; // a row the kind's map read
    std::function<bool(StoreItem&, const QVariant&)> toItem;
    std::function<bool(const QVariant&, const QVariant&)> same;

    // Whether a value is none.
    static bool isNone(const QVariant& v);
    bool agrees(const QVariant& a, const QVariant& b) const;
};

class SyncPasses {
public:
    SyncPasses(Database& db, ItemStore& store, SyncProgress progress = {});

    SyncResult syncContacts(int direction);
    SyncResult syncTasks(int direction);
    SyncResult syncCalendar(int direction);
    SyncResult syncNotes(int direction);

    // The store's contacts into a group of the contact tree (0: the top
    // level): names already in the account are skipped, nothing is
    // updated. withInitials sets kzfield1 (the main window's import).
    SyncResult importContacts(qint64 targetGroup, bool withInitials);

    // The surname and given name of a new store contact made from a name:
    // a name starting with a double-byte character gives its family name
    // (that character, or a two-character family name: core/PersonName.h)
    // and the rest (the character again when there is no rest); any other
    // name gives no surname and the whole name.
    static QPair<QString, QString> nameParts(const QString& name);
    // The same, keeping the family name the item or the row already has
    // (the first of surnames the name still starts with, shorter than it).
    static QPair<QString, QString> nameParts(const QString& name, const QStringList& surnames);
    // The work state of a task from its percentage.
    static QString progressText(int percent);

    // The fields of a kind, as a first match merges them (their fromRow
    // left out: it reads the rows of a pass), and its key as a field (the
    // name, subject or text every pass merges too).
    static QVector<SyncField> fields(StoreFolderKind kind);
    static SyncField keyField(StoreFolderKind kind);
    // The values of those fields in each row of the kind the passes take
    // part with, in the rows' order (withKey: the key's value first);
    // empty when the rows cannot be read.
    // ids, when given, gets each row's number in the sync state.
    QList<QVariantList> rowValues(StoreFolderKind kind, bool withKey = false, QList<qint64>* ids = nullptr);

private:
    SyncResult run(StoreFolderKind kind, int direction);

    Database& db_;
    ItemStore& store_;
    SyncProgress progress_;
};
