#pragma once
// The text cipher of stored texts: every byte whitened with one key byte,
// DES in ECB mode over zero-padded 8-byte blocks, written as upper-case hex.
// Rows of existing accounts and of the template depend on this exact byte
// pipeline. Texts are taken as their code page 936 bytes.
#include "core/InstallSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <stdexcept>

// Raised by EncryptHex for a text that cannot be enciphered: one whose
// whitened bytes end in a zero byte (its last byte equals the whitening byte),
// which deciphering could not tell from padding.
class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The enciphered hex text of plain; "" for "". Throws CipherError.
QString EncryptHex(const QString& plain, const QString& key = DesKey());
// The plain text of an enciphered hex text; "" for "". Never fails: malformed
// input gives whatever bytes it deciphers to.
QString DecryptHex(const QString& hex, const QString& key = DesKey());

// The same on raw bytes, for callers whose plain data is not a text.
QString EncryptHexBytes(const QByteArray& plain, const QString& key = DesKey());
QByteArray DecryptHexBytes(const QString& hex, const QString& key = DesKey());

// The byte every plain byte is combined with: the exclusive or of the 8 key bytes.
unsigned char CipherWhiteningByte(const QString& key = DesKey());

// The contact columns that legacy rows keep enciphered, each followed by a comma.
const QString& CryptFieldList();

// Applies the legacy contact cipher to one column value: deciphers (decrypt)
// or enciphers it when the row is a legacy one (kzField2 is not "2"), the
// value is not blank and fieldName is one of CryptFieldList. Otherwise, and
// on any failure, the value comes back unchanged. Never throws.
QString CryptContactField(const QString& value, const QString& fieldName, const QString& kzField2,
                          bool decrypt);
// Deciphers the value of an enciphered column of a legacy contact row (what
// CryptContactField does for such a column): a blank value, and one that
// cannot be deciphered, come back unchanged. Never throws.
QString DecryptContactValue(const QString& value);
// The same for a value given as its UTF-8 bytes (as a row cursor holds it),
// without making a text of the enciphered form first.
QString DecryptContactValueUtf8(QByteArrayView utf8);
