/*
 * Turns a password into a text of four parts joined by "$", and checks one by deriving the hash
 * again with the stored salt and count. parse() decides what counts as a digest for
 * VerifyPassword(), IsPasswordDigest() and DigestSalt() alike, so a change of the form must be
 * made there and in MakePasswordDigest() together.
 */
#include "core/PasswordDigest.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <nettle/sha2.h>

namespace {

constexpr auto kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = SHA256_DIGEST_SIZE;
// A stored count above this is refused rather than run: a damaged or planted
// value must not hang the password check.
constexpr int kMaxIterations = 10000000;

// Use the fields only after parse() returned true; a refused text may leave them partly filled.
struct Digest {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// QByteArray::fromHex() skips characters that aren't hex digits, so a damaged text would decode to
// other bytes without notice; this test refuses it first.
bool isLowerOrUpperHex(const QString& s)
{
    if (s.isEmpty() || s.size() % 2 != 0) return false;
    for (QChar c : s) {
        const ushort u = c.unicode();
        const bool digit = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!digit) return false;
    }
    return true;
}

bool parse(const QString& stored, Digest& d)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(kScheme)) return false;

    const QString& count = parts.at(1);
    // Nine digits at most keep the value within int (999999999 is below 2147483647), so toInt()
    // can't overflow before the range test.
    if (count.isEmpty() || count.size() > 9) return false;
    for (QChar c : count)
        if (c.unicode() < '0' || c.unicode() > '9') return false;
    d.iterations = count.toInt();
    if (d.iterations < 1 || d.iterations > kMaxIterations) return false;

    if (!isLowerOrUpperHex(parts.at(2)) || !isLowerOrUpperHex(parts.at(3))) return false;
    d.salt = QByteArray::fromHex(parts.at(2).toLatin1());
    d.hash = QByteArray::fromHex(parts.at(3).toLatin1());
    // The salt may have any length, but the hash must have exactly the length that
    // VerifyPassword() compares.
    return d.hash.size() == kHashBytes;
}

QByteArray derive(const QString& password, int iterations, const QByteArray& salt)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(kHashBytes, Qt::Uninitialized);
    pbkdf2_hmac_sha256(size_t(utf8.size()), reinterpret_cast<const uint8_t*>(utf8.constData()),
                       unsigned(iterations), size_t(salt.size()),
                       reinterpret_cast<const uint8_t*>(salt.constData()), size_t(out.size()),
                       reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

} // namespace

QString MakePasswordDigest(const QString& password)
{
    // 16 bytes make four 32-bit words, filled from the system's random source.
    quint32 words[kSaltBytes / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char*>(words), kSaltBytes);
    const QByteArray hash = derive(password, kPasswordDigestIterations, salt);
    // With a count of 100000 the text has 13 + 6 + 32 + 64 characters and three separators, 118 in
    // all.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(kPasswordDigestIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool VerifyPassword(const QString& password, const QString& stored)
{
    Digest d;
    if (!parse(stored, d)) return false;
    // Takes the count from the stored text, so existing digests still verify after
    // kPasswordDigestIterations changes.
    const QByteArray hash = derive(password, d.iterations, d.salt);
    // memeql_sec() returns nonzero for equal buffers, the reverse of memcmp().
    return memeql_sec(hash.constData(), d.hash.constData(), size_t(kHashBytes)) != 0;
}

bool IsPasswordDigest(const QString& stored)
{
    Digest d;
    return parse(stored, d);
}

bool DigestSalt(const QString& stored, QByteArray& salt, int& iterations)
{
    Digest d;
    if (!parse(stored, d)) return false;
    salt = d.salt;
    iterations = d.iterations;
    return true;
}

bool IsNoPassword(const QString& stored)
{
    return stored.trimmed().isEmpty();
}
