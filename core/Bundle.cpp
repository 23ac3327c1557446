#include "core/Bundle.h"

#include "core/FileRoutines.h"
#include "platform/Gbk.h"

#include <QFile>
#include <QFileInfo>

namespace {

using namespace BundleFormat;

constexpr char kHeader[kHeaderSize] = {'F', 'I', 'L', 'E', '2', 0, 0, 0, char(0xFF), char(0xFF)};
constexpr char kMagic[] = "KESTREL";
constexpr qint64 kWriteChunk = 2048;
constexpr qint64 kReadChunk = 2000;

// Puts a length-prefixed text into a field of the entry header.
void putField(QByteArray& header, int offset, const QByteArray& text)
{
    header[offset] = char(uchar(text.size()));
    for (int i = 0; i < text.size(); ++i) header[offset + 1 + i] = text.at(i);
}

// The text of a length-prefixed field; a length beyond the field is cut.
QByteArray fieldText(const QByteArray& header, int offset, int fieldSize)
{
    int n = qMin(int(uchar(header.at(offset))), fieldSize - 1);
    return header.mid(offset + 1, n);
}

void writeAll(QIODevice& device, const char* data, qint64 size)
{
    if (device.write(data, size) != size)
        throw BundleError(QStringLiteral("cannot write to the bundle: %1").arg(device.errorString()));
}

// Reads and drops up to count bytes of the bundle.
void skipBytes(QIODevice& in, qint64 count)
{
    char buf[kReadChunk];
    while (count > 0) {
        qint64 got = in.read(buf, qMin(count, kReadChunk));
        if (got <= 0) return;
        count -= got;
    }
}

// The size field as a number; -1 when it holds no decimal number.
qint64 parseSize(const QByteArray& digits)
{
    if (digits.isEmpty()) return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    bool ok = false;
    qint64 size = digits.toLongLong(&ok);
    return ok ? size : -1;
}

// The name an entry unpacks under: the file-name part of its stored path,
// split after decoding (a second byte of a two-byte character may equal "\").
// Empty when the name could leave the target folder or is no name at all.
QString unpackName(const QByteArray& storedPath)
{
    QString name = FileNameOf(Gbk::decode(storedPath));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QChar(0)))
        return QString();
    return name;
}

// Opens target as a new file, removing an existing file or link of that name
// first (the link itself, never what it points to).
bool createTarget(QFile& out, const QString& target)
{
    QFileInfo info(target);
    if (info.isSymLink() || info.exists()) {
        if (info.isDir() && !info.isSymLink()) return false;
        if (!QFile::remove(target)) return false;
    }
    out.setFileName(target);
    return out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

} // namespace

BundleError::BundleError(const QString& message) : std::runtime_error(message.toStdString()) {}

void WriteBundleHeader(QIODevice& bundle) { writeAll(bundle, kHeader, kHeaderSize); }

void AddFileToBundle(QIODevice& bundle, const QString& path, const QString& storedFolder)
{
    QFileInfo info(path);
    if (!info.isFile()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BundleError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();

    QString folder = storedFolder.trimmed();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    QByteArray stored = Gbk::encode(Gbk::cutToBytes(folder + info.fileName(), kMaxStoredPathBytes));

    QByteArray header(kEntryHeaderSize, '\0');
    putField(header, 0, QByteArray(kMagic));
    putField(header, kMagicSize, stored);
    putField(header, kMagicSize + kPathSize, QByteArray::number(size));
    writeAll(bundle, header.constData(), header.size());

    char buf[kWriteChunk];
    qint64 copied = 0;
    for (;;) {
        qint64 got = file.read(buf, kWriteChunk);
        if (got < 0)
            throw BundleError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        if (got > 0) writeAll(bundle, buf, got);
        copied += got;
        if (got < kWriteChunk) break;
    }
    // The size is already written; content of another length would shift
    // every later entry.
    if (copied != size)
        throw BundleError(QStringLiteral("%1 changed while it was packed").arg(path));
}

bool ExtractBundle(const QString& bundlePath, const QString& targetFolder)
{
    const QString folder = WithBackslash(targetFolder.trimmed());
    if (folder.isEmpty()) return false;
    if (!QFileInfo(bundlePath).isFile()) return false;
    QFile in(bundlePath);
    if (!in.open(QIODevice::ReadOnly)) return false;

    bool ok = true;
    skipBytes(in, kHeaderSize); // taken on trust, as every reader does
    while (!in.atEnd()) {
        QByteArray header = in.read(kEntryHeaderSize);
        if (header.size() < kEntryHeaderSize) break;
        // A foreign entry ends the bundle, whatever its size field holds.
        if (fieldText(header, 0, kMagicSize) != kMagic) break;
        qint64 size = parseSize(fieldText(header, kMagicSize + kPathSize, kSizeSize));
        if (size < 0) return false;

        QString name = unpackName(fieldText(header, kMagicSize, kPathSize));
        QFile out;
        bool writing = !name.isEmpty() && ForceFolderOf(folder) && createTarget(out, folder + name);
        if (!writing) {
            if (!name.isEmpty()) ok = false;
            skipBytes(in, size);
            continue;
        }
        char buf[kReadChunk];
        qint64 left = size;
        while (left > 0) {
            qint64 got = in.read(buf, qMin(left, kReadChunk));
            if (got <= 0) break; // cut short: the file stays shorter
            left -= got;
            if (writing && out.write(buf, got) != got) {
                writing = false;
                ok = false;
            }
        }
        out.close();
        if (out.error() != QFileDevice::NoError) ok = false;
    }
    return ok;
}
