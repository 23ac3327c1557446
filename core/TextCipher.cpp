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

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

bool isAllBlank(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > ' ') return false;
    return true;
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
    if (hex.isEmpty()) return {};
    const CipherKeySchedule& keyed = keyScheduleOf(key);

    // Pairs of characters from the start; a lone last character is dropped.
    // Within a pair, characters that are not hex digits are skipped.
    QByteArray bytes(hex.size() / 2, Qt::Uninitialized);
    char* next = bytes.data();
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        int value = 0;
        for (qsizetype j = i; j < i + 2; ++j) {
            const int d = hexDigit(hex.at(j));
            if (d >= 0) value = value * 16 + d;
        }
        *next++ = char(value);
    }

    const qsizetype whole = bytes.size() / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    if (whole == 0) return {};
    QByteArray out(whole, Qt::Uninitialized);
    des_decrypt(&keyed.ctx, size_t(whole), reinterpret_cast<uint8_t*>(out.data()),
                reinterpret_cast<const uint8_t*>(bytes.constData()));

    qsizetype end = out.size();
    while (end > 0 && out.at(end - 1) == '\0') --end;
    out.truncate(end);

    const uint8_t w = whitening(keyed.bytes);
    for (char& c : out) c = char(uint8_t(c) ^ w);
    return out;
}

QString EncryptHex(const QString& plain, const QString& key)
{
    return EncryptHexBytes(Gbk::encode(plain), key);
}

QString DecryptHex(const QString& hex, const QString& key)
{
    return Gbk::decode(DecryptHexBytes(hex, key));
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
