#pragma once
// The documents page's labels with their counts, kept up to date by what
// each notice changed: counted once from every link of an existing
// document, then a document's change moves only its own labels' counts
// (its links before, kept here, against its links now), so no notice of a
// document counts the links of every document again.
#include "documents/DocViewReader.h"

#include <QHash>
#include <QVector>
#include <utility>

class DocLabelCounts {
public:
    // Counted anew from the labels in their stored order and every link.
    void recount(QVector<DocLabelCount> order, const QVector<std::pair<qint64, QString>>& links);
    bool counted() const { return counted_; }
    void forget();
    // Labels added or put in another order: the order read again, the
    // links kept (a new label has none but those its document's notice
    // brings).
    void setOrder(QVector<DocLabelCount> order);
    // A document's links are now links (none: it went or has no labels).
    void documentLinked(qint64 id, const QStringList& links);
    // Every label (its name trimmed) with its count, in the stored order.
    QVector<DocLabelCount> labels() const;

private:
    void add(const QStringList& names, int by);

    QVector<DocLabelCount> order_;
    QHash<qint64, QStringList> links_;
    QHash<QString, int> uses_;
    bool counted_ = false;
};
