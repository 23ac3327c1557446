/*
 * Turns the account book's records, composition and comparison into printed reports, and prints a
 * chart. Each kind first becomes rows of six texts, then MoneyTable() makes those into the HTML
 * pieces of a Report, which is previewed or returned by report(). The previews share one LongWork
 * from making the table to laying it out, and a cancel on the way gives a null dialog. askTitle
 * and choosePrinter are replaceable functions, and lastReport keeps the report last previewed.
 */
#include "records/MoneyReports.h"

#include "core/LongWork.h"
#include "core/ReportPreview.h"
#include "core/ReportTitle.h"
#include "records/MoneyBook.h"

#include <QChartView>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Sets both the room around the title and the height of the area that reacts to a click on it, so
// the two stay in step.
constexpr double kMoneyTitleBandMm = 15;

QString MoneyCellHtml(const QString& text)
{
    // Escaping comes before the spaces are replaced, otherwise the ampersand of each inserted
    // entity would be escaped too. " a<b" becomes "&nbsp;a&lt;b". The fixed spaces keep the
    // indents of item names, which HTML would collapse, and an empty cell gets one so that it
    // still has content.
    return text.isEmpty() ? QStringLiteral("&nbsp;") : text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
}

QStringList MoneyCaptions(MoneyReports::Kind kind)
{
    switch (kind) {
    case MoneyReports::Kind::Records:
        return {QStringLiteral("收支项目"), QStringLiteral("日期"), QStringLiteral("说明"), QStringLiteral("收入金额"),
                QStringLiteral("支出金额"), QStringLiteral("家庭成员")};
    case MoneyReports::Kind::Composition:
        // The empty caption holds the place of the column MoneyTable() leaves out, so the last
        // caption stays at index 5.
        return {QStringLiteral("支出项目"), QStringLiteral("日期"), QStringLiteral("说明"), QStringLiteral("收入金额"), QString(),
                QStringLiteral("家庭成员")};
    case MoneyReports::Kind::Comparison:
        // Two halves of three columns, income on the left and expense on the right, in the order
        // comparisonRows() fills them.
        return {QStringLiteral("收入项目"), QStringLiteral("笔数"), QStringLiteral("金额"), QStringLiteral("支出金额"),
                QStringLiteral("笔数"), QStringLiteral("金额")};
    }
    return {};
}

// The report's table; progress hears before each row how many are done,
// and nothing is made once it returned false.
std::optional<Report::Table> MoneyTable(MoneyReports::Kind kind, const QList<MoneyReports::Cells>& rows,
                                        const QString& title, const std::function<bool(int done)>& progress)
{
    const QStringList captions = MoneyCaptions(kind);
    // The composition report leaves text5 out.
    QList<int> columns{0, 1, 2, 3, 4, 5};
    if (kind == MoneyReports::Kind::Composition) columns = {0, 1, 2, 3, 5};
    Report::Table t;
    t.pageStart = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-size:13px;\">");
    const int titleMargin = qRound((Report::mmToPx(kMoneyTitleBandMm) - 21) / 2);
    // The margin is put in before the title is joined on, so a title containing "%1" is printed as
    // typed.
    t.firstPage = QStringLiteral("<p align=\"center\" style=\"font-size:16px; font-weight:bold; margin-top:%1px; margin-bottom:%1px;\">")
                      .arg(titleMargin) +
                  title.toHtmlEscaped() + QStringLiteral("</p>");
    t.tableStart = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                                  "style=\"border-collapse:collapse; border-color:#c0c0c0; border-style:solid;\"><thead><tr>");
    for (int c : columns)
        t.tableStart += QStringLiteral("<th bgcolor=\"#e4e4e4\" style=\"font-weight:normal;\">%1</th>").arg(MoneyCellHtml(captions[c]));
    t.tableStart += QStringLiteral("</tr></thead>");
    int done = 0;
    for (const MoneyReports::Cells& r : rows) {
        // The count starts at 0 and stays below the number of rows: three rows report 0, 1 and 2.
        if (progress && !progress(done)) return std::nullopt;
        ++done;
        QString html = QStringLiteral("<tr>");
        for (int c : columns) html += QStringLiteral("<td>%1</td>").arg(MoneyCellHtml(r.value(c)));
        html += QStringLiteral("</tr>");
        t.rows.append(html);
    }
    t.pageEnd = QStringLiteral("</table></body></html>");
    return t;
}

// A4 portrait, 10 mm margins, no table yet.
Report MoneyReport()
{
    Report r;
    r.setPageSize(QPageSize(QPageSize::A4));
    r.setMargins(QMarginsF(10, 10, 10, 10));
    r.setTitle(QStringLiteral("打印预览"));
    return r;
}

// The preview of a report's rows, made and laid out under work (started
// before the rows were gathered); a new title makes the table again under a
// progress of its own.
QPrintPreviewDialog* MoneyPreview(const std::shared_ptr<LongWork>& work, QWidget* parent, MoneyReports::Kind kind,
                                  const QList<MoneyReports::Cells>& rows)
{
    // The table is finished before any Report exists, so a cancel here leaves lastReport as it
    // was.
    std::optional<Report::Table> table =
        MoneyTable(kind, rows, DefaultReportTitle(), [&work](int done) { return work->step(done); });
    if (!table) return nullptr;
    Report r = MoneyReport();
    r.setTable(std::move(*table));
    // Shared, because the click handler is copied along with the report: a title changed through
    // one copy is then the one offered at the next click in any other.
    auto title = std::make_shared<QString>(DefaultReportTitle());
    // The area is the title band inside the margins, in millimetres: A4 is 210 wide, less 10 on
    // each side gives 190. kind and rows are captured by value, since the handler runs after this
    // function has returned.
    r.setFirstPageClick(QRectF(10, 10, 190, kMoneyTitleBandMm), [kind, rows, title](Report& shown, QWidget* dialog) {
        const std::optional<QString> text = MoneyReports::askTitle(dialog, *title);
        if (!text) return false;
        const std::shared_ptr<LongWork> retitling = StartPreviewWork(dialog, int(rows.size()));
        std::optional<Report::Table> retitled =
            MoneyTable(kind, rows, *text, [&retitling](int done) { return retitling->step(done); });
        // A cancelled run leaves the shown table and the remembered title untouched; both change
        // only once the new table is complete.
        if (!retitled) return false;
        *title = *text;
        shown.setTable(std::move(*retitled));
        MoneyReports::lastReport = shown;
        return true;
    });
    MoneyReports::lastReport = r;
    return PreviewReportUnder(work, parent, r);
}

} // namespace

std::function<std::optional<QString>(QWidget*, const QString&)> MoneyReports::askTitle = AskReportTitle;
// The caller owns the returned printer. The dialog appears only when the system has no default
// printer, and null means it was cancelled.
std::function<QPrinter*(QWidget*)> MoneyReports::choosePrinter = [](QWidget* parent) -> QPrinter* {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    if (!QPrinterInfo::defaultPrinter().isNull()) return printer;
    QPrintDialog dialog(printer, parent);
    if (dialog.exec() == QDialog::Accepted) return printer;
    delete printer;
    return nullptr;
};
std::optional<Report> MoneyReports::lastReport;

// Without a progress function nothing can stop the run, so the result is there to be dereferenced.
QList<MoneyReports::Cells> MoneyReports::recordRows(const QVector<MoneyRow>& rows) { return *recordRows(rows, {}); }

std::optional<QList<MoneyReports::Cells>> MoneyReports::recordRows(const QVector<MoneyRow>& rows,
                                                                   const std::function<bool(int done)>& progress)
{
    QList<Cells> out;
    double in = 0, ex = 0;
    int done = 0;
    for (const MoneyRow& r : rows) {
        if (progress && !progress(done)) return std::nullopt;
        ++done;
        // The indent is made of plain spaces, which MoneyCellHtml() later turns into fixed ones so
        // that they show.
        out.append({QString(r.printIndent, QLatin1Char(' ')) + r.itemName,
                    MoneyBook::dayText(r.date), r.remark, MoneyBook::money(r.income),
                    MoneyBook::money(r.expense), r.member});
        in += r.income;
        ex += r.expense;
    }
    // The totals stand under their own columns and are added from the amounts themselves, not from
    // the formatted texts. The line is there for an empty list too, so the result has one row more
    // than the records.
    out.append({QString(), QString(), QString(), QStringLiteral("合计：") + MoneyBook::money(in),
                QStringLiteral("合计：") + MoneyBook::money(ex), QString()});
    return out;
}

QList<MoneyReports::Cells> MoneyReports::compositionRows(const MoneyComposition& c)
{
    QList<Cells> out;
    for (const MoneyRow& item : c.items) {
        out.append({item.itemName, QString(), QString(), MoneyBook::money(item.income), QString(), QString()});
        // Each item's records follow it, indented by one space: an item with two records takes
        // three lines. Index 4 stays empty throughout, as this kind leaves that column out.
        for (const MoneyRow& r : item.children)
            out.append({QStringLiteral(" ") + r.itemName, MoneyBook::dayText(r.date),
                        r.remark, MoneyBook::money(r.income), QString(), QString()});
    }
    out.append({QString(), QString(), QString(), QStringLiteral("合计：") + MoneyBook::money(c.total), QString(), QString()});
    return out;
}

QList<MoneyReports::Cells> MoneyReports::comparisonRows(const MoneyComparison& c)
{
    QList<Cells> out;
    // The longer list sets the number of lines, and the shorter one is filled up with three empty
    // cells a line to keep the halves aligned. With two income items and three expense items, the
    // third line is empty on the left.
    const int n = int(qMax(c.income.size(), c.expense.size()));
    for (int i = 0; i < n; ++i) {
        Cells row;
        for (const QVector<MoneySumRow>* list : {&c.income, &c.expense}) {
            if (i < list->size())
                row << list->at(i).itemName << QString::number(list->at(i).count) << MoneyBook::money(list->at(i).amount);
            else row << QString() << QString() << QString();
        }
        out.append(row);
    }
    // The totals go to indexes 2 and 5, the amount columns of the two halves.
    out.append({QString(), QString(), QStringLiteral("合计：") + MoneyBook::money(c.incomeTotal), QString(), QString(),
                QStringLiteral("合计：") + MoneyBook::money(c.expenseTotal)});
    return out;
}

Report MoneyReports::report(Kind kind, const QList<Cells>& rows, const QString& title)
{
    Report r = MoneyReport();
    r.setTable(*MoneyTable(kind, rows, title, {}));
    return r;
}

QPrintPreviewDialog* MoneyReports::previewRecords(QWidget* parent, const QVector<MoneyRow>& rows)
{
    // The progress shows from the start of a long report, before its rows are made.
    const std::shared_ptr<LongWork> work = StartPreviewWork(parent, int(rows.size()));
    // The same work is stepped through twice, here while the cells are made and again in
    // MoneyPreview() while they become HTML.
    const std::optional<QList<Cells>> cells = recordRows(rows, [&work](int done) { return work->step(done); });
    if (!cells) return nullptr;
    return MoneyPreview(work, parent, Kind::Records, *cells);
}

QPrintPreviewDialog* MoneyReports::previewComposition(QWidget* parent, const MoneyComposition& c)
{
    const QList<Cells> rows = compositionRows(c);
    // The lines are counted after they are made, so the progress covers the item and total lines
    // as well.
    return MoneyPreview(StartPreviewWork(parent, int(rows.size())), parent, Kind::Composition, rows);
}

QPrintPreviewDialog* MoneyReports::previewComparison(QWidget* parent, const MoneyComparison& c)
{
    const QList<Cells> rows = comparisonRows(c);
    return MoneyPreview(StartPreviewWork(parent, int(rows.size())), parent, Kind::Comparison, rows);
}

bool MoneyReports::printChart(QChartView* chart, QWidget* parent)
{
    if (!chart) return false;
    // Takes ownership of the chosen printer. It is declared before the painter, so it is destroyed
    // after it and the painter does not outlive its device.
    std::unique_ptr<QPrinter> printer(choosePrinter(parent));
    if (!printer) return false;
    QPainter painter;
    if (!painter.begin(printer.get())) return false;
    // The view's own render maps its picture onto a rectangle of the page
    // in device units; the painter keeps its plain mapping (a window and
    // viewport of its own would scale the picture twice).
    const QRect page = painter.viewport();
    const QRect source = chart->viewport()->rect();
    QSizeF size = source.size();
    // The largest size of the view's proportions that fits the page: 800 by 600 on a page of 4000
    // by 6000 becomes 4000 by 3000, placed at the top left.
    size.scale(page.size(), Qt::KeepAspectRatio);
    // The target already has the source's proportions, so render() need not keep them itself.
    chart->render(&painter, QRectF(page.topLeft(), size), source, Qt::IgnoreAspectRatio);
    // Ending the painter completes the print job, so its result decides whether printing
    // succeeded.
    return painter.end();
}
