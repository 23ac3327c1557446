#pragma once
// The one writer of the program's CSV exports (文件 › 导出 › … › CSV, the
// task list's 导出当前窗口数据, the account book's exports): lines of fields,
// each value in double quotes with its own quotes doubled (so a value
// holding a quote, a comma or a line break stays one field) or written
// bare, every line ending CR LF; the file is code page 936, converted a
// block at a time while the lines are added.
//
// The commands share their steps around the work: askFile() before it (the
// save dialog, ".csv" appended unless the name ends so, the question before
// a file is replaced) and save() after it (the file written whole or not
// at all, then "导出完成！" naming the file and its records, or "导出失败!").
#include "core/CsvBytes.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

class CsvWriter {
public:
    // Where commas go: after every field (the export file's layout, each
    // line ending in a comma) or only between the fields of a line.
    enum class Commas { AfterEach, Between };
    explicit CsvWriter(Commas commas = Commas::AfterEach) : commas_(commas) {}

    // The next field: the value in double quotes.
    CsvWriter& quoted(const QString& value);
    // The next field as it is (a flag written bare, or nothing: a column
    // the row lacks).
    CsvWriter& bare(const QString& text = QString());
    // Ends the line.
    void endLine();
    // The bytes of every line written.
    QByteArray take();

    // The text a stored value is written as (empty for NULL).
    static QString text(const QVariant& value);

    // Before the work: the save dialog titled title; ".csv" is appended
    // unless the name ends so; a file of that name is replaced only when
    // the user says so. Empty when the user stopped.
    static QString askFile(QWidget* parent, const QString& title);
    // The same steps for a name chosen elsewhere: ".csv" appended unless it
    // ends so, the question before a file is replaced. Empty when the user
    // stopped (or name is empty).
    static QString confirmFile(QWidget* parent, QString name);
    // After the work: writes the bytes to name in one piece and says
    // "导出完成！" with the file and the number of its records (doneText),
    // or "导出失败!" when there are none or they cannot be written (an
    // earlier file stays whole). True when written.
    static bool save(QWidget* parent, const QString& name, const std::optional<QByteArray>& bytes);
    // "导出完成！" and, on a line of its own, how many records went to which
    // file.
    static QString doneText(const QString& file, qint64 records);
    // The records of a file this writer wrote (its lines after the heading,
    // a quoted line break inside its record).
    static qint64 recordsOf(const QByteArray& bytes);

private:
    void field(const QString& text);
    Commas commas_;
    bool lineStarted_ = false;
    QString line_;
    CsvBytes bytes_;
};
