#pragma once
// Labels of tasks, schedule items and in-basket items: short names kept in a
// label table and linked to records by name through a link table. Each record
// also keeps its labels as one text ("工作 家庭 "), which this store rebuilds
// from the links whenever a label is renamed, merged or deleted.
//
//   family     labels         links                    records          record text
//   Tasks      taskplaces     tasklinkplace (taskid)   mytask (id)      placenames
//   Schedule   rctaskplaces   rctasklinkplace (taskid) rcmytask (id)    placenames, and qvtext1
//                                                                       of its rctable rows
//   Inbox      noteplaces     notelinkplace (noteid)   usernote (keyid) placenames
//   Documents  docplaces      doclinkplace (docid)     dydoc (id)       none
//   Contacts   userplaces     userlinkplace (keyid)    userinfo (keyid) none
//   Memos      newnoteplaces  the same table (id)      newnote (keyid)  placenames
//   Safe       psdboxpls      psdboxplace (psdboxid)   psdbox (id)      none
//   Members    moneyuser      the records' jtcy        moneylist (id)   none
//
// Memo labels live in one table: a row per (memo, label); id 0 is a label no
// memo uses and id -1 a link a memo save freed (the next save reuses it).
// Every distinct name is a label. Safe labels keep their manual order
// ascending (top row 0) and count only links of entries (psdboxid > 0).
// The account book's family members are named by each record's own jtcy
// column: a deleted member leaves its records with an empty jtcy, and the
// members show no counts.
//
// Names are compared without regard to the case of Latin letters. Every name
// goes into the statements as a bound value.
#include <QList>
#include <QString>
#include <QStringList>

class Database;

class LabelStore {
public:
    enum class Family { Tasks, Schedule, InBasket, Documents, Contacts, Memos, Safe, Members };

    struct Label {
        QString name;
        int indexnum = 0;  // manual order, higher first
        int usage = 0;     // records linked to the label
    };

    enum class Check { Ok, Empty, Reserved, Exists };

    LabelStore(Database& db, Family family);
    Family family() const { return family_; }

    // The name that can never be a label: the label filters use it for "all".
    static QString reservedName();
    // Splits a labels text: blanks and commas separate names, double quotes
    // group a name holding them; empty names are dropped.
    static QStringList splitLabels(const QString& text);
    // Joins names as a record keeps them: each followed by one blank; a name
    // holding a blank, a comma or a double quote is written quoted, so that
    // splitLabels() reads it back as one name.
    static QString joinLabels(const QStringList& names);
    static QString quoteName(const QString& name);

    // Every label with its usage count, in table order.
    QList<Label> labels() const;
    bool exists(const QString& name) const;
    // Whether name can become a new label (or the new name of except).
    Check check(const QString& name, const QString& except = QString()) const;

    // A new label (order number indexnum). False when the name fails check()
    // or the insert fails.
    bool add(const QString& name, int indexnum = 0);
    // Renames a label and every link to it, then rebuilds the label texts of
    // the records linked to it. newName must name no other label.
    bool rename(const QString& oldName, const QString& newName);
    // Merges label from into label into: from's row goes, links of records
    // that have both go, the other links move to into, and the records
    // linked to into get their label texts rebuilt.
    bool merge(const QString& from, const QString& into);
    // Deletes the labels and their links, and rebuilds the label texts of the
    // records that had them, so a deleted label does not come back the next
    // time such a record is saved.
    bool remove(const QStringList& names);
    bool setIndex(const QString& name, int indexnum);
    // Several labels' order numbers at once (one transaction, one notice).
    bool setIndexes(const QList<QPair<QString, int>>& order);

    // Rewrites the links of one record from a labels text: names not yet
    // labels become labels (the reserved name is refused and listed in
    // refused); a name given twice is linked once. An empty text removes
    // the links.
    bool saveLinks(qint64 recordId, const QString& labelsText, QStringList* refused = nullptr);
    // The record's label text as its links give it.
    QString linkedText(qint64 recordId) const;
    // Rewrites the record's label text from its links.
    bool rebuildRecordText(qint64 recordId);

    // Memo labels: rewrites the links of a memo from a labels text as a memo
    // save does. The memo's links are freed (id -1) first; each name takes a
    // freed row of its name when there is one, else a new row; "全部" is
    // never stored. An empty text frees every link of the memo.
    bool saveMemoLinks(qint64 memoId, const QString& labelsText);
    // Memo labels: the memo's links become labels of no memo (id 0).
    bool detachMemoLinks(qint64 memoId);

    // Whether the family's order numbers run upwards from the top row (0)
    // instead of downwards from the row count.
    bool ascendingOrder() const { return family_ == Family::Safe; }
    // Whether the dialogs show how many records use each label.
    bool showsUsage() const { return family_ != Family::Members; }

    // The tables and columns of a family.
    struct Schema {
        const char* labelTable;
        const char* labelName;   // name column of the label table
        const char* linkTable;
        const char* linkKey;     // the record's key in the link table
        const char* linkName;    // name column of the link table
        const char* recordTable;
        const char* recordKey;
        const char* recordText;  // the record's labels text column, or nullptr
        const char* newLabel;    // insert of a new label (name, indexnum)
        const char* usage;       // name, count of records using it
    };
    static const Schema& schemaOf(Family family);

private:
    QList<qint64> recordsLinkedTo(const QString& name) const;
    const Schema& schema() const { return schemaOf(family_); }
    bool sharedTable() const { return family_ == Family::Memos; }
    // The records hold the name in a column of their own (no link rows).
    bool nameInRecord() const { return family_ == Family::Members; }

    Database& db_;
    Family family_;
};
