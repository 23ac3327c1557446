#include "core/CsvReader.h"

#include "platform/Gbk.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool IsCsvLineBreak(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// Reads one record from text at i (moved past it). any: the record holds
// something (a comma, a quote or a character); unclosed: a quoted field
// ran to the end of the text.
QStringList ReadCsvRecord(const QString& text, qsizetype& i, bool& any, bool& unclosed)
{
    QStringList record;
    QString field;
    const qsizetype n = text.size();
    any = false;
    unclosed = false;
    while (i < n) {
        // The start of a field: blanks before a quote are skipped.
        qsizetype j = i;
        while (j < n && (text[j] == QLatin1Char(' ') || text[j] == QLatin1Char('\t'))) ++j;
        if (j < n && text[j] == QLatin1Char('"')) {
            any = true;
            i = j + 1;
            bool closed = false;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += text[i++];
            }
            if (!closed) unclosed = true;
            // Anything between the closing quote and the separator belongs to the field.
            while (i < n && text[i] != QLatin1Char(',') && !IsCsvLineBreak(text[i])) field += text[i++];
        } else {
            while (i < n && text[i] != QLatin1Char(',') && !IsCsvLineBreak(text[i])) field += text[i++];
            if (!field.isEmpty()) any = true;
        }
        record.append(field);
        field.clear();
        if (i < n && text[i] == QLatin1Char(',')) {
            any = true;
            ++i;
            if (i >= n || IsCsvLineBreak(text[i])) record.append(QString());
            else continue;
        }
        break;
    }
    // A line break (or the end) closes the record.
    if (i < n && text[i] == QLatin1Char('\r')) ++i;
    if (i < n && text[i] == QLatin1Char('\n')) ++i;
    return record;
}

int CountCsvLines(const QString& text, qsizetype from, qsizetype to)
{
    int lines = 0;
    for (qsizetype k = from; k < to; ++k) {
        if (text[k] == QLatin1Char('\n')) ++lines;
        else if (text[k] == QLatin1Char('\r') && (k + 1 >= text.size() || text[k + 1] != QLatin1Char('\n'))) ++lines;
    }
    return lines;
}

// The end of the line that starts at i (before its line break).
qsizetype CsvLineEnd(const QString& text, qsizetype i)
{
    while (i < text.size() && !IsCsvLineBreak(text[i])) ++i;
    return i;
}

} // namespace

QList<CsvReader::Record> CsvReader::numberedRecords(const QString& text)
{
    QList<Record> out;
    qsizetype i = 0;
    int line = 1;
    while (i < text.size()) {
        const qsizetype start = i;
        bool any = false, unclosed = false;
        QStringList fields = ReadCsvRecord(text, i, any, unclosed);
        if (unclosed) {
            // Only the first line belongs to the broken record.
            const QString first = text.mid(start, CsvLineEnd(text, start) - start);
            qsizetype k = 0;
            fields = ReadCsvRecord(first, k, any, unclosed);
            unclosed = true;
            any = true;
            i = CsvLineEnd(text, start);
            if (i < text.size() && text[i] == QLatin1Char('\r')) ++i;
            if (i < text.size() && text[i] == QLatin1Char('\n')) ++i;
        }
        if (any) out.append(Record{line, fields, unclosed});
        line += CountCsvLines(text, start, i);
    }
    return out;
}

QList<QStringList> CsvReader::records(const QString& text)
{
    QList<QStringList> out;
    qsizetype i = 0;
    while (i < text.size()) {
        bool any = false, unclosed = false;
        QStringList r = ReadCsvRecord(text, i, any, unclosed);
        if (any) out.append(r);
    }
    return out;
}

QStringList CsvReader::fields(const QString& line)
{
    qsizetype i = 0;
    bool any = false, unclosed = false;
    const QStringList r = ReadCsvRecord(line, i, any, unclosed);
    return any ? r : QStringList();
}

QStringList CsvReader::heading(const QStringList& fields)
{
    QStringList out;
    for (QString h : fields) {
        h.remove(QLatin1Char(' '));
        out << h;
    }
    // A comma at the end of the heading adds no column.
    if (out.size() > 1 && out.last().isEmpty()) out.removeLast();
    if (out.size() == 1 && out.first().isEmpty()) out.clear();
    return out;
}

CsvReader::Table CsvReader::table(const QString& text)
{
    Table t;
    t.rows = numberedRecords(text);
    if (!t.rows.isEmpty() && t.rows.first().line == 1) t.heading = heading(t.rows.takeFirst().fields);
    return t;
}

QString CsvReader::decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return Gbk::decode(bytes);
}

std::optional<CsvReader::Table> CsvReader::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return table(decode(bytes));
}
