#include "support/SecretFinder.h"

#include "core/InstallSettings.h"
#include "core/TextCipher.h"
#include "platform/Gbk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <cstring>
#include <optional>

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/pbkdf2.h>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kIvBytes = 16;
constexpr unsigned kKdfRounds = 64000;

// How one database file is enciphered: its key and its pages' layout.
struct PageCipher {
    QByteArray key;
    int pageSize = 0;
    int reserve = 0;
};

quint32 pageBigEndian(const QByteArray& bytes, qsizetype at, int width)
{
    quint32 v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

QByteArray pageKeyOf(const QByteArray& passphrase, const QByteArray& salt)
{
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    pbkdf2_hmac_sha1(size_t(passphrase.size()), reinterpret_cast<const uint8_t*>(passphrase.constData()), kKdfRounds,
                     size_t(salt.size()), reinterpret_cast<const uint8_t*>(salt.constData()), size_t(kKeyBytes),
                     reinterpret_cast<uint8_t*>(key.data()));
    return key;
}

// One stored page deciphered as the engine does: AES-256-CBC over the page
// less its reserved tail (which begins with the IV); page 1 keeps its salt
// in its first 16 bytes.
QByteArray decipherPage(const PageCipher& c, const QByteArray& page, bool first)
{
    if (page.size() != c.pageSize || c.reserve < kIvBytes || c.reserve >= c.pageSize) return {};
    const int from = first ? kSaltBytes : 0;
    const int size = c.pageSize - c.reserve;
    if ((size - from) <= 0 || (size - from) % AES_BLOCK_SIZE != 0) return {};
    aes256_ctx ctx;
    aes256_set_decrypt_key(&ctx, reinterpret_cast<const uint8_t*>(c.key.constData()));
    uint8_t iv[kIvBytes];
    std::memcpy(iv, page.constData() + size, kIvBytes);
    QByteArray plain(size, '\0');
    cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes256_decrypt), AES_BLOCK_SIZE, iv, size_t(size - from),
                reinterpret_cast<uint8_t*>(plain.data()) + from,
                reinterpret_cast<const uint8_t*>(page.constData()) + from);
    return plain;
}

// The cipher of a database file keyed with passphrase: found when its first
// page deciphers to a database header at one of the page sizes the engine
// takes.
std::optional<PageCipher> pageCipherOf(const QByteArray& file, const QByteArray& passphrase)
{
    if (file.size() < 512 || file.startsWith(QByteArray("SQLite format 3\0", 16))) return std::nullopt;
    const QByteArray key = pageKeyOf(passphrase, file.left(kSaltBytes));
    for (int pageSize : {1024, 4096, 2048, 8192, 16384, 32768, 65536, 512}) {
        if (file.size() < pageSize) continue;
        for (int reserve : {48, 32, 64, 80}) {
            const PageCipher c{key, pageSize, reserve};
            const QByteArray header = decipherPage(c, file.left(pageSize), true);
            if (header.size() < 24) continue;
            const quint32 storedSize = pageBigEndian(header, 16, 2);
            const int size = storedSize == 1 ? 65536 : int(storedSize);
            if (size == pageSize && quint8(header.at(20)) == reserve && quint8(header.at(21)) == 64 &&
                quint8(header.at(22)) == 32 && quint8(header.at(23)) == 32)
                return c;
        }
    }
    return std::nullopt;
}

// Every page of a database file, deciphered.
QByteArray decipherFile(const PageCipher& c, const QByteArray& file)
{
    QByteArray out;
    for (qsizetype at = 0, n = 0; at + c.pageSize <= file.size(); at += c.pageSize, ++n)
        out += decipherPage(c, file.mid(at, c.pageSize), n == 0);
    return out;
}

// The pages a rollback journal keeps (each after its page number, before
// its check sum), deciphered with the database's cipher.
QByteArray decipherJournal(const PageCipher& c, const QByteArray& file)
{
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    QByteArray out;
    // The header names the sector and page size; each header (a journal may
    // hold several) starts at a sector boundary.
    qsizetype sector = 512;
    if (file.startsWith(magic) && file.size() >= 28) {
        const quint32 s = pageBigEndian(file, 20, 4);
        if (s >= 512 && s <= 65536) sector = s;
    }
    for (qsizetype at = sector; at + 4 + c.pageSize <= file.size(); at += 4 + c.pageSize + 4) {
        const quint32 pgno = pageBigEndian(file, at, 4);
        out += decipherPage(c, file.mid(at + 4, c.pageSize), pgno == 1);
    }
    return out;
}

// The frames a write-ahead log keeps (a 24-byte header each, after the
// log's own 32), deciphered.
QByteArray decipherLog(const PageCipher& c, const QByteArray& file)
{
    QByteArray out;
    for (qsizetype at = 32; at + 24 + c.pageSize <= file.size(); at += 24 + c.pageSize) {
        const quint32 pgno = pageBigEndian(file, at, 4);
        out += decipherPage(c, file.mid(at + 24, c.pageSize), pgno == 1);
    }
    return out;
}

// The database a journal or log belongs to.
QString databaseOfLog(const QString& path)
{
    for (const char* tail : {"-journal", "-wal"})
        if (path.endsWith(QLatin1String(tail))) return path.chopped(int(qstrlen(tail)));
    return {};
}

// What the secret looks like stored: its UTF-8, UTF-16 and code page 936
// bytes, and their hex.
QList<QPair<QString, QByteArray>> secretFormsOf(const QString& secret)
{
    QList<QPair<QString, QByteArray>> forms;
    const QByteArray utf8 = secret.toUtf8();
    const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
    const QByteArray gbk = Gbk::encode(secret);
    forms << qMakePair(QStringLiteral("UTF-8"), utf8) << qMakePair(QStringLiteral("UTF-16"), utf16);
    if (gbk != utf8) forms << qMakePair(QStringLiteral("GBK"), gbk);
    forms << qMakePair(QStringLiteral("hex of UTF-8"), utf8.toHex().toUpper())
          << qMakePair(QStringLiteral("hex of UTF-8"), utf8.toHex());
    if (gbk != utf8) forms << qMakePair(QStringLiteral("hex of GBK"), gbk.toHex().toUpper());
    return forms;
}

// Every run of upper-case hex in bytes deciphered with the text cipher, at
// each byte position of its 8-byte blocks (a value may start anywhere in a
// run of stored values that lie side by side).
QByteArray textCipherPlain(const QByteArray& bytes)
{
    static const QRegularExpression run(QStringLiteral("[0-9A-F]{16,}"));
    const QString key = DesKey();
    QByteArray out;
    const QString text = QString::fromLatin1(bytes);
    for (auto it = run.globalMatch(text); it.hasNext();) {
        const QString hex = it.next().captured();
        for (int from = 0; from < 16 && hex.size() - from >= 16; from += 2) {
            const qsizetype blocks = (hex.size() - from) / 16;
            out += DecryptHexBytes(hex.mid(from, blocks * 16), key);
            out += '\n';
        }
    }
    return out;
}

QByteArray readWholeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesUnderHome(const QString& home)
{
    QStringList out;
    QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink()) out << path;
    }
    out.sort();
    return out;
}

// The ciphers of the home's database files, by path.
QHash<QString, PageCipher> pageCiphersOf(const QStringList& files)
{
    QHash<QString, PageCipher> out;
    const QByteArray passphrase = DbPassword();
    for (const QString& path : files) {
        if (!databaseOfLog(path).isEmpty()) continue;
        if (const std::optional<PageCipher> c = pageCipherOf(readWholeFile(path), passphrase)) out.insert(path, *c);
    }
    return out;
}

} // namespace

SecretFinder::Reading::Reading(const QString& home)
{
    const QStringList files = filesUnderHome(home);
    const QHash<QString, PageCipher> ciphers = pageCiphersOf(files);
    auto add = [this](const QString& where, const QByteArray& bytes) {
        views_.append({where, bytes});
        views_.append({where + QStringLiteral(", text cipher"), textCipherPlain(bytes)});
    };
    for (const QString& path : files) {
        const QString name = QDir(home).relativeFilePath(path);
        const QByteArray bytes = readWholeFile(path);
        add(name, bytes);
        if (ciphers.contains(path)) {
            add(name + QStringLiteral(", deciphered pages"), decipherFile(ciphers.value(path), bytes));
            continue;
        }
        // A journal or log: with its database's cipher, else with each the
        // home has (its database may be gone).
        if (databaseOfLog(path).isEmpty()) continue;
        QList<PageCipher> candidates;
        if (ciphers.contains(databaseOfLog(path))) candidates << ciphers.value(databaseOfLog(path));
        else candidates = ciphers.values();
        for (const PageCipher& c : std::as_const(candidates)) {
            const QByteArray pages =
                path.endsWith(QLatin1String("-wal")) ? decipherLog(c, bytes) : decipherJournal(c, bytes);
            add(name + QStringLiteral(", deciphered pages"), pages);
        }
    }
}

QStringList SecretFinder::Reading::find(const QString& secret) const
{
    QStringList found;
    const QList<QPair<QString, QByteArray>> forms = secretFormsOf(secret);
    for (const auto& [where, bytes] : views_)
        for (const auto& [name, form] : forms)
            if (!form.isEmpty() && bytes.contains(form)) found << where + QStringLiteral(" (") + name + QStringLiteral(")");
    found.removeDuplicates();
    return found;
}

QStringList SecretFinder::find(const QString& home, const QString& secret) { return Reading(home).find(secret); }

QStringList SecretFinder::decipheredFiles(const QString& home)
{
    QStringList out;
    const QStringList files = filesUnderHome(home);
    const QHash<QString, PageCipher> ciphers = pageCiphersOf(files);
    for (const QString& path : files)
        if (ciphers.contains(path)) out << QDir(home).relativeFilePath(path);
    return out;
}
