#pragma once
// Reading comma-separated text as RFC 4180 writes it: fields separated by
// commas, records by CR LF, LF or a CR alone (each ends one line of the
// file, so the lines records are named by are the lines an editor shows);
// a field in double quotes may hold commas,
// blanks and line breaks, "" standing for one quote, and keeps its blanks.
// Blanks before an opening quote and between a closing quote and the next
// comma are skipped; an unquoted field keeps its blanks (they never split
// it), and a quote inside it is an ordinary character. A comma at the very
// end of a record adds an empty last field.
//
// A quote that opens a field and is never closed properly (by a quote
// followed by a comma, a line break or the end of the text) makes its
// record broken: the record then holds only its first line's fields, the
// field ending at the line end, and reading goes on with the next line, so
// one stray quote costs one record, not the rest of the file.
//
// A NUL character has no place in a text field: it is dropped, and the
// record says so (nulDropped).
//
// The fields of a file are separated by commas, by semicolons or by tabs,
// whichever its first record (its heading) holds most of outside quotes
// (commas when none): spreadsheets of many countries write ";", and their
// "Unicode text" tabs.
//
// Files are read as UTF-16 when they start with its byte-order mark (either
// byte order), as UTF-8 when they start with its mark or are valid UTF-8
// throughout, else as code page 936.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QByteArray;

class CsvReader {
public:
    // Every record of the text (a broken one with its first line's
    // fields); empty lines give no record.
    static QList<QStringList> records(const QString& text);
    // The fields of one record (a line without its line break).
    static QStringList fields(const QString& line, QChar separator = QLatin1Char(','));
    // The separator of a text's fields, decided from its first record.
    static QChar separatorOf(QStringView text);

    // A record with the line of the text it starts on (from 1).
    struct Record {
        int line = 0;
        QStringList fields;
        bool unclosed = false; // a quote not closed properly (see above)
        bool nulDropped = false; // NUL characters were taken out of its fields
    };
    static QList<Record> numberedRecords(const QString& text);

    // The records of a text one at a time, for work that reports its
    // progress between them.
    class Stream {
    public:
        explicit Stream(const QString& text);
        // The next record; false at the end of the text.
        bool next(Record& record);
        // The line the next record starts on (from 1).
        int line() const { return line_; }

    private:
        QString text_;
        QChar sep_;
        qsizetype at_ = 0;
        int line_ = 1;
        bool hasNul_ = false;
    };

    // A file's heading and data records. The heading is the first line,
    // each column's name without the blanks at its ends (those between its
    // words stay), one trailing empty column dropped; a file whose first
    // line is empty has none.
    struct Table {
        QStringList heading;
        QList<Record> rows;
    };
    static Table table(const QString& text);
    static QStringList heading(const QStringList& fields);
    // The text of a file's bytes (UTF-16 with its mark, UTF-8 with or
    // without its mark, else code page 936).
    static QString decode(const QByteArray& bytes);
    // The same a block of lines at a time, calling between() after each
    // block (work that lets the windows paint); nothing once it says stop.
    static std::optional<QString> decode(const QByteArray& bytes, const std::function<bool()>& between);
    // Reads a file; nothing when it cannot be read.
    static std::optional<Table> readFile(const QString& path);
    // A file's text; nothing when it cannot be read.
    static std::optional<QString> readText(const QString& path);
    // The heading of a text alone (its first record), the rest unread.
    static QStringList headingOf(const QString& text);
    // The heading of a file as readFile() gives it, without decoding the
    // whole file: only its first lines are decoded, and the rest is read
    // just far enough to tell its encoding (a file whose first lines are no
    // UTF-8 is code page 936 at once). Nothing when it cannot be read.
    static std::optional<QStringList> readHeading(const QString& path);
    // The number of lines of a text (a last line without its line break
    // counts; CR LF, LF and a CR alone each end one), found without reading
    // its records.
    static int lineCount(const QString& text);
    // The same of a file's bytes (before they are decoded: no character of
    // UTF-8 or code page 936 holds the byte of CR or LF; UTF-16 is counted
    // by its units).
    static int lineCount(const QByteArray& bytes);
};
