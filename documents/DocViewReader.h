#pragma once
// The rows the documents view lists: the references tree, the diary, the
// documents of a month, a day, a week or a label, the days with documents
// and the labels with their counts. Read through the fast row reader; the
// pages (filemsg, imgfiles) are never read here.
#include "platform/LocalMoment.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Database;

struct DocViewRow {
    qint64 id = 0;
    QString title;        // deciphered (from the trimmed stored text)
    QString titleHex;     // the stored text trimmed, when the title is left enciphered
    LocalMoment created;  // made a QDateTime only when asked
    LocalMoment updated;
    int level = 1;        // nodelevel, 0 read as 1
    qint64 parentId = 0;
    bool group = false;   // nodetype "1"
    bool flag = false;    // bhdoc
    QString marker;       // bhpsd trimmed: not empty for a protected record
    int docMode = 0;
    qint64 order = 0;     // indexnum, where the statement reads it (the trees and one())
};

Q_DECLARE_TYPEINFO(DocViewRow, Q_RELOCATABLE_TYPE);

struct DocLabelCount {
    QString name;
    qint64 order = 0;     // docplaces.indexnum
    int count = 0;
};

class DocViewReader {
public:
    explicit DocViewReader(Database& db) : db_(db) {}
    // References (docmode 0) in tree order: nodelevel, nodetype, indexnum, updatedate.
    QVector<DocViewRow> references() const;
    // The groups of the references (nodetype "1"), in the same tree order.
    QVector<DocViewRow> referenceGroups() const;
    // Diary entries (docmode 1, 2, 3) by createdate.
    QVector<DocViewRow> diary() const;
    // Both trees' rows in one pass over the table, a step of rows at a time
    // (over turns of the event loop where there are many): read as stored
    // and put in the order of references() and diary() once read (sorting
    // a few keys per row costs far less than the database's sorting of
    // whole rows). The references keep their titles enciphered (titleHex;
    // title empty): the tree deciphers a caption when it is shown.
    class TreesRead {
    public:
        explicit TreesRead(Database& db);
        ~TreesRead();
        TreesRead(const TreesRead&) = delete;
        TreesRead& operator=(const TreesRead&) = delete;
        // Reads up to rows more rows; true once every row is read.
        bool step(int rows);
        // The rows in their order, handed over one by one (the rest read
        // first); each list once.
        void eachReference(const std::function<void(DocViewRow&)>& row);
        void eachDiaryEntry(const std::function<void(DocViewRow&)>& row);
        // The same up to rows more rows at a time; true once every row of
        // the list is handed over.
        bool eachReference(const std::function<void(DocViewRow&)>& row, int rows);
        bool eachDiaryEntry(const std::function<void(DocViewRow&)>& row, int rows);
        // How many rows the trees may hold (the smallest index walked).
        static qint64 count(Database& db);

    private:
        struct State;
        std::unique_ptr<State> s_;
    };
    // Documents (nodetype "2") created in the month of day.
    QVector<DocViewRow> month(const QDate& day) const;
    // Documents created on day.
    QVector<DocViewRow> day(const QDate& day) const;
    // Documents created from first through first + 6.
    QVector<DocViewRow> week(const QDate& first) const;
    // Documents linked to the label, in the order read.
    QVector<DocViewRow> labelled(const QString& label) const;
    // The creation days of the documents of the month of day.
    QSet<QDate> markedDays(const QDate& day) const;
    // Every label with the number of existing documents linked to it.
    QVector<DocLabelCount> labels() const;
    // The labels in the order they are stored (their counts 0), and every
    // link of an existing document: document, label.
    QVector<DocLabelCount> labelOrder() const;
    QVector<std::pair<qint64, QString>> labelLinks() const;
    // One document's labels, a name per link; none when it is gone.
    QStringList labelsOf(qint64 id) const;
    // One row by its key (indexnum read too); empty when it is gone.
    std::optional<DocViewRow> one(qint64 id) const;
    // docmode of a row; -1 without one.
    int docModeOf(qint64 id) const;

private:
    QVector<DocViewRow> rows(const QString& sql, const QVariantList& params) const;
    void read(const QString& sql, const QVariantList& params, const std::function<void(DocViewRow&)>& row,
              bool decipherTitles = true) const;
    Database& db_;
};
