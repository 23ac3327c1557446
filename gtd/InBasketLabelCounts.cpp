/*
 * Keeps two tables in step: links_ holds the label names of each counted item, and uses_ the sum
 * of those names over the items. recount fills both and must come first; after it, itemLinked and
 * labelsChanged adjust them and menu reads the result.
 */
#include "gtd/InBasketLabelCounts.h"

void InBasketLabelCounts::recount(QStringList order, QHash<qint64, QStringList> links,
                                  const QVector<InBasketRow>& items)
{
    forget();
    order_ = std::move(order);
    // Only the links of items that exist count.
    links_.reserve(links.size());
    for (const InBasketRow& r : items) {
        const auto at = links.find(r.keyId);
        if (at == links.end()) continue;
        // Counted before the list is moved out of links, as the move empties it.
        add(*at, 1);
        links_.insert(r.keyId, std::move(*at));
    }
    counted_ = true;
}

void InBasketLabelCounts::forget()
{
    order_.clear();
    links_.clear();
    uses_.clear();
    counted_ = false;
}

void InBasketLabelCounts::add(const QStringList& names, int by)
{
    for (const QString& n : names) uses_[n] += by;
}

void InBasketLabelCounts::itemLinked(qint64 key, const QStringList& links)
{
    if (!counted_) return;
    if (const auto at = links_.find(key); at != links_.end()) {
        // The old links are taken off before the new ones are added: going from A, B to B, C
        // leaves A one lower, B unchanged and C one higher.
        add(*at, -1);
        links_.erase(at);
    }
    if (links.isEmpty()) return;
    add(links, 1);
    links_.insert(key, links);
}

void InBasketLabelCounts::labelsChanged(QStringList order, const QHash<qint64, QStringList>& links)
{
    if (!counted_) return;
    order_ = std::move(order);
    uses_.clear();
    // erase already returns the next entry, so only a kept item advances the iterator.
    for (auto it = links_.begin(); it != links_.end();) {
        const auto now = links.constFind(it.key());
        if (now == links.cend()) {
            it = links_.erase(it);
            continue;
        }
        it.value() = *now;
        add(*now, 1);
        ++it;
    }
}

QVector<InBasketListReader::LabelCount> InBasketLabelCounts::menu() const
{
    QVector<InBasketListReader::LabelCount> out;
    for (const QString& name : order_)
        if (const int n = uses_.value(name); n > 0) out.append({name, n});
    return out;
}
