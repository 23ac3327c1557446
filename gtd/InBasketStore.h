#pragma once
// The in-basket items: rows of usernote with their labels (noteplaces,
// notelinkplace) and attachments (doc rows of owner kind 3).
//
// Every reader of an item's text and labels uses the two rules here; every
// writer stores plain text ("2" in isjm), nodetype 2 and the time of the
// save. A new row takes the highest key + 1 inside the transaction that
// inserts it. Changes are announced as RecordKind::InBasket.
#include "gtd/InBasketRow.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

class Database;

// An item as the collector and the in-basket page show it.
struct InBasketItem {
    qint64 key = 0;
    QString text;          // item text rule
    QString labels;        // label rule
    QString storedLabels;  // placenames as stored
    QDateTime reminder;    // invalid: none
    QString soundFile;     // as stored (may be empty)
    bool fired = false;    // gqwtx
    QDateTime created;
    QDateTime updated;
};

// What a window saves. Only the fields its user changed are written into a
// stored row (another window may have changed the others meanwhile); a new
// row takes all of them.
struct InBasketItemSave {
    qint64 key = 0;            // the window's key; 0, or a key whose row is gone: a new row
    bool insertWhenMissing = true; // false: the in-basket page, which only updates
    QString text;
    QString labels;            // as typed ("工作 家庭")
    QDateTime reminder;        // invalid: no reminder
    QString soundFile;
    bool textChanged = true;
    bool labelsChanged = true;
    bool reminderChanged = true;
};

struct InBasketSaveResult {
    bool ok = false;       // the row was written
    qint64 key = 0;        // its key
    bool inserted = false;
    bool missing = false;  // an update of a row that is gone (nothing written)
};

class InBasketStore {
public:
    explicit InBasketStore(Database& db);

    // Item text rule: plain text when isjm is "2", else the deciphered text,
    // else (nothing deciphered) the stored text.
    static QString itemText(const QString& nodetitle, const QString& isjm);
    // The reminder sound of a new item: AppDir() + "res/sound/DefaultAlarm.wav".
    static QString defaultSoundFile();
    // A stored reminder moment; invalid for "no reminder" (NULL, or the
    // zero date of older data).
    static QDateTime reminderOf(const QVariant& stored);

    bool exists(qint64 key) const;
    std::optional<InBasketItem> load(qint64 key) const;
    // Label rule: the item's linked labels, each followed by one blank;
    // placenames when that is blank.
    QString labelText(qint64 key, const QString& placenames) const;
    qint64 maxKey() const;

    // The collector's and the in-basket page's save, in one transaction:
    // the row, then its label links when the label text changed (or the row
    // is new). A changed reminder time arms the reminder again.
    InBasketSaveResult save(const InBasketItemSave& item);

    // Deletes the item: its row, its label links and its attachments.
    bool remove(qint64 key);

    // The 列表 entries: the items newest first (at most limit of them; -1
    // every one), each text cut to maxBytes (code page 936) with "..."
    // after a cut.
    struct ListEntry {
        qint64 key = 0;
        QString caption;
    };
    QVector<ListEntry> listEntries(int maxBytes, int limit = -1) const;

private:
    Database& db_;
};
