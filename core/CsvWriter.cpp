/*
 * Collects CSV lines and handles the steps around an export. quoted() and bare() add fields to
 * line_, endLine() moves the line into bytes_, and take() hands the bytes over, so a line not
 * ended is missing from them. confirmFile() settles the name before the work; save() writes and
 * reports after it.
 */
#include "core/CsvWriter.h"

#include "core/CsvField.h"
#include "core/FileRoutines.h"
#include "core/ExportFileDialogs.h"
#include "core/SaveFailureCause.h"
#include "platform/MsgBox.h"

#include <QDir>
#include <QFileInfo>

void CsvWriter::field(const QString& text)
{
    // lineStarted_ is needed because the first field may be empty: bare() and then bare("1") must
    // give ",1", which a test of line_ for emptiness would miss.
    if (commas_ == Commas::Between && lineStarted_) line_ += QLatin1Char(',');
    line_ += text;
    if (commas_ == Commas::AfterEach) line_ += QLatin1Char(',');
    lineStarted_ = true;
}

CsvWriter& CsvWriter::quoted(const QString& value)
{
    field(CsvField::quoted(value));
    return *this;
}

CsvWriter& CsvWriter::bare(const QString& text)
{
    field(text);
    return *this;
}

void CsvWriter::endLine()
{
    line_ += CsvField::lineEnd();
    bytes_.append(line_);
    line_.clear();
    lineStarted_ = false;
}

QByteArray CsvWriter::take() { return bytes_.take(); }

QString CsvWriter::text(const QVariant& value) { return CsvField::text(value); }

QString CsvWriter::askFile(QWidget* parent, const QString& title)
{
    int filter = 1;
    return confirmFile(parent, ExportFileDialogs::save(parent, title, {QStringLiteral("文件(*.csv)")}, &filter, false));
}

QString CsvWriter::confirmFile(QWidget* parent, QString name)
{
    if (name.trimmed().isEmpty()) return {};
    // Done before the existence test, so the question concerns the file that will really be
    // written.
    if (FileExtOf(name) != QLatin1String("csv")) name += QStringLiteral(".csv");
    if (QFileInfo::exists(name) &&
        MsgBox::show(parent, QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Information,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return {};
    return name;
}

bool CsvWriter::save(QWidget* parent, const QString& name, const std::optional<QByteArray>& bytes)
{
    // No value means there is nothing to write, and the file is left untouched; an empty array
    // would still be written.
    if (!bytes) {
        MsgBox::show(parent, QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    if (!WriteBinaryFile(name, *bytes)) {
        MsgBox::show(parent, QStringLiteral("导出失败!\n文件未能写入（%1）。").arg(FileWriteFailureCause(name)),
                     QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    MsgBox::show(parent, doneText(name, recordsOf(*bytes)), QMessageBox::Information, QMessageBox::Ok);
    return true;
}

QString CsvWriter::doneText(const QString& file, qint64 records)
{
    // The path goes in last, so a %1 or %2 inside it is not replaced.
    return QStringLiteral("导出完成！\n共导出 %1 条记录到文件：%2").arg(records).arg(QDir::toNativeSeparators(file));
}

qint64 CsvWriter::recordsOf(const QByteArray& bytes)
{
    // Neither code page 936 nor UTF-8 holds the byte of a quote or a line
    // break inside another character.
    qint64 lines = 0;
    bool quoted = false;
    for (const char b : bytes) {
        // A doubled quote flips the state twice and so leaves it unchanged.
        if (b == '"') quoted = !quoted;
        else if (b == '\n' && !quoted) ++lines;
    }
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) ++lines;
    // One line is the heading: three lines give 2 records, and empty bytes give 0, not -1.
    return qMax<qint64>(0, lines - 1);
}
