/*
 * Turns in-basket rows into an HTML table and wraps it in a titled report. Control runs from
 * preview, which hands over a callback, to report and on to table, which builds one HTML row per
 * record with titleText and dateText. The step callback passes down the same chain, so the making
 * can be stopped between rows. No state is kept between calls.
 */
#include "gtd/InBasketPrint.h"

#include "gtd/GtdPreview.h"
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <algorithm>

namespace {
QString inBasketPrintEscape(const QString& text)
{
    // Escaping comes first, or the br tags added below would be escaped too. The pair \r\n goes
    // before the single characters, so that it gives one break and not two.
    QString s = text.toHtmlEscaped();
    s.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    s.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    s.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return s;
}
} // namespace

QString InBasketPrint::titleText(const InBasketRow& row)
{
    // Level 0 gets 1 blank and level 1 gets 3; a negative level counts as 0.
    return QString(1 + 2 * std::max(0, row.level), QLatin1Char(' ')) + row.title;
}

QString InBasketPrint::dateText(const InBasketRow& row)
{
    // A header may carry a valid day of its own, so the key is tested as well as the date.
    if (row.keyId == 0 || !row.createDate.isValid()) return QString();
    return row.createDate.day().toString(QStringLiteral("yyyy-MM-dd"));
}

Report::Table InBasketPrint::table(const QVector<InBasketRow>& rows, const std::function<bool(int done)>& step)
{
    // 136 points of the 190 mm line go to the date.
    const double dateMm = 136.0 * 25.4 / 72.0;
    // 136 points are about 47.98 mm, which makes 25.25% for the date and leaves 74.75% for the
    // title.
    const QString dateWidth = QString::number(dateMm * 100.0 / 190.0, 'f', 2) + QLatin1Char('%');
    const QString titleWidth = QString::number(100.0 - dateMm * 100.0 / 190.0, 'f', 2) + QLatin1Char('%');
    const QString padding = QStringLiteral("padding:4px 2px 4px 2px;");
    Report::Table t;
    t.pageStart = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-size:13px;\">");
    t.tableStart = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
                                  "style=\"border-collapse:collapse; border-color:#000000; border-style:solid;\">"
                                  "<thead><tr><th width=\"%1\" align=\"left\" style=\"%3\">主题</th>"
                                  "<th width=\"%2\" align=\"center\" style=\"%3\">创建日期</th></tr></thead>")
                       .arg(titleWidth, dateWidth, padding);
    t.rows.reserve(rows.size());
    for (const InBasketRow& r : rows) {
        // A stop keeps the rows made so far, and pageEnd below still closes the table.
        if (step && !step(int(t.rows.size()))) break;
        const bool header = r.keyId == 0;
        const QString weight = header ? QStringLiteral("font-weight:bold;") : QString();
        const QString date = dateText(r);
        // This form of arg fills all places in one pass, so a title that itself contains %6 prints
        // unchanged. The pre-wrap style keeps the leading blanks of titleText.
        t.rows << QStringLiteral("<tr><td width=\"%1\" style=\"%3 white-space:pre-wrap;\"><span style=\"%4\">%5</span></td>"
                                 "<td width=\"%2\" align=\"center\" style=\"%3\">%6</td></tr>")
                      .arg(titleWidth, dateWidth, padding, weight, inBasketPrintEscape(titleText(r)),
                           date.isEmpty() ? QStringLiteral("&nbsp;") : date);
    }
    t.pageEnd = QStringLiteral("</table></body></html>");
    return t;
}

Report InBasketPrint::report(const QVector<InBasketRow>& rows, const std::function<bool(int done)>& step)
{
    Report r;
    r.setTable(table(rows, step));
    r.setPageSize(QPageSize(QPageSize::A4));
    r.setMargins(QMarginsF(10, 10, 10, 10));
    r.setTitle(QStringLiteral("工作篮"));
    return r;
}

QPrintPreviewDialog* InBasketPrint::preview(QWidget* parent, const QVector<InBasketRow>& rows)
{
    // The callback holds rows by reference, so the vector must outlive its last call.
    return GtdPreview(parent, int(rows.size()), [&rows](const GtdRowStep& step) { return report(rows, step); });
}
