#pragma once
// The label menu's counts of the in-basket page, kept up to date by what
// each notice changed: counted once from a read of every item and every
// link, then an item's change moves only its own labels' counts (its links
// before, kept here, against its links now), so no notice recounts the
// links of every item.
#include "gtd/InBasketListReader.h"

#include <QHash>
#include <QStringList>
#include <QVector>

class InBasketLabelCounts {
public:
    // Counted anew: the labels in their menu order, every link read (of
    // items that may be gone), every item that exists.
    void recount(QStringList order, QHash<qint64, QStringList> links, const QVector<InBasketRow>& items);
    // Whether a recount has been made (until then a change moves nothing).
    bool counted() const { return counted_; }
    void forget();

    // An item's links are now links (none: it went or has no labels).
    void itemLinked(qint64 key, const QStringList& links);
    // The labels themselves changed (renamed, merged, deleted): the order
    // and the links are read again for the items counted so far (a label's
    // change never gives a link to an item that had none).
    void labelsChanged(QStringList order, const QHash<qint64, QStringList>& links);

    // The menu's entries: the labels in their order with the number of
    // their links; labels without any left out.
    QVector<InBasketListReader::LabelCount> menu() const;

private:
    void add(const QStringList& names, int by);

    QStringList order_;
    QHash<qint64, QStringList> links_;
    QHash<QString, int> uses_;
    bool counted_ = false;
};
