#pragma once
// The bytes of a CSV file made line by line: the lines are turned into code
// page 936 a block at a time while they are added, so a long file is never
// converted in one long step at its end. The bytes are the same as those of
// the whole text converted at once (the conversion has no state across
// characters).
#include <QByteArray>
#include <QString>

class CsvBytes {
public:
    // Adds text (whole lines, or any text that ends between characters).
    void append(const QString& text);
    // The bytes of everything added.
    QByteArray take();

private:
    void flush();

    QString pending_;
    QByteArray bytes_;
};
