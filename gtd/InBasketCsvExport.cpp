/*
 * Exports the listed in-basket items to a CSV file. run settles the file name first, then gathers
 * the rows and has content turn them into bytes, with field quoting each text, and writes the file
 * last, so cancelling the progress leaves an existing file untouched.
 */
#include "gtd/InBasketCsvExport.h"

#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "platform/Gbk.h"
#include "platform/MsgBox.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
QString pickCsvWithDialog(QWidget* parent)
{
    // The dialog's own overwrite question is off because run may still append ".csv"; it asks
    // about the final name instead.
    return QFileDialog::getSaveFileName(parent, QString(), QString(), QStringLiteral("文件(*.csv)"), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}
} // namespace

// Returns a reference to one shared function, so an assignment replaces the dialog for all later
// runs.
InBasketCsvExport::PickFile& InBasketCsvExport::pickFile()
{
    static PickFile pick = pickCsvWithDialog;
    return pick;
}

QString InBasketCsvExport::field(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Dereferencing is sound here: without a step nothing can cancel, so there is always a value.
QByteArray InBasketCsvExport::content(const QVector<InBasketRow>& rows) { return *content(rows, {}); }

std::optional<QByteArray> InBasketCsvExport::content(const QVector<InBasketRow>& rows, const std::function<bool(int done)>& step)
{
    const QString crlf = QStringLiteral("\r\n");
    QString s = QStringLiteral("内容,创建日期") + crlf;
    int done = 0;
    for (const InBasketRow& r : rows) {
        // Called before the row is made, with the number already passed; headers count too, so
        // three rows report 0, 1 and 2.
        if (step && !step(done++)) return std::nullopt;
        if (r.keyId == 0) continue;
        s += field(r.title) + QLatin1Char(',') + r.createDate.day().toString(QStringLiteral("yyyy-MM-dd")) + crlf;
    }
    return Gbk::encode(s);
}

bool InBasketCsvExport::run(QWidget* parent, int rows, const std::function<QVector<InBasketRow>()>& gather)
{
    QString name = pickFile() ? pickFile()(parent) : QString();
    if (name.isEmpty()) return false;
    // Must come before the exists test, which has to see the final name: "list" is checked as
    // "list.csv".
    if (!name.toLower().endsWith(QLatin1String("csv"))) name += QStringLiteral(".csv");
    if (QFileInfo::exists(name) &&
        MsgBox::show(parent, QStringLiteral("文件已经存在，确认覆盖吗？"), QMessageBox::Question,
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    std::optional<QByteArray> bytes;
    {
        // Counted before the texts are gathered: a long list shows its
        // progress from the start.
        LongWork work(parent, QStringLiteral("正在导出..."), rows, true);
        work.showNowIfLong(rows);
        const QVector<InBasketRow> gathered = gather();
        // The total becomes the real number of rows, which may differ from the caller's count.
        work.setTotal(int(gathered.size()));
        // With no rows bytes stays unset, so no file holding just the header line is written.
        if (!gathered.isEmpty() && !work.cancelled())
            bytes = content(gathered, [&work](int done) { return work.step(done); });
        work.finish();
    }
    // Cancelled (or nothing to write): nothing is written and nothing more said.
    if (!bytes) return false;
    if (!WriteBinaryFile(name, *bytes)) {
        MsgBox::show(parent, QStringLiteral("导出失败!"), QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    return true;
}
