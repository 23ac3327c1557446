#include "core/TextCipher.h"

#include "platform/Gbk.h"

#include <QStringList>
#include <array>
#include <cstring>
#include <nettle/des.h>

namespace {

using Key8 = std::array<uint8_t, DES_KEY_SIZE>;

// The first 8 bytes of the key, filled up with zero bytes.
Key8 keyBytes(const QString& key)
{
    Key8 k{};
    const QByteArray bytes = Gbk::encode(key);
    std::memcpy(k.data(), bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), DES_KEY_SIZE)));
    return k;
}

uint8_t whitening(const Key8& k)
{
    uint8_t w = 0;
    for (uint8_t b : k) w ^= b;
    return w;
}

// The DES key schedule of the key. Parity bits do not count; weak keys are
// accepted like any other (des_set_key builds the schedule either way and
// only reports the weakness).
des_ctx schedule(const Key8& k)
{
    Key8 fixed = k;
    des_fix_parity(fixed.size(), fixed.data(), fixed.data());
    des_ctx ctx;
    (void)des_set_key(&ctx, fixed.data());
    return ctx;
}

// The key's bytes and schedule, made again only when the key changes:
// loads decipher thousands of values with one key.
struct CipherKeySchedule {
    QString key;
    Key8 bytes{};
    des_ctx ctx{};
    bool made = false;
};

const CipherKeySchedule& keyScheduleOf(const QString& key)
{
    thread_local CipherKeySchedule last;
    if (!last.made || last.key != key) {
        last.key = key;
        last.bytes = keyBytes(key);
        last.ctx = schedule(last.bytes);
        last.made = true;
    }
    return last;
}

// The value of each ASCII hex digit, -1 for every other character.
constexpr std::array<int8_t, 128> kHexDigits = [] {
    std::array<int8_t, 128> t{};
    for (int u = 0; u < 128; ++u)
        t[size_t(u)] = int8_t(u >= '0' && u <= '9'   ? u - '0'
                              : u >= 'A' && u <= 'F' ? u - 'A' + 10
                              : u >= 'a' && u <= 'f' ? u - 'a' + 10
                                                     : -1);
    return t;
}();

int hexDigit(char16_t u) { return u < 128 ? kHexDigits[u] : -1; }

bool isAllBlank(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > ' ') return false;
    return true;
}

// The bytes of a hex text, written to out (room for n / 2 bytes): pairs of
// characters from the start, a lone last character dropped, and within a
// pair the characters that are not hex digits skipped. Returns the count.
template <typename Unit>
qsizetype hexPairs(const Unit* units, qsizetype n, uint8_t* out)
{
    uint8_t* next = out;
    for (qsizetype i = 0; i + 1 < n; i += 2) {
        const int high = hexDigit(char16_t(units[i]));
        const int low = hexDigit(char16_t(units[i + 1]));
        // A skipped character leaves the other digit alone in the byte.
        *next++ = uint8_t(high < 0 ? (low < 0 ? 0 : low) : low < 0 ? high : high * 16 + low);
    }
    return next - out;
}

// Deciphers the whole blocks of bytes[0, n) in place, drops the zero padding
// and takes the whitening off. Returns the length of the plain bytes.
qsizetype decipherInPlace(const CipherKeySchedule& keyed, uint8_t* bytes, qsizetype n)
{
    const qsizetype whole = n / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    if (whole == 0) return 0;
    des_decrypt(&keyed.ctx, size_t(whole), bytes, bytes);
    qsizetype end = whole;
    while (end > 0 && bytes[end - 1] == 0) --end;
    const uint8_t w = whitening(keyed.bytes);
    for (qsizetype i = 0; i < end; ++i) bytes[i] ^= w;
    return end;
}

// The plain text of a hex text given as its units (UTF-16 or ASCII bytes):
// what DecryptHex gives, without a byte array in between for the short
// values of a row.
template <typename Unit>
QString decipherHexText(const Unit* units, qsizetype n, const QString& key)
{
    if (n < 2 * DES_BLOCK_SIZE) return {};
    const CipherKeySchedule& keyed = keyScheduleOf(key);
    constexpr qsizetype kOnStack = 256;
    uint8_t stack[kOnStack];
    QByteArray heap;
    uint8_t* bytes = stack;
    if (n / 2 > kOnStack) {
        heap.resize(n / 2);
        bytes = reinterpret_cast<uint8_t*>(heap.data());
    }
    const qsizetype plain = decipherInPlace(keyed, bytes, hexPairs(units, n, bytes));
    if (plain == 0) return {};
    const auto* chars = reinterpret_cast<const char*>(bytes);
    // Bytes below 0x80 read the same in code page 936 and in Latin-1.
    for (qsizetype i = 0; i < plain; ++i)
        if (bytes[i] >= 0x80) return Gbk::decode(QByteArray(chars, plain));
    return QString::fromLatin1(chars, plain);
}

} // namespace

unsigned char CipherWhiteningByte(const QString& key)
{
    return whitening(keyBytes(key));
}

QString EncryptHexBytes(const QByteArray& plain, const QString& key)
{
    if (plain.isEmpty()) return {};
    const CipherKeySchedule& keyed = keyScheduleOf(key);
    const uint8_t w = whitening(keyed.bytes);

    QByteArray data = plain;
    for (char& c : data) c = char(uint8_t(c) ^ w);
    if (data.endsWith('\0')) throw CipherError("Error: the last char is NULL char.");

    const qsizetype padded = (data.size() + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    data.append(padded - data.size(), '\0');

    QByteArray out(padded, Qt::Uninitialized);
    des_encrypt(&keyed.ctx, size_t(padded), reinterpret_cast<uint8_t*>(out.data()),
                reinterpret_cast<const uint8_t*>(data.constData()));
    return QString::fromLatin1(out.toHex().toUpper());
}

QByteArray DecryptHexBytes(const QString& hex, const QString& key)
{
    if (hex.size() < 2 * DES_BLOCK_SIZE) return {};
    const CipherKeySchedule& keyed = keyScheduleOf(key);
    QByteArray bytes(hex.size() / 2, Qt::Uninitialized);
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    bytes.truncate(decipherInPlace(keyed, data, hexPairs(hex.utf16(), hex.size(), data)));
    return bytes;
}

QString EncryptHex(const QString& plain, const QString& key)
{
    return EncryptHexBytes(Gbk::encode(plain), key);
}

QString DecryptHex(const QString& hex, const QString& key)
{
    return decipherHexText(hex.utf16(), hex.size(), key);
}

const QString& CryptFieldList()
{
    static const QString list = QStringLiteral(
        "uname,uxb,uwkaddress,umtel,uwtlp,uhtlp,uemail,uzw,unc,unc,uah,utc,uwcz,uzgxl,ubyyx,uhtml,"
        "uzczg,uqq,uhjg,ujtdz,upo,upoxq,ujtcy,ujhjnr,uahht,uydah,uyjsh,upacs,ubybz,utyjx,uxy,urhxr,"
        "ufz,field1,field2,field3,field4,field5,field6,field7,field8,rctitle,rcmsg,title,");
    return list;
}

namespace {

// A whole entry of the list, whatever the case the column name was written
// in; a part of a name ("name", "1") or an empty name is no entry.
bool isCryptField(const QString& fieldName)
{
    static const QStringList names = CryptFieldList().split(QLatin1Char(','), Qt::SkipEmptyParts);
    return !fieldName.isEmpty() && names.contains(fieldName, Qt::CaseInsensitive);
}

} // namespace

QString CryptContactField(const QString& value, const QString& fieldName, const QString& kzField2,
                          bool decrypt)
{
    if (kzField2 == QLatin1String("2") || !isCryptField(fieldName)) return value;
    if (decrypt) return DecryptContactValue(value);
    if (isAllBlank(value)) return value;
    try {
        return EncryptHex(value);
    } catch (...) {
        return value;
    }
}

QString DecryptContactValue(const QString& value)
{
    if (isAllBlank(value)) return value;
    try {
        return DecryptHex(value);
    } catch (...) {
        return value;
    }
}

QString DecryptContactValueUtf8(QByteArrayView utf8)
{
    bool blank = true;
    for (const char ch : utf8) {
        const auto u = uchar(ch);
        // Pairs count characters, not bytes: a value that is not ASCII
        // (never an enciphered one) goes the way of a text.
        if (u >= 0x80) return DecryptContactValue(QString::fromUtf8(utf8));
        if (u > ' ') blank = false;
    }
    if (blank) return QString::fromUtf8(utf8);
    try {
        return decipherHexText(reinterpret_cast<const uchar*>(utf8.data()), utf8.size(), DesKey());
    } catch (...) {
        return QString::fromUtf8(utf8);
    }
}
