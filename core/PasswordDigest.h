#pragma once
// Stored passwords (account, safe, documents, account book, safe answer) are
// kept as salted PBKDF2-SHA256 digests in the form
//   pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>
// and checked only through VerifyPassword; they are never deciphered.
#include <QByteArray>
#include <QString>

constexpr int kPasswordDigestIterations = 100000;

// A new digest of the password's UTF-8 bytes with a fresh random salt.
QString MakePasswordDigest(const QString& password);

// True when stored is a digest of password (compared in constant time).
// Anything that is not a digest, legacy enciphered texts included, gives false.
bool VerifyPassword(const QString& password, const QString& stored);

// True when stored has the digest form.
bool IsPasswordDigest(const QString& stored);

// The random salt and iteration count of a stored digest; false when
// stored is no digest.
bool DigestSalt(const QString& stored, QByteArray& salt, int& iterations);

// True when stored means "no password": empty or blank.
bool IsNoPassword(const QString& stored);
