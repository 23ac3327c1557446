#include "platform/ReportLayout.h"

#include "platform/PlainRowsLayout.h"
#include "platform/ReportTableGeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <algorithm>

using Geometry = ReportTableGeometry;

ReportLayout::ReportLayout(const Report& report, const QSizeF& bodyPx, const Report::Progress& progress)
    : report_(report), body_(bodyPx), progress_(progress)
{
}

std::shared_ptr<const ReportPages> ReportLayout::run() const
{
    if (report_.table_) return tablePages();
    if (report_.flow_) return flowPages();
    return wholePages(report_.document(body_));
}

std::shared_ptr<ReportPages> ReportLayout::wholePages(const std::shared_ptr<QTextDocument>& doc) const
{
    auto laid = std::make_shared<ReportPages>();
    laid->body = body_;
    for (int i = 0, n = doc->pageCount(); i < n; ++i) laid->list.push_back({doc, i, body_.height(), std::nullopt, {}});
    return laid;
}

std::shared_ptr<const ReportPages> ReportLayout::flowPages() const
{
    // One document, as the whole HTML would make it: the first run of
    // paragraphs read as the document's HTML, each further run read on its
    // own and appended as a new block of its first paragraph's formats
    // followed by the rest of it. No layout exists while it is read; the
    // layout, made afterwards, is pushed forward a run at a time (the
    // document lays out lazily up to the block asked about).
    constexpr int kRun = 256;
    const Report::Flow& flow = *report_.flow_;
    const Report::Progress& progress = progress_;
    const QStringList& blocks = flow.blocks;
    const int count = int(blocks.size());
    const int total = 2 * count;
    if (progress && !progress(0, total)) return nullptr;
    std::shared_ptr<QTextDocument> doc = emptyDocument();
    auto runHtml = [&](int from, int to) {
        QString h = flow.pageStart;
        for (int i = from; i < to; ++i) h += blocks[i];
        return h + flow.pageEnd;
    };
    const int first = std::min(count, kRun);
    doc->setHtml(runHtml(0, first));
    for (int from = first; from < count; from += kRun) {
        if (progress && !progress(from, total)) return nullptr;
        const int to = std::min(count, from + kRun);
        std::unique_ptr<QTextDocument> part = emptyDocument();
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
    std::shared_ptr<const ReportPages> laid = wholePages(doc);
    if (progress && !progress(total, total)) return nullptr;
    return laid;
}

std::shared_ptr<const ReportPages> ReportLayout::tablePages() const
{
    // Each page is a document of the page's parts and a run of rows (see
    // tablePage). A run is a few rows more than the last page held (pages
    // hold about as many) and doubles when they all fit.
    if (!table().cells.isEmpty()) {
        bool cancelled = false;
        if (std::shared_ptr<const ReportPages> plain = PlainRowsLayout(*this, progress_).run(cancelled)) return plain;
        if (cancelled) return nullptr;
    }
    auto laid = std::make_shared<ReportPages>();
    laid->body = body_;
    const int total = int(table().rows.size());
    if (progress_ && !progress_(0, total)) return nullptr;
    int start = 0;
    int lastFit = 0;
    do {
        const int fit = tablePage(*laid, start, std::min(total - start, lastFit > 0 ? lastFit + 4 : 64));
        start += fit;
        lastFit = fit;
        if (progress_ && !progress_(start, total)) return nullptr;
    } while (start < total);
    return laid;
}

int ReportLayout::tablePage(ReportPages& laid, int start, int take) const
{
    // The page's document is laid out on the page's size: the rows whose
    // text ends on its first page are the page's, drawn down to the top of
    // the first row that does not fit, which starts the next page whole
    // (laying the page out again without it would cost as much as the page).
    const Report::Table& t = table();
    const QStringList& rows = t.rows;
    const int total = int(rows.size());
    const bool firstPage = start == 0;
    const QSizeF& bodyPx = body_;
    for (;;) {
        QString h = t.pageStart;
        if (firstPage) h += t.firstPage;
        h += t.tableStart;
        for (int i = start; i < start + take; ++i) h += rows[i];
        h += t.pageEnd;
        std::shared_ptr<QTextDocument> doc = emptyDocument();
        doc->setHtml(h);
        if (take == 0) {
            // No rows: the pages of the parts alone.
            for (int i = 0, n = doc->pageCount(); i < n; ++i) laid.list.push_back({doc, i, bodyPx.height(), std::nullopt, {}});
            return 0;
        }
        QTextTable* table = Geometry::firstTable(*doc);
        const auto gridLook = table ? Geometry::takeOverGrid(*table) : std::nullopt;
        const double gridWidth = gridLook ? gridLook->second : 0;
        doc->pageCount(); // lays it all out
        int fit = 0;
        double shown = bodyPx.height();
        std::optional<ReportPages::Grid> grid;
        if (table) {
            const int header = std::max(0, table->format().headerRowCount());
            QAbstractTextDocumentLayout& layout = *doc->documentLayout();
            // Where the page's rows begin, and where the last ends. A row
            // the layout made taller (the last before a page break) has
            // its cells' contents centred in it: as much room below as
            // above them.
            std::vector<double> edges;
            double end = 0;
            auto addRow = [&](const Geometry::RowExtent& e) {
                const double top = edges.empty() ? e.top : end + gridWidth;
                edges.push_back(top);
                end = e.boxBottom + (e.top - top);
            };
            for (int r = 0; r < header; ++r)
                if (gridLook) addRow(Geometry::rowExtent(layout, *table, r));
            for (int r = header; r < table->rows() && r - header < take; ++r) {
                const Geometry::RowExtent e = Geometry::rowExtent(layout, *table, r);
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
                grid->columns = Geometry::columnEdges(layout, *table);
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
        laid.list.push_back({doc, 0, shown, grid, {}});
        return fit;
    }
}
