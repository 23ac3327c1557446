#include "exchange/ImportKeyIndex.h"

#include <QHashFunctions>
#include <QString>

namespace {

// Whether a character starting with this byte may be one QString::trimmed()
// takes away: an ASCII blank, or a character whose UTF-8 starts like those
// of U+0085, U+00A0, U+1680, U+2000-U+205F, U+3000 or U+FEFF.
bool MayBeTrimmedBlank(unsigned char lead)
{
    if (lead < 0x80) return lead == 0x20 || (lead >= 0x09 && lead <= 0x0D);
    return lead == 0xC2 || lead == 0xE1 || lead == 0xE2 || lead == 0xE3 || lead == 0xEF;
}

} // namespace

QByteArrayView ImportKeyIndex::trimmedKey(QByteArrayView text, QByteArray& scratch)
{
    if (!text.isEmpty()) {
        qsizetype last = text.size() - 1;
        // Back over the continuation bytes to the last character's first.
        for (int k = 0; k < 3 && last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80; ++k) --last;
        if (!MayBeTrimmedBlank(static_cast<unsigned char>(text.front())) &&
            !MayBeTrimmedBlank(static_cast<unsigned char>(text[last])) && text.isValidUtf8())
            return text;
    }
    scratch = QString::fromUtf8(text).trimmed().toUtf8();
    return scratch;
}

void ImportKeyIndex::reserve(qsizetype keys)
{
    size_t capacity = 16;
    while (capacity < size_t(keys) * 2) capacity *= 2;
    if (capacity > slots_.size()) grow(capacity);
    // Names and subjects with a day run to a few dozen bytes.
    bytes_.reserve(bytes_.size() + keys * 32);
}

size_t ImportKeyIndex::find(QByteArrayView key, size_t hash) const
{
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.id == 0) return i;
        if (s.hash == hash && s.length == key.size() && QByteArrayView(bytes_).sliced(s.at, s.length) == key) return i;
    }
}

qint64 ImportKeyIndex::value(QByteArrayView key) const
{
    if (used_ == 0) return 0;
    return slots_[find(key, qHashBits(key.data(), size_t(key.size())))].id;
}

void ImportKeyIndex::add(QByteArrayView key, qint64 id)
{
    if (id == 0) return;
    if (size_t(used_ + 1) * 2 > slots_.size()) grow(slots_.empty() ? 16 : slots_.size() * 2);
    const size_t hash = qHashBits(key.data(), size_t(key.size()));
    Slot& s = slots_[find(key, hash)];
    if (s.id != 0) {
        // Keys read in no order: the smallest id stays.
        if (id < s.id) s.id = id;
        return;
    }
    s.hash = hash;
    s.at = bytes_.size();
    s.length = key.size();
    s.id = id;
    bytes_.append(key);
    ++used_;
}

void ImportKeyIndex::grow(size_t capacity)
{
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.id == 0) continue;
        size_t i = s.hash & mask;
        while (slots_[i].id != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}
