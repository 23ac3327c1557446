#include "core/CsvReader.h"

namespace {

// Reads the records from text starting at pos; stops after one record when
// single is set.
QList<QStringList> ReadCsvRecords(const QString& text, bool single)
{
    QList<QStringList> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QStringList record;
        QString field;
        bool lineEnded = false;
        bool any = false; // the record holds something (a comma, a quote or a character)
        while (i < n) {
            // The start of a field: blanks before a quote are skipped.
            qsizetype j = i;
            while (j < n && (text[j] == QLatin1Char(' ') || text[j] == QLatin1Char('\t'))) ++j;
            if (j < n && text[j] == QLatin1Char('"')) {
                any = true;
                i = j + 1;
                while (i < n) {
                    if (text[i] == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += text[i++];
                }
                // Anything between the closing quote and the separator belongs to the field.
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
                    field += text[i++];
            } else {
                while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
                    field += text[i++];
                if (!field.isEmpty()) any = true;
            }
            record.append(field);
            field.clear();
            if (i < n && text[i] == QLatin1Char(',')) {
                any = true;
                ++i;
                if (i >= n || text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')) record.append(QString());
                else continue;
            }
            // A line break (or the end) closes the record.
            if (i < n && text[i] == QLatin1Char('\r')) ++i;
            if (i < n && text[i] == QLatin1Char('\n')) ++i;
            lineEnded = true;
            break;
        }
        Q_UNUSED(lineEnded);
        if (any) out.append(record);
        if (single) break;
    }
    return out;
}

} // namespace

QList<QStringList> CsvReader::records(const QString& text) { return ReadCsvRecords(text, false); }

QStringList CsvReader::fields(const QString& line)
{
    const QList<QStringList> r = ReadCsvRecords(line, true);
    return r.isEmpty() ? QStringList() : r.first();
}
