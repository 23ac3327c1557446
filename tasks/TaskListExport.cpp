#include "tasks/TaskListExport.h"

#include "core/FileRoutines.h"
#include "core/LongWork.h"
#include "core/RtfCodec.h"
#include "platform/Gbk.h"
#include "platform/MsgBox.h"
#include "core/ExportFileDialogs.h"
#include "tasks/TaskItemRoles.h"
#include "tasks/TaskWordExport.h"

#include <QDebug>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>
#include <utility>

namespace {

using Progress = std::function<bool(int done)>;

// Whether the work goes on after done steps (always without a progress).
bool going(const Progress& progress, int done) { return !progress || progress(done); }

const QString kCrLf = QStringLiteral("\r\n");

// The bytes of a text written row by row: the text is converted every few
// rows and each converted piece is handed on at once (to the file being
// written), so no single step converts, holds or writes a long list whole.
// Rows end where a conversion may cut (no character spans two rows).
class RowBytes {
public:
    using Convert = QByteArray (*)(const QString&);
    RowBytes(Convert convert, const TaskListExport::Sink& sink) : convert_(convert), sink_(sink) {}
    QString& text() { return text_; }
    // False once the sink refused a piece.
    bool rowDone() { return ++rows_ % 256 != 0 || flush(); }
    // Hands on what is left.
    bool finish() { return flush(); }

private:
    bool flush()
    {
        const bool ok = sink_(convert_(text_));
        text_.resize(0);
        return ok;
    }
    Convert convert_;
    const TaskListExport::Sink& sink_;
    QString text_;
    int rows_ = 0;
};

QByteArray utf8(const QString& s) { return s.toUtf8(); }
QByteArray latin1(const QString& s) { return s.toLatin1(); }
QByteArray gbk(const QString& s) { return Gbk::encode(s); }
// UTF-16LE without a byte-order mark.
QByteArray utf16(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    for (QChar ch : s) {
        const ushort u = ch.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    return out;
}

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

bool tabLines(const ExportTable& t, const Progress& progress, RowBytes& bytes)
{
    QString& out = bytes.text();
    out += QStringList(t.headers).replaceInStrings(QStringLiteral("\t"), QStringLiteral(" ")).join(QLatin1Char('\t')) + kCrLf;
    for (int r = 0; r < t.rows.size(); ++r) {
        if (!going(progress, r)) return false;
        QStringList cells;
        for (int c = 0; c < t.rows[r].size(); ++c) cells << flat(indented(t, r, c, t.rows[r][c]));
        out += cells.join(QLatin1Char('\t')) + kCrLf;
        if (!bytes.rowDone()) return false;
    }
    return true;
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

// The shown rows below parent in tree order; progress hears of each row with
// the number of top-level rows done before it (top: the top-level row the
// walk is in). False when the progress stopped the walk.
bool walk(const QTreeView* view, const QModelIndex& parent, int level, int top, const QVector<int>& columns,
          ExportTable& t, const Progress& progress)
{
    const QAbstractItemModel* m = view->model();
    const int n = m->rowCount(parent);
    for (int r = 0; r < n; ++r) {
        if (!going(progress, level == 0 ? r : top)) return false;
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
        if (view->isExpanded(first) && !walk(view, first, level + 1, level == 0 ? r : top, columns, t, progress))
            return false;
    }
    return true;
}

// Whether the rows of a model stayed as they were since it was made: a
// change (new, removed or moved rows, a new layout or a reset) or the model's
// end makes the rows read so far useless.
class RowsKept {
public:
    explicit RowsKept(const QAbstractItemModel* m) : model_(m)
    {
        if (!m) return;
        auto changed = [this] { kept_ = false; };
        links_ << QObject::connect(m, &QAbstractItemModel::modelAboutToBeReset, changed)
               << QObject::connect(m, &QAbstractItemModel::layoutAboutToBeChanged, changed)
               << QObject::connect(m, &QAbstractItemModel::rowsAboutToBeInserted, changed)
               << QObject::connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, changed)
               << QObject::connect(m, &QAbstractItemModel::rowsAboutToBeMoved, changed);
    }
    ~RowsKept()
    {
        for (const QMetaObject::Connection& c : links_) QObject::disconnect(c);
    }
    RowsKept(const RowsKept&) = delete;
    RowsKept& operator=(const RowsKept&) = delete;
    bool kept() const { return kept_ && model_; }

private:
    QPointer<const QAbstractItemModel> model_;
    bool kept_ = true;
    QList<QMetaObject::Connection> links_;
};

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

ExportTable TaskListExport::tableOf(const QTreeView* view) { return *tableOf(view, {}); }

std::optional<ExportTable> TaskListExport::tableOf(const QTreeView* view, const std::function<bool(int topDone)>& progress)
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
    if (!walk(view, view->rootIndex(), 0, 0, columns, t, progress)) return std::nullopt;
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

namespace {

bool htmlRows(const ExportTable& t, const Progress& progress, RowBytes& bytes)
{
    QString& h = bytes.text();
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
        if (!going(progress, r)) return false;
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
        if (!bytes.rowDone()) return false;
    }
    h += QStringLiteral("</table>") + kCrLf;
    h += QStringLiteral("</body></html>") + kCrLf;
    return true;
}

bool rtfRows(const ExportTable& t, const Progress& progress, RowBytes& bytes)
{
    QString& s = bytes.text();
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
    for (int r = 0; r < t.rows.size(); ++r) {
        if (!going(progress, r)) return false;
        row(t.rows[r], t.groupRows.value(r), r);
        if (!bytes.rowDone()) return false;
    }
    s += QStringLiteral("\\pard") + kCrLf + QStringLiteral("}") + kCrLf;
    return true;
}

bool csvRows(const ExportTable& t, const Progress& progress, RowBytes& bytes)
{
    QString& s = bytes.text();
    QStringList header;
    for (const QString& h : t.headers) header << csvField(h);
    s += header.join(QLatin1Char(',')) + kCrLf;
    for (int r = 0; r < t.rows.size(); ++r) {
        if (!going(progress, r)) return false;
        QStringList cells;
        for (const QString& c : t.rows[r]) cells << csvField(c);
        s += cells.join(QLatin1Char(',')) + kCrLf;
        if (!bytes.rowDone()) return false;
    }
    return true;
}

// The bytes of a whole text, gathered from its pieces; nothing when the
// progress stopped it.
std::optional<QByteArray> gathered(const ExportTable& t, int format, const Progress& progress)
{
    QByteArray out;
    if (!TaskListExport::encode(t, format, progress, [&out](const QByteArray& piece) {
            out += piece;
            return true;
        }))
        return std::nullopt;
    return out;
}

} // namespace

QByteArray TaskListExport::html(const ExportTable& t) { return *html(t, {}); }
QByteArray TaskListExport::unicode(const ExportTable& t) { return *unicode(t, {}); }
QByteArray TaskListExport::rtf(const ExportTable& t) { return *rtf(t, {}); }
QByteArray TaskListExport::csv(const ExportTable& t) { return *csv(t, {}); }
QByteArray TaskListExport::text(const ExportTable& t) { return *text(t, {}); }
QByteArray TaskListExport::encode(const ExportTable& t, int format) { return *encode(t, format, RowProgress{}); }

std::optional<QByteArray> TaskListExport::html(const ExportTable& t, const RowProgress& progress)
{
    return gathered(t, Html, progress);
}

std::optional<QByteArray> TaskListExport::unicode(const ExportTable& t, const RowProgress& progress)
{
    return gathered(t, Unicode, progress);
}

std::optional<QByteArray> TaskListExport::rtf(const ExportTable& t, const RowProgress& progress)
{
    return gathered(t, Rtf, progress);
}

std::optional<QByteArray> TaskListExport::csv(const ExportTable& t, const RowProgress& progress)
{
    return gathered(t, Csv, progress);
}

std::optional<QByteArray> TaskListExport::text(const ExportTable& t, const RowProgress& progress)
{
    return gathered(t, Text, progress);
}

std::optional<QByteArray> TaskListExport::encode(const ExportTable& t, int format, const RowProgress& progress)
{
    return gathered(t, format, progress);
}

bool TaskListExport::encode(const ExportTable& t, int format, const RowProgress& progress, const Sink& sink)
{
    // Each format: how its text is converted to bytes, and how its rows are written.
    using Rows = bool (*)(const ExportTable&, const Progress&, RowBytes&);
    auto [convert, rows] = [format]() -> std::pair<RowBytes::Convert, Rows> {
        switch (format) {
        case Html: return {utf8, htmlRows};
        case Unicode: return {utf16, tabLines};
        case Rtf: return {latin1, rtfRows};
        case Csv: return {gbk, csvRows};
        default: return {gbk, tabLines};
        }
    }();
    RowBytes bytes(convert, sink);
    return rows(t, progress, bytes) && bytes.finish();
}

void TaskListExport::saveAs(QWidget* parent, const QTreeView* view, int focusedTaskId)
{
    int format = Html;
    const QString chosen = ExportFileDialogs::save(parent, QStringLiteral("另存为..."), filters(), &format, true);
    if (chosen.isEmpty()) return;
    if (format == Word) {
        TaskWordExport::run(parent, focusedTaskId, chosen);
        return;
    }
    if (format < Html || format > Text) format = Text;
    const QString path = targetName(chosen, format);
    // A long list is gathered and encoded under a progress with 取消, shown
    // at once for a list that is long from its start; the windows keep
    // painting. A cancelled export writes nothing and says nothing; a list
    // that changed while it was gathered is not written either.
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    const int top = model ? model->rowCount(view->rootIndex()) : 0;
    LongWork work(parent, QStringLiteral("正在导出..."), top, true);
    work.showNowIfLong(top);
    const QPointer<const QTreeView> shown(view);
    std::optional<ExportTable> table;
    {
        const RowsKept rows(model);
        table = tableOf(view, [&](int done) { return work.step(done) && shown && rows.kept(); });
        // A view that went took its window along: nothing is left to tell.
        if (work.cancelled() || !shown) return;
        if (!table || !rows.kept()) {
            work.finish();
            MsgBox::warn(parent, QStringLiteral("导出失败!"));
            return;
        }
    }
    // Each piece goes to the file as it is made, and the file reaches the
    // disk under the progress too: the old file stays whole until the new
    // one is complete, and 取消 at any step leaves it so.
    const int rows = int(table->rows.size());
    work.setTotal(rows);
    BinaryFileInSteps file(path);
    QString why;
    bool written = file.open(&why);
    if (written) {
        encode(*table, format, [&work](int done) { return work.step(done); },
               [&file](const QByteArray& piece) { return file.write(piece); });
        if (work.cancelled()) return;
        written = file.commit(&why, [&work, rows] { return work.step(rows); });
        if (work.cancelled()) return;
    }
    work.finish();
    if (!written) {
        qWarning().noquote() << why;
        MsgBox::warn(parent, QStringLiteral("导出失败!"));
    }
}
