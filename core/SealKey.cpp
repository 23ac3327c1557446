/*
 * Derives a key from a secret and uses it to encrypt values and to check and decrypt them again.
 * seal and open do the cipher work on raw bytes; the text and bytes methods wrap them with a mark
 * that tells a sealed value from a plain one. The cipher context is shared by both and rewritten
 * on each call, even though they are const, so one key must not be used by two threads at once.
 */
#include "core/SealKey.h"

#include "core/PasswordDigest.h"

#include <QRandomGenerator>
#include <array>
#include <cstring>
#include <nettle/gcm.h>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <string.h>

namespace {

constexpr char kSealTextMark[] = "S1:";
// The text mark is counted without its terminating zero, 3 characters; the bytes mark below
// includes its zero, 5 bytes.
constexpr qsizetype kSealTextMarkSize = sizeof(kSealTextMark) - 1;
constexpr char kSealBytesMark[] = {'Q', 'M', 'S', '1', '\0'};
constexpr qsizetype kSealBytesMarkSize = sizeof(kSealBytesMark);
// The same ceiling the password check keeps: a planted count must not hang.
constexpr int kSealMaxIterations = 10000000;

// explicit_bzero is used because a compiler may drop a plain memset on memory that is not read
// again.
void wipeMemory(void* p, size_t n) { explicit_bzero(p, n); }

// Lower case is refused, so a sealed value has a single valid spelling.
bool isUpperHexDigit(char16_t u) { return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F'); }

} // namespace

// The key and its prepared cipher (AES key schedule and GHASH tables):
// set once, then only the nonce changes per value.
struct SealKey::Cipher {
    std::array<uint8_t, kKeyBytes> key{};
    gcm_aes256_ctx ctx{};
};

SealKey::SealKey() : cipher_(std::make_unique<Cipher>()) {}

// Defined here because unique_ptr needs the complete Cipher to delete it. The wipe must come
// before the members are freed.
SealKey::~SealKey() { wipe(); }

void SealKey::wipe()
{
    if (!cipher_) return;
    wipeMemory(cipher_->key.data(), cipher_->key.size());
    wipeMemory(&cipher_->ctx, sizeof(cipher_->ctx));
    // This flag is what makes seal and open refuse; the zeroed context by itself would still
    // compute something.
    valid_ = false;
}

std::shared_ptr<SealKey> SealKey::derive(const QString& secret, const QByteArray& salt, int iterations)
{
    // A count of 10000000 is still accepted, 10000001 gives null.
    if (iterations < 1 || iterations > kSealMaxIterations) return nullptr;
    // The constructor is private, so make_shared cannot be used.
    std::shared_ptr<SealKey> k(new SealKey);
    QByteArray utf8 = secret.toUtf8();
    pbkdf2_hmac_sha256(size_t(utf8.size()), reinterpret_cast<const uint8_t*>(utf8.constData()), unsigned(iterations),
                       size_t(salt.size()), reinterpret_cast<const uint8_t*>(salt.constData()), k->cipher_->key.size(),
                       k->cipher_->key.data());
    // Clears the UTF-8 copy made here; the caller's secret is left as it is.
    wipeMemory(utf8.data(), size_t(utf8.size()));
    gcm_aes256_set_key(&k->cipher_->ctx, k->cipher_->key.data());
    k->valid_ = true;
    return k;
}

std::shared_ptr<SealKey> SealKey::forDigest(const QString& secret, const QString& digest, QByteArrayView purpose)
{
    QByteArray salt;
    int iterations = 0;
    if (!DigestSalt(digest, salt, iterations)) return nullptr;
    // The purpose in front of the salt gives the same secret a different key for each purpose.
    return derive(secret, purpose.toByteArray() + ':' + salt, iterations);
}

QByteArray SealKey::seal(QByteArrayView plain, QByteArrayView context) const
{
    if (!valid_) return {};
    // Laid out as nonce, cipher text, tag: 5 plain bytes become 12 + 5 + 16 = 33.
    QByteArray out(kNonceBytes + plain.size() + kTagBytes, Qt::Uninitialized);
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    // fillRange fills 32-bit words, so the nonce is drawn as three of them and copied over.
    quint32 words[kNonceBytes / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    std::memcpy(bytes, words, kNonceBytes);
    gcm_aes256_ctx& ctx = cipher_->ctx;
    // GCM needs this order: nonce, context, data, tag. A nonce must not repeat under one key,
    // hence a new one for each call.
    gcm_aes256_set_iv(&ctx, kNonceBytes, bytes);
    // The context is authenticated but neither encrypted nor stored, so opening needs exactly the
    // same bytes.
    gcm_aes256_update(&ctx, size_t(context.size()), reinterpret_cast<const uint8_t*>(context.data()));
    gcm_aes256_encrypt(&ctx, size_t(plain.size()), bytes + kNonceBytes, reinterpret_cast<const uint8_t*>(plain.data()));
    gcm_aes256_digest(&ctx, kTagBytes, bytes + kNonceBytes + plain.size());
    return out;
}

bool SealKey::open(QByteArrayView sealed, QByteArrayView context, QByteArray& plain) const
{
    // At least 28 bytes are needed, which keeps n below from going negative; exactly 28 is a
    // sealed empty value.
    if (!valid_ || sealed.size() < kNonceBytes + kTagBytes) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(sealed.data());
    const qsizetype n = sealed.size() - kNonceBytes - kTagBytes;
    QByteArray out(n, Qt::Uninitialized);
    gcm_aes256_ctx& ctx = cipher_->ctx;
    gcm_aes256_set_iv(&ctx, kNonceBytes, bytes);
    gcm_aes256_update(&ctx, size_t(context.size()), reinterpret_cast<const uint8_t*>(context.data()));
    gcm_aes256_decrypt(&ctx, size_t(n), reinterpret_cast<uint8_t*>(out.data()), bytes + kNonceBytes);
    uint8_t tag[kTagBytes];
    gcm_aes256_digest(&ctx, kTagBytes, tag);
    // memeql_sec takes the same time wherever the bytes differ. The caller's plain is assigned
    // only after this check and keeps its old content on failure.
    if (!memeql_sec(tag, bytes + kNonceBytes + n, kTagBytes)) {
        // Nothing of a value that did not prove itself leaves here.
        wipeMemory(out.data(), size_t(out.size()));
        return false;
    }
    plain = std::move(out);
    return true;
}

bool SealKey::isSealedText(QStringView stored) { return stored.startsWith(QLatin1String(kSealTextMark)); }

QString SealKey::sealText(const QString& plain, QByteArrayView context) const
{
    if (plain.isEmpty() || !valid_) return {};
    QByteArray utf8 = plain.toUtf8();
    const QByteArray sealed = seal(utf8, context);
    wipeMemory(utf8.data(), size_t(utf8.size()));
    // "abc" gives 12 + 3 + 16 = 31 bytes, so 62 hex digits and 65 characters with the mark.
    return QLatin1String(kSealTextMark) + QString::fromLatin1(sealed.toHex().toUpper());
}

bool SealKey::openText(QStringView stored, QByteArrayView context, QString& plain) const
{
    if (!isSealedText(stored)) return false;
    const QStringView hex = stored.mid(kSealTextMarkSize);
    // Two digits make a byte, and the shortest possible value has 56 digits.
    if (hex.size() % 2 != 0 || hex.size() < 2 * (kNonceBytes + kTagBytes)) return false;
    QByteArray sealed(hex.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        const char16_t hi = hex[2 * i].unicode(), lo = hex[2 * i + 1].unicode();
        if (!isUpperHexDigit(hi) || !isUpperHexDigit(lo)) return false;
        // The digits come before the letters in character order, so one comparison separates them:
        // "3F" is 3 * 16 + 15 = 63.
        const auto value = [](char16_t u) { return u <= '9' ? u - '0' : u - 'A' + 10; };
        sealed[i] = char(value(hi) * 16 + value(lo));
    }
    QByteArray utf8;
    if (!open(sealed, context, utf8)) return false;
    plain = QString::fromUtf8(utf8);
    wipeMemory(utf8.data(), size_t(utf8.size()));
    return true;
}

bool SealKey::isSealedBytes(QByteArrayView stored)
{
    // The length is tested first so that memcmp does not read past a short value.
    return stored.size() >= kSealBytesMarkSize &&
           std::memcmp(stored.data(), kSealBytesMark, size_t(kSealBytesMarkSize)) == 0;
}

QByteArray SealKey::sealBytes(QByteArrayView plain, QByteArrayView context) const
{
    if (plain.isEmpty() || !valid_) return {};
    // The explicit size keeps the mark's zero byte, which a plain C string would lose.
    return QByteArray(kSealBytesMark, kSealBytesMarkSize) + seal(plain, context);
}

bool SealKey::openBytes(QByteArrayView stored, QByteArrayView context, QByteArray& plain) const
{
    if (!isSealedBytes(stored)) return false;
    return open(stored.sliced(kSealBytesMarkSize), context, plain);
}
