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
//
// Names are compared without regard to the case of Latin letters. Every name
// goes into the statements as a bound value.
#include <QList>
#include <QString>
#include <QStringList>

class Database;

class LabelStore {
public:
    enum class Family { Tasks, Schedule, Inbox, Documents };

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
    // Joins names as a record keeps them: each followed by one blank.
    static QString joinLabels(const QStringList& names);

    // Every label with its usage count, in table order.
    QList<Label> labels() const;
    bool exists(const QString& name) const;
    // Whether name can become a new label (or the new name of except).
    Check check(const QString& name, const QString& except = QString()) const;

    // A new label (indexnum 0). False when the name fails check() or the insert fails.
    bool add(const QString& name);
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

private:
    QList<qint64> recordsLinkedTo(const QString& name) const;
    QString labelTable() const;
    QString linkTable() const;
    QString recordTable() const;
    QString linkColumn() const;
    QString recordKey() const;

    Database& db_;
    Family family_;
};
