/*
 * Turns a list of goals into an HTML table, wraps it in an A4 report and opens a print preview of
 * it. The rows are printed in the order given, with the depth of each goal shown by indenting its
 * title. A click on the title band of the first page asks for a new title and rebuilds the table.
 * The same table builder serves the first view and each retitling, and it reports progress through
 * a step callback that can stop it.
 */
#include "gtd/GoalPrint.h"
#include "gtd/GtdPreview.h"
#include "core/ReportTitle.h"

#include <QPrintPreviewDialog>
#include <memory>

namespace {
// Used both for the title's margins and for the clickable area, so the two stay in line.
constexpr double kGoalTitleBandMm = 15;
// Column widths in millimetres of the 190 mm line: title takes the rest.
constexpr double kGoalColumnMm[6] = {78, 36, 22, 14, 20, 20};

QString goalPrintEscaped(const QString& s) { return s.toHtmlEscaped(); }

// HTML runs blanks together, which would lose the indent. Escaping has to come first: done
// afterwards, it would turn the "&" of each "&nbsp;" into "&amp;".
QString goalPrintKeepBlanks(const QString& s)
{
    QString out = goalPrintEscaped(s);
    out.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    return out;
}

Report::Table goalPrintTable(const QVector<GoalNode>& rows, const QString& title, const GtdRowStep& step = {})
{
    // The widths add up to 190, so the percentages fill the line: the title column gets 78 / 190 =
    // 41.05%.
    auto width = [](int c) { return QString::number(kGoalColumnMm[c] * 100.0 / 190.0, 'f', 2) + QLatin1Char('%'); };
    const QString padding = QStringLiteral("padding:6px 2px 6px 2px;");
    // What the band leaves beyond 21 pixels is split evenly above and below the title.
    const int titleMargin = qRound((Report::mmToPx(kGoalTitleBandMm) - 21) / 2);
    Report::Table t;
    t.pageStart = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-size:13px;\">");
    t.firstPage = QStringLiteral("<p align=\"center\" style=\"font-size:16px; font-weight:bold; margin-top:%1px; margin-bottom:%1px;\">")
                      .arg(titleMargin) +
                  goalPrintEscaped(title) + QStringLiteral("</p>");
    t.tableStart = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
                                  "style=\"border-collapse:collapse; border-color:#c0c0c0; border-style:solid;\"><thead><tr>");
    // The state and level columns have no caption; their empty entries become a non-breaking blank
    // below.
    const QStringList captions{QStringLiteral("主题"), QStringLiteral("截止日期"), QString(), QStringLiteral("完成"), QString(),
                               QStringLiteral("类型")};
    for (int c = 0; c < 6; ++c)
        t.tableStart += QStringLiteral("<th width=\"%1\" bgcolor=\"#e4e4e4\" align=\"%2\" style=\"font-weight:normal; %3\">%4</th>")
                            .arg(width(c), c == 0 ? QStringLiteral("left") : QStringLiteral("center"), padding,
                                 captions[c].isEmpty() ? QStringLiteral("&nbsp;") : captions[c]);
    t.tableStart += QStringLiteral("</tr></thead>");
    t.rows.reserve(rows.size());
    for (const GoalNode& g : rows) {
        // The callback gets the number of rows finished so far. When it returns false the loop
        // ends, and the table returned holds just those rows.
        if (step && !step(int(t.rows.size()))) break;
        const QStringList cells{goalPrintKeepBlanks(GoalPrint::titleText(g)),
                                g.enddate.isValid() ? g.enddate.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                                goalPrintEscaped(g.tagstate), QString::number(g.tagjd) + QLatin1Char('%'),
                                goalPrintEscaped(g.tagjb), goalPrintEscaped(g.taglx)};
        QString r = QStringLiteral("<tr>");
        // All four values go into one arg() call, which replaces the markers in a single pass.
        // With chained calls, a goal named "Plan %1" could have part of its name replaced.
        for (int c = 0; c < 6; ++c)
            r += QStringLiteral("<td width=\"%1\" align=\"%2\" style=\"%3\">%4</td>")
                     .arg(width(c), c == 0 ? QStringLiteral("left") : QStringLiteral("center"), padding,
                          cells[c].isEmpty() ? QStringLiteral("&nbsp;") : cells[c]);
        r += QStringLiteral("</tr>");
        t.rows << r;
    }
    t.pageEnd = QStringLiteral("</table></body></html>");
    return t;
}
} // namespace

// Held in a variable, so the way of asking can be exchanged; an empty optional means no new title
// was given.
std::function<std::optional<QString>(QWidget*, const QString&)> GoalPrint::askTitle = AskReportTitle;

QString GoalPrint::defaultTitle() { return DefaultReportTitle(); }

QString GoalPrint::titleText(const GoalNode& goal)
{
    // One blank plus two for each level: level 0 gives 1, level 2 gives 5. A negative level counts
    // as 0.
    return QString(1 + 2 * std::max(0, goal.level), QLatin1Char(' ')) + goal.tagname;
}

Report GoalPrint::report(const QVector<GoalNode>& rows, const QString& title, const std::function<bool(int done)>& step)
{
    Report r;
    r.setPageSize(QPageSize(QPageSize::A4));
    // A4 is 210 mm wide, so margins of 10 on both sides leave the 190 mm the column widths are
    // based on.
    r.setMargins(QMarginsF(10, 10, 10, 10));
    r.setTitle(QStringLiteral("打印预览"));
    r.setTable(goalPrintTable(rows, title, step));
    return r;
}

QPrintPreviewDialog* GoalPrint::preview(QWidget* parent, const QVector<GoalNode>& rows)
{
    return GtdPreview(parent, int(rows.size()), [&rows](const GtdRowStep& step) {
        Report r = report(rows, defaultTitle(), step);
        // Shared so that the click handler can remember the last title given and offer it the next
        // time.
        auto title = std::make_shared<QString>(defaultTitle());
        // The handler keeps its own copy of rows, because a click can come after preview() has
        // returned and the caller's list is gone.
        r.setFirstPageClick(QRectF(10, 10, 190, kGoalTitleBandMm), [rows, title](Report& shown, QWidget* dialog) {
            const std::optional<QString> text = askTitle(dialog, *title);
            if (!text) return false;
            std::optional<Report::Table> table =
                GtdRetitle(dialog, int(rows.size()), [&](const GtdRowStep& step) { return goalPrintTable(rows, *text, step); });
            // The stored title changes only after the table was rebuilt, so a retitling that was
            // broken off leaves both the page and the remembered title as they were.
            if (!table) return false;
            *title = *text;
            shown.setTable(std::move(*table));
            return true;
        });
        return r;
    });
}
