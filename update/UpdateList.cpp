#include "update/UpdateList.h"

#include <QXmlStreamReader>

namespace updater {

int LatestBuildFromText(const QByteArray& text)
{
    QByteArray digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits.append(c);
    // Nine digits always fit an int; more would overflow.
    if (digits.isEmpty() || digits.size() > 9) return 0;
    return digits.toInt();
}

int InstalledBuildFromArgument(const QString& argument)
{
    bool ok = false;
    const int build = argument.trimmed().toInt(&ok, 10);
    return ok ? build : 0;
}

namespace {

// The size of an entry: a decimal count of bytes, -1 when it is none.
qint64 entrySize(const QString& text)
{
    bool ok = false;
    const qint64 size = text.trimmed().toLongLong(&ok, 10);
    return ok && size >= 0 ? size : -1;
}

// A SHA-256 digest in hexadecimal, lower-cased; empty when it is none.
QByteArray entryDigest(const QString& text)
{
    const QByteArray hex = text.trimmed().toLatin1().toLower();
    if (hex.size() != 64) return {};
    for (const char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    return hex;
}

} // namespace

QList<UpdateEntry> ParseUpdateList(const QByteArray& xml, bool* readable)
{
    QList<UpdateEntry> entries;
    QXmlStreamReader reader(xml);
    bool hasRoot = false;
    if (reader.readNextStartElement()) {
        hasRoot = true;
        while (reader.readNextStartElement()) {
            // One entry: its child elements by name, the text of each.
            UpdateEntry entry;
            bool hasFileName = false;
            while (reader.readNextStartElement()) {
                const QStringView name = reader.name();
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                if (name == QLatin1String("FileName")) {
                    entry.fileName = text.trimmed();
                    hasFileName = !entry.fileName.isEmpty();
                } else if (name == QLatin1String("DeskFile")) {
                    entry.deskFile = text.trimmed();
                } else if (name == QLatin1String("Size")) {
                    entry.size = entrySize(text);
                } else if (name == QLatin1String("Sha256")) {
                    entry.sha256 = entryDigest(text);
                }
            }
            if (!hasFileName) continue;
            if (entry.deskFile.isEmpty()) entry.deskFile = entry.fileName;
            entries.append(entry);
        }
    }
    // Trailing content after the document element is read to its end, so
    // that a document broken there is refused as well.
    while (!reader.atEnd() && !reader.hasError()) reader.readNext();
    const bool ok = hasRoot && !reader.hasError();
    if (readable) *readable = ok;
    if (!ok) entries.clear();
    return entries;
}

} // namespace updater
