#pragma once
// Reading comma-separated text as RFC 4180 writes it: fields separated by
// commas, records by CR LF or LF; a field in double quotes may hold commas,
// blanks and line breaks, "" standing for one quote. Blanks before a quoted
// field are skipped; an unquoted field keeps its blanks (they never split
// it). A comma at the very end of a record adds an empty last field.
//
// Files are read as UTF-8 when they start with its byte-order mark or are
// valid UTF-8 throughout, else as code page 936.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QByteArray;

class CsvReader {
public:
    // Every record of the text; empty lines give no record.
    static QList<QStringList> records(const QString& text);
    // The fields of one record (a line without its line break).
    static QStringList fields(const QString& line);

    // A record with the line of the text it starts on (from 1). A quote
    // left open at the end of the text makes the record unclosed: it then
    // holds only its first line's fields, and reading goes on with the
    // next line, so one stray quote costs one record, not the rest.
    struct Record {
        int line = 0;
        QStringList fields;
        bool unclosed = false;
    };
    static QList<Record> numberedRecords(const QString& text);

    // A file's heading and data records. The heading is the first line
    // with its blanks removed and one trailing empty column dropped; a file
    // whose first line is empty has none.
    struct Table {
        QStringList heading;
        QList<Record> rows;
    };
    static Table table(const QString& text);
    static QStringList heading(const QStringList& fields);
    // The text of a file's bytes (UTF-8 with or without its mark, else
    // code page 936).
    static QString decode(const QByteArray& bytes);
    // Reads a file; nothing when it cannot be read.
    static std::optional<Table> readFile(const QString& path);
};
