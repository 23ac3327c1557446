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

std::unique_ptr<QTextDocument> Report::document() const { return document(QSizeF(bodyWidthPx(), bodyHeightPx())); }

std::unique_ptr<QTextDocument> Report::document(const QSizeF& bodyPx) const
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
    doc->setHtml(html_);
    doc->setPageSize(bodyPx);
    return doc;
}

int Report::pageCount() const { return document()->pageCount(); }

bool Report::print(QPagedPaintDevice* device) const
{
    if (!device) return false;
    device->setPageLayout(QPageLayout(pageSize_, QPageLayout::Portrait, margins_, QPageLayout::Millimeter));
    return paint(device);
}

bool Report::paint(QPagedPaintDevice* device) const
{
    // The page as the device has it (the preview's page setup may change it).
    const QSizeF bodyMm = device->pageLayout().paintRect(QPageLayout::Millimeter).size();
    const std::unique_ptr<QTextDocument> doc = document(QSizeF(mmToPx(bodyMm.width()), mmToPx(bodyMm.height())));
    QPainter p;
    if (!p.begin(device)) return false;
    // The document's page is the device's paintable area.
    const QSizeF page = doc->pageSize();
    p.scale(device->width() / page.width(), device->height() / page.height());
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const int pages = doc->pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !device->newPage()) return false;
        p.save();
        p.translate(0, -i * page.height());
        const QRectF view(0, i * page.height(), page.width(), page.height());
        p.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = view;
        ctx.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&p, ctx);
        p.restore();
    }
    return p.end();
}

bool Report::savePdf(const QString& path, QString* error) const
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
    if (!print(&writer)) {
        if (error) *error = QStringLiteral("cannot paint on the PDF file");
        return false;
    }
    return true;
}

void Report::setFirstPageClick(const QRectF& regionMm, ClickHandler handler)
{
    clickRegion_ = regionMm;
    clickHandler_ = std::move(handler);
}

QPrintPreviewDialog* Report::preview(QWidget* parent) const
{
    auto copy = std::make_shared<Report>(*this);
    auto* dialog = new QPrintPreviewDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (parent) dialog->setWindowModality(Qt::WindowModal);
    if (!title_.isEmpty()) dialog->setWindowTitle(title_);
    dialog->printer()->setPageLayout(QPageLayout(pageSize_, QPageLayout::Portrait, margins_, QPageLayout::Millimeter));
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [copy](QPrinter* printer) { copy->paint(printer); });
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
