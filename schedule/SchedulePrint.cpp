/*
 * Turns schedule items and table rows into printable reports: a month grid, a day list and a
 * table, and asks the user for the printer. The month and day reports first reduce the items to
 * spans of days through printDaySpans, then walk the days and pick the items whose span covers
 * each one. The month grid is built as one HTML text, the day list as a flow of paragraphs and the
 * table row by row. When step answers false, the month and day reports come back without their
 * text, while the table keeps the rows made so far. Captions and titles are HTML-escaped before
 * they enter a report.
 */
#include "schedule/SchedulePrint.h"

#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <optional>

namespace {
const char* const printMonthNames[12] = {"一月", "二月", "三月", "四月", "五月", "六月",
                                         "七月", "八月", "九月", "十月", "十一月", "十二月"};
const char* const printWeekdayNames[7] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};

// Months count from 1: month 1 gives (1 + 11) % 12 = 0 and month 12 gives 23 % 12 = 11, so the
// index stays inside the table.
QString printMonthName(int month) { return QString::fromUtf8(printMonthNames[(month + 11) % 12]); }
// QDate counts Monday as 1 and Sunday as 7, hence the minus one. The date must be valid, since an
// invalid one has day 0.
QString printWeekdayName(const QDate& d) { return QString::fromUtf8(printWeekdayNames[d.dayOfWeek() - 1]); }

QString printEscaped(const QString& text) { return text.toHtmlEscaped(); }

QString printHead()
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>");
}

constexpr int MaxPrintedIcons = 5;

// The days an item is listed on (SchedulePrint::fallsOn), first to last as
// Julian days, worked out once per item: a report then tells each day's
// items by two comparisons rather than by the item's moments.
struct PrintDaySpan {
    qint64 first = 0;
    qint64 last = -1; // before first: on no day
};

// Follows the same rule as SchedulePrint::fallsOn, but as a range of days. A change to the rule
// has to be made in both, or itemsOn and the reports will disagree.
PrintDaySpan printDaySpan(const SchedulePrintItem& item)
{
    const QDate s = item.start.date(), e = item.end.date();
    PrintDaySpan span;
    // Without a start date the span keeps its defaults, 0 to -1, which contain no day.
    if (!s.isValid()) return span;
    span.first = s.toJulianDay();
    // Any kind other than 日程 stands on its start day alone; its end is not looked at.
    if (item.kind != QStringLiteral("日程")) {
        span.last = span.first;
    } else if (item.allDay) {
        // The end day of an all-day item is not part of it: 3 March to 5 March covers the 3rd and
        // the 4th. Equal dates mean one day, and an end before the start leaves the span empty.
        if (e > s) span.last = e.toJulianDay() - 1;
        else if (s == e) span.last = span.first;
    } else if (e.isValid()) {
        // Every day whose midnight lies before the end.
        span.last = QDateTime(e, QTime(0, 0)) < item.end ? e.toJulianDay() : e.toJulianDay() - 1;
    }
    return span;
}

// The spans of items, or nothing when step stopped the work.
std::optional<QVector<PrintDaySpan>> printDaySpans(const QVector<SchedulePrintItem>& items,
                                                   const SchedulePrint::Step& step)
{
    QVector<PrintDaySpan> spans;
    spans.reserve(items.size());
    for (const SchedulePrintItem& i : items) {
        // Asked before each item with the number already finished, so the first call passes 0.
        if (step && !step(int(spans.size()))) return std::nullopt;
        // One span for every item in the same order; the reports rely on this when they use one
        // index for both lists.
        spans << printDaySpan(i);
    }
    return spans;
}

bool printFallsOn(const PrintDaySpan& span, const QDate& day)
{
    const qint64 d = day.toJulianDay();
    return span.first <= d && d <= span.last;
}
} // namespace

bool SchedulePrint::fallsOn(const SchedulePrintItem& item, const QDate& day)
{
    const QDate s = item.start.date(), e = item.end.date();
    if (item.kind != QStringLiteral("日程")) return s == day;
    if (item.allDay) {
        if (e > s) return s <= day && day < e;
        return s == day && day == e;
    }
    // Timed items compare the day's midnight with the end, so an item from 22:00 to 01:00 is on
    // both days, while one ending at 00:00 is not on the second.
    return s <= day && QDateTime(day, QTime(0, 0)) < item.end;
}

QVector<SchedulePrintItem> SchedulePrint::itemsOn(const QVector<SchedulePrintItem>& items, const QDate& day)
{
    QVector<SchedulePrintItem> out;
    for (const SchedulePrintItem& i : items)
        if (fallsOn(i, day)) out << i;
    return out;
}

int SchedulePrint::monthRows(const QDate& firstDay)
{
    // Day 35 is the first cell of a sixth week. From Monday 26 February 2024 it is 1 April, past
    // March, so five rows do; from 26 August 2024 it is 30 September, still the shown month, so
    // six are needed.
    return firstDay.addDays(35).month() != firstDay.addDays(7).month() ? 5 : 6;
}

QString SchedulePrint::monthTitle(const QDate& firstDay)
{
    // The grid may open with days of the month before, so the month is read one week in, as
    // monthRows and monthReport do.
    const QDate shown = firstDay.addDays(7);
    return QString::number(shown.year()) + QLatin1Char(' ') + printMonthName(shown.month());
}

Report SchedulePrint::monthReport(const QDate& firstDay, const QVector<SchedulePrintItem>& items, const Step& step)
{
    Report r;
    r.setPageSize(QPageSize(QSizeF(297, 210), QPageSize::Millimeter, QStringLiteral("A4 横向")));
    r.setMargins(QMarginsF(10, 10, 10, 10));
    r.setTitle(QStringLiteral("打印预览"));
    const int rows = monthRows(firstDay);
    const int shownMonth = firstDay.addDays(7).month();
    const double cellHeight = (r.bodyHeightPx() - 135) / rows;
    // The cast cuts to whole pixels before the division: a cell 111.8 high leaves 91, and 91 / 20
    // gives 4 lines. A very low cell gives 0, never a negative number.
    const int lines = std::max(0, int(cellHeight - 20) / 20);
    const int cellWidth = int(r.bodyWidthPx() / 7);
    // The only place where step can stop this report; once the spans exist the whole grid is
    // built.
    const std::optional<QVector<PrintDaySpan>> spans = printDaySpans(items, step);
    if (!spans) return r;

    QString html = printHead();
    html += QStringLiteral("<p align=\"center\"><b>") + printEscaped(monthTitle(firstDay)) + QStringLiteral("</b></p>");
    html += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                           "style=\"border-collapse:collapse\"><tr>");
    for (int c = 0; c < 7; ++c)
        html += QStringLiteral("<td align=\"center\" width=\"%1\"><b>").arg(cellWidth) +
                printWeekdayName(firstDay.addDays(c)) + QStringLiteral("</b></td>");
    html += QStringLiteral("</tr>");
    for (int row = 0; row < rows; ++row) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < 7; ++c) {
            const QDate d = firstDay.addDays(row * 7 + c);
            const bool inMonth = d.month() == shownMonth;
            html += QStringLiteral("<td valign=\"top\" height=\"%1\"").arg(int(cellHeight));
            if (!inMonth) html += QStringLiteral(" bgcolor=\"#EEEEEE\"");
            html += QLatin1Char('>');
            QString number = QString::number(d.day());
            // The month's name goes beside the first cell and every first of a month, so the days
            // of neighbouring months can be told apart.
            if ((row == 0 && c == 0) || d.day() == 1) number += QLatin1Char(' ') + printMonthName(d.month());
            const bool weekend = d.dayOfWeek() >= 6;
            html += QStringLiteral("<p align=\"right\"><b>") +
                    (weekend ? QStringLiteral("<font color=\"#FF0000\">") + number + QStringLiteral("</font>") : number) +
                    QStringLiteral("</b></p>");
            int shown = 0;
            // Days of the neighbouring months show no items, but still get their blank lines
            // below.
            if (inMonth) {
                for (qsizetype k = 0; k < items.size(); ++k) {
                    if (!printFallsOn(spans->at(k), d)) continue;
                    // With 4 lines the fifth matching item ends the loop. The counter is then 5,
                    // past the limit, so the filling loop below adds nothing.
                    if (shown++ >= lines) break;
                    const SchedulePrintItem& i = items.at(k);
                    // A timed item shows its start time on each day it covers, not only on the
                    // first.
                    const QString text = i.allDay ? i.caption
                                                  : i.start.toString(QStringLiteral("HH:mm ")) + QLatin1Char(' ') + i.caption;
                    const QString bg = i.color.isValid() ? i.color.name() : QStringLiteral("#FFFFFF");
                    html += QStringLiteral("<p style=\"white-space:pre\"><span style=\"background-color:%1\">").arg(bg) +
                            printEscaped(text) + QStringLiteral("</span></p>");
                }
            }
            // Every cell is as high as its lines.
            for (; shown < lines; ++shown) html += QStringLiteral("<p>&nbsp;</p>");
            html += QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    r.setHtml(html);
    return r;
}

QString SchedulePrint::dayTimeText(const SchedulePrintItem& item)
{
    // Within one day the text is like 09:00-10:30; across days both ends carry their date, as in
    // 3月5日 22:00-3月6日 01:00.
    if (item.start.date() == item.end.date())
        return item.start.toString(QStringLiteral("HH:mm")) + QLatin1Char('-') + item.end.toString(QStringLiteral("HH:mm"));
    return item.start.toString(QStringLiteral("M月d日 HH:mm")) + QLatin1Char('-') +
           item.end.toString(QStringLiteral("M月d日 HH:mm"));
}

Report SchedulePrint::dayReport(const QDate& firstDay, int dayCount, const QVector<SchedulePrintItem>& items,
                                const IconSource& icons, const Step& step)
{
    Report r;
    r.setPageSize(QPageSize(QPageSize::A4));
    r.setMargins(QMarginsF(10, 10, 10, 10));
    r.setTitle(QStringLiteral("打印预览"));
    const std::optional<QVector<PrintDaySpan>> spans = printDaySpans(items, step);
    if (!spans) return r;
    // A paragraph each, so that a long list is laid out in steps.
    Report::Flow flow;
    flow.pageStart = printHead();
    // Image numbers already asked for, so each picture is fetched once per report however many
    // lines use it.
    QSet<int> added;
    int lines = 0;
    for (int k = 0; k < dayCount; ++k) {
        const QDate d = firstDay.addDays(k);
        flow.blocks << QStringLiteral("<p style=\"white-space:pre\"><b>") + d.toString(QStringLiteral("yyyy年MM月dd日")) +
                QStringLiteral("  ") +
                printWeekdayName(d) + QStringLiteral("</b></p>");
        bool any = false;
        for (qsizetype at = 0; at < items.size(); ++at) {
            if (!printFallsOn(spans->at(at), d)) continue;
            // The count goes on from the span pass: with 10 items that pass reports 0 to 9 and the
            // lines start at 10. An item listed on three days counts three times. Stopping here
            // returns before setFlow, so the paragraphs gathered are dropped.
            if (step && !step(int(items.size()) + lines)) return r;
            ++lines;
            any = true;
            const SchedulePrintItem& i = items.at(at);
            QString line = QStringLiteral("<p style=\"white-space:pre\">");
            const int count = std::min<int>(int(i.icons.size()), MaxPrintedIcons);
            for (int n = 0; n < count; ++n) {
                const int image = i.icons.at(n);
                const QString name = QStringLiteral("icon%1").arg(image);
                if (icons && !added.contains(image)) {
                    const QImage picture = icons(image);
                    if (!picture.isNull()) r.addImage(name, picture);
                    added.insert(image);
                }
                line += QStringLiteral("<img src=\"%1\" width=\"16\" height=\"16\"> ").arg(name);
            }
            // The time text and caption are escaped together, after the image tags, which must
            // stay markup.
            flow.blocks << line + printEscaped(dayTimeText(i) + QLatin1Char(' ') + i.caption) + QStringLiteral("</p>");
        }
        if (!any) flow.blocks << QStringLiteral("<p>&nbsp;</p>");
    }
    flow.pageEnd = QStringLiteral("</body></html>");
    r.setFlow(std::move(flow));
    return r;
}

QString SchedulePrint::listTitleText(const ScheduleEntry& row)
{
    if (row.id < 0) return row.title;
    // Rows under a heading are indented by one space and two more per level, so level 1 gets
    // three. The cells need white-space:pre for these to show.
    return QLatin1Char(' ') + QString(2 * row.level, QLatin1Char(' ')) + row.title;
}

Report SchedulePrint::listReport(const QVector<ScheduleEntry>& rows, const IconSource& importanceIcons,
                                 const IconSource& typeIcons, const Step& step)
{
    Report r;
    r.setPageSize(QPageSize(QPageSize::A4));
    r.setMargins(QMarginsF(10, 10, 10, 10));
    r.setTitle(QStringLiteral("打印预览"));
    Report::Table t;
    t.pageStart = printHead();
    t.tableStart = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                                  "style=\"border-color:#C0C0C0;border-collapse:collapse\"><thead><tr>"
                                  "<td><b>标签</b></td><td><b>主题</b></td><td></td><td><b>结束时间</b></td>"
                                  "<td></td><td></td></tr></thead>");
    QSet<QString> added;
    auto icon = [&](const IconSource& source, const QString& prefix, int image) -> QString {
        if (!source || image < 0) return QString();
        // The prefix keeps the two sources apart: image 2 becomes imp2 or type2, so neither
        // replaces the other's picture.
        const QString name = prefix + QString::number(image);
        if (!added.contains(name)) {
            const QImage picture = source(image);
            added.insert(name);
            if (picture.isNull()) return QString();
            r.addImage(name, picture);
        }
        return QStringLiteral("<img src=\"%1\" width=\"16\" height=\"16\">").arg(name);
    };
    for (const ScheduleEntry& row : rows) {
        // Leaves the loop rather than the method, so the closing tags and setTable still run for
        // the finished rows.
        if (step && !step(int(t.rows.size()))) break;
        const bool heading = row.id < 0;
        auto cell = [heading](const QString& text) {
            // Escaping comes before the bold tags are put round the text, or the tags would be
            // printed as text.
            const QString t = text.toHtmlEscaped();
            return QStringLiteral("<td style=\"white-space:pre\">") +
                   (heading ? QStringLiteral("<b>") + t + QStringLiteral("</b>") : t) + QStringLiteral("</td>");
        };
        QString labels = row.labels;
        // Works on a copy of the labels; the row itself stays as it was.
        labels.replace(QChar(24), QLatin1Char(' '));
        QString tr = QStringLiteral("<tr>");
        tr += cell(heading ? QString() : labels);
        tr += cell(listTitleText(row));
        tr += cell(heading ? QString() : row.start.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        tr += cell(heading ? QString() : row.end.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        tr += QStringLiteral("<td>") + (heading ? QString() : icon(importanceIcons, QStringLiteral("imp"), row.importance)) +
              QStringLiteral("</td><td>") + (heading ? QString() : icon(typeIcons, QStringLiteral("type"), row.imageIndex)) +
              QStringLiteral("</td></tr>");
        t.rows << tr;
    }
    t.pageEnd = QStringLiteral("</table></body></html>");
    r.setTable(t);
    return r;
}

// Held in a replaceable function so that a caller can be answered without a dialog. The dialog
// works on the caller's printer, and exec returns only once the user has decided.
std::function<bool(QWidget*, QPrinter&)> SchedulePrint::choosePrinter = [](QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec() == QDialog::Accepted;
};
