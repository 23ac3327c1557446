#pragma once
// The order a statement's "order by" gives (each key ascending or
// descending, BINARY collation), worked out in memory for rows read in no
// order: a large list reads its rows unsorted and puts them in order itself,
// comparing only the keys, where the statement would sort whole rows. Values
// compare as SQLite compares them: NULL first, then numbers by value, then
// texts and then blobs by their bytes (a shorter one first where one begins
// the other). Rows with equal keys keep the order they were added in.
#include "platform/SqlCursor.h"

#include <QByteArray>
#include <initializer_list>
#include <vector>

class SqlRowOrder {
public:
    // One entry per key: whether it is descending.
    SqlRowOrder(std::initializer_list<bool> descending);

    // Makes room for the keys of rows rows at once.
    void reserve(size_t rows) { keys_.reserve(rows * descending_.size()); }
    // Takes the keys of the cursor's current row from its columns (one per
    // key, in the keys' order).
    void add(const SqlCursor& c, std::initializer_list<int> columns);
    // The rows in the order: their positions in the order they were added.
    std::vector<int> order() const;

    // Puts rows (as many as were added, in the order they were added) in
    // the order.
    template <typename List>
    void sort(List& rows) const
    {
        // In place, cycle by cycle: row k takes the row at[k].
        const std::vector<int> at = order();
        std::vector<bool> placed(at.size());
        for (size_t i = 0; i < at.size() && i < size_t(rows.size()); ++i) {
            if (placed[i] || size_t(at[i]) == i) continue;
            auto held = std::move(rows[i]);
            size_t j = i;
            for (;;) {
                placed[j] = true;
                const size_t from = size_t(at[j]);
                if (from == i) {
                    rows[j] = std::move(held);
                    break;
                }
                rows[j] = std::move(rows[from]);
                j = from;
            }
        }
    }

private:
    struct Key {
        qint8 kind = 0;     // 0 NULL, 1 number, 2 text, 3 blob
        bool real = false;  // a number held in r
        bool moment = false; // a text of the stored moments' shape, held as i
        qint64 i = 0;       // an integer; a stored moment's text as the number its digits make
        double r = 0;
        qsizetype at = 0;   // any other text's or blob's bytes in bytes_
        qsizetype size = 0;
    };
    int compare(const Key& a, const Key& b) const;

    std::vector<bool> descending_;
    std::vector<Key> keys_; // the keys of each row, one after the other
    QByteArray bytes_;
    // Whether every key is NULL, an integer or a text of the stored moments'
    // shape "yyyy-MM-dd HH:mm:ss" (the usual case): such texts order as the
    // numbers their digits make, so kind and i alone decide.
    bool plain_ = true;
};
