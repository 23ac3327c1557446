#pragma once
// Printed reports: an HTML document laid out on a page of a given size and
// margins, shown in a print preview, sent to a printer or written as PDF.
//
// The HTML is measured in CSS pixels at 96 per inch: a page's usable width
// is Report::mmToPx(page width - left and right margins). Pictures the HTML
// names (<img src="name">) are added with addImage. A report is a plain
// value; the preview works on its own copy.
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPrinter;
class QPrintPreviewDialog;
class QTextDocument;
class QWidget;

class Report {
public:
    Report();

    void setHtml(const QString& html) { html_ = html; }
    const QString& html() const { return html_; }
    void addImage(const QString& name, const QImage& image) { images_.insert(name, image); }

    void setPageSize(const QPageSize& size) { pageSize_ = size; }
    const QPageSize& pageSize() const { return pageSize_; }
    // Margins in millimetres.
    void setMargins(const QMarginsF& mm) { margins_ = mm; }
    const QMarginsF& margins() const { return margins_; }
    // The window title of the preview.
    void setTitle(const QString& title) { title_ = title; }

    static double mmToPx(double mm) { return mm * 96.0 / 25.4; }

    // The font of every report, set as the document's default font: a
    // simplified-Chinese font whose character map gives each glyph its
    // ordinary character, so the text of a printed PDF reads back as typed
    // (fonts that also map the Kangxi radicals to the same glyphs make 日 and
    // 止 come back as radicals). The first installed of our choices; the
    // system's default font when none is. Reports name no font family of
    // their own.
    static QString fontFamily();
    // Usable width and height of a page in CSS pixels.
    double bodyWidthPx() const;
    double bodyHeightPx() const;

    // The document laid out page by page.
    std::unique_ptr<QTextDocument> document() const;
    int pageCount() const;

    // Prints on a printer or PDF writer, setting its page size and margins.
    // False when nothing could be painted on it.
    bool print(QPagedPaintDevice* device) const;
    // Writes the report as a PDF file (created or replaced). False, with the
    // reason in error, when the file cannot be written.
    bool savePdf(const QString& path, QString* error = nullptr) const;

    // A click into a region of the first page of the preview (millimetres
    // from the paper's top-left corner) runs the handler on the preview's
    // copy of the report; when it returns true the preview is drawn anew.
    using ClickHandler = std::function<bool(Report& report, QWidget* preview)>;
    void setFirstPageClick(const QRectF& regionMm, ClickHandler handler);
    const QRectF& firstPageClickRegion() const { return clickRegion_; }

    // Opens the print preview, window-modal above parent, at 100 % with the
    // print, zoom, page setup and page buttons; it frees itself when closed.
    QPrintPreviewDialog* preview(QWidget* parent) const;

private:
    std::unique_ptr<QTextDocument> document(const QSizeF& bodyPx) const;
    // Paints on the device with the page layout it has.
    bool paint(QPagedPaintDevice* device) const;

    QString html_;
    QHash<QString, QImage> images_;
    QPageSize pageSize_;
    QMarginsF margins_;
    QString title_;
    QRectF clickRegion_;
    ClickHandler clickHandler_;
};
