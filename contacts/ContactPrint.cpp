/*
 * Turns rows of text into a paged HTML table report, then previews or prints it. listReport,
 * recordsReport and detailsReport differ in how they choose widths, header and fills; all three
 * hand these to contactPrintReport, which builds its cells through contactPrintCell. The finished
 * report goes to preview, which lays out the pages under a progress display, or to print, which
 * first asks choosePrinter to set up the printer. That hook is shared by all callers and stays
 * replaced until resetPrinterDialog.
 */
#include "contacts/ContactPrint.h"

#include "core/LongWork.h"
#include "core/ReportPreview.h"

#include <QApplication>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>

namespace {

// Escaping comes first, or the line-break tags added afterwards would be shown as text. "\r\n" is
// replaced before "\n", so a Windows line end gives one break and leaves no stray "\r". Empty text
// becomes a non-breaking space, so the cell still has content to draw.
QString contactPrintEscape(const QString& text)
{
    if (text.isEmpty()) return QStringLiteral("&nbsp;");
    QString out = text.toHtmlEscaped();
    out.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

QString contactPrintCell(const char* tag, int width, const QString& text, const QString& fill)
{
    QString cell = QStringLiteral("<%1 width=\"%2\" align=\"left\" valign=\"middle\"").arg(QLatin1String(tag)).arg(width);
    if (!fill.isEmpty()) cell += QStringLiteral(" bgcolor=\"%1\"").arg(fill);
    // The text is joined with +, and the last arg() applies to the closing tag alone, so a "%1"
    // typed in a contact's text is printed as it stands.
    cell += QStringLiteral(" style=\"font-weight:normal; padding:2px;\">") + contactPrintEscape(text) +
            QStringLiteral("</%1>").arg(QLatin1String(tag));
    return cell;
}

// One report of a table whose rows are cells of the given widths.
Report contactPrintReport(const QVector<int>& widths, const QStringList& header, const QVector<QStringList>& rows,
                          int fontPx, const QVector<QString>& fills, const std::function<bool(int done)>& step = {})
{
    Report::Table parts;
    parts.pageStart = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-size:%1px;\">")
                          .arg(std::max(6, fontPx));
    int total = 0;
    for (int w : widths) total += w;
    parts.tableStart = QStringLiteral("<table width=\"%1\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
                                      "style=\"border-collapse:collapse; border-color:#c0c0c0; border-style:solid;\">")
                           .arg(total);
    if (!header.isEmpty()) {
        // The header in the menu bar's colour, repeated on every page.
        const QString fill = QApplication::palette().color(QPalette::Button).name();
        parts.tableStart += QStringLiteral("<thead><tr>");
        for (int c = 0; c < widths.size(); ++c)
            parts.tableStart += contactPrintCell("th", widths[c], header.value(c), fill);
        parts.tableStart += QStringLiteral("</tr></thead>");
    }
    parts.rows.reserve(rows.size());
    for (const QStringList& row : rows) {
        // Asked before a row is made, with the number already done: for three rows it hears 0, 1
        // and 2. A false answer gives a shorter table that is still closed properly, as pageEnd is
        // set after the loop.
        if (step && !step(int(parts.rows.size()))) break;
        QString& r = parts.rows.emplace_back();
        r += QStringLiteral("<tr>");
        // The loop follows the widths, not the row: a missing text gives an empty cell, a missing
        // fill gives no background, and texts past the last column are dropped.
        for (int c = 0; c < widths.size(); ++c) r += contactPrintCell("td", widths[c], row.value(c), fills.value(c));
        r += QStringLiteral("</tr>");
    }
    parts.pageEnd = QStringLiteral("</table></body></html>");
    Report report;
    report.setPageSize(QPageSize(QPageSize::A4));
    report.setMargins(QMarginsF(10, 10, 10, 10));
    report.setTitle(QStringLiteral("打印预览"));
    report.setTable(std::move(parts));
    return report;
}

bool contactPrintDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

std::function<bool(QWidget*, QPrinter&)> ContactPrint::choosePrinter = contactPrintDialog;

void ContactPrint::resetPrinterDialog() { choosePrinter = contactPrintDialog; }

// The A4 width of 210 mm less the two side margins of 10 mm. It must agree with setMargins in
// contactPrintReport and with the same sum in detailsReport.
int ContactPrint::bandWidth() { return int(Report::mmToPx(210 - 20)); }

Report ContactPrint::listReport(const QVector<ContactPrintColumn>& columns, const QVector<QStringList>& rows, int fontPx,
                                const std::function<bool(int done)>& step)
{
    QVector<int> widths;
    QStringList header;
    for (const ContactPrintColumn& c : columns) {
        widths << std::max(1, c.width);
        header << c.caption;
    }
    return contactPrintReport(widths, header, rows, fontPx, {}, step);
}

Report ContactPrint::recordsReport(const QVector<ContactPrintColumn>& columns, const QVector<QStringList>& rows, int fontPx)
{
    const int w1 = columns.value(1).width;
    const int w2 = columns.value(2).width;
    // With a band of 700 pixels and columns of 70 and 140, the first column gets 490. The lower
    // limit of 1 keeps it positive when the other two take the whole band.
    const QVector<int> widths = {std::max(1, bandWidth() - w1 - w2), std::max(1, w1), std::max(1, w2)};
    return contactPrintReport(widths, {columns.value(0).caption, columns.value(1).caption, columns.value(2).caption}, rows,
                              fontPx, {});
}

Report ContactPrint::detailsReport(const QVector<QStringList>& rows, int fontPx)
{
    const int w = qRound(Report::mmToPx(210 - 20) / 4.0);
    const QString grey = QStringLiteral("#f0f0f0");
    return contactPrintReport({w, w, w, w}, {}, rows, fontPx, {grey, QString(), grey, QString()});
}

QPrintPreviewDialog* ContactPrint::preview(QWidget* parent, const Report& report)
{
    // The preview opens itself and is freed when closed. Its pages are laid
    // out first, under a progress dialog whose 取消 opens nothing.
    return PreviewReportWithProgress(parent, report);
}

QPrintPreviewDialog* ContactPrint::preview(QWidget* parent, int rows, const std::function<Report(const RowStep& step)>& make)
{
    const std::shared_ptr<LongWork> work = StartPreviewWork(parent, rows);
    // work is captured by reference, so make must use step only while it runs and not keep it for
    // later.
    const Report report = make([&work](int done) { return work->step(done); });
    // Checked before the preview is built, because after a cancel the report may hold only part of
    // the rows.
    if (work->cancelled()) return nullptr;
    return PreviewReportUnder(work, parent, report);
}

bool ContactPrint::print(QWidget* parent, const Report& report)
{
    QPrinter printer(QPrinter::HighResolution);
    // The hook must run before the report is printed, since it configures the very printer object
    // used below. An empty hook counts as Cancel.
    if (!choosePrinter || !choosePrinter(parent, printer)) return false;
    return report.print(&printer);
}
