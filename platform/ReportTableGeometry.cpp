/*
 * Reads from a Qt text document where its table's columns and rows lie and what a simple cell
 * says, so that the grid and cells can be drawn outside the document. Positions come from the
 * layout's block rectangles widened by the cells' padding, so they are only as current as the
 * layout passed in. takeOverGrid alone changes the document; the other methods only read it.
 */
#include "platform/ReportTableGeometry.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <limits>

QTextTable* ReportTableGeometry::firstTable(QTextDocument& doc)
{
    // Only direct children of the root frame are looked at, so a table nested in another frame or
    // table is not found.
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) return t;
    return nullptr;
}

// The cheap tests come first: cell shape, then block count, looks and characters. out is filled
// before the last tests, so it means something only when true is returned.
bool ReportTableGeometry::plainTextOfCell(const QTextTable& table, int row, int column, QString& out)
{
    const QTextTableCell cell = table.cellAt(row, column);
    // For a place covered by a span, cellAt gives the spanning cell, whose own row or column then
    // differs from the one asked for.
    if (!cell.isValid() || cell.row() != row || cell.column() != column || cell.rowSpan() != 1 || cell.columnSpan() != 1)
        return false;
    const QTextDocument& doc = *table.document();
    const QTextBlock block = doc.findBlock(cell.firstPosition());
    if (!block.isValid() || block != doc.findBlock(cell.lastPosition())) return false;
    int format = -1;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const int f = it.fragment().charFormatIndex();
        // Equal looks share one format index, so comparing indexes is enough to find a change of
        // look within the block.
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

ReportTableGeometry::RowExtent ReportTableGeometry::rowExtent(QAbstractTextDocumentLayout& layout, const QTextTable& table, int row)
{
    // Starting from the extremes lets the first cell set every value. A row in which no cell
    // begins returns them untouched, with top greater than bottom.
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
        // The lines' bottom is relative to the block. With a block at 980 that is 20 tall and
        // lines reaching 60, the row's text ends at 1040, not 1000.
        const double lines = last.layout() && last.layout()->lineCount() > 0 ? last.layout()->boundingRect().bottom()
                                                                               : lastRect.height();
        e.bottom = std::max(e.bottom, lastRect.top() + std::max(lines, lastRect.height()));
    }
    return e;
}

std::optional<std::pair<QColor, double>> ReportTableGeometry::takeOverGrid(QTextTable& table)
{
    QTextTableFormat f = table.format();
    if (!f.borderCollapse() || f.border() <= 0 || f.borderStyle() != QTextFrameFormat::BorderStyle_Solid) return std::nullopt;
    const QColor colour = f.borderBrush().color();
    const double width = f.border();
    // format() returned a copy, so the table changes only at setFormat. A second call finds no
    // solid border and returns nothing.
    f.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    table.setFormat(f);
    return std::make_pair(colour, width);
}

std::vector<double> ReportTableGeometry::columnEdges(QAbstractTextDocumentLayout& layout, const QTextTable& table)
{
    std::vector<double> edges;
    double right = 0;
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(0, c);
        if (!cell.isValid() || cell.column() != c) continue; // spanned
        const QTextTableCellFormat f = cell.format().toTableCellFormat();
        const QRectF block = layout.blockBoundingRect(cell.firstCursorPosition().block());
        // Blocks at 14 to 106 and 114 to 206 with padding 4 give the edges 10, 110 and 210: one
        // more than the columns read.
        edges.push_back(block.left() - f.leftPadding());
        right = block.right() + f.rightPadding();
    }
    if (!edges.empty()) edges.push_back(right);
    return edges;
}
