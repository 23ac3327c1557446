#pragma once
// Sealed values as programs other than ours see them: Python's hashlib and
// cryptography (PBKDF2-SHA256, AES-256-GCM) open them with the secret alone,
// openssl's DES tries the installation's public keys on them, and the
// sqlcipher shell reads the stored columns of a file with a key.
#include "core/InstallSettings.h"
#include "platform/Gbk.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <optional>

namespace SealCheck {

// One value to open: the secret, the stored digest whose salt the key takes
// (behind purpose), the context it was sealed for and its sealed bytes
// (nonce, cipher text, tag).
struct Sealed {
    QString secret;
    QString digest;
    QString purpose;
    QByteArray context;
    QByteArray bytes;
};

// The plain bytes Python opens from each value; nullopt where it refused
// (wrong secret, context or changed bytes). An empty list when Python did
// not run.
inline QList<std::optional<QByteArray>> pythonOpens(const QList<Sealed>& values)
{
    static const char* const script =
        "import sys, hashlib\n"
        "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    secret, digest, purpose, context, sealed = [bytes.fromhex(x) for x in line.split(' ')]\n"
        "    parts = digest.decode().split('$')\n"
        "    key = hashlib.pbkdf2_hmac('sha256', secret, purpose + b':' + bytes.fromhex(parts[2]), int(parts[1]), 32)\n"
        "    try:\n"
        "        print(AESGCM(key).decrypt(sealed[:12], sealed[12:], context).hex() or '-')\n"
        "    except Exception:\n"
        "        print('refused')\n";
    QByteArray input;
    for (const Sealed& v : values)
        input += v.secret.toUtf8().toHex() + ' ' + v.digest.toUtf8().toHex() + ' ' + v.purpose.toUtf8().toHex() + ' ' +
                 v.context.toHex() + ' ' + v.bytes.toHex() + '\n';
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    if (!p.waitForStarted()) return {};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    QList<std::optional<QByteArray>> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        if (line == "refused") out << std::nullopt;
        else out << (line == "-" ? QByteArray() : QByteArray::fromHex(line));
    }
    return out.size() == values.size() ? out : QList<std::optional<QByteArray>>{};
}

// The sealed bytes of a stored text ("S1:" and hex) and of stored bytes
// (the 5-byte mark and the raw bytes).
inline QByteArray ofText(const QString& stored) { return QByteArray::fromHex(stored.mid(3).toLatin1()); }
inline QByteArray ofBytes(const QByteArray& stored) { return stored.mid(5); }

// What `openssl enc -d -des-ecb -nopad` makes of the whole 8-byte blocks of
// bytes with the first 8 bytes of key (zero-filled), then with the text
// cipher's whitening (the exclusive or of the key bytes) taken off.
inline QByteArray opensslDes(const QByteArray& bytes, const QByteArray& key)
{
    QByteArray key8 = key.left(8);
    key8.append(8 - key8.size(), '\0');
    const QByteArray blocks = bytes.left(bytes.size() / 8 * 8);
    if (blocks.isEmpty()) return {};
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-des-ecb"),
                                        QStringLiteral("-nopad"), QStringLiteral("-K"), QString::fromLatin1(key8.toHex()),
                                        QStringLiteral("-provider"), QStringLiteral("legacy"), QStringLiteral("-provider"),
                                        QStringLiteral("default")});
    if (!p.waitForStarted()) return {};
    p.write(blocks);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    QByteArray out = p.readAllStandardOutput();
    char w = 0;
    for (char c : key8) w = char(w ^ c);
    for (char& c : out) c = char(c ^ w);
    return out;
}

// What someone with only the installation's keys reads of a stored value:
// its bytes as stored, and openssl's DES of them with the text cipher's key
// and the database key.
inline QList<QByteArray> publicReadings(const QByteArray& stored)
{
    QList<QByteArray> out{stored};
    for (const QByteArray& key : {DesKey().toLatin1(), DbPassword()}) out << opensslDes(stored, key);
    return out;
}

// Whether any of those readings holds one of plains (UTF-8 or code page 936).
inline bool revealsAny(const QByteArray& stored, const QStringList& plains)
{
    for (const QByteArray& reading : publicReadings(stored))
        for (const QString& plain : plains)
            if (reading.contains(plain.toUtf8()) || reading.contains(Gbk::encode(plain))) return true;
    return false;
}

// The sqlcipher shell's answer to one statement on path opened with key, one
// line per row (columns separated by "|").
inline QStringList sqlcipherRows(const QString& path, const QByteArray& key, const QString& statement)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("sqlcipher")), {path});
    if (!p.waitForStarted()) return {};
    QByteArray quoted = key;
    quoted.replace("'", "''");
    p.write("PRAGMA key='" + quoted + "';\n" + statement.toUtf8() + ";\n");
    p.closeWriteChannel();
    p.waitForFinished(30000);
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // sqlcipher 3.4 prints nothing for PRAGMA key; later versions print "ok".
    if (!out.isEmpty() && out.first() == QLatin1String("ok")) out.removeFirst();
    return out;
}

} // namespace SealCheck
