#include "platform/Gbk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace {

// One converter per direction and thread; iconv_open is not cheap.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() { if (cd_ != iconv_t(-1)) iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() const { return cd_; }
    void reset() const { if (cd_ != iconv_t(-1)) iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
private:
    iconv_t cd_;
};

const Converter& toCp936() { thread_local Converter c("CP936", "UTF-8"); return c; }
const Converter& toGb18030() { thread_local Converter c("GB18030", "UTF-8"); return c; }
const Converter& fromGb18030() { thread_local Converter c("UTF-8", "GB18030"); return c; }
const Converter& fromCp936() { thread_local Converter c("UTF-8", "CP936"); return c; }

// Runs one conversion; returns false at the first unconvertible input,
// leaving in/inLeft at the offending sequence.
bool convert(const Converter& c, char*& in, size_t& inLeft, QByteArray& out)
{
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(c.get(), &in, &inLeft, &o, &oLeft);
        out.append(buf, int(o - buf));
        if (r == size_t(-1)) {
            if (errno == E2BIG) continue;
            return false;
        }
    }
    char* o = buf;
    size_t oLeft = sizeof buf;
    iconv(c.get(), nullptr, nullptr, &o, &oLeft);
    out.append(buf, int(o - buf));
    return true;
}

int utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

} // namespace

namespace Gbk {

QByteArray encode(const QString& text)
{
    if (text.isEmpty()) return {};
    QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    char* in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    const Converter& main = toCp936();
    main.reset();
    while (!convert(main, in, inLeft, out)) {
        // A character outside code page 936: write it as GB18030.
        size_t n = std::min<size_t>(inLeft, size_t(utf8SequenceLength(static_cast<unsigned char>(*in))));
        char* one = in;
        size_t oneLeft = n;
        const Converter& wide = toGb18030();
        wide.reset();
        if (!convert(wide, one, oneLeft, out)) out.append('?');
        in += n;
        inLeft -= n;
        main.reset();
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return {};
    // Bytes below 0x80 are the same characters in code page 936 and in
    // Latin-1: a text of them alone needs no converter.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
        return QString::fromLatin1(bytes);
    QByteArray copy = bytes;
    char* in = copy.data();
    size_t inLeft = size_t(copy.size());
    QByteArray out;
    out.reserve(copy.size() * 3 / 2);
    const Converter& c = fromGb18030();
    c.reset();
    while (!convert(c, in, inLeft, out)) {
        // Code page 936 keeps the euro sign at 0x80; anything else that does
        // not decode becomes the replacement character.
        if (inLeft > 0 && static_cast<unsigned char>(*in) == 0x80)
            out.append("\xE2\x82\xAC");
        else
            out.append("\xEF\xBF\xBD");
        ++in;
        --inLeft;
        c.reset();
    }
    return QString::fromUtf8(out);
}

bool holds(char16_t ch)
{
    if (ch < 0x80) return true;
    if (QChar::isSurrogate(ch)) return false;
    // Decided once per character and thread: 0 not yet, 1 held, 2 not.
    thread_local std::unique_ptr<quint8[]> known;
    if (!known) known.reset(new quint8[0x10000]());
    quint8& k = known[ch];
    if (k == 0) {
        QByteArray utf8 = QString(QChar(ch)).toUtf8();
        char* in = utf8.data();
        size_t inLeft = size_t(utf8.size());
        QByteArray bytes;
        toCp936().reset();
        bool ok = convert(toCp936(), in, inLeft, bytes) && bytes.size() == 2 &&
                  static_cast<unsigned char>(bytes[0]) >= 0x81 && static_cast<unsigned char>(bytes[0]) <= 0xFE;
        if (ok) {
            char* back = bytes.data();
            size_t backLeft = size_t(bytes.size());
            QByteArray decoded;
            fromCp936().reset();
            ok = convert(fromCp936(), back, backLeft, decoded) && decoded == QString(QChar(ch)).toUtf8();
        }
        k = ok ? 1 : 2;
    }
    return k == 1;
}

int byteLength(const QString& text)
{
    int n = 0;
    for (QChar ch : text) {
        ushort u = ch.unicode();
        if (u < 0x80) ++n;
        else if (ch.isHighSurrogate()) n += 4;
        else if (ch.isLowSurrogate()) continue;
        else n += encode(QString(ch)).size();
    }
    return n;
}

QString cutToBytes(const QString& text, int maxBytes)
{
    if (maxBytes <= 0) return {};
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        int bytes = text.at(i).unicode() < 0x80 ? 1 : encode(text.mid(i, len)).size();
        if (used + bytes > maxBytes) break;
        used += bytes;
        i += len;
    }
    return text.left(i);
}

int compareBytes(const QByteArray& a, const QByteArray& b)
{
    int n = std::min(a.size(), b.size());
    int r = n > 0 ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (r != 0) return r;
    return a.size() - b.size();
}

namespace {

// The code page 936 bytes of one BMP character, kept per thread once made:
// 0 not made yet, kOtherCode for one that takes another shape (GB18030's
// four bytes, a surrogate), else the byte count in the top byte and the
// bytes below it.
constexpr quint32 kOtherCode = 0xFFFFFFFFu;

quint32 characterCode(char16_t ch)
{
    thread_local std::unique_ptr<quint32[]> codes;
    if (!codes) codes.reset(new quint32[0x10000]());
    quint32& code = codes[ch];
    if (code != 0) return code;
    const QByteArray bytes = QChar::isSurrogate(ch) ? QByteArray() : encode(QString(QChar(ch)));
    if (bytes.size() == 1) code = 0x01000000u | quint8(bytes[0]);
    else if (bytes.size() == 2) code = 0x02000000u | (quint32(quint8(bytes[0])) << 8) | quint8(bytes[1]);
    else code = kOtherCode;
    return code;
}

} // namespace

int compare(const QString& a, const QString& b)
{
    // The equal start of both encodes alike, and the codes of code page 936
    // and GB18030 are prefix-free (no character's bytes begin another's), so
    // the first character that differs decides the order of the bytes. Its
    // bytes come from a per-character table; any case that table cannot
    // settle is decided by the bytes of both remainders.
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == n) return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    const char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x < 0x80 && y < 0x80) return int(x) - int(y);
    if (i > 0 && a[i - 1].isHighSurrogate()) --i; // a pair stays whole
    const quint32 cx = characterCode(a[i].unicode()), cy = characterCode(b[i].unicode());
    if (cx != kOtherCode && cy != kOtherCode && cx != cy) {
        const int lx = int(cx >> 24), ly = int(cy >> 24);
        const int fx = lx == 2 ? int((cx >> 8) & 0xFF) : int(cx & 0xFF);
        const int fy = ly == 2 ? int((cy >> 8) & 0xFF) : int(cy & 0xFF);
        if (fx != fy) return fx - fy;
        if (lx == 2 && ly == 2) return int(cx & 0xFF) - int(cy & 0xFF);
    }
    return compareBytes(encode(a.mid(i)), encode(b.mid(i)));
}

} // namespace Gbk
