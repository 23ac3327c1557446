#pragma once
// The keys of the rows an import compares with (names, subjects with their
// days or moments), each with the id of the first row that has it: the keys
// as UTF-8 bytes in one block, found through an open table of their hashes.
// An account's hundred thousand keys go in without a text or an allocation
// of their own each, and leave in two frees.
#include <QByteArray>
#include <QByteArrayView>
#include <vector>

class ImportKeyIndex {
public:
    void reserve(qsizetype keys);
    // The smallest id the key was added with; 0 when it was never added.
    qint64 value(QByteArrayView key) const;
    // Adds the key with id; a key added before keeps the smaller id.
    void add(QByteArrayView key, qint64 id);
    qsizetype size() const { return used_; }

    // The bytes a stored text stands for as a key: its UTF-8 without the
    // blanks QString::trimmed() takes from its ends. Most texts are their
    // own key (view into text); others are made in scratch.
    static QByteArrayView trimmedKey(QByteArrayView text, QByteArray& scratch);

private:
    struct Slot {
        size_t hash = 0;
        qsizetype at = 0;    // where the key's bytes start in bytes_
        qsizetype length = 0;
        qint64 id = 0;       // 0: the slot is free
    };
    size_t find(QByteArrayView key, size_t hash) const;
    void grow(size_t capacity);

    QByteArray bytes_;
    std::vector<Slot> slots_; // a power of two; at most half of them used
    qsizetype used_ = 0;
};
