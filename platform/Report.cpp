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
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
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
    struct Page {
        std::shared_ptr<QTextDocument> doc;
        int index = 0;      // the page of doc
        double shown = 0;   // how much of that page is drawn, from its top
        std::optional<Grid> grid;
    };
    std::vector<Page> list;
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
    pages_.reset();
}

QString Report::html() const
{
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
    } else {
        auto whole = std::make_shared<Pages>();
        whole->body = bodyPx;
        std::shared_ptr<QTextDocument> doc = document(bodyPx);
        for (int i = 0, n = doc->pageCount(); i < n; ++i) whole->list.push_back({doc, i, bodyPx.height(), std::nullopt});
        laid = whole;
    }
    if (laid) pages_ = laid;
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
                for (int i = 0, n = doc->pageCount(); i < n; ++i) laid->list.push_back({doc, i, bodyPx.height(), std::nullopt});
                break;
            }
            QTextTable* table = firstTableOf(*doc);
            const auto gridLook = table ? takeOverGrid(*table) : std::nullopt;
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
                    const double top = edges.empty() ? e.top : end + gridLook->second;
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
                    grid->width = gridLook->second;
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
            laid->list.push_back({doc, 0, shown, grid});
            start += fit;
            lastFit = fit;
            break;
        }
        if (progress && !progress(start, total)) return nullptr;
    } while (start < total);
    return laid;
}

bool Report::print(QPagedPaintDevice* device, const Progress& progress) const
{
    if (!device) return false;
    device->setPageLayout(QPageLayout(pageSize_, QPageLayout::Portrait, margins_, QPageLayout::Millimeter));
    return paint(device, progress);
}

bool Report::paint(QPagedPaintDevice* device, const Progress& progress) const
{
    // The page as the device has it (the preview's page setup may change it).
    const QSizeF page = bodyOfDevice(device);
    const std::shared_ptr<const Pages> laid = pages(page, progress);
    if (!laid) return false;
    QPainter p;
    if (!p.begin(device)) return false;
    // The document's page is the device's paintable area.
    p.scale(device->width() / page.width(), device->height() / page.height());
    for (size_t i = 0; i < laid->list.size(); ++i) {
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

QPrintPreviewDialog* Report::preview(QWidget* parent, const Progress& progress) const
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
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [copy](QPrinter* printer) { copy->paint(printer, {}); });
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
    return dialog;
}
