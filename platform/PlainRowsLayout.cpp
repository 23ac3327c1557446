/*
 * Lays out a report table page by page without building a document for the rows: a small probe
 * document yields column places, paddings and margins, and the rows are then measured and stacked
 * with integer arithmetic in 64ths of a pixel. run() drives it: takeRows checks the table's shape,
 * readRowTexts fills in texts, topFor gives a page's header and columns, placeRows stacks rows
 * until one does not fit, and finishPage turns them into cells and grid lines. Results are
 * compared with what QTextDocument does, and a mismatch gives up the whole layout. The scratch
 * members measured_, boxes_ and cellTops_ are overwritten by several of these steps.
 */
#include "platform/PlainRowsLayout.h"

#include "platform/ReportLayout.h"
#include "platform/ReportTableGeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

using Geometry = ReportTableGeometry;

PlainRowsLayout::PlainRowsLayout(const ReportLayout& owner, const Report::Progress& progress)
    : owner_(owner), progress_(progress), t_(owner.table()), body_(owner.body())
{
}

// Centres a cell's content, paddings included, in the row's height. With top 0, height 1280,
// content 640 and paddings of 128, the cell takes 896, so its text begins at (1280 - 896) / 2 +
// 128 = 320, which is 5 pixels. placeFirstRow undoes this same sum to find a row's top from its
// text, so the two must change together.
void PlainRowsLayout::placeRow(const std::vector<ColumnLook>& looks, const std::vector<CellBox>& boxes, int top,
                               int height, std::vector<double>& cellTops)
{
    cellTops.resize(boxes.size());
    for (size_t c = 0; c < boxes.size(); ++c) {
        const int cell = boxes[c].contentHeight + looks[c].padTop + looks[c].padBottom;
        cellTops[c] = Geometry::fromFixed64(top + (height - cell) / 2 + looks[c].padTop);
    }
}

// The tallest cell decides, paddings included. The look's paddings already hold half a grid line
// each, so rows stacked by this height leave room for the lines between them.
int PlainRowsLayout::rowHeight(const std::vector<ColumnLook>& looks, const std::vector<CellBox>& boxes)
{
    int h = 0;
    for (size_t c = 0; c < boxes.size(); ++c)
        h = std::max(h, Geometry::roundFixed64(boxes[c].contentHeight + looks[c].padTop + looks[c].padBottom));
    return h;
}

// Copies out just the sizes, which is what the placing arithmetic needs. Clearing keeps the
// vector's memory, so one scratch list can serve row after row.
void PlainRowsLayout::boxesOf(const std::vector<MeasuredCell>& cells, std::vector<CellBox>& out)
{
    out.clear();
    for (const MeasuredCell& m : cells) out.push_back(m.box);
}

// Without a progress callback the work goes on to the end. Needs total_, so takeRows must have run
// before the first call.
bool PlainRowsLayout::keepGoing(int done, bool& cancelled) const
{
    if (progress_ && !progress_(done, total_)) {
        cancelled = true;
        return false;
    }
    return true;
}

// A null result has two meanings: with cancelled true the progress callback stopped the work, with
// cancelled false the table is one this layout cannot reproduce. Nothing half done is returned in
// either case.
std::shared_ptr<const ReportPages> PlainRowsLayout::run(bool& cancelled)
{
    cancelled = false;
    std::vector<int> fromRows;
    if (!takeRows(fromRows)) return nullptr;
    if (!keepGoing(0, cancelled)) return nullptr;
    if (!readRowTexts(fromRows, cancelled)) return nullptr;
    // pageHeight_, laid_ and font_ must be set before the first topFor: reading a top measures its
    // first row, which stores pictures in laid_ and lays texts out in font_, and works out the
    // bottom limits from pageHeight_.
    pageHeight_ = Geometry::toFixed64(body_.height());
    laid_ = std::make_shared<ReportPages>();
    laid_->body = body_;
    font_ = owner_.emptyDocument()->defaultFont();

    std::vector<PlacedRow> placed;
    int start = 0;
    int lastFit = 0;
    while (start < total_) {
        // A guess of how many rows to try, a little more than the last page held, so that the page
        // normally fills within one try. After a page of 40 rows the next one tries 44; the first
        // page tries 64.
        int take = std::min(total_ - start, lastFit > 0 ? lastFit + 4 : 64);
        for (;;) {
            quint64 pictures = 0;
            // The columns that show a picture among the rows tried pick the page's top, since a
            // picture can widen its column and so move the others.
            for (int r = start; r < start + take; ++r) pictures |= pictureColumns_[size_t(r)];
            const std::shared_ptr<Top> top = topFor(start == 0, pictures);
            if (!top) return nullptr;
            ReportPages::Page page;
            page.doc = top->doc;
            page.shown = body_.height();
            if (!placeRows(*top, start, take, page, placed)) return nullptr;
            const int fit = int(placed.size());
            // When the rows tried all fit and more remain, the page may not be full yet. The page
            // is begun again with twice as many, not continued, because the added rows may bring
            // pictures in other columns and with them another top: 44 rows that fit become a try
            // of 88.
            if (fit == take && start + take < total_) {
                take = std::min(total_ - start, take * 2);
                continue;
            }
            // A row taller than a page is left to the document.
            if (fit == 0) return nullptr;
            // placed is filled anew by placeRows for the next page, so the page's cells and grid
            // are made from it before start moves on by the rows that fit.
            finishPage(*top, placed, page);
            laid_->list.push_back(std::move(page));
            start += fit;
            lastFit = fit;
            break;
        }
        if (!keepGoing(start, cancelled)) return nullptr;
    }
    return laid_;
}

// Accepts a table with at least one row and one column, a cell list for each row, and the same
// number of cells in every row. Later steps index rows and columns without checking again.
bool PlainRowsLayout::takeRows(std::vector<int>& fromRows)
{
    total_ = int(t_.rows.size());
    if (total_ == 0 || int(t_.cells.size()) != total_ || t_.cells.front().isEmpty()) return false;
    columns_ = int(t_.cells.front().size());
    // The picture columns of a row are kept as bits of a quint64, one per column, so a 65th column
    // would have no bit.
    if (columns_ > 64) return false;
    pictureColumns_.assign(size_t(total_), 0);
    for (int r = 0; r < total_; ++r) {
        const QList<Cell>& row = t_.cells[r];
        if (row.size() != columns_) return false;
        bool fromRow = false;
        for (int c = 0; c < columns_; ++c) {
            // A cell with a picture counts as a picture even when its text is marked as coming
            // from the row; such a text is not read later either. Pictures in columns 0 and 2 give
            // the mask 5.
            if (!row[c].image.isEmpty()) pictureColumns_[size_t(r)] |= quint64(1) << c;
            else if (row[c].textFromRow) fromRow = true;
        }
        if (fromRow) fromRows.push_back(r);
    }
    return true;
}

// Fills rowCells_, the copy of the cells that the measuring works on; t_.cells itself stays as it
// is. The copy is made even when no row needs reading. With 300 such rows the documents hold 128,
// 128 and 44 of them.
bool PlainRowsLayout::readRowTexts(const std::vector<int>& fromRows, bool& cancelled)
{
    // The texts left to the rows' HTML are read from documents of those
    // rows, a batch at a time: what the document makes of them, the way
    // the pages laid out as documents would show them.
    rowCells_ = t_.cells;
    constexpr size_t kRowsPerReading = 128;
    for (size_t b = 0; b < fromRows.size(); b += kRowsPerReading) {
        const size_t n = std::min(kRowsPerReading, fromRows.size() - b);
        QString h = t_.pageStart + t_.tableStart;
        for (size_t i = 0; i < n; ++i) h += t_.rows[fromRows[b + i]];
        h += t_.pageEnd;
        const std::unique_ptr<QTextDocument> doc = owner_.emptyDocument();
        doc->setHtml(h);
        QTextTable* table = Geometry::firstTable(*doc);
        if (!table) return false;
        const int header = std::max(0, table->format().headerRowCount());
        // The row counts must agree, since table row header + i is taken to be fromRows[b + i]. A
        // row whose HTML makes two table rows, or none, would otherwise hand its neighbours the
        // wrong texts.
        if (table->rows() != header + int(n) || table->columns() != columns_) return false;
        for (size_t i = 0; i < n; ++i) {
            const int r = fromRows[b + i];
            for (int c = 0; c < columns_; ++c) {
                if (!t_.cells[r][c].textFromRow || !t_.cells[r][c].image.isEmpty()) continue;
                if (!Geometry::plainTextOfCell(*table, header + int(i), c, rowCells_[r][c].text)) return false;
            }
        }
        // Reports 0 because no row has been placed yet; the call is there so that a long reading
        // can be cancelled between batches.
        if (!keepGoing(0, cancelled)) return false;
    }
    return true;
}

// Sizes one row's cells for the given columns. False means that some cell cannot be measured here,
// which ends the whole run, since one row of unknown height would misplace the rows after it.
bool PlainRowsLayout::measure(const std::vector<ColumnLook>& looks, const QList<Cell>& cells,
                              std::vector<MeasuredCell>& out)
{
    out.resize(size_t(columns_));
    for (int c = 0; c < columns_; ++c) {
        const Cell& cell = cells[c];
        MeasuredCell& m = out[size_t(c)];
        m = MeasuredCell();
        if (!cell.image.isEmpty()) {
            // A picture is converted once per name and put in the result's list once; cells refer
            // to it by its index there, so entries of laid_->pictures must keep their order.
            auto found = pictureIndex_.constFind(cell.image);
            if (found == pictureIndex_.cend()) {
                const auto image = owner_.images().constFind(cell.image);
                if (image == owner_.images().cend()) return false;
                found = pictureIndex_.insert(cell.image, int(laid_->pictures.size()));
                laid_->pictures.push_back(QPixmap::fromImage(*image));
            }
            // A picture alone on its line: the line is as tall as it.
            if (cell.imageSize.height() <= 0) return false;
            m.picture = *found;
            m.pictureSize = cell.imageSize;
            // A picture's line takes whole pixels, rounded up: a height of 20.3 gives a line of
            // 21, or 1344 in 64ths. As it is one line, the first line and the content are equally
            // tall, so the cell is either wholly above the page's limit or not at all.
            m.box.contentHeight = m.box.firstLine = Geometry::toFixed64(std::ceil(cell.imageSize.height()));
            m.box.height = std::ceil(cell.imageSize.height());
            continue;
        }
        if (!measureText(looks[size_t(c)], c, cell, m)) return false;
    }
    return true;
}

// Finds or makes the laid out text of a cell and fills m with its sizes. An empty text is refused;
// cells emptied on purpose hold a no-break space, which has a line to measure.
bool PlainRowsLayout::measureText(const ColumnLook& look, int column, const Cell& cell, MeasuredCell& m)
{
    if (cell.text.isEmpty()) return false;
    // A QTextCharFormat cannot be written into the key, so equal formats share an index in
    // formats_. The index must stay stable while layouts_ is in use, so formats are appended and
    // not removed.
    int format = -1;
    for (size_t f = 0; f < formats_.size() && format < 0; ++f)
        if (formats_[f] == cell.format) format = int(f);
    if (format < 0) {
        format = int(formats_.size());
        formats_.push_back(cell.format);
    }
    // Equal texts in a column of the same width and format share one layout, across rows and
    // pages. The text comes last, so a colon inside it cannot be confused with the separators. The
    // text option is not part of the key: a column must have the same alignment and wrapping in
    // every top.
    const QString key = QString::number(column) + QLatin1Char(':') + QString::number(Geometry::toFixed64(look.lineWidth)) +
                        QLatin1Char(':') + QString::number(format) + QLatin1Char(':') + cell.text;
    std::shared_ptr<QTextLayout>& layout = layouts_[key];
    if (!layout) {
        layout = std::make_shared<QTextLayout>(cell.text, font_);
        layout->setTextOption(look.option);
        if (!cell.format.properties().isEmpty())
            layout->setFormats({QTextLayout::FormatRange{0, int(cell.text.size()), cell.format}});
        layout->setCacheEnabled(true);
        layout->beginLayout();
        // Line heights are added up as 64ths, the same sum that gives contentHeight below, so the
        // drawn lines and the measured height cannot drift apart by rounding.
        int y = 0;
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(look.lineWidth);
            line.setPosition(QPointF(0, Geometry::fromFixed64(y)));
            y += Geometry::toFixed64(line.height());
        }
        layout->endLayout();
        // A word wider than its column widens the column in the
        // document, which then breaks the lines of every cell of the
        // table anywhere: such a table is left to it. A text that
        // wraps is laid out once more breaking at words only, whose
        // widest line is its widest word (the layout above breaks a
        // word too wide anywhere and keeps no trace of it).
        if (layout->lineCount() > 1) {
            QTextLayout words(cell.text, font_);
            QTextOption option = look.option;
            option.setWrapMode(QTextOption::WordWrap);
            words.setTextOption(option);
            if (!cell.format.properties().isEmpty())
                words.setFormats({QTextLayout::FormatRange{0, int(cell.text.size()), cell.format}});
            words.beginLayout();
            for (QTextLine line = words.createLine(); line.isValid(); line = words.createLine())
                line.setLineWidth(look.lineWidth);
            words.endLayout();
            // One pixel is kept in reserve: in a line of 100 pixels a word of 99 is accepted and
            // one of 99.5 is not, as so close to the edge the document's own column width might
            // already depend on the word.
            if (words.minimumWidth() > look.lineWidth - 1) return false;
        }
    }
    if (layout->lineCount() == 0 || layout->minimumWidth() > look.lineWidth - 1) return false;
    int height = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (line.naturalTextWidth() > look.lineWidth) return false;
        height += Geometry::toFixed64(line.height());
    }
    m.text = layout;
    // Two heights are kept: the summed line heights drive the stacking and centring of rows, while
    // the bounding height below is what the document reports for a block and is used for comparing
    // with it and for the grid lines.
    m.box.contentHeight = height;
    m.box.firstLine = Geometry::toFixed64(layout->lineAt(0).height());
    m.box.height = layout->boundingRect().height();
    return true;
}

// Puts a page's HTML together around the given rows. With sample rows it makes the probe that is
// measured; with none it makes the page's drawn document, so both share the same beginning.
QString PlainRowsLayout::topHtml(bool first, const std::vector<int>& rows) const
{
    QString h = t_.pageStart;
    if (first) h += t_.firstPage;
    h += t_.tableStart;
    for (int r : rows) h += t_.rows[r];
    return h + t_.pageEnd;
}

// Pages of the same kind, first or later, with pictures in the same columns share one top and its
// document, so the document must not be changed for a single page. A top that cannot be read is
// not stored. The reference into tops_ is held across readTop, which therefore must not add
// entries there.
std::shared_ptr<PlainRowsLayout::Top> PlainRowsLayout::topFor(bool first, quint64 pictures)
{
    std::shared_ptr<Top>& top = tops_[first ? 1 : 0][pictures];
    if (!top) {
        auto made = std::make_shared<Top>();
        if (!readTop(first, pictures, *made)) return nullptr;
        top = made;
    }
    return top;
}

// Builds the probe document for one kind of page, reads the columns from it, proves that the
// arithmetic here agrees with it, and then makes the document that is drawn. The order matters:
// placing the first row needs the column looks, and drawing needs the widths.
bool PlainRowsLayout::readTop(bool first, quint64 pictures, Top& top)
{
    // The first row, and rows that show a picture in each of the
    // columns that have one, those columns' pictures only: a picture
    // widens its column in the document. The other rows' texts become
    // empty cells.
    std::vector<int> sampleRows{0};
    // Collects rows until each wanted column has a picture. With pictures wanted in columns 0 and
    // 2 (mask 5) and one in column 0 of the first row (mask 1), the next row with a picture in
    // column 2 is added and the search ends.
    quint64 covered = pictureColumns_[0];
    for (int r = 1; r < total_ && (covered & pictures) != pictures; ++r)
        if (pictureColumns_[size_t(r)] & pictures & ~covered) {
            sampleRows.push_back(r);
            covered |= pictureColumns_[size_t(r)];
        }
    if ((covered & pictures) != pictures) return false;
    std::shared_ptr<QTextDocument> probe = owner_.emptyDocument();
    probe->setHtml(topHtml(first, sampleRows));
    QTextTable* table = Geometry::firstTable(*probe);
    if (!table) return false;
    const auto gridLook = Geometry::takeOverGrid(*table);
    const int header = std::max(0, table->format().headerRowCount());
    if (!gridLook || table->rows() != header + int(sampleRows.size()) || table->columns() != columns_) return false;
    // A copy of the first row that follows what is blanked in the probe, so that the row measured
    // later is the one the probe really shows.
    QList<Cell> row = rowCells_.front();
    std::vector<bool> changed(size_t(columns_), false);
    if (!blankSampleCells(*table, header, sampleRows, pictures, row, changed)) return false;
    if (probe->pageCount() != 1) return false;
    top.colour = gridLook->first;
    top.width = gridLook->second;
    std::vector<QTextBlock> blocks;
    if (!readColumns(*probe, *table, header, top, blocks)) return false;
    // A negative margin means it has not been read yet. It comes from the frame and table formats
    // and is read from the first probe for the whole run.
    if (cellBottomMargin_ < 0) readBottomMargin(*probe, *table, top.width);
    // The row placed here must land where the document put it.
    if (!placeFirstRow(*probe, row, changed, blocks, top)) return false;
    return drawTop(first, *probe, *table, header, top);
}

// Blanks the cells that would spoil the column widths. The first sample row keeps its texts and
// the wanted pictures; the others keep the wanted pictures alone. If only column 1 may show a
// picture and the first row has pictures in columns 0 and 1, column 0 becomes a no-break space in
// the probe and in row, and is marked in changed.
bool PlainRowsLayout::blankSampleCells(QTextTable& table, int header, const std::vector<int>& sampleRows,
                                       quint64 pictures, QList<Cell>& row, std::vector<bool>& changed) const
{
    const QList<Cell> empty{Cell{QString(QChar::Nbsp), QTextCharFormat(), QString(), QSizeF()}};
    for (size_t i = 0; i < sampleRows.size(); ++i) {
        const QList<Cell>& sample = rowCells_[sampleRows[i]];
        for (int c = 0; c < columns_; ++c) {
            const bool picture = !sample[c].image.isEmpty();
            const bool keep = i == 0 ? !picture || (pictures & (quint64(1) << c)) : picture && (pictures & (quint64(1) << c));
            if (keep || (!picture && sample[c].text == empty.front().text)) continue;
            const QTextTableCell cell = table.cellAt(header + int(i), c);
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
    return true;
}

// Reads the header's grid lines and each column's place, width and paddings from the probe. It
// refuses spanning cells and cells of more than one block, because measuring treats a cell as one
// text or one picture in one column.
bool PlainRowsLayout::readColumns(QTextDocument& probe, QTextTable& table, int header, Top& top,
                                  std::vector<QTextBlock>& blocks) const
{
    QAbstractTextDocumentLayout& layout = *probe.documentLayout();
    for (int r = 0; r < header; ++r) {
        const Geometry::RowExtent e = Geometry::rowExtent(layout, table, r);
        // A row's line is drawn directly below the end of the row before it. If the document's row
        // begins 0.25 pixels lower than that, the 0.25 is carried into end, so the lines stay in
        // step. finishPage goes on with the same rule for the rows below the header.
        const double rowTop = top.edges.empty() ? e.top : top.end + top.width;
        top.edges.push_back(rowTop);
        top.end = e.boxBottom + (e.top - rowTop);
    }
    top.columns = Geometry::columnEdges(layout, table);
    if (int(top.columns.size()) != columns_ + 1) return false;
    const int half = Geometry::toFixed64(top.width / 2);
    for (int c = 0; c < columns_; ++c) {
        const QTextTableCell cell = table.cellAt(header, c);
        if (!cell.isValid() || cell.row() != header || cell.column() != c || cell.rowSpan() != 1 || cell.columnSpan() != 1)
            return false;
        const QTextBlock block = probe.findBlock(cell.firstPosition());
        if (block != probe.findBlock(cell.lastPosition()) || !block.layout() || block.layout()->lineCount() < 1)
            return false;
        const QTextTableCellFormat f = cell.format().toTableCellFormat();
        // The column's box, from the header's cell (a picture wider
        // than its line makes the line wider).
        const QTextTableCell head = table.cellAt(0, c);
        const QTextBlock headBlock = probe.findBlock(head.firstPosition());
        if (!head.isValid() || head.columnSpan() != 1 || !headBlock.layout() || headBlock.layout()->lineCount() != 1 ||
            headBlock.layout()->lineAt(0).naturalTextWidth() > headBlock.layout()->lineAt(0).width())
            return false;
        const QTextTableCellFormat hf = head.format().toTableCellFormat();
        const int boxLeft = Geometry::toFixed64(layout.blockBoundingRect(headBlock).left()) -
                            Geometry::toFixed64(hf.leftPadding()) - half;
        const int boxWidth = Geometry::toFixed64(headBlock.layout()->lineAt(0).width()) +
                             Geometry::toFixed64(hf.leftPadding()) + Geometry::toFixed64(hf.rightPadding()) + 2 * half;
        ColumnLook look;
        look.option = block.layout()->textOption();
        look.x = Geometry::fromFixed64(boxLeft + Geometry::toFixed64(f.leftPadding()) + half);
        look.lineWidth = Geometry::fromFixed64(boxWidth - Geometry::toFixed64(f.leftPadding()) -
                                               Geometry::toFixed64(f.rightPadding()) - 2 * half);
        // Compares the derived place with the document's own, exactly. A difference means the
        // header's box does not describe this column, and texts would be drawn beside their place.
        if (look.x != layout.blockBoundingRect(block).left()) return false;
        // padTop and padBottom include half a grid line for stacking rows; cssTop and cssBottom
        // are the bare paddings, from which the grid lines are found. Mixing them up shifts the
        // lines by half their width.
        look.padTop = Geometry::toFixed64(f.topPadding()) + half;
        look.padBottom = Geometry::toFixed64(f.bottomPadding()) + half;
        look.cssTop = f.topPadding();
        look.cssBottom = f.bottomPadding();
        top.looks.push_back(look);
        blocks.push_back(block);
        top.widths.append(QTextLength(QTextLength::FixedLength, Geometry::fromFixed64(boxWidth)));
    }
    return true;
}

// Sets two limits from the same margins: cellBottomMargin_, which a cell's last line must stay
// above, and rowBottomLimit_, the lowest place where a row may begin and down to which a last row
// is stretched. pageHeight_ must be set before.
void PlainRowsLayout::readBottomMargin(QTextDocument& probe, QTextTable& table, double gridWidth)
{
    // A cell's lines must end above the page's end by the table's
    // bottom margin, its bottom grid line and the cell's padding.
    const int half = Geometry::toFixed64(gridWidth / 2);
    const QTextFrameFormat root = probe.rootFrame()->frameFormat();
    const QTextTableFormat tf = table.format();
    auto rounded = [](double px) { return Geometry::roundFixed64(Geometry::toFixed64(px)); };
    const int border = rounded(tf.border());
    const int tableMargin = rounded(root.bottomMargin()) + rounded(root.border()) + rounded(root.padding()) +
                            rounded(tf.topMargin()) + border + rounded(tf.padding());
    cellBottomMargin_ = tableMargin + Geometry::roundFixed64(half);
    rowBottomLimit_ = pageHeight_ - tableMargin - border;
}

// Works back from the text of column 0 to the top of the row, then places the row from there and
// requires every column to land exactly where the document has it. With a text at 320, padding 128
// and 192 of centring, the row's top is 0. Heights of blanked cells are not compared, their places
// are.
bool PlainRowsLayout::placeFirstRow(QTextDocument& probe, const QList<Cell>& row, const std::vector<bool>& changed,
                                    const std::vector<QTextBlock>& blocks, Top& top)
{
    QAbstractTextDocumentLayout& layout = *probe.documentLayout();
    if (!measure(top.looks, row, measured_)) return false;
    boxesOf(measured_, boxes_);
    const int height = rowHeight(top.looks, boxes_);
    const ColumnLook& look0 = top.looks[0];
    const int firstRow = Geometry::toFixed64(layout.blockBoundingRect(blocks[0]).top()) - look0.padTop -
                         (height - boxes_[0].contentHeight - look0.padTop - look0.padBottom) / 2;
    placeRow(top.looks, boxes_, firstRow, height, cellTops_);
    for (int c = 0; c < columns_; ++c) {
        const QRectF rect = layout.blockBoundingRect(blocks[size_t(c)]);
        if (rect.top() != cellTops_[size_t(c)] || (!changed[size_t(c)] && rect.height() != boxes_[size_t(c)].height))
            return false;
    }
    top.firstRow = firstRow;
    return true;
}

// Makes the document that pages draw, holding the header without rows. Without rows the columns
// would find other widths, so they are fixed to those of the probe, and each header cell is
// compared with the probe's to prove that nothing moved.
bool PlainRowsLayout::drawTop(bool first, QTextDocument& probe, QTextTable& table, int header, Top& top) const
{
    top.doc = owner_.emptyDocument();
    top.doc->setHtml(topHtml(first, {}));
    QTextTable* drawn = Geometry::firstTable(*top.doc);
    if (!drawn || !Geometry::takeOverGrid(*drawn)) return false;
    QTextTableFormat fixed = drawn->format();
    fixed.setColumnWidthConstraints(top.widths);
    drawn->setFormat(fixed);
    if (top.doc->pageCount() != 1 || drawn->rows() != header) return false;
    QAbstractTextDocumentLayout& layout = *probe.documentLayout();
    QAbstractTextDocumentLayout& drawnLayout = *top.doc->documentLayout();
    for (int r = 0; r < header; ++r)
        for (int c = 0; c < columns_; ++c) {
            const QTextTableCell a = table.cellAt(r, c), b = drawn->cellAt(r, c);
            if (!a.isValid() || !b.isValid() ||
                layout.blockBoundingRect(probe.findBlock(a.firstPosition())) !=
                    drawnLayout.blockBoundingRect(top.doc->findBlock(b.firstPosition())))
                return false;
        }
    return true;
}

// Stacks rows from start until one does not fit. A full page is a success with fewer rows in
// placed than asked for; false means a row could not be measured or the document's behaviour could
// not be settled, and the run ends.
bool PlainRowsLayout::placeRows(const Top& top, int start, int take, ReportPages::Page& page,
                                std::vector<PlacedRow>& placed)
{
    const std::vector<ColumnLook>& looks = top.looks;
    placed.clear();
    int y = top.firstRow;
    for (int next = start; next < start + take; ++next) {
        if (!measure(looks, rowCells_[next], measured_)) return false;
        boxesOf(measured_, boxes_);
        // The document moves a line that would end in the page's bottom
        // margin to the next page; a row none of whose first lines stay
        // goes there whole.
        bool fits = true;
        // A row beginning below the table's end on the page goes to the
        // next page without stretching the one before it.
        const bool moved = y > rowBottomLimit_;
        bool firstLineStays = false;
        for (int c = 0; c < columns_; ++c) {
            const int limit = pageHeight_ - cellBottomMargin_ - looks[size_t(c)].padBottom;
            // A row fits when the content of all its columns ends above the limit, but one column
            // whose first line stays is enough for the document to begin the row on this page.
            if (y + looks[size_t(c)].padTop + boxes_[size_t(c)].contentHeight > limit) fits = false;
            if (y + looks[size_t(c)].padTop + boxes_[size_t(c)].firstLine <= limit) firstLineStays = true;
        }
        if (!fits) {
            if (!moved && firstLineStays) {
                // The document would split this row. Here it goes whole to the next page, and the
                // page is shown just down to the row's upper grid line. With a limit of 790, a row
                // whose text begins at 700 with three lines of 40 ends at 820, yet its first line
                // ends at 740: that is this case.
                page.shown = std::min(body_.height(), Geometry::fromFixed64(y) + top.width / 2);
            } else if (!moved && !placed.empty()) {
                // Whether the row before it then reaches down to the
                // page's end depends on more than its place: the
                // document is asked.
                const std::optional<bool> stretch = stretchesLastRow(top, start == 0, next - 1, placed.back(), boxes_);
                if (!stretch) return false;
                // A greater height moves no later row, as this is the page's last one; it changes
                // where finishPage centres the row's cells.
                if (*stretch) placed.back().height = rowBottomLimit_ - placed.back().top;
            }
            break;
        }
        PlacedRow row;
        row.top = y;
        row.height = rowHeight(looks, boxes_);
        row.cells = measured_;
        y += row.height;
        placed.push_back(std::move(row));
    }
    return true;
}

// Turns the placed rows into cells and grid lines, going on from the header's lines. The lines
// follow from the extents of the cells, as they do for the header, and not from the row's stacked
// top and height.
void PlainRowsLayout::finishPage(const Top& top, const std::vector<PlacedRow>& placed, ReportPages::Page& page)
{
    const std::vector<ColumnLook>& looks = top.looks;
    ReportPages::Grid grid;
    grid.colour = top.colour;
    grid.width = top.width;
    grid.columns = top.columns;
    grid.rows = top.edges;
    double end = top.end;
    for (const PlacedRow& row : placed) {
        boxesOf(row.cells, boxes_);
        placeRow(looks, boxes_, row.top, row.height, cellTops_);
        Geometry::RowExtent e{std::numeric_limits<double>::max(), 0, std::numeric_limits<double>::lowest()};
        for (int c = 0; c < columns_; ++c) {
            const MeasuredCell& m = row.cells[size_t(c)];
            const ColumnLook& look = looks[size_t(c)];
            e.top = std::min(e.top, cellTops_[size_t(c)] - look.cssTop);
            e.boxBottom = std::max(e.boxBottom, cellTops_[size_t(c)] + m.box.height + look.cssBottom);
            ReportPages::Cell cell;
            cell.at = QPointF(look.x, cellTops_[size_t(c)]);
            if (m.text) {
                cell.text = m.text;
            } else {
                const Qt::Alignment align = look.option.alignment() & Qt::AlignHorizontal_Mask;
                // A picture wider than its line widens the line.
                const int room = std::max(0, Geometry::toFixed64(look.lineWidth) - Geometry::toFixed64(m.pictureSize.width()));
                const int x = align & Qt::AlignHCenter ? room / 2 : align & Qt::AlignRight ? room : 0;
                cell.picture = m.picture;
                cell.pictureRect = QRectF(QPointF(look.x + Geometry::fromFixed64(x), cellTops_[size_t(c)]), m.pictureSize);
            }
            page.cells.push_back(std::move(cell));
        }
        const double rowTop = grid.rows.empty() ? e.top : end + grid.width;
        grid.rows.push_back(rowTop);
        end = e.boxBottom + (e.top - rowTop);
    }
    // The line below the last row, so there is one more horizontal line than there are rows,
    // header included.
    grid.rows.push_back(end + grid.width);
    page.grid = std::move(grid);
}

std::optional<bool> PlainRowsLayout::stretchesLastRow(const Top& top, bool first, int row, const PlacedRow& last,
                                                      const std::vector<CellBox>& nextBoxes)
{
    // The row is placed at last; a document of the page's top, a blank row
    // as tall as the page's rows before the last, the last row and the next
    // is asked. None when it places them neither way.
    if (row + 1 >= total_) return std::nullopt;
    // A list of its own, since nextBoxes is the caller's boxes_ and filling that member here would
    // overwrite the next row's sizes.
    std::vector<CellBox> lastBoxes;
    boxesOf(last.cells, lastBoxes);
    QByteArray key;
    {
        // The answer is remembered by sizes and places, not by texts, so pages with rows of the
        // same shape ask once. For 4 columns the key is 5 + 2 * 4 * 3 = 29 numbers. Cases that
        // stay undecided are not stored.
        std::vector<qint64> parts{first, top.firstRow, qint64(std::llround(top.end * 64)), last.top, last.height};
        for (const std::vector<CellBox>* list : {static_cast<const std::vector<CellBox>*>(&lastBoxes), &nextBoxes})
            for (const CellBox& b : *list) {
                parts.push_back(b.contentHeight);
                parts.push_back(b.firstLine);
                parts.push_back(qint64(std::llround(b.height * 64)));
            }
        key = QByteArray(reinterpret_cast<const char*>(parts.data()), qsizetype(parts.size() * sizeof(qint64)));
    }
    if (const auto known = stretchAnswers_.constFind(key); known != stretchAnswers_.cend()) return *known;
    std::vector<double> natural, stretched;
    placeRow(top.looks, lastBoxes, last.top, last.height, natural);
    placeRow(top.looks, lastBoxes, last.top, rowBottomLimit_ - last.top, stretched);
    // The blank row's picture makes it as tall as the rows it stands for.
    const int before = (last.top - top.firstRow) / 64;
    // No blank row is needed when the last row is also the page's first. Otherwise the picture is
    // shorter than the gap by spacerLess_, once that is known.
    int spacer = last.top > top.firstRow ? std::max(1, before - std::max(0, spacerLess_)) : 0;
    std::vector<double> lastTops, nextTops;
    // The blank row is made as tall as it must be for the last row to
    // begin where it does on the page: found with the last row alone
    // the first time, after which the blank row's height follows its
    // picture's pixel for pixel.
    if (spacerLess_ < 0 || spacer == 0) {
        // Corrects the blank row by the distance the last row missed its place, in at most four
        // layouts. For a gap of 600 the first try is 600; if the row lands 2 too low, the next is
        // 598, and spacerLess_ becomes 2, so a later gap of 580 starts at 578. A miss that whole
        // pixels cannot mend gives no answer.
        for (int attempt = 0;; ++attempt) {
            if (attempt == 4 || !cellTopsOf(top, first, row, spacer, false, lastTops, nextTops)) return std::nullopt;
            if (lastTops == natural) break;
            const int shift = int(std::lround(natural[0] - lastTops[0]));
            if (spacer == 0 || shift == 0 || spacer + shift < 1) return std::nullopt;
            spacer += shift;
        }
        if (spacer > 0) spacerLess_ = before - spacer;
    }
    if (!cellTopsOf(top, first, row, spacer, true, lastTops, nextTops)) return std::nullopt;
    // The question makes sense only if the next row went to the following page whole, so any of
    // its cells still on the first page leaves it undecided.
    for (double next : nextTops)
        if (next < body_.height()) return std::nullopt;
    if (lastTops != natural && lastTops != stretched) return std::nullopt;
    stretchAnswers_.insert(key, lastTops == stretched);
    // When the natural and the stretched places are the same the answer is true, which moves no
    // cell.
    return lastTops == stretched;
}

// Lays out the page's beginning, an optional blank row, the given row and, if asked, the one after
// it, and reads where their cells begin. With withNext the caller must make sure that row + 1
// exists; without it nextTops is left untouched.
bool PlainRowsLayout::cellTopsOf(const Top& top, bool first, int row, int spacer, bool withNext,
                                 std::vector<double>& lastTops, std::vector<double>& nextTops) const
{
    static const QString spacerName = QStringLiteral("report:spacer");
    static const QImage spacerImage = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        return image;
    }();
    QString h = t_.pageStart;
    if (first) h += t_.firstPage;
    h += t_.tableStart;
    if (spacer > 0) {
        h += QStringLiteral("<tr>");
        for (int c = 0; c < columns_; ++c)
            h += c == 0 ? QStringLiteral("<td style=\"padding:0px;\"><img src=\"%1\" width=\"1\" height=\"%2\"></td>")
                              .arg(spacerName)
                              .arg(spacer)
                        : QStringLiteral("<td style=\"padding:0px;\"></td>");
        h += QStringLiteral("</tr>");
    }
    h += t_.rows[row];
    if (withNext) h += t_.rows[row + 1];
    h += t_.pageEnd;
    std::unique_ptr<QTextDocument> doc = owner_.emptyDocument();
    // The picture must be known to the document before the HTML that names it is set, or the blank
    // row would not get its height from it.
    doc->addResource(QTextDocument::ImageResource, QUrl(spacerName), QVariant(spacerImage));
    doc->setHtml(h);
    QTextTable* table = Geometry::firstTable(*doc);
    if (!table || !Geometry::takeOverGrid(*table) || table->columns() != columns_) return false;
    QTextTableFormat fixed = table->format();
    // The columns are fixed to the page's widths, since the two rows alone could give others and
    // so break their texts into other lines.
    fixed.setColumnWidthConstraints(top.widths);
    table->setFormat(fixed);
    const int header = std::max(0, table->format().headerRowCount());
    const int lastIndex = header + (spacer > 0 ? 1 : 0);
    if (table->rows() != lastIndex + (withNext ? 2 : 1)) return false;
    // The count is not used; asking for it makes the document finish its layout before the places
    // are read.
    doc->pageCount();
    QAbstractTextDocumentLayout& layout = *doc->documentLayout();
    auto tops = [&](int r, std::vector<double>& out) {
        out.clear();
        for (int c = 0; c < columns_; ++c)
            out.push_back(layout.blockBoundingRect(doc->findBlock(table->cellAt(r, c).firstPosition())).top());
    };
    tops(lastIndex, lastTops);
    if (withNext) tops(lastIndex + 1, nextTops);
    return true;
}
