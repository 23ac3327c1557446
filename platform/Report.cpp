#include "platform/Report.h"
#include "platform/PreviewBounds.h"

#include "platform/ReportLayout.h"
#include "platform/ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QCoreApplication>
#include <QElapsedTimer>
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
#include <QUrl>
#include <algorithm>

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

// The page body of a device in CSS pixels.
QSizeF bodyOfDevice(const QPagedPaintDevice* device)
{
    const QSizeF mm = device->pageLayout().paintRect(QPageLayout::Millimeter).size();
    return QSizeF(Report::mmToPx(mm.width()), Report::mmToPx(mm.height()));
}

// The preview lays out and draws every page its view shows at once, in
// one stop of the window: a long report's preview shows no more pages than
// that stop allows. Its view of all pages is not offered, and zooming out
// stops where about a screenful of pages shows.
void boundPreviewOfManyPages(QPrintPreviewDialog* dialog, QPrintPreviewWidget* widget)
{
    if (auto* overview = dialog->findChild<QAction*>(QStringLiteral("overviewModeAction"))) {
        overview->setEnabled(false);
        overview->setToolTip(QStringLiteral("页数过多，不显示所有页"));
    }
    const auto bound = [widget] {
        if (widget->viewMode() == QPrintPreviewWidget::AllPagesView)
            widget->setViewMode(QPrintPreviewWidget::SinglePageView);
        if (widget->zoomFactor() < kPreviewLeastZoom) {
            widget->setZoomMode(QPrintPreviewWidget::CustomZoom);
            widget->setZoomFactor(kPreviewLeastZoom);
        }
    };
    QObject::connect(widget, &QPrintPreviewWidget::previewChanged, widget, bound);
    // The dialog's own commands (zoom out, fit, the modes) run first, then
    // the bound.
    for (QAction* a : dialog->findChildren<QAction*>()) QObject::connect(a, &QAction::triggered, widget, bound);
    for (QComboBox* box : dialog->findChildren<QComboBox*>())
        if (QLineEdit* edit = box->lineEdit()) QObject::connect(edit, &QLineEdit::editingFinished, widget, bound);
}

} // namespace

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
    const std::shared_ptr<const ReportPages> laid = pages(QSizeF(bodyWidthPx(), bodyHeightPx()), {});
    return laid ? int(laid->list.size()) : 0;
}

std::shared_ptr<const ReportPages> Report::pages(const QSizeF& bodyPx, const Progress& progress) const
{
    if (pages_ && pages_->body == bodyPx) return pages_;
    std::shared_ptr<const ReportPages> laid = ReportLayout(*this, bodyPx, progress).run();
    if (laid) pages_ = laid;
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
    const std::shared_ptr<const ReportPages> laid = pages(page, progress);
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
        const ReportPages::Page& one = laid->list[i];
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
            for (const ReportPages::Cell& cell : one.cells) {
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
            const ReportPages::Grid& g = *one.grid;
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

namespace {
// Pages a report no longer needs, freed from the last a slice at a time.
class ReportPagesRelease : public QObject {
public:
    explicit ReportPagesRelease(std::shared_ptr<const ReportPages> pages) : QObject(qApp), pages_(std::move(pages))
    {
        setObjectName(QStringLiteral("reportPagesRelease"));
        QTimer::singleShot(0, this, [this] { step(); });
    }

private:
    void step()
    {
        // The last owner: nothing else reads the pages any more.
        auto& list = const_cast<ReportPages&>(*pages_).list;
        QElapsedTimer clock;
        clock.start();
        while (!list.empty() && clock.elapsed() < 50) {
            for (int n = 0; n < 16 && !list.empty(); ++n) list.pop_back();
        }
        if (!list.empty()) {
            QTimer::singleShot(0, this, [this] { step(); });
            return;
        }
        pages_.reset();
        deleteLater();
    }
    std::shared_ptr<const ReportPages> pages_;
};
} // namespace

void Report::releaseInSlices(Report* report)
{
    std::shared_ptr<const ReportPages> pages = std::move(report->pages_);
    delete report;
    // Pages another report still shares go with it.
    if (pages && pages.use_count() == 1 && pages->list.size() > 16 && QCoreApplication::instance())
        new ReportPagesRelease(std::move(pages));
}

QPrintPreviewDialog* Report::preview(QWidget* parent, const Progress& progress, const DrawProgress& drawing) const
{
    auto copy = std::shared_ptr<Report>(new Report(*this), &Report::releaseInSlices);
    auto* dialog = new QPrintPreviewDialog(parent);
    dialog->printer()->setPageLayout(QPageLayout(pageSize_, QPageLayout::Portrait, margins_, QPageLayout::Millimeter));
    // Laid out before the preview opens; its drawings then reuse the pages.
    const std::shared_ptr<const ReportPages> laid = copy->pages(bodyOfDevice(dialog->printer()), progress);
    if (!laid) {
        delete dialog;
        return nullptr;
    }
    const int pageCount = int(laid->list.size());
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
        if (pageCount > kPreviewOverviewPages) boundPreviewOfManyPages(dialog, widget);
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
