#include "platform/Report.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontDatabase>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QPrinter>
#include <QTextDocument>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Watches the preview's page view for a click (press and release at about
// the same place) into the report's region of the first page.
class PreviewClickFilter : public QObject {
public:
    PreviewClickFilter(QPrintPreviewDialog* dialog, QPrintPreviewWidget* widget, QGraphicsView* view,
                       std::shared_ptr<Report> report, Report::ClickHandler handler)
        : QObject(view), dialog_(dialog), widget_(widget), view_(view), report_(std::move(report)),
          handler_(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease)
            return QObject::eventFilter(watched, e);
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton) return false;
        const QPoint pos = me->position().toPoint();
        if (e->type() == QEvent::MouseButtonPress) {
            pressPos_ = pos;
            return false;
        }
        if ((pos - pressPos_).manhattanLength() > 4 || !onRegion(pos)) return false;
        if (handler_(*report_, dialog_)) widget_->updatePreview();
        return true;
    }

private:
    bool onRegion(const QPoint& viewportPos) const
    {
        QGraphicsScene* scene = view_->scene();
        if (!scene) return false;
        QList<QGraphicsItem*> pages;
        for (QGraphicsItem* item : scene->items())
            if (!item->parentItem()) pages.append(item);
        if (pages.isEmpty()) return false;
        std::sort(pages.begin(), pages.end(), [](QGraphicsItem* a, QGraphicsItem* b) {
            const QRectF ra = a->sceneBoundingRect(), rb = b->sceneBoundingRect();
            return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
        });
        // A page item draws the paper from its local origin, in printer pixels.
        const QPointF local = pages.first()->mapFromScene(view_->mapToScene(viewportPos));
        QPrinter* printer = dialog_->printer();
        const QPageLayout layout = printer->pageLayout();
        const QSizeF paperPx = layout.fullRectPixels(printer->resolution()).size();
        const QSizeF paperMm = layout.fullRect(QPageLayout::Millimeter).size();
        if (paperPx.isEmpty()) return false;
        const QPointF mm(local.x() / paperPx.width() * paperMm.width(), local.y() / paperPx.height() * paperMm.height());
        return report_->firstPageClickRegion().contains(mm);
    }

    QPrintPreviewDialog* dialog_;
    QPrintPreviewWidget* widget_;
    QGraphicsView* view_;
    std::shared_ptr<Report> report_;
    Report::ClickHandler handler_;
    QPoint pressPos_;
};

// The first table of a document.
QTextTable* firstTableOf(QTextDocument& doc)
{
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) return t;
    return nullptr;
}

// The text a document made of a table's cell, when it is one block of
// text in one look that a cell's layout shows as the document does: none
// of its characters an object, a line or paragraph break or a control
// character (a tab, a delete: their lines need not be as tall).
bool plainTextOfCell(const QTextTable& table, int row, int column, QString& out)
{
    const QTextTableCell cell = table.cellAt(row, column);
    if (!cell.isValid() || cell.row() != row || cell.column() != column || cell.rowSpan() != 1 || cell.columnSpan() != 1)
        return false;
    const QTextDocument& doc = *table.document();
    const QTextBlock block = doc.findBlock(cell.firstPosition());
    if (!block.isValid() || block != doc.findBlock(cell.lastPosition())) return false;
    int format = -1;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const int f = it.fragment().charFormatIndex();
        if (format >= 0 && f != format) return false;
        format = f;
    }
    out = block.text();
    if (out.isEmpty()) return false;
    for (const QChar c : std::as_const(out))
        if (c == QChar::ObjectReplacementCharacter || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Where a row of a laid-out table begins (the top of its cells) and where
// its text ends. A line the layout pushed onto the next page counts where
// it went, so a row split by a page's end ends beyond it.
struct RowExtent {
    double top = 0;
    double bottom = 0;
    double boxBottom = 0; // where the padding of its tallest cell ends
};
RowExtent rowExtent(QAbstractTextDocumentLayout& layout, const QTextTable& table, int row)
{
    RowExtent e{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                std::numeric_limits<double>::lowest()};
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(row, c);
        if (!cell.isValid() || cell.row() != row || cell.column() != c) continue; // spanned
        // Each block's place in a table costs the layout a search of the
        // cells: a cell of one block (the usual) is asked about once.
        const QTextDocument& doc = *table.document();
        const QTextBlock first = doc.findBlock(cell.firstPosition());
        const QTextBlock last = doc.findBlock(cell.lastPosition());
        const QTextTableCellFormat f = cell.format().toTableCellFormat();
        const QRectF lastRect = layout.blockBoundingRect(last);
        const QRectF firstRect = first == last ? lastRect : layout.blockBoundingRect(first);
        e.top = std::min(e.top, firstRect.top() - f.topPadding());
        e.boxBottom = std::max(e.boxBottom, lastRect.bottom() + f.bottomPadding());
        const double lines = last.layout() && last.layout()->lineCount() > 0 ? last.layout()->boundingRect().bottom()
                                                                               : lastRect.height();
        e.bottom = std::max(e.bottom, lastRect.top() + std::max(lines, lastRect.height()));
    }
    return e;
}

// A table whose grid is one solid collapsed line lets the report draw the
// grid: the lines keep their room in the layout but the document draws
// none of them. Returns the grid's colour and width; none for any other
// table, which draws its own borders.
std::optional<std::pair<QColor, double>> takeOverGrid(QTextTable& table)
{
    QTextTableFormat f = table.format();
    if (!f.borderCollapse() || f.border() <= 0 || f.borderStyle() != QTextFrameFormat::BorderStyle_Solid) return std::nullopt;
    const QColor colour = f.borderBrush().color();
    const double width = f.border();
    f.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    table.setFormat(f);
    return std::make_pair(colour, width);
}

// The left edges of a laid-out table's columns (the cells' padding boxes,
// read from the first row) and the right edge of the last.
std::vector<double> columnEdges(QAbstractTextDocumentLayout& layout, const QTextTable& table)
{
    std::vector<double> edges;
    double right = 0;
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(0, c);
        if (!cell.isValid() || cell.column() != c) continue; // spanned
        const QTextTableCellFormat f = cell.format().toTableCellFormat();
        const QRectF block = layout.blockBoundingRect(cell.firstCursorPosition().block());
        edges.push_back(block.left() - f.leftPadding());
        right = block.right() + f.rightPadding();
    }
    if (!edges.empty()) edges.push_back(right);
    return edges;
}

// Lengths as the document's layout keeps them: in 64ths of a pixel, cut,
// rounded and halved the way it does, so that rows placed here land on the
// same 64th as in a document.
int toFixed64(double px) { return int(px * 64.0); }
double fromFixed64(int v) { return v / 64.0; }
int roundFixed64(int v) { return (v + 32) & -64; }

// One column of a table's plain rows, as a document lays out its cells:
// read from a document holding the page's top and the first row.
struct PlainColumnLook {
    QTextOption option;   // the cell's text option (alignment, wrapping)
    double x = 0;         // left of the cell's text
    double lineWidth = 0; // width of the cell's lines
    int padTop = 0;       // 64ths: padding plus half the grid line
    int padBottom = 0;
    double cssTop = 0;    // the cell's own padding
    double cssBottom = 0;
};

// A cell of a plain row as placed on its page.
struct PlainCellBox {
    int contentHeight = 0; // 64ths: the height of its lines
    int firstLine = 0;     // 64ths: the height of its first line
    double height = 0;     // height of its text block (its bounding box)
};

// Where a row's cells go when the row begins at top (64ths) and is height
// (64ths) tall: the top of each cell's text, centred in the row as the
// document centres it.
void placePlainRow(const std::vector<PlainColumnLook>& looks, const std::vector<PlainCellBox>& boxes, int top,
                   int height, std::vector<double>& cellTops)
{
    cellTops.resize(boxes.size());
    for (size_t c = 0; c < boxes.size(); ++c) {
        const int cell = boxes[c].contentHeight + looks[c].padTop + looks[c].padBottom;
        cellTops[c] = fromFixed64(top + (height - cell) / 2 + looks[c].padTop);
    }
}

// The natural height of a plain row: its tallest cell, rounded to a pixel.
int plainRowHeight(const std::vector<PlainColumnLook>& looks, const std::vector<PlainCellBox>& boxes)
{
    int h = 0;
    for (size_t c = 0; c < boxes.size(); ++c)
        h = std::max(h, roundFixed64(boxes[c].contentHeight + looks[c].padTop + looks[c].padBottom));
    return h;
}

// The page body of a device in CSS pixels.
QSizeF bodyOfDevice(const QPagedPaintDevice* device)
{
    const QSizeF mm = device->pageLayout().paintRect(QPageLayout::Millimeter).size();
    return QSizeF(Report::mmToPx(mm.width()), Report::mmToPx(mm.height()));
}

} // namespace

// Laid-out pages: each page is a page of one of the documents.
struct Report::Pages {
    QSizeF body;
    // The lines of a table's collapsed grid, drawn by the report instead of
    // the document (which draws each cell's edges with many lookups): where
    // the document would draw them, in its colour and width.
    struct Grid {
        QColor colour;
        double width = 0;
        std::vector<double> columns; // left edge of each column, then the right edge of the last
        std::vector<double> rows;    // top of each row drawn, then the bottom of the last
    };
    // A cell the report paints itself: a text laid out as the document
    // lays out its cell, or a picture.
    struct Cell {
        std::shared_ptr<QTextLayout> text; // drawn with its top-left at 'at'
        QPointF at;
        int picture = -1; // index into pictures, drawn into pictureRect
        QRectF pictureRect;
    };
    struct Page {
        std::shared_ptr<QTextDocument> doc;
        int index = 0;      // the page of doc
        double shown = 0;   // how much of that page is drawn, from its top
        std::optional<Grid> grid;
        std::vector<Cell> cells; // drawn after doc, row by row
    };
    std::vector<Page> list;
    std::vector<QPixmap> pictures;
};

Report::Report() : pageSize_(QPageSize::A4), margins_(10, 10, 10, 10) {}

QString Report::fontFamily()
{
    static const QString family = [] {
        for (const char* f : {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "AR PL UMing CN"})
            if (QFontDatabase::hasFamily(QLatin1String(f))) return QString::fromLatin1(f);
        return QString();
    }();
    return family;
}

double Report::bodyWidthPx() const
{
    const QSizeF paper = pageSize_.size(QPageSize::Millimeter);
    return mmToPx(paper.width() - margins_.left() - margins_.right());
}

double Report::bodyHeightPx() const
{
    const QSizeF paper = pageSize_.size(QPageSize::Millimeter);
    return mmToPx(paper.height() - margins_.top() - margins_.bottom());
}

void Report::setHtml(const QString& html)
{
    html_ = html;
    table_.reset();
    flow_.reset();
    pages_.reset();
}

QString Report::html() const
{
    if (flow_) return flow_->pageStart + flow_->blocks.join(QString()) + flow_->pageEnd;
    if (!table_) return html_;
    return table_->pageStart + table_->firstPage + table_->tableStart + table_->rows.join(QString()) + table_->pageEnd;
}

void Report::addImage(const QString& name, const QImage& image)
{
    images_.insert(name, image);
    pages_.reset();
}

void Report::setTable(Table table)
{
    html_.clear();
    table_ = std::move(table);
    flow_.reset();
    pages_.reset();
}

void Report::setFlow(Flow flow)
{
    html_.clear();
    table_.reset();
    flow_ = std::move(flow);
    pages_.reset();
}

std::unique_ptr<QTextDocument> Report::document() const { return document(QSizeF(bodyWidthPx(), bodyHeightPx())); }

std::unique_ptr<QTextDocument> Report::emptyDocument(const QSizeF& bodyPx) const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    if (!fontFamily().isEmpty()) {
        QFont font(fontFamily());
        font.setPixelSize(13);
        doc->setDefaultFont(font);
    }
    for (auto it = images_.cbegin(); it != images_.cend(); ++it)
        doc->addResource(QTextDocument::ImageResource, QUrl(it.key()), QVariant(it.value()));
    doc->setPageSize(bodyPx);
    return doc;
}

std::unique_ptr<QTextDocument> Report::document(const QSizeF& bodyPx) const
{
    std::unique_ptr<QTextDocument> doc = emptyDocument(bodyPx);
    doc->setHtml(html());
    return doc;
}

int Report::pageCount() const
{
    const std::shared_ptr<const Pages> laid = pages(QSizeF(bodyWidthPx(), bodyHeightPx()), {});
    return laid ? int(laid->list.size()) : 0;
}

std::shared_ptr<const Report::Pages> Report::pages(const QSizeF& bodyPx, const Progress& progress) const
{
    if (pages_ && pages_->body == bodyPx) return pages_;
    std::shared_ptr<const Pages> laid;
    if (table_) {
        laid = layOutTable(bodyPx, progress);
    } else if (flow_) {
        laid = layOutFlow(bodyPx, progress);
    } else {
        auto whole = std::make_shared<Pages>();
        whole->body = bodyPx;
        std::shared_ptr<QTextDocument> doc = document(bodyPx);
        for (int i = 0, n = doc->pageCount(); i < n; ++i) whole->list.push_back({doc, i, bodyPx.height(), std::nullopt, {}});
        laid = whole;
    }
    if (laid) pages_ = laid;
    return laid;
}

std::shared_ptr<const Report::Pages> Report::layOutFlow(const QSizeF& bodyPx, const Progress& progress) const
{
    // One document, as the whole HTML would make it: the first run of
    // paragraphs read as the document's HTML, each further run read on its
    // own and appended as a new block of its first paragraph's formats
    // followed by the rest of it. No layout exists while it is read; the
    // layout, made afterwards, is pushed forward a run at a time (the
    // document lays out lazily up to the block asked about).
    constexpr int kRun = 256;
    const QStringList& blocks = flow_->blocks;
    const int count = int(blocks.size());
    const int total = 2 * count;
    if (progress && !progress(0, total)) return nullptr;
    std::shared_ptr<QTextDocument> doc = emptyDocument(bodyPx);
    auto runHtml = [&](int from, int to) {
        QString h = flow_->pageStart;
        for (int i = from; i < to; ++i) h += blocks[i];
        return h + flow_->pageEnd;
    };
    const int first = std::min(count, kRun);
    doc->setHtml(runHtml(0, first));
    for (int from = first; from < count; from += kRun) {
        if (progress && !progress(from, total)) return nullptr;
        const int to = std::min(count, from + kRun);
        std::unique_ptr<QTextDocument> part = emptyDocument(bodyPx);
        part->setHtml(runHtml(from, to));
        QTextCursor end(doc.get());
        end.movePosition(QTextCursor::End);
        end.insertBlock(part->begin().blockFormat(), part->begin().charFormat());
        end.insertFragment(QTextDocumentFragment(part.get()));
    }
    if (progress && !progress(count, total)) return nullptr;
    QAbstractTextDocumentLayout& layout = *doc->documentLayout();
    const int blockCount = std::max(1, doc->blockCount());
    int at = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next(), ++at) {
        if (at % kRun != kRun - 1) continue;
        layout.blockBoundingRect(b);
        if (progress && !progress(count + int(qint64(count) * at / blockCount), total)) return nullptr;
    }
    auto laid = std::make_shared<Pages>();
    laid->body = bodyPx;
    for (int i = 0, n = doc->pageCount(); i < n; ++i) laid->list.push_back({doc, i, bodyPx.height(), std::nullopt, {}});
    if (progress && !progress(total, total)) return nullptr;
    return laid;
}

std::shared_ptr<const Report::Pages> Report::layOutTable(const QSizeF& bodyPx, const Progress& progress) const
{
    // Each page is a document of the page's parts and a run of rows, laid
    // out on the page's size: the rows whose text ends on its first page
    // are the page's, drawn down to the top of the first row that does
    // not fit, which starts the next page whole (laying the page out again
    // without it would cost as much as the page). A run is a few rows more
    // than the last page held (pages hold about as many) and doubles when
    // they all fit.
    if (!table_->cells.isEmpty()) {
        bool cancelled = false;
        if (std::shared_ptr<const Pages> plain = layOutPlainRows(bodyPx, progress, cancelled)) return plain;
        if (cancelled) return nullptr;
    }
    auto laid = std::make_shared<Pages>();
    laid->body = bodyPx;
    const QStringList& rows = table_->rows;
    const int total = int(rows.size());
    if (progress && !progress(0, total)) return nullptr;
    int start = 0;
    int lastFit = 0;
    do {
        const bool firstPage = start == 0;
        int take = std::min(total - start, lastFit > 0 ? lastFit + 4 : 64);
        for (;;) {
            QString h = table_->pageStart;
            if (firstPage) h += table_->firstPage;
            h += table_->tableStart;
            for (int i = start; i < start + take; ++i) h += rows[i];
            h += table_->pageEnd;
            std::shared_ptr<QTextDocument> doc = emptyDocument(bodyPx);
            doc->setHtml(h);
            if (take == 0) {
                // No rows: the pages of the parts alone.
                for (int i = 0, n = doc->pageCount(); i < n; ++i) laid->list.push_back({doc, i, bodyPx.height(), std::nullopt, {}});
                break;
            }
            QTextTable* table = firstTableOf(*doc);
            const auto gridLook = table ? takeOverGrid(*table) : std::nullopt;
            const double gridWidth = gridLook ? gridLook->second : 0;
            doc->pageCount(); // lays it all out
            int fit = 0;
            double shown = bodyPx.height();
            std::optional<Pages::Grid> grid;
            if (table) {
                const int header = std::max(0, table->format().headerRowCount());
                QAbstractTextDocumentLayout& layout = *doc->documentLayout();
                // Where the page's rows begin, and where the last ends. A row
                // the layout made taller (the last before a page break) has
                // its cells' contents centred in it: as much room below as
                // above them.
                std::vector<double> edges;
                double end = 0;
                auto addRow = [&](const RowExtent& e) {
                    const double top = edges.empty() ? e.top : end + gridWidth;
                    edges.push_back(top);
                    end = e.boxBottom + (e.top - top);
                };
                for (int r = 0; r < header; ++r)
                    if (gridLook) addRow(rowExtent(layout, *table, r));
                for (int r = header; r < table->rows() && r - header < take; ++r) {
                    const RowExtent e = rowExtent(layout, *table, r);
                    if (e.bottom > bodyPx.height() + 0.01) {
                        shown = std::min(shown, e.top);
                        break;
                    }
                    if (gridLook) addRow(e);
                    ++fit;
                }
                if (gridLook) {
                    grid.emplace();
                    grid->colour = gridLook->first;
                    grid->width = gridWidth;
                    grid->columns = columnEdges(layout, *table);
                    grid->rows = edges;
                    // The line that closes the page, below its last row.
                    if (!edges.empty()) grid->rows.push_back(end + grid->width);
                }
            } else {
                fit = take;
            }
            if (fit == take && start + take < total) {
                take = std::min(total - start, take * 2);
                continue;
            }
            // A row taller than a page still gets a page of its own (its grid
            // as the document would draw it).
            if (fit == 0) {
                fit = 1;
                shown = bodyPx.height();
                if (grid && table) {
                    QTextTableFormat f = table->format();
                    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                    table->setFormat(f);
                    doc->pageCount();
                    grid.reset();
                }
            }
            laid->list.push_back({doc, 0, shown, grid, {}});
            start += fit;
            lastFit = fit;
            break;
        }
        if (progress && !progress(start, total)) return nullptr;
    } while (start < total);
    return laid;
}

std::shared_ptr<const Report::Pages> Report::layOutPlainRows(const QSizeF& bodyPx, const Progress& progress,
                                                             bool& cancelled) const
{
    // Only the top of a page (title, header) is a document; the rows are
    // laid out cell by cell as the document lays out a table's cells (see
    // placePlainRow) and go on a page while their lines stay above its
    // bottom, as the document breaks them. A page takes the rows the
    // document version would have been given (see layOutTable), as their
    // pictures widen the columns they are in. What the document decides is
    // read from a document of the top and a row like the page's, and that
    // row is placed both ways: when they disagree the pages are laid out
    // as documents.
    cancelled = false;
    const Table& t = *table_;
    const int total = int(t.rows.size());
    if (total == 0 || int(t.cells.size()) != total || t.cells.front().isEmpty()) return nullptr;
    const int columns = int(t.cells.front().size());
    if (columns > 64) return nullptr;
    std::vector<quint64> pictureColumns(size_t(total), 0); // the columns in which a row shows a picture
    std::vector<int> textsFromRows;                         // rows with a text to read from their HTML
    for (int r = 0; r < total; ++r) {
        const QList<Table::Cell>& row = t.cells[r];
        if (row.size() != columns) return nullptr;
        bool fromRow = false;
        for (int c = 0; c < columns; ++c) {
            if (!row[c].image.isEmpty()) pictureColumns[size_t(r)] |= quint64(1) << c;
            else if (row[c].textFromRow) fromRow = true;
        }
        if (fromRow) textsFromRows.push_back(r);
    }
    if (progress && !progress(0, total)) {
        cancelled = true;
        return nullptr;
    }

    // The texts left to the rows' HTML are read from documents of those
    // rows, a batch at a time: what the document makes of them, the way
    // the pages laid out as documents would show them.
    QList<QList<Table::Cell>> rowCells = t.cells;
    constexpr size_t kRowsPerReading = 128;
    for (size_t b = 0; b < textsFromRows.size(); b += kRowsPerReading) {
        const size_t n = std::min(kRowsPerReading, textsFromRows.size() - b);
        QString h = t.pageStart + t.tableStart;
        for (size_t i = 0; i < n; ++i) h += t.rows[textsFromRows[b + i]];
        h += t.pageEnd;
        const std::unique_ptr<QTextDocument> doc = emptyDocument(bodyPx);
        doc->setHtml(h);
        QTextTable* table = firstTableOf(*doc);
        if (!table) return nullptr;
        const int header = std::max(0, table->format().headerRowCount());
        if (table->rows() != header + int(n) || table->columns() != columns) return nullptr;
        for (size_t i = 0; i < n; ++i) {
            const int r = textsFromRows[b + i];
            for (int c = 0; c < columns; ++c) {
                if (!t.cells[r][c].textFromRow || !t.cells[r][c].image.isEmpty()) continue;
                if (!plainTextOfCell(*table, header + int(i), c, rowCells[r][c].text)) return nullptr;
            }
        }
        if (progress && !progress(0, total)) {
            cancelled = true;
            return nullptr;
        }
    }
    const int pageHeight = toFixed64(bodyPx.height());

    auto laid = std::make_shared<Pages>();
    laid->body = bodyPx;
    QHash<QString, int> pictureIndex;
    const QFont font = emptyDocument(bodyPx)->defaultFont();
    int cellBottomMargin = -1; // 64ths above the page's end where a cell's padding ends
    int rowBottomLimit = 0;    // 64ths: where a row before one moved to the next page ends

    // Texts seen already (dates, percentages, empty cells) share their
    // layout: it is drawn where each cell is.
    std::vector<QTextCharFormat> formats;
    QHash<QString, std::shared_ptr<QTextLayout>> layouts;
    struct MeasuredCell {
        PlainCellBox box;
        std::shared_ptr<QTextLayout> text;
        int picture = -1;
        QSizeF pictureSize;
    };
    auto measure = [&](const std::vector<PlainColumnLook>& looks, const QList<Table::Cell>& cells,
                       std::vector<MeasuredCell>& out) -> bool {
        out.resize(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            const Table::Cell& cell = cells[c];
            const PlainColumnLook& look = looks[size_t(c)];
            MeasuredCell& m = out[size_t(c)];
            m = MeasuredCell();
            if (!cell.image.isEmpty()) {
                auto found = pictureIndex.constFind(cell.image);
                if (found == pictureIndex.cend()) {
                    const auto image = images_.constFind(cell.image);
                    if (image == images_.cend()) return false;
                    found = pictureIndex.insert(cell.image, int(laid->pictures.size()));
                    laid->pictures.push_back(QPixmap::fromImage(*image));
                }
                // A picture alone on its line: the line is as tall as it.
                if (cell.imageSize.height() <= 0) return false;
                m.picture = *found;
                m.pictureSize = cell.imageSize;
                m.box.contentHeight = m.box.firstLine = toFixed64(std::ceil(cell.imageSize.height()));
                m.box.height = std::ceil(cell.imageSize.height());
                continue;
            }
            if (cell.text.isEmpty()) return false;
            int format = -1;
            for (size_t f = 0; f < formats.size() && format < 0; ++f)
                if (formats[f] == cell.format) format = int(f);
            if (format < 0) {
                format = int(formats.size());
                formats.push_back(cell.format);
            }
            const QString key = QString::number(c) + QLatin1Char(':') + QString::number(toFixed64(look.lineWidth)) +
                                QLatin1Char(':') + QString::number(format) + QLatin1Char(':') + cell.text;
            std::shared_ptr<QTextLayout>& layout = layouts[key];
            if (!layout) {
                layout = std::make_shared<QTextLayout>(cell.text, font);
                layout->setTextOption(look.option);
                if (!cell.format.properties().isEmpty())
                    layout->setFormats({QTextLayout::FormatRange{0, int(cell.text.size()), cell.format}});
                layout->setCacheEnabled(true);
                layout->beginLayout();
                int y = 0;
                for (;;) {
                    QTextLine line = layout->createLine();
                    if (!line.isValid()) break;
                    line.setLineWidth(look.lineWidth);
                    line.setPosition(QPointF(0, fromFixed64(y)));
                    y += toFixed64(line.height());
                }
                layout->endLayout();
                // A word wider than its column widens the column in the
                // document, which then breaks the lines of every cell of the
                // table anywhere: such a table is left to it. A text that
                // wraps is laid out once more breaking at words only, whose
                // widest line is its widest word (the layout above breaks a
                // word too wide anywhere and keeps no trace of it).
                if (layout->lineCount() > 1) {
                    QTextLayout words(cell.text, font);
                    QTextOption option = look.option;
                    option.setWrapMode(QTextOption::WordWrap);
                    words.setTextOption(option);
                    if (!cell.format.properties().isEmpty())
                        words.setFormats({QTextLayout::FormatRange{0, int(cell.text.size()), cell.format}});
                    words.beginLayout();
                    for (QTextLine line = words.createLine(); line.isValid(); line = words.createLine())
                        line.setLineWidth(look.lineWidth);
                    words.endLayout();
                    if (words.minimumWidth() > look.lineWidth - 1) return false;
                }
            }
            if (layout->lineCount() == 0 || layout->minimumWidth() > look.lineWidth - 1) return false;
            int height = 0;
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                if (line.naturalTextWidth() > look.lineWidth) return false;
                height += toFixed64(line.height());
            }
            m.text = layout;
            m.box.contentHeight = height;
            m.box.firstLine = toFixed64(layout->lineAt(0).height());
            m.box.height = layout->boundingRect().height();
        }
        return true;
    };

    // The top of a page as drawn (a document), and where its rows go, for
    // the columns that show pictures.
    struct Top {
        std::shared_ptr<QTextDocument> doc;
        int firstRow = 0;            // 64ths: where the first row begins
        std::vector<double> edges;   // the header rows' grid lines
        double end = 0;              // the header's end
        std::vector<double> columns; // the columns' edges
        QColor colour;
        double width = 0;
        std::vector<PlainColumnLook> looks;
        QList<QTextLength> widths;   // the columns' widths, fixed
    };
    std::vector<MeasuredCell> measured;
    std::vector<double> cellTops;
    std::vector<PlainCellBox> boxes;
    auto readTop = [&](bool first, quint64 pictures, Top& top) -> bool {
        // The first row, and rows that show a picture in each of the
        // columns that have one, those columns' pictures only: a picture
        // widens its column in the document. The other rows' texts become
        // empty cells.
        std::vector<int> sampleRows{0};
        quint64 covered = pictureColumns[0];
        for (int r = 1; r < total && (covered & pictures) != pictures; ++r)
            if (pictureColumns[size_t(r)] & pictures & ~covered) {
                sampleRows.push_back(r);
                covered |= pictureColumns[size_t(r)];
            }
        if ((covered & pictures) != pictures) return false;
        auto html = [&](bool withRows) {
            QString h = t.pageStart;
            if (first) h += t.firstPage;
            h += t.tableStart;
            if (withRows)
                for (int r : sampleRows) h += t.rows[r];
            return h + t.pageEnd;
        };
        std::shared_ptr<QTextDocument> probe = emptyDocument(bodyPx);
        probe->setHtml(html(true));
        QTextTable* table = firstTableOf(*probe);
        if (!table) return false;
        const auto gridLook = takeOverGrid(*table);
        const int header = std::max(0, table->format().headerRowCount());
        if (!gridLook || table->rows() != header + int(sampleRows.size()) || table->columns() != columns) return false;
        const QList<Table::Cell> empty{Table::Cell{QString(QChar::Nbsp), QTextCharFormat(), QString(), QSizeF()}};
        QList<Table::Cell> row = rowCells.front();
        std::vector<bool> changed(size_t(columns), false);
        for (size_t i = 0; i < sampleRows.size(); ++i) {
            const QList<Table::Cell>& sample = rowCells[sampleRows[i]];
            for (int c = 0; c < columns; ++c) {
                const bool picture = !sample[c].image.isEmpty();
                const bool keep = i == 0 ? !picture || (pictures & (quint64(1) << c)) : picture && (pictures & (quint64(1) << c));
                if (keep || (!picture && sample[c].text == empty.front().text)) continue;
                const QTextTableCell cell = table->cellAt(header + int(i), c);
                if (!cell.isValid()) return false;
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cursor.insertText(empty.front().text, QTextCharFormat());
                if (i == 0) {
                    row[c] = empty.front();
                    changed[size_t(c)] = true;
                }
            }
        }
        if (probe->pageCount() != 1) return false;
        QAbstractTextDocumentLayout& layout = *probe->documentLayout();
        top.colour = gridLook->first;
        top.width = gridLook->second;
        for (int r = 0; r < header; ++r) {
            const RowExtent e = rowExtent(layout, *table, r);
            const double rowTop = top.edges.empty() ? e.top : top.end + top.width;
            top.edges.push_back(rowTop);
            top.end = e.boxBottom + (e.top - rowTop);
        }
        top.columns = columnEdges(layout, *table);
        if (int(top.columns.size()) != columns + 1) return false;
        const int half = toFixed64(top.width / 2);
        std::vector<QTextBlock> blocks;
        QList<QTextLength> widths;
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(header, c);
            if (!cell.isValid() || cell.row() != header || cell.column() != c || cell.rowSpan() != 1 || cell.columnSpan() != 1)
                return false;
            const QTextBlock block = probe->findBlock(cell.firstPosition());
            if (block != probe->findBlock(cell.lastPosition()) || !block.layout() || block.layout()->lineCount() < 1)
                return false;
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            // The column's box, from the header's cell (a picture wider
            // than its line makes the line wider).
            const QTextTableCell head = table->cellAt(0, c);
            const QTextBlock headBlock = probe->findBlock(head.firstPosition());
            if (!head.isValid() || head.columnSpan() != 1 || !headBlock.layout() || headBlock.layout()->lineCount() != 1 ||
                headBlock.layout()->lineAt(0).naturalTextWidth() > headBlock.layout()->lineAt(0).width())
                return false;
            const QTextTableCellFormat hf = head.format().toTableCellFormat();
            const int boxLeft = toFixed64(layout.blockBoundingRect(headBlock).left()) - toFixed64(hf.leftPadding()) - half;
            const int boxWidth = toFixed64(headBlock.layout()->lineAt(0).width()) + toFixed64(hf.leftPadding()) +
                                 toFixed64(hf.rightPadding()) + 2 * half;
            PlainColumnLook look;
            look.option = block.layout()->textOption();
            look.x = fromFixed64(boxLeft + toFixed64(f.leftPadding()) + half);
            look.lineWidth = fromFixed64(boxWidth - toFixed64(f.leftPadding()) - toFixed64(f.rightPadding()) - 2 * half);
            if (look.x != layout.blockBoundingRect(block).left()) return false;
            look.padTop = toFixed64(f.topPadding()) + half;
            look.padBottom = toFixed64(f.bottomPadding()) + half;
            look.cssTop = f.topPadding();
            look.cssBottom = f.bottomPadding();
            top.looks.push_back(look);
            blocks.push_back(block);
            widths.append(QTextLength(QTextLength::FixedLength, fromFixed64(boxWidth)));
        }
        if (cellBottomMargin < 0) {
            // A cell's lines must end above the page's end by the table's
            // bottom margin, its bottom grid line and the cell's padding.
            const QTextFrameFormat root = probe->rootFrame()->frameFormat();
            const QTextTableFormat tf = table->format();
            auto rounded = [](double px) { return roundFixed64(toFixed64(px)); };
            const int border = rounded(tf.border());
            const int tableMargin = rounded(root.bottomMargin()) + rounded(root.border()) + rounded(root.padding()) +
                                    rounded(tf.topMargin()) + border + rounded(tf.padding());
            cellBottomMargin = tableMargin + roundFixed64(half);
            rowBottomLimit = pageHeight - tableMargin - border;
        }
        // The row placed here must land where the document put it.
        if (!measure(top.looks, row, measured)) return false;
        boxes.clear();
        for (const MeasuredCell& m : measured) boxes.push_back(m.box);
        const int height = plainRowHeight(top.looks, boxes);
        const PlainColumnLook& look0 = top.looks[0];
        const int firstRow = toFixed64(layout.blockBoundingRect(blocks[0]).top()) - look0.padTop -
                             (height - boxes[0].contentHeight - look0.padTop - look0.padBottom) / 2;
        placePlainRow(top.looks, boxes, firstRow, height, cellTops);
        for (int c = 0; c < columns; ++c) {
            const QRectF rect = layout.blockBoundingRect(blocks[size_t(c)]);
            if (rect.top() != cellTops[size_t(c)] || (!changed[size_t(c)] && rect.height() != boxes[size_t(c)].height))
                return false;
        }
        top.firstRow = firstRow;
        // The top drawn: its columns as wide as the probe's.
        top.doc = emptyDocument(bodyPx);
        top.doc->setHtml(html(false));
        QTextTable* drawn = firstTableOf(*top.doc);
        if (!drawn || !takeOverGrid(*drawn)) return false;
        QTextTableFormat fixed = drawn->format();
        fixed.setColumnWidthConstraints(widths);
        top.widths = widths;
        drawn->setFormat(fixed);
        if (top.doc->pageCount() != 1 || drawn->rows() != header) return false;
        QAbstractTextDocumentLayout& drawnLayout = *top.doc->documentLayout();
        for (int r = 0; r < header; ++r)
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell a = table->cellAt(r, c), b = drawn->cellAt(r, c);
                if (!a.isValid() || !b.isValid() ||
                    layout.blockBoundingRect(probe->findBlock(a.firstPosition())) !=
                        drawnLayout.blockBoundingRect(top.doc->findBlock(b.firstPosition())))
                    return false;
            }
        return true;
    };
    QHash<quint64, std::shared_ptr<Top>> tops[2];
    auto topFor = [&](bool first, quint64 pictures) -> std::shared_ptr<Top> {
        std::shared_ptr<Top>& top = tops[first ? 1 : 0][pictures];
        if (!top) {
            auto made = std::make_shared<Top>();
            if (!readTop(first, pictures, *made)) return nullptr;
            top = made;
        }
        return top;
    };

    struct PlacedRow {
        int top = 0;
        int height = 0;
        std::vector<MeasuredCell> cells;
    };

    // Whether the document stretches a page's last row (row, placed at
    // last) down to the page's end when none of the next row's first lines
    // stay on the page: a document of the page's top, a blank row as tall
    // as the page's rows before the last, the last row and the next is
    // asked. None when it places them neither way.
    const QString spacerName = QStringLiteral("report:spacer");
    const QImage spacerImage = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        return image;
    }();
    // The answer depends on where the rows go down the page and on their
    // cells' lines: rows placed alike below the same page top share it.
    QHash<QByteArray, bool> stretchAnswers;
    int spacerLess = -1; // px: how much shorter than the rows it stands for the blank row's picture is
    auto stretchesLastRow = [&](const Top& top, bool first, int row, const PlacedRow& last,
                                const std::vector<PlainCellBox>& nextBoxes) -> std::optional<bool> {
        if (row + 1 >= total) return std::nullopt;
        std::vector<PlainCellBox> lastBoxes;
        for (const MeasuredCell& m : last.cells) lastBoxes.push_back(m.box);
        QByteArray key;
        {
            std::vector<qint64> parts{first, top.firstRow, qint64(std::llround(top.end * 64)), last.top, last.height};
            for (const std::vector<PlainCellBox>* list : {static_cast<const std::vector<PlainCellBox>*>(&lastBoxes), &nextBoxes})
                for (const PlainCellBox& b : *list) {
                    parts.push_back(b.contentHeight);
                    parts.push_back(b.firstLine);
                    parts.push_back(qint64(std::llround(b.height * 64)));
                }
            key = QByteArray(reinterpret_cast<const char*>(parts.data()), qsizetype(parts.size() * sizeof(qint64)));
        }
        if (const auto known = stretchAnswers.constFind(key); known != stretchAnswers.cend()) return *known;
        std::vector<double> natural, stretched;
        placePlainRow(top.looks, lastBoxes, last.top, last.height, natural);
        placePlainRow(top.looks, lastBoxes, last.top, rowBottomLimit - last.top, stretched);
        // The blank row's picture makes it as tall as the rows it stands for.
        const int before = (last.top - top.firstRow) / 64;
        int spacer = last.top > top.firstRow ? std::max(1, before - std::max(0, spacerLess)) : 0;
        // The tops of the cells of the rows after the blank one.
        auto cellTopsOf = [&](bool withNext, std::vector<double>& lastTops, std::vector<double>& nextTops) -> bool {
            QString h = t.pageStart;
            if (first) h += t.firstPage;
            h += t.tableStart;
            if (spacer > 0) {
                h += QStringLiteral("<tr>");
                for (int c = 0; c < columns; ++c)
                    h += c == 0 ? QStringLiteral("<td style=\"padding:0px;\"><img src=\"%1\" width=\"1\" height=\"%2\"></td>")
                                      .arg(spacerName)
                                      .arg(spacer)
                                : QStringLiteral("<td style=\"padding:0px;\"></td>");
                h += QStringLiteral("</tr>");
            }
            h += t.rows[row];
            if (withNext) h += t.rows[row + 1];
            h += t.pageEnd;
            std::unique_ptr<QTextDocument> doc = emptyDocument(bodyPx);
            doc->addResource(QTextDocument::ImageResource, QUrl(spacerName), QVariant(spacerImage));
            doc->setHtml(h);
            QTextTable* table = firstTableOf(*doc);
            if (!table || !takeOverGrid(*table) || table->columns() != columns) return false;
            QTextTableFormat fixed = table->format();
            fixed.setColumnWidthConstraints(top.widths);
            table->setFormat(fixed);
            const int header = std::max(0, table->format().headerRowCount());
            const int lastIndex = header + (spacer > 0 ? 1 : 0);
            if (table->rows() != lastIndex + (withNext ? 2 : 1)) return false;
            doc->pageCount();
            QAbstractTextDocumentLayout& layout = *doc->documentLayout();
            auto tops = [&](int r, std::vector<double>& out) {
                out.clear();
                for (int c = 0; c < columns; ++c)
                    out.push_back(layout.blockBoundingRect(doc->findBlock(table->cellAt(r, c).firstPosition())).top());
            };
            tops(lastIndex, lastTops);
            if (withNext) tops(lastIndex + 1, nextTops);
            return true;
        };
        std::vector<double> lastTops, nextTops;
        // The blank row is made as tall as it must be for the last row to
        // begin where it does on the page: found with the last row alone
        // the first time, after which the blank row's height follows its
        // picture's pixel for pixel.
        if (spacerLess < 0 || spacer == 0) {
            for (int attempt = 0;; ++attempt) {
                if (attempt == 4 || !cellTopsOf(false, lastTops, nextTops)) return std::nullopt;
                if (lastTops == natural) break;
                const int shift = int(std::lround(natural[0] - lastTops[0]));
                if (spacer == 0 || shift == 0 || spacer + shift < 1) return std::nullopt;
                spacer += shift;
            }
            if (spacer > 0) spacerLess = before - spacer;
        }
        if (!cellTopsOf(true, lastTops, nextTops)) return std::nullopt;
        for (double next : nextTops)
            if (next < bodyPx.height()) return std::nullopt;
        if (lastTops != natural && lastTops != stretched) return std::nullopt;
        stretchAnswers.insert(key, lastTops == stretched);
        return lastTops == stretched;
    };
    std::vector<PlacedRow> placed;
    int start = 0;
    int lastFit = 0;
    while (start < total) {
        int take = std::min(total - start, lastFit > 0 ? lastFit + 4 : 64);
        for (;;) {
            quint64 pictures = 0;
            for (int r = start; r < start + take; ++r) pictures |= pictureColumns[size_t(r)];
            const std::shared_ptr<Top> top = topFor(start == 0, pictures);
            if (!top) return nullptr;
            const std::vector<PlainColumnLook>& looks = top->looks;
            Pages::Page page;
            page.doc = top->doc;
            page.shown = bodyPx.height();
            placed.clear();
            int y = top->firstRow;
            int next = start;
            for (; next < start + take; ++next) {
                if (!measure(looks, rowCells[next], measured)) return nullptr;
                boxes.clear();
                for (const MeasuredCell& m : measured) boxes.push_back(m.box);
                // The document moves a line that would end in the page's
                // bottom margin to the next page; a row none of whose first
                // lines stay goes there whole.
                bool fits = true;
                // A row beginning below the table's end on the page goes to
                // the next page without stretching the one before it.
                const bool moved = y > rowBottomLimit;
                bool firstLineStays = false;
                for (int c = 0; c < columns; ++c) {
                    const int limit = pageHeight - cellBottomMargin - looks[size_t(c)].padBottom;
                    if (y + looks[size_t(c)].padTop + boxes[size_t(c)].contentHeight > limit) fits = false;
                    if (y + looks[size_t(c)].padTop + boxes[size_t(c)].firstLine <= limit) firstLineStays = true;
                }
                if (!fits) {
                    if (!moved && firstLineStays) {
                        page.shown = std::min(bodyPx.height(), fromFixed64(y) + top->width / 2);
                    } else if (!moved && !placed.empty()) {
                        // Whether the row before it then reaches down to the
                        // page's end depends on more than its place: the
                        // document is asked.
                        const std::optional<bool> stretch = stretchesLastRow(*top, start == 0, next - 1, placed.back(), boxes);
                        if (!stretch) return nullptr;
                        if (*stretch) placed.back().height = rowBottomLimit - placed.back().top;
                    }
                    break;
                }
                PlacedRow row;
                row.top = y;
                row.height = plainRowHeight(looks, boxes);
                row.cells = measured;
                y += row.height;
                placed.push_back(std::move(row));
            }
            const int fit = int(placed.size());
            if (fit == take && start + take < total) {
                take = std::min(total - start, take * 2);
                continue;
            }
            // A row taller than a page is left to the document.
            if (fit == 0) return nullptr;
            Pages::Grid grid;
            grid.colour = top->colour;
            grid.width = top->width;
            grid.columns = top->columns;
            grid.rows = top->edges;
            double end = top->end;
            for (const PlacedRow& row : placed) {
                boxes.clear();
                for (const MeasuredCell& m : row.cells) boxes.push_back(m.box);
                placePlainRow(looks, boxes, row.top, row.height, cellTops);
                RowExtent e{std::numeric_limits<double>::max(), 0, std::numeric_limits<double>::lowest()};
                for (int c = 0; c < columns; ++c) {
                    const MeasuredCell& m = row.cells[size_t(c)];
                    const PlainColumnLook& look = looks[size_t(c)];
                    e.top = std::min(e.top, cellTops[size_t(c)] - look.cssTop);
                    e.boxBottom = std::max(e.boxBottom, cellTops[size_t(c)] + m.box.height + look.cssBottom);
                    Pages::Cell cell;
                    cell.at = QPointF(look.x, cellTops[size_t(c)]);
                    if (m.text) {
                        cell.text = m.text;
                    } else {
                        const Qt::Alignment align = look.option.alignment() & Qt::AlignHorizontal_Mask;
                        // A picture wider than its line widens the line.
                        const int room = std::max(0, toFixed64(look.lineWidth) - toFixed64(m.pictureSize.width()));
                        const int x = align & Qt::AlignHCenter ? room / 2 : align & Qt::AlignRight ? room : 0;
                        cell.picture = m.picture;
                        cell.pictureRect = QRectF(QPointF(look.x + fromFixed64(x), cellTops[size_t(c)]), m.pictureSize);
                    }
                    page.cells.push_back(std::move(cell));
                }
                const double rowTop = grid.rows.empty() ? e.top : end + grid.width;
                grid.rows.push_back(rowTop);
                end = e.boxBottom + (e.top - rowTop);
            }
            grid.rows.push_back(end + grid.width);
            page.grid = std::move(grid);
            laid->list.push_back(std::move(page));
            start += fit;
            lastFit = fit;
            break;
        }
        if (progress && !progress(start, total)) {
            cancelled = true;
            return nullptr;
        }
    }
    return laid;
}

bool Report::print(QPagedPaintDevice* device, const Progress& progress, const Progress& pageProgress) const
{
    if (!device) return false;
    device->setPageLayout(QPageLayout(pageSize_, QPageLayout::Portrait, margins_, QPageLayout::Millimeter));
    bool stopped = false;
    const Progress pages = pageProgress ? Progress([&](int done, int total) {
        stopped = !pageProgress(done, total);
        return !stopped;
    })
                                        : Progress();
    if (paint(device, progress, pages, true)) return true;
    auto* printer = dynamic_cast<QPrinter*>(device);
    if (stopped && printer && printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        QFile::remove(printer->outputFileName());
    return false;
}

bool Report::paint(QPagedPaintDevice* device, const Progress& progress, const Progress& pageProgress, bool abortOnStop) const
{
    // The page as the device has it (the preview's page setup may change it).
    const QSizeF page = bodyOfDevice(device);
    const std::shared_ptr<const Pages> laid = pages(page, progress);
    if (!laid) return false;
    QPainter p;
    if (!p.begin(device)) return false;
    // The document's page is the device's paintable area.
    p.scale(device->width() / page.width(), device->height() / page.height());
    const int pageTotal = int(laid->list.size());
    for (size_t i = 0; i < laid->list.size(); ++i) {
        // Told each page: a long report is drawn in steps the caller can stop.
        if (pageProgress && !pageProgress(int(i), pageTotal)) {
            // A print job stopped part way is withdrawn where the printer can.
            if (auto* printer = dynamic_cast<QPrinter*>(device); printer && abortOnStop) printer->abort();
            p.end();
            return false;
        }
        if (i > 0 && !device->newPage()) return false;
        const Pages::Page& one = laid->list[i];
        p.save();
        p.translate(0, -one.index * page.height());
        const double top = one.index * page.height();
        const QRectF view(0, top, page.width(), page.height());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = view;
        if (one.shown < page.height()) {
            // The rows left for the next page are laid out below: their
            // lines, which begin below the row's top, are not drawn at all
            // (nor written into a PDF); the grid is cut at the row's top,
            // keeping the line that closes the page's last row.
            p.setClipRect(QRectF(0, top, page.width(), one.shown + 1));
            ctx.clip = QRectF(0, top, page.width(), one.shown - 0.5);
        } else {
            p.setClipRect(view);
        }
        ctx.palette.setColor(QPalette::Text, Qt::black);
        one.doc->documentLayout()->draw(&p, ctx);
        if (!one.cells.empty()) {
            p.setPen(ctx.palette.color(QPalette::Text));
            for (const Pages::Cell& cell : one.cells) {
                if (cell.text) {
                    cell.text->draw(&p, cell.at);
                } else if (cell.picture >= 0) {
                    const QPixmap& picture = laid->pictures[size_t(cell.picture)];
                    p.drawPixmap(cell.pictureRect, picture, QRectF(picture.rect()));
                }
            }
        }
        if (one.grid && one.grid->columns.size() >= 2 && one.grid->rows.size() >= 2) {
            // As the document draws a collapsed grid: the line before an
            // edge (a row's or a column's first) is centred a width before
            // it, the line after the last column centred on its edge.
            const Pages::Grid& g = *one.grid;
            const double w = g.width;
            auto lineBefore = [w](double edge) { return edge - 1.5 * w; };
            const double left = lineBefore(g.columns.front()), right = g.columns.back() + 0.5 * w;
            const double top = lineBefore(g.rows.front()), bottom = lineBefore(g.rows.back()) + w;
            for (double row : g.rows) p.fillRect(QRectF(left, lineBefore(row), right - left, w), g.colour);
            for (size_t c = 0; c + 1 < g.columns.size(); ++c)
                p.fillRect(QRectF(lineBefore(g.columns[c]), top, w, bottom - top), g.colour);
            p.fillRect(QRectF(right - w, top, w, bottom - top), g.colour);
        }
        p.restore();
    }
    return p.end();
}

bool Report::savePdf(const QString& path, QString* error, const Progress& progress) const
{
    {
        // QPdfWriter only warns when its file cannot be opened.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (error) *error = probe.errorString();
            return false;
        }
    }
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setTitle(title_);
    writer.setCreator(QStringLiteral("墨舟"));
    bool cancelled = false;
    const Progress watched = progress ? Progress([&](int done, int total) {
        cancelled = !progress(done, total);
        return !cancelled;
    })
                                      : Progress();
    if (!print(&writer, watched)) {
        if (cancelled) {
            if (error) error->clear();
            QFile::remove(path);
        } else if (error) {
            *error = QStringLiteral("cannot paint on the PDF file");
        }
        return false;
    }
    return true;
}

void Report::setFirstPageClick(const QRectF& regionMm, ClickHandler handler)
{
    clickRegion_ = regionMm;
    clickHandler_ = std::move(handler);
}

QPrintPreviewDialog* Report::preview(QWidget* parent, const Progress& progress, const DrawProgress& drawing) const
{
    auto copy = std::make_shared<Report>(*this);
    auto* dialog = new QPrintPreviewDialog(parent);
    dialog->printer()->setPageLayout(QPageLayout(pageSize_, QPageLayout::Portrait, margins_, QPageLayout::Millimeter));
    // Laid out before the preview opens; its drawings then reuse the pages.
    if (!copy->pages(bodyOfDevice(dialog->printer()), progress)) {
        delete dialog;
        return nullptr;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (parent) dialog->setWindowModality(Qt::WindowModal);
    if (!title_.isEmpty()) dialog->setWindowTitle(title_);
    // Every drawing of the pages (the first as the preview opens, then after
    // a page setup or a title change) reports its steps; one the user stops
    // closes the preview rather than show part of the report.
    auto stopped = std::make_shared<bool>(false);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [copy, drawing, stopped, dialog](QPrinter* printer) {
                         const Progress told = drawing ? drawing(dialog) : Progress();
                         bool stop = false;
                         const Progress steps = told ? Progress([&told, &stop](int done, int total) {
                             stop = !told(done, total);
                             return !stop;
                         })
                                                     : Progress();
                         copy->paint(printer, steps, steps);
                         if (!stop) return;
                         *stopped = true;
                         QTimer::singleShot(0, dialog, &QWidget::close);
                     });
    if (auto* widget = dialog->findChild<QPrintPreviewWidget*>()) {
        widget->setZoomMode(QPrintPreviewWidget::CustomZoom);
        widget->setZoomFactor(1.0);
        auto* view = widget->findChild<QGraphicsView*>();
        if (view && clickHandler_) {
            auto* filter = new PreviewClickFilter(dialog, widget, view, copy, clickHandler_);
            view->viewport()->installEventFilter(filter);
        }
    }
    dialog->open();
    if (*stopped) {
        // Stopped while the preview opened: nothing is shown.
        delete dialog;
        return nullptr;
    }
    return dialog;
}
