/*
 * Lays out the today page as an HTML table and opens its preview. The preview has the caller fill
 * three lists, makes a report of them and attaches a click handler to the title. That handler
 * builds the table again from the same lists, so a new title needs no second gathering. A step
 * callback runs through gathering and making, and a false answer ends either one.
 */
#include "gtd/TodayPrint.h"
#include "gtd/GtdPreview.h"
#include "core/ReportTitle.h"

#include <QPageSize>
#include <QPrintPreviewDialog>
#include <memory>

namespace {
// Sets both the title's margins and the height of its clickable area, so the two change together.
constexpr double kTodayTitleBandMm = 15;

QString todayPrintCell(const QString& s)
{
    // Escaping must come first, or the ampersands of the inserted blanks would be escaped too.
    QString out = s.toHtmlEscaped();
    out.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    return out.isEmpty() ? QStringLiteral("&nbsp;") : out;
}

Report::Table todayPrintTable(const QString& title, const QStringList& schedule, const QStringList& tasks,
                              const QStringList& inbox, const GtdRowStep& step = {})
{
    const int titleMargin = qRound((Report::mmToPx(kTodayTitleBandMm) - 21) / 2);
    const QString padding = QStringLiteral("padding:4px 2px 4px 2px;");
    Report::Table t;
    t.pageStart = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-size:13px;\">");
    t.firstPage = QStringLiteral("<p align=\"center\" style=\"font-size:16px; font-weight:bold; margin-top:%1px; "
                                 "margin-bottom:%1px;\">")
                      .arg(titleMargin) +
                  title.toHtmlEscaped() + QStringLiteral("</p>");
    t.tableStart = QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
    // The 6 covers three captions and a blank row for each empty list.
    t.rows.reserve(schedule.size() + tasks.size() + inbox.size() + 6);
    // Once step answers false, the later sections add nothing and the table returned is
    // incomplete.
    bool going = true;
    const auto section = [&](const QString& caption, const QStringList& rows) {
        if (!going) return;
        t.rows << QStringLiteral("<tr><td bgcolor=\"#e4e4e4\" style=\"%1 font-weight:bold;\">%2</td></tr>")
                      .arg(padding, todayPrintCell(caption));
        if (rows.isEmpty()) t.rows << QStringLiteral("<tr><td style=\"%1\">&nbsp;</td></tr>").arg(padding);
        for (const QString& r : rows) {
            // The count includes caption and blank rows, so the first schedule row reports 1.
            if (step && !step(int(t.rows.size()))) {
                going = false;
                return;
            }
            t.rows << QStringLiteral("<tr><td style=\"%1\">%2</td></tr>").arg(padding, todayPrintCell(r));
        }
    };
    section(QStringLiteral("日程"), schedule);
    section(QStringLiteral("任务"), tasks);
    section(QStringLiteral(" 工作篮"), inbox);
    t.pageEnd = QStringLiteral("</table></body></html>");
    return t;
}
} // namespace

std::function<std::optional<QString>(QWidget*, const QString&)> TodayPrint::askTitle = AskReportTitle;

QString TodayPrint::defaultTitle() { return DefaultReportTitle(); }

Report TodayPrint::report(const QString& title, const QStringList& schedule, const QStringList& tasks,
                          const QStringList& inbox, const std::function<bool(int done)>& step)
{
    Report r;
    r.setPageSize(QPageSize(QPageSize::A4));
    r.setMargins(QMarginsF(10, 10, 10, 10));
    r.setTitle(QStringLiteral("打印预览"));
    r.setTable(todayPrintTable(title, schedule, tasks, inbox, step));
    return r;
}

QPrintPreviewDialog* TodayPrint::preview(QWidget* parent, int rows, const Gather& gather)
{
    // Shared because the click handler keeps using the lists after this function has returned.
    auto lists = std::make_shared<Lists>();
    return GtdPreview(parent, rows, [&](const GtdRowStep& step) {
        // Gathering takes the first half of the progress, making the rows
        // the second.
        if (!gather(*lists, [&step](int done) { return step(done / 2); })) return Report();
        const int made = int(lists->schedule.size() + lists->tasks.size() + lists->inBasket.size());
        // With 100 rows, gathering reports 0 to 50 and making continues from (100 + 1) / 2 = 50.
        Report r = report(defaultTitle(), lists->schedule, lists->tasks, lists->inBasket,
                          [&step, rows](int done) { return step((rows + done) / 2); });
        auto title = std::make_shared<QString>(defaultTitle());
        // In millimetres: A4's 210 less two 10 mm margins leaves 190. The handler copies its
        // captures, since the locals here are gone when a click comes.
        r.setFirstPageClick(QRectF(10, 10, 190, kTodayTitleBandMm), [=](Report& shown, QWidget* dialog) {
            const std::optional<QString> text = askTitle(dialog, *title);
            if (!text) return false;
            std::optional<Report::Table> table = GtdRetitle(dialog, made, [&](const GtdRowStep& step) {
                return todayPrintTable(*text, lists->schedule, lists->tasks, lists->inBasket, step);
            });
            // Leaving before the title is stored keeps the old title and table together; the next
            // click offers the last title accepted.
            if (!table) return false;
            *title = *text;
            shown.setTable(std::move(*table));
            return true;
        });
        return r;
    });
}
