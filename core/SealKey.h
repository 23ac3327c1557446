#pragma once
// Secrets sealed with a key only the user knows. A key is derived from a
// password or answer (PBKDF2-SHA256) and seals values with AES-256-GCM, a
// fresh random nonce per value, bound to what the value is (its column).
//
// Stored forms:
//   text   "S1:" + upper-case hex of nonce (12) | cipher text | tag (16)
//   bytes  "QMS1" 0x00 + nonce (12) | cipher text | tag (16)
// An empty value is stored empty. Texts are sealed as their UTF-8 bytes.
// The key bytes are wiped when the key is wiped or destroyed.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <memory>

class SealKey {
public:
    static constexpr int kKeyBytes = 32;
    static constexpr int kNonceBytes = 12;
    static constexpr int kTagBytes = 16;

    ~SealKey();
    SealKey(const SealKey&) = delete;
    SealKey& operator=(const SealKey&) = delete;

    // The key of secret under salt and iterations. Null for a count below 1.
    static std::shared_ptr<SealKey> derive(const QString& secret, const QByteArray& salt, int iterations);
    // The key of a secret whose password digest (core/PasswordDigest.h) is
    // stored: the digest's own random salt behind purpose, and its count.
    // The key is never the stored hash. Null when digest is no digest.
    static std::shared_ptr<SealKey> forDigest(const QString& secret, const QString& digest, QByteArrayView purpose);

    // False once wiped.
    bool isValid() const { return valid_; }
    // Overwrites the key; nothing opens or seals with it afterwards.
    void wipe();

    // True when stored has the sealed text form (whatever its key).
    static bool isSealedText(QStringView stored);
    // The stored form of plain; "" for "". Empty as well for a wiped key.
    QString sealText(const QString& plain, QByteArrayView context) const;
    // The plain text of a sealed value: false when it is not sealed, was
    // sealed with another key or for another context, or was changed.
    bool openText(QStringView stored, QByteArrayView context, QString& plain) const;

    static bool isSealedBytes(QByteArrayView stored);
    QByteArray sealBytes(QByteArrayView plain, QByteArrayView context) const;
    bool openBytes(QByteArrayView stored, QByteArrayView context, QByteArray& plain) const;

private:
    SealKey();
    QByteArray seal(QByteArrayView plain, QByteArrayView context) const;
    bool open(QByteArrayView sealed, QByteArrayView context, QByteArray& plain) const;

    struct Cipher;
    std::unique_ptr<Cipher> cipher_;
    bool valid_ = false;
};
