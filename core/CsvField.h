#pragma once
// The fields of the CSV files the program writes: each value in double
// quotes with its own quotes doubled, so a value holding a quote, a comma
// or a line break stays one field; every field is followed by a comma and
// every line ends with CR LF. The files are written in code page 936.
#include <QString>
#include <QVariant>

class CsvField {
public:
    // The value in double quotes, inner quotes doubled.
    static QString quoted(const QString& value);
    // The text a stored value is written as (empty for NULL).
    static QString text(const QVariant& value);
    // The end of every line.
    static QString lineEnd() { return QStringLiteral("\r\n"); }
};
