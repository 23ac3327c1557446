/*
 * Collects the sort keys of rows as a cursor passes over them and works out the permutation that
 * puts those rows in order. Keys lie flat in one vector, a group per row as wide as the list of
 * directions, while the bytes of ordinary texts and blobs share one buffer. As long as no key
 * needs more than its kind and one integer, order() sorts on these two alone; the first real
 * number, ordinary text or blob turns it to compare() for good.
 */
#include "platform/SqlRowOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// The digits of a text of the shape "dddd-dd-dd dd:dd:dd" as one number
// (such texts order as these numbers do); false for any other text.
bool sqlMomentNumber(QByteArrayView b, qint64& n)
{
    if (b.size() != 19) return false;
    qint64 v = 0;
    for (qsizetype i = 0; i < 19; ++i) {
        const char ch = b[i];
        if (i == 4 || i == 7) {
            if (ch != '-') return false;
        } else if (i == 10) {
            if (ch != ' ') return false;
        } else if (i == 13 || i == 16) {
            if (ch != ':') return false;
        } else if (ch >= '0' && ch <= '9') {
            // 2024-03-05 07:08:09 becomes 20240305070809; fourteen digits fit easily in 64 bits.
            v = v * 10 + (ch - '0');
        } else {
            return false;
        }
    }
    n = v;
    return true;
}

// The text of such a number again.
void sqlMomentText(qint64 n, char* out)
{
    // Filled from the back, since n % 10 gives the last digit first; leading zeros of a year
    // return because each digit place is written.
    for (int i = 18; i >= 0; --i) {
        if (i == 4 || i == 7) out[i] = '-';
        else if (i == 10) out[i] = ' ';
        else if (i == 13 || i == 16) out[i] = ':';
        else {
            out[i] = char('0' + n % 10);
            n /= 10;
        }
    }
}

} // namespace

SqlRowOrder::SqlRowOrder(std::initializer_list<bool> descending) : descending_(descending) {}

void SqlRowOrder::add(const SqlCursor& c, std::initializer_list<int> columns)
{
    for (const int column : columns) {
        Key k;
        switch (c.type(column)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER:
            k.kind = 1;
            k.i = c.integer(column);
            break;
        case SQLITE_FLOAT:
            k.kind = 1;
            k.real = true;
            k.r = c.realOr(column, 0);
            plain_ = false;
            break;
        default: {
            k.kind = c.isText(column) ? 2 : 3;
            const QByteArrayView b = c.bytes(column);
            // Only a text may become a moment: a blob of the same bytes must keep its kind to sort
            // after texts.
            if (k.kind == 2 && sqlMomentNumber(b, k.i)) {
                k.moment = true;
                k.size = b.size();
                break;
            }
            // An offset, not a pointer, because the buffer may move as it grows.
            k.at = bytes_.size();
            k.size = b.size();
            bytes_.append(b.data(), b.size());
            plain_ = false;
            break;
        }
        }
        keys_.push_back(k);
    }
}

int SqlRowOrder::compare(const Key& a, const Key& b) const
{
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case 0: return 0;
    case 1:
        // Two integers are compared as integers, as a double cannot tell neighbours apart beyond
        // 2^53.
        if (!a.real && !b.real) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        {
            const double x = a.real ? a.r : double(a.i), y = b.real ? b.r : double(b.i);
            return x < y ? -1 : x > y ? 1 : 0;
        }
    default: {
        if (a.moment && b.moment) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        char ta[19], tb[19];
        const char* pa = bytes_.constData() + a.at;
        const char* pb = bytes_.constData() + b.at;
        // A moment left no bytes in the buffer, so its text is rebuilt to compare with an ordinary
        // one.
        if (a.moment) {
            sqlMomentText(a.i, ta);
            pa = ta;
        }
        if (b.moment) {
            sqlMomentText(b.i, tb);
            pb = tb;
        }
        const int n = int(std::min(a.size, b.size));
        const int c = n > 0 ? std::memcmp(pa, pb, size_t(n)) : 0;
        if (c != 0) return c;
        return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    }
    }
}

std::vector<int> SqlRowOrder::order() const
{
    const size_t width = descending_.size();
    // No keys means no rows, and no division by zero.
    const size_t rows = width ? keys_.size() / width : 0;
    std::vector<int> at(rows);
    for (size_t i = 0; i < rows; ++i) at[i] = int(i);
    if (plain_) {
        // Kind and number decide; equal rows by the order they came in.
        std::sort(at.begin(), at.end(), [&](int x, int y) {
            const Key* a = &keys_[size_t(x) * width];
            const Key* b = &keys_[size_t(y) * width];
            for (size_t k = 0; k < width; ++k) {
                if (a[k].kind != b[k].kind) return descending_[k] ? a[k].kind > b[k].kind : a[k].kind < b[k].kind;
                if (a[k].i != b[k].i) return descending_[k] ? a[k].i > b[k].i : a[k].i < b[k].i;
            }
            // std::sort is not stable, so the row number breaks ties, in descending order too.
            return x < y;
        });
        return at;
    }
    std::stable_sort(at.begin(), at.end(), [&](int x, int y) {
        const Key* a = &keys_[size_t(x) * width];
        const Key* b = &keys_[size_t(y) * width];
        for (size_t k = 0; k < width; ++k) {
            const int c = compare(a[k], b[k]);
            if (c != 0) return descending_[k] ? c > 0 : c < 0;
        }
        return false;
    });
    return at;
}
