#pragma once
// Printed reports: an HTML document laid out on a page of a given size and
// margins, shown in a print preview, sent to a printer or written as PDF.
//
// The HTML is measured in CSS pixels at 96 per inch: a page's usable width
// is Report::mmToPx(page width - left and right margins). Pictures the HTML
// names (<img src="name">) are added with addImage. A report is a plain
// value; the preview works on its own copy.
//
// A report that is one long table (setTable) is laid out a page at a time:
// each page is a small document of its own holding the table's header and
// the rows that fit, so the work grows with the rows. The pages laid out
// for a page size are kept, so printing or drawing the preview again lays
// nothing out anew. A table whose grid is one solid collapsed line has the
// grid drawn by the report where the document would draw it (the document
// spends most of its drawing on such a grid's cell edges); each page's grid
// ends with a line below its last row.
//
// A long table whose rows are plain (each cell one run of text in one look,
// or one picture) can hand its rows over as cells too. The report then lays
// out only the page's top (title and header) as a document and measures and
// paints the rows itself, where the document would place them: the same
// cell boxes, lines, page breaks and grid, without a document per page.
// Where a row goes to the next page, whether the row before it reaches
// down to the page's end is asked of a small document of those two rows
// below the page's top. Rows it cannot place that way for certain (a word
// wider than its column, a row taller than a page, a text left to the
// row's HTML that the document makes into more than one paragraph, into
// nothing or into control characters) make it lay the pages out as
// documents.
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPrinter;
class QPrintPreviewDialog;
class QTextDocument;
class QWidget;
struct ReportPages;

class Report {
public:
    Report();

    void setHtml(const QString& html);
    // The whole report's HTML (a table report's parts joined).
    QString html() const;
    void addImage(const QString& name, const QImage& image);

    // The parts of a report that is one long table; html() is them joined
    // in this order.
    struct Table {
        QString pageStart;  // opens every page (<html>, <head>, <body>)
        QString firstPage;  // on the first page only, before the table (the title)
        QString tableStart; // the table's tag and its header (<thead>), repeated on every page
        QStringList rows;   // one <tr> each
        QString pageEnd;    // closes the table and the page

        // The rows once more as plain cells, one list per row (or none).
        // Each row's cells take the look of the first row's (alignment,
        // padding), as the rows' HTML gives them; a cell holds what the
        // document makes of its HTML. A text whose HTML the document
        // changes in ways not worth following (white space other than
        // blanks, line breaks, control characters) can be left for the
        // report to read from a document of its row's HTML (textFromRow).
        struct Cell {
            QString text;           // the cell's text (a no-break space for an empty cell)
            QTextCharFormat format; // the text's look; an unset format draws in the text colour
            QString image;          // a picture added with addImage, shown instead of the text
            QSizeF imageSize;       // the picture's size in CSS pixels
            bool textFromRow = false; // the text is what the document makes of the row's HTML of this cell
        };
        QList<QList<Cell>> cells;
    };
    void setTable(Table table);

    // A report that is a long run of paragraphs (a list of lines under
    // headings) handed over in parts; html() is them joined in this order.
    // Its document is read and laid out in steps, a run of paragraphs at a
    // time, and makes the same pages as its whole HTML read at once.
    struct Flow {
        QString pageStart;  // opens the page (<html>, <head>, <body>)
        QStringList blocks; // the paragraphs, each a whole top-level block (<p>...</p>)
        QString pageEnd;    // closes the page
    };
    void setFlow(Flow flow);

    // Told the rows laid out so far and their number while a table report is
    // laid out (for a flow: its paragraphs read, then laid out, of twice
    // their number); the work stops, nothing printed or shown, when it
    // answers false.
    using Progress = std::function<bool(int done, int total)>;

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

    // The whole report as one document laid out page by page.
    std::unique_ptr<QTextDocument> document() const;
    // The number of pages printing makes.
    int pageCount() const;

    // Prints on a printer or PDF writer, setting its page size and margins;
    // progress is told the rows laid out (before anything is painted),
    // pageProgress each page before it is painted. False when nothing could
    // be painted on it or the work was cancelled. Stopped while its pages
    // are painted, a printer's job is aborted where the printer can, and a
    // file a printer was writing is removed.
    bool print(QPagedPaintDevice* device, const Progress& progress = {}, const Progress& pageProgress = {}) const;
    // Writes the report as a PDF file (created or replaced). False, with the
    // reason in error, when the file cannot be written; false with an empty
    // error when the work was cancelled (the file is then removed).
    bool savePdf(const QString& path, QString* error = nullptr, const Progress& progress = {}) const;

    // A click into a region of the first page of the preview (millimetres
    // from the paper's top-left corner) runs the handler on the preview's
    // copy of the report; when it returns true the preview is drawn anew.
    using ClickHandler = std::function<bool(Report& report, QWidget* preview)>;
    void setFirstPageClick(const QRectF& regionMm, ClickHandler handler);
    const QRectF& firstPageClickRegion() const { return clickRegion_; }

    // Makes the progress of one drawing of the preview's pages, given the
    // preview window (to show a progress above it); called at the start of
    // each drawing, the progress it returns lives as long as that drawing.
    using DrawProgress = std::function<Progress(QWidget* preview)>;

    // Opens the print preview, window-modal above parent, at 100 % with the
    // print, zoom, page setup and page buttons; it frees itself when closed.
    // The pages are laid out before it opens (progress) and drawn into it
    // as it opens and after each page setup (drawing): nothing opens (null)
    // when either is stopped as it opens, and a later drawing that is
    // stopped closes the preview.
    QPrintPreviewDialog* preview(QWidget* parent, const Progress& progress = {}, const DrawProgress& drawing = {}) const;

private:
    // Lays the pages out (ReportLayout, PlainRowsLayout): reads the parts,
    // the pictures and the documents of the report's look.
    friend class ReportLayout;
    std::unique_ptr<QTextDocument> document(const QSizeF& bodyPx) const;
    std::unique_ptr<QTextDocument> emptyDocument(const QSizeF& bodyPx) const;
    // The pages for a page body (CSS pixels): the kept ones when they were
    // laid out for the same body, else laid out now. Null when cancelled.
    std::shared_ptr<const ReportPages> pages(const QSizeF& bodyPx, const Progress& progress) const;
    // Paints on the device with the page layout it has: progress is told
    // the rows laid out, pageProgress (the preview's drawing) each page drawn.
    // abortOnStop: a printer's job stopped part way is aborted.
    bool paint(QPagedPaintDevice* device, const Progress& progress, const Progress& pageProgress = {},
               bool abortOnStop = false) const;
    // Frees a report the preview held: the pages of a long report go a
    // slice at a time over turns of the event loop, so closing the preview
    // never stops the window for long.
    static void releaseInSlices(Report* report);

    QString html_;
    std::optional<Table> table_;
    std::optional<Flow> flow_;
    mutable std::shared_ptr<const ReportPages> pages_; // the last pages laid out
    QHash<QString, QImage> images_;
    QPageSize pageSize_;
    QMarginsF margins_;
    QString title_;
    QRectF clickRegion_;
    ClickHandler clickHandler_;
};
