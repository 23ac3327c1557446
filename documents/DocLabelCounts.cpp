/*
 * Keeps a use count per label name, together with each document's links, so that one document's
 * change can be applied as a difference.
 */
#include "documents/DocLabelCounts.h"

void DocLabelCounts::recount(QVector<DocLabelCount> order, const QVector<std::pair<qint64, QString>>& links)
{
    order_ = std::move(order);
    links_.clear();
    uses_.clear();
    for (const auto& [id, name] : links) {
        links_[id].append(name);
        ++uses_[name];
    }
    counted_ = true;
}

void DocLabelCounts::forget()
{
    order_.clear();
    links_.clear();
    uses_.clear();
    counted_ = false;
}

void DocLabelCounts::setOrder(QVector<DocLabelCount> order)
{
    // Before the first recount there is nothing to reorder, and recount brings its own order.
    if (counted_) order_ = std::move(order);
}

void DocLabelCounts::add(const QStringList& names, int by)
{
    for (const QString& n : names) uses_[n] += by;
}

void DocLabelCounts::documentLinked(qint64 id, const QStringList& links)
{
    if (!counted_) return;
    // The old links are taken off before they are replaced: going from a, b to b, c lowers a,
    // leaves b and raises c.
    add(links_.value(id), -1);
    if (links.isEmpty()) links_.remove(id);
    else links_.insert(id, links);
    add(links, 1);
}

QVector<DocLabelCount> DocLabelCounts::labels() const
{
    QVector<DocLabelCount> out;
    out.reserve(order_.size());
    // Counts are looked up by the untrimmed name, the key the links use.
    for (const DocLabelCount& l : order_) out.append({l.name.trimmed(), l.order, uses_.value(l.name)});
    return out;
}
