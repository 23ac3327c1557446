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
#include <QVector>
#include <functional>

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
    // The same rows handed over one by one as they are read (no list made).
    // The references keep their titles enciphered (titleHex; title empty):
    // the tree deciphers a caption when it is shown.
    void eachReference(const std::function<void(DocViewRow&)>& row) const;
    void eachDiaryEntry(const std::function<void(DocViewRow&)>& row) const;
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
    // docmode of a row; -1 without one.
    int docModeOf(qint64 id) const;

private:
    QVector<DocViewRow> rows(const QString& sql, const QVariantList& params) const;
    void read(const QString& sql, const QVariantList& params, const std::function<void(DocViewRow&)>& row,
              bool decipherTitles = true) const;
    Database& db_;
};
