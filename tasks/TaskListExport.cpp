#include "tasks/TaskListExport.h"

#include "core/FileRoutines.h"
#include "core/RtfCodec.h"
#include "platform/Gbk.h"
#include "platform/MsgBox.h"
#include "core/TaskFileDialogs.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskWordExport.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A cell in a line of a tab-separated text: no tab or line break inside.
QString flat(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return out;
}

QString indented(const ExportTable& t, int row, int column, const QString& text)
{
    if (column != 0 || t.levels.value(row) <= 0) return text;
    return QString(2 * t.levels[row], QLatin1Char(' ')) + text;
}

QString tabLines(const ExportTable& t)
{
    QString out;
    out += QStringList(t.headers).replaceInStrings(QStringLiteral("\t"), QStringLiteral(" ")).join(QLatin1Char('\t')) + kCrLf;
    for (int r = 0; r < t.rows.size(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.rows[r].size(); ++c) cells << flat(indented(t, r, c, t.rows[r][c]));
        out += cells.join(QLatin1Char('\t')) + kCrLf;
    }
    return out;
}

// A field of comma-separated values: quoted when it holds the separator, a
// quote or a line break, quotes doubled.
QString csvField(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\r')) &&
        !s.contains(QLatin1Char('\n')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void walk(const QTreeView* view, const QModelIndex& parent, int level, const QVector<int>& columns, ExportTable& t)
{
    const QAbstractItemModel* m = view->model();
    const int n = m->rowCount(parent);
    for (int r = 0; r < n; ++r) {
        if (view->isRowHidden(r, parent)) continue;
        const QModelIndex first = m->index(r, 0, parent);
        QStringList cells;
        for (int c : columns) {
            const QModelIndex i = m->index(r, c, parent);
            QVariant v = i.data(TaskItemRoles::CellTextRole);
            if (!v.isValid()) v = i.data(Qt::DisplayRole);
            cells << v.toString();
        }
        t.rows.append(cells);
        t.levels.append(level);
        t.groupRows.append(first.data(TaskItemRoles::TaskIdRole).toInt() < 0);
        if (view->isExpanded(first)) walk(view, first, level + 1, columns, t);
    }
}

} // namespace

const QStringList& TaskListExport::filters()
{
    static const QStringList list = {
        QStringLiteral("HTML file in UTF-8 (*.htm *.html)"),
        QStringLiteral("Unicode UTF-16 text file (*.uni)"),
        QStringLiteral("Rich text UTF-16 file (*.rtf)"),
        QStringLiteral("Comma separated values ANSI text file (*.csv)"),
        QStringLiteral("文本文件  (*.txt)"),
        QStringLiteral("Word 文档 (*.docx)"),
    };
    return list;
}

ExportTable TaskListExport::tableOf(const QTreeView* view)
{
    ExportTable t;
    if (!view || !view->model()) return t;
    const QHeaderView* header = view->header();
    const QAbstractItemModel* m = view->model();
    QVector<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical)) continue;
        columns.append(logical);
        QString caption = m->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (caption.isEmpty()) caption = m->headerData(logical, Qt::Horizontal, Qt::ToolTipRole).toString();
        t.headers << caption;
        t.widths << header->sectionSize(logical);
    }
    walk(view, view->rootIndex(), 0, columns, t);
    return t;
}

QString TaskListExport::targetName(const QString& chosen, int format)
{
    if (chosen.isEmpty()) return chosen;
    const QString name = FileNameOf(chosen);
    const int slash = int(chosen.size() - name.size());
    auto withExtension = [&](const QString& ext) {
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        const QString base = dot >= 0 ? name.left(dot) : name;
        return chosen.left(slash) + base + ext;
    };
    switch (format) {
    case Html: return name.contains(QLatin1Char('.')) ? chosen : chosen + QStringLiteral(".html");
    case Unicode: return withExtension(QStringLiteral(".uni"));
    case Rtf: return withExtension(QStringLiteral(".rtf"));
    case Csv: return withExtension(QStringLiteral(".csv"));
    case Word: return FileExtOf(chosen) == QLatin1String("docx") ? chosen : chosen + QStringLiteral(".docx");
    default: return withExtension(QStringLiteral(".txt"));
    }
}

QByteArray TaskListExport::html(const ExportTable& t)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">") + kCrLf;
    h += QStringLiteral("<html>") + kCrLf;
    h += QStringLiteral("<head>") + kCrLf;
    h += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">") + kCrLf;
    h += QStringLiteral("<title>Virtual Treeview export</title>") + kCrLf;
    h += QStringLiteral("</head>") + kCrLf;
    h += QStringLiteral("<body>") + kCrLf;
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" style=\"border-collapse:collapse\">") + kCrLf;
    h += QStringLiteral("<tr>");
    for (int c = 0; c < t.headers.size(); ++c)
        h += QStringLiteral("<th width=\"%1\">%2</th>").arg(t.widths.value(c)).arg(t.headers[c].toHtmlEscaped());
    h += QStringLiteral("</tr>") + kCrLf;
    for (int r = 0; r < t.rows.size(); ++r) {
        h += QStringLiteral("<tr>");
        for (int c = 0; c < t.rows[r].size(); ++c) {
            QString cell = t.rows[r][c].toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            if (cell.isEmpty()) cell = QStringLiteral("&nbsp;");
            if (c == 0 && t.groupRows.value(r)) cell = QStringLiteral("<b>") + cell + QStringLiteral("</b>");
            const int indent = c == 0 ? 16 * t.levels.value(r) : 0;
            h += indent > 0 ? QStringLiteral("<td style=\"padding-left:%1px\">%2</td>").arg(indent).arg(cell)
                            : QStringLiteral("<td>") + cell + QStringLiteral("</td>");
        }
        h += QStringLiteral("</tr>") + kCrLf;
    }
    h += QStringLiteral("</table>") + kCrLf;
    h += QStringLiteral("</body></html>") + kCrLf;
    return h.toUtf8();
}

QByteArray TaskListExport::unicode(const ExportTable& t)
{
    const QString s = tabLines(t);
    QByteArray out;
    out.reserve(s.size() * 2);
    for (QChar ch : s) {
        const ushort u = ch.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    return out;
}

QByteArray TaskListExport::rtf(const ExportTable& t)
{
    QString s;
    s += QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}") + kCrLf;
    s += QStringLiteral("\\uc1\\pard\\plain\\f0\\fs20") + kCrLf;
    auto row = [&](const QStringList& cells, bool bold, int rowIndex) {
        s += QStringLiteral("\\trowd\\trgaph60");
        int right = 0;
        for (int c = 0; c < cells.size(); ++c) {
            right += std::max(1, t.widths.value(c, 80)) * 15; // pixels to twips
            s += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1").arg(right);
        }
        s += kCrLf;
        for (int c = 0; c < cells.size(); ++c) {
            const QString text = RtfCodec::escapeText(rowIndex >= 0 ? indented(t, rowIndex, c, cells[c]) : cells[c]);
            s += QStringLiteral("\\pard\\intbl") + (bold ? QStringLiteral("\\b ") : QStringLiteral(" ")) + text +
                 (bold ? QStringLiteral("\\b0") : QString()) + QStringLiteral("\\cell") + kCrLf;
        }
        s += QStringLiteral("\\row") + kCrLf;
    };
    row(t.headers, true, -1);
    for (int r = 0; r < t.rows.size(); ++r) row(t.rows[r], t.groupRows.value(r), r);
    s += QStringLiteral("\\pard") + kCrLf + QStringLiteral("}") + kCrLf;
    return s.toLatin1();
}

QByteArray TaskListExport::csv(const ExportTable& t)
{
    QString s;
    QStringList header;
    for (const QString& h : t.headers) header << csvField(h);
    s += header.join(QLatin1Char(',')) + kCrLf;
    for (const QStringList& r : t.rows) {
        QStringList cells;
        for (const QString& c : r) cells << csvField(c);
        s += cells.join(QLatin1Char(',')) + kCrLf;
    }
    return Gbk::encode(s);
}

QByteArray TaskListExport::text(const ExportTable& t) { return Gbk::encode(tabLines(t)); }

QByteArray TaskListExport::encode(const ExportTable& t, int format)
{
    switch (format) {
    case Html: return html(t);
    case Unicode: return unicode(t);
    case Rtf: return rtf(t);
    case Csv: return csv(t);
    default: return text(t);
    }
}

void TaskListExport::saveAs(QWidget* parent, const QTreeView* view, int focusedTaskId)
{
    int format = Html;
    const QString chosen = TaskFileDialogs::save(parent, QStringLiteral("另存为..."), filters(), &format, true);
    if (chosen.isEmpty()) return;
    if (format == Word) {
        TaskWordExport::run(parent, focusedTaskId, chosen);
        return;
    }
    if (format < Html || format > Text) format = Text;
    const QString path = targetName(chosen, format);
    if (!WriteBinaryFile(path, encode(tableOf(view), format))) MsgBox::warn(parent, QStringLiteral("导出失败!"));
}
