/*
 * Turns in-basket rows into a two-column CSV file: the text and the day it was created. run takes
 * a name from the replaceable pickFile function, asks before overwriting, and writes the bytes
 * that content builds, with field quoting each text. It returns true only after the file was
 * written.
 */
#include "gtd/InboxCsvExport.h"

#include "core/FileRoutines.h"
#include "platform/Gbk.h"
#include "platform/MsgBox.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
QString pickCsvWithDialog(QWidget* parent)
{
    // The dialog's own overwrite question is off because run may still add ".csv"; run asks about
    // the final name.
    return QFileDialog::getSaveFileName(parent, QString(), QString(), QStringLiteral("文件(*.csv)"), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}
} // namespace

InboxCsvExport::PickFile& InboxCsvExport::pickFile()
{
    static PickFile pick = pickCsvWithDialog;
    return pick;
}

QString InboxCsvExport::field(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Quotes are doubled before the outer pair is added: a,"b" becomes "a,""b""".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray InboxCsvExport::content(const QVector<TGtd>& rows)
{
    const QString crlf = QStringLiteral("\r\n");
    QString s = QStringLiteral("内容,创建日期") + crlf;
    for (const TGtd& r : rows) {
        // Rows with key 0 are left out, so the file may hold only the heading.
        if (r.KeyId == 0) continue;
        s += field(r.Title) + QLatin1Char(',') + r.CreateDate.day().toString(QStringLiteral("yyyy-MM-dd")) + crlf;
    }
    return Gbk::encode(s);
}

bool InboxCsvExport::run(QWidget* parent, const QVector<TGtd>& rows)
{
    if (rows.isEmpty()) return false;
    QString name = pickFile() ? pickFile()(parent) : QString();
    if (name.isEmpty()) return false;
    if (!name.toLower().endsWith(QLatin1String("csv"))) name += QStringLiteral(".csv");
    if (QFileInfo::exists(name) &&
        MsgBox::show(parent, QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Question,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    if (!WriteBinaryFile(name, content(rows))) {
        MsgBox::show(parent, QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    return true;
}
