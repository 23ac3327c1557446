#include "tasks/TaskPrint.h"
#include "core/ReportTitle.h"

#include "core/LongWork.h"
#include "core/ReportPreview.h"
#include "platform/AppDir.h"
#include "platform/IniFile.h"
#include "tasks/TaskIcons.h"
#include "tasks/TaskListLook.h"

#include <QPrintPreviewDialog>
#include <QTreeView>
#include <memory>

namespace {

// Widths of the report's columns in millimetres: subject, due date,
// importance, progress, delegates, reminder, attachment, repeat, notes,
// six-point rank.
const double kWidthsMm[] = {109, 36, 5, 10, 5, 5, 5, 5, 5, 5};
constexpr int kPrintColumnCount = 10;
constexpr double kTitleBandMm = 15;
// How many rows the report is made of between two reports of its progress.
constexpr int kRowsPerStep = 64;

QString iconName(int index) { return QStringLiteral("taskicon:%1").arg(index); }

// The icon of a picture cell (report columns 2 and 4..9); -1 for none.
int pictureOf(const TaskRow& t, int column)
{
    switch (column) {
    case 2: return t.importance >= 0 && t.importance <= 3 ? t.importance : -1;
    case 4: return t.delegateCount > 0 ? 8 : -1;
    case 5: return t.hasReminder ? 6 : -1;
    case 6: return t.hasAttachment ? 5 : -1;
    case 7: return t.repeats ? 4 : -1;
    case 8: return t.hasNotes ? 7 : -1;
    case 9: return t.sixPointRank >= 1 && t.sixPointRank <= 6 ? 8 + t.sixPointRank : -1;
    default: return -1;
    }
}

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// Blanks that HTML keeps.
QString keepBlanks(const QString& s)
{
    QString out = esc(s);
    out.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    return out;
}

// What the report's document makes of a cell's escaped text: blanks kept
// as no-break spaces (keepBlanks) or a single blank between words; an empty
// cell holds one no-break space. False when the HTML's handling of white
// space or control characters could make something else of it: the report
// then reads the cell's text from a document of the row.
bool documentTextOf(const QString& text, bool keepBlanks, QString& out)
{
    if (text.isEmpty()) {
        out = QString(QChar::Nbsp);
        return true;
    }
    out = text;
    bool plain = true;
    for (qsizetype i = 0; plain && i < out.size(); ++i) {
        const QChar c = out[i];
        if (c == QLatin1Char(' ')) {
            if (keepBlanks) out[i] = QChar::Nbsp;
            else plain = i > 0 && i + 1 < out.size() && out[i + 1] != QLatin1Char(' ');
        } else if (c.isSpace() || c.category() == QChar::Other_Control || c == QChar::ObjectReplacementCharacter) {
            plain = c == QChar::Nbsp;
        }
    }
    if (!plain) out.clear();
    return plain;
}

void walkShownRows(const QTreeView* view, const QModelIndex& parent, int level, const TaskPrint::RecordOf& record,
          QVector<TaskRow>& rows)
{
    const QAbstractItemModel* model = view->model();
    const int n = model->rowCount(parent);
    for (int r = 0; r < n; ++r) {
        if (view->isRowHidden(r, parent)) continue;
        const QModelIndex i = model->index(r, 0, parent);
        if (std::optional<TaskRow> t = record(i)) {
            t->treeLevel = level;
            rows.append(*t);
        }
        walkShownRows(view, i, level + 1, record, rows);
    }
}

} // namespace

std::function<std::optional<QString>(QWidget*, const QString&)> TaskPrint::askTitle = AskReportTitle;

QString TaskPrint::defaultTitle() { return DefaultReportTitle(); }

QVector<TaskRow> TaskPrint::collectRows(const QTreeView* view, const RecordOf& record)
{
    QVector<TaskRow> rows;
    if (view && view->model() && record) walkShownRows(view, view->rootIndex(), 0, record, rows);
    return rows;
}

TaskPrintStyle TaskPrint::currentStyle()
{
    TaskPrintStyle style;
    style.doneColor = CurrentTaskListLook().doneFontColor;
    IniFile ini(ConfigIniPath());
    style.plainDone = ini.readBool(QStringLiteral("TASK"), QStringLiteral("printStyle"), false);
    return style;
}

QString TaskPrint::subjectText(const TaskRow& row)
{
    if (row.id <= 0) return row.subject;
    return QString(1 + 2 * std::max(0, row.treeLevel), QLatin1Char(' ')) + row.subject;
}

Report::Table TaskPrint::table(const QVector<TaskRow>& rows, const QString& title, const TaskPrintStyle& style)
{
    return *table(rows, title, style, RowSteps());
}

std::optional<Report::Table> TaskPrint::table(const QVector<TaskRow>& rows, const QString& title,
                                              const TaskPrintStyle& style, const RowSteps& steps)
{
    // Shares of the usable width (190 mm); the cells' padding is inside them.
    auto width = [](int column) { return QString::number(kWidthsMm[column] * 100.0 / 190.0, 'f', 2) + QLatin1Char('%'); };
    const QString padding = QStringLiteral("padding-top:6px; padding-bottom:6px; padding-left:2px; padding-right:2px;");
    // The title band: 15 mm with the title centred in it.
    const int titleMargin = qRound((Report::mmToPx(kTitleBandMm) - 21) / 2);

    Report::Table parts;
    parts.pageStart = QStringLiteral("<html><head><meta charset=\"utf-8\"></head>"
                                     "<body style=\"font-size:13px;\">"); // the report layer sets the font
    parts.firstPage =
        QStringLiteral("<p align=\"center\" style=\"font-size:16px; font-weight:bold; margin-top:%1px; margin-bottom:%1px;\">")
            .arg(titleMargin) +
        esc(title) + QStringLiteral("</p>");
    QString& h = parts.tableStart;
    h += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
                        "style=\"border-collapse:collapse; border-color:#c0c0c0; border-style:solid;\">");
    // The page header, repeated on every page.
    h += QStringLiteral("<thead><tr>");
    for (int c = 0; c < kPrintColumnCount; ++c) {
        QString text;
        if (c == 0) text = QStringLiteral("主题");
        if (c == 1) text = QStringLiteral("截止日期");
        h += QStringLiteral("<th width=\"%1\" bgcolor=\"#e4e4e4\" align=\"%2\" style=\"font-weight:normal; %3\">%4</th>")
                 .arg(width(c), c == 0 ? QStringLiteral("left") : QStringLiteral("center"), padding,
                      text.isEmpty() ? QStringLiteral("&nbsp;") : esc(text));
    }
    h += QStringLiteral("</tr></thead>");

    parts.rows.reserve(rows.size());
    // The same rows as plain cells, for the report to paint.
    parts.cells.reserve(rows.size());
    QTextCharFormat openLook, headerLook, doneLook;
    openLook.setForeground(QColor(QStringLiteral("#000000")));
    headerLook.setFontWeight(QFont::Bold);
    doneLook.setForeground(QColor(style.doneColor.name()));
    if (!style.plainDone) doneLook.setFontStrikeOut(true);
    // Each row is written into one buffer, which keeps its room from row to
    // row, and kept in a text of its own size.
    QString r;
    int done = 0;
    for (const TaskRow& t : rows) {
        if (steps && done % kRowsPerStep == 0 && !steps(done)) return std::nullopt;
        ++done;
        const bool header = t.id <= 0;
        const bool done = !header && t.progress == 100;
        // Subject, due date and progress of a completed row take the
        // completed colour, struck out unless the plain style is chosen.
        QString textStyle;
        if (header) textStyle = QStringLiteral("font-weight:bold;");
        else if (done) textStyle = QStringLiteral("color:%1;%2").arg(style.doneColor.name(),
                                                                    style.plainDone ? QString() : QStringLiteral(" text-decoration:line-through;"));
        else textStyle = QStringLiteral("color:#000000;");
        auto textCell = [&](int c, const QString& text, const QString& align) {
            return QStringLiteral("<td width=\"%1\" align=\"%2\" valign=\"middle\" style=\"%3\"><span style=\"%4\">%5</span></td>")
                .arg(width(c), align, padding, textStyle, text.isEmpty() ? QStringLiteral("&nbsp;") : text);
        };
        auto pictureCell = [&](int c) {
            const int icon = header ? -1 : pictureOf(t, c);
            const QString img = icon < 0 ? QStringLiteral("&nbsp;")
                                         : QStringLiteral("<img src=\"%1\" width=\"14\" height=\"14\">").arg(iconName(icon));
            return QStringLiteral("<td width=\"%1\" align=\"center\" valign=\"middle\" style=\"%2\">%3</td>").arg(width(c), padding, img);
        };
        r.resize(0);
        r += QStringLiteral("<tr>");
        r += textCell(0, keepBlanks(subjectText(t)), QStringLiteral("left"));
        r += textCell(1, header ? QString() : esc(t.dueText), QStringLiteral("center"));
        r += pictureCell(2);
        // The narrow progress cell gives its text the whole width.
        r += textCell(3, header ? QString() : QString::number(t.progress) + QLatin1Char('%'), QStringLiteral("center"))
                 .replace(QStringLiteral("padding-left:2px; padding-right:2px;"), QStringLiteral("padding-left:0px; padding-right:0px;"));
        for (int c = 4; c < kPrintColumnCount; ++c) r += pictureCell(c);
        r += QStringLiteral("</tr>");
        parts.rows.append(QString(r.constData(), r.size()));

        const QTextCharFormat& look = header ? headerLook : done ? doneLook : openLook;
        QList<Report::Table::Cell> cells(kPrintColumnCount);
        cells[0].textFromRow = !documentTextOf(subjectText(t), true, cells[0].text);
        cells[1].textFromRow = !documentTextOf(header ? QString() : t.dueText, false, cells[1].text);
        cells[3].textFromRow =
            !documentTextOf(header ? QString() : QString::number(t.progress) + QLatin1Char('%'), false, cells[3].text);
        cells[0].format = cells[1].format = cells[3].format = look;
        for (int c : {2, 4, 5, 6, 7, 8, 9}) {
            const int icon = header ? -1 : pictureOf(t, c);
            if (icon < 0) {
                cells[c].text = QString(QChar::Nbsp);
            } else {
                cells[c].image = iconName(icon);
                cells[c].imageSize = QSizeF(14, 14);
            }
        }
        parts.cells.append(std::move(cells));
    }
    parts.pageEnd = QStringLiteral("</table></body></html>");
    return parts;
}

QString TaskPrint::html(const QVector<TaskRow>& rows, const QString& title, const TaskPrintStyle& style)
{
    Report r;
    r.setTable(table(rows, title, style));
    return r.html();
}

Report TaskPrint::report(const QVector<TaskRow>& rows, const QString& title, const TaskPrintStyle& style)
{
    return *report(rows, title, style, RowSteps());
}

std::optional<Report> TaskPrint::report(const QVector<TaskRow>& rows, const QString& title, const TaskPrintStyle& style,
                                        const RowSteps& steps)
{
    std::optional<Report::Table> parts = table(rows, title, style, steps);
    if (!parts) return std::nullopt;
    Report r;
    r.setPageSize(QPageSize(QPageSize::A4));
    r.setMargins(QMarginsF(10, 10, 10, 10));
    r.setTitle(QStringLiteral("打印预览"));
    r.setTable(std::move(*parts));
    for (int i = 0; i < TaskIcons::Count; ++i) r.addImage(iconName(i), TaskIcons::pixmap(i, 32).toImage());
    return r;
}

QPrintPreviewDialog* TaskPrint::preview(QWidget* parent, const QVector<TaskRow>& rows)
{
    // The report is made and laid out under one progress dialog (shown from
    // the start for a long list), and drawn into the preview under another,
    // above the preview: the windows keep painting and 取消 stops it.
    std::shared_ptr<LongWork> preparing = StartPreviewWork(parent, int(rows.size()));
    const TaskPrintStyle style = currentStyle();
    std::optional<Report> made = report(rows, defaultTitle(), style, [&preparing](int done) { return preparing->step(done); });
    if (!made) return nullptr;
    Report& r = *made;
    // The title band spans the usable width below the top margin.
    auto title = std::make_shared<QString>(defaultTitle());
    r.setFirstPageClick(QRectF(10, 10, 190, kTitleBandMm), [rows, style, title](Report& shown, QWidget* dialog) {
        const std::optional<QString> text = askTitle(dialog, *title);
        if (!text) return false;
        const std::shared_ptr<LongWork> work = StartPreviewWork(dialog, int(rows.size()));
        std::optional<Report::Table> retitled = table(rows, *text, style, [&work](int done) { return work->step(done); });
        if (!retitled) return false;
        *title = *text;
        shown.setTable(std::move(*retitled));
        return true;
    });
    return PreviewReportUnder(preparing, parent, r);
}
