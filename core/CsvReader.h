#pragma once
// Reading comma-separated text as RFC 4180 writes it: fields separated by
// commas, records by CR LF or LF; a field in double quotes may hold commas,
// blanks and line breaks, "" standing for one quote. Blanks before a quoted
// field are skipped; an unquoted field keeps its blanks (they never split
// it). A comma at the very end of a record adds an empty last field.
#include <QList>
#include <QString>
#include <QStringList>

class CsvReader {
public:
    // Every record of the text; empty lines give no record.
    static QList<QStringList> records(const QString& text);
    // The fields of one record (a line without its line break).
    static QStringList fields(const QString& line);
};
