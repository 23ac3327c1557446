#pragma once
// The pages of a long table whose rows are handed over as plain cells
// (Report::Table::cells). Only the top of a page (title, header) is a
// document; the rows are laid out cell by cell as the document lays out a
// table's cells and go on a page while their lines stay above its bottom,
// as the document breaks them. A page takes the rows the document version
// would have been given (see ReportLayout), as their pictures widen the
// columns they are in. What the document decides is read from a document
// of the top and a row like the page's, and that row is placed both ways:
// when they disagree, or a row cannot be placed for certain, the layout
// gives up and the pages are laid out as documents.
#include "platform/Report.h"
#include "platform/ReportPages.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLength>
#include <QTextOption>
#include <memory>
#include <optional>
#include <vector>

class QTextBlock;
class QTextDocument;
class QTextTable;
class ReportLayout;

class PlainRowsLayout {
public:
    PlainRowsLayout(const ReportLayout& owner, const Report::Progress& progress);

    // The pages. Null when cancelled (cancelled set) or when a row cannot
    // be placed for certain.
    std::shared_ptr<const ReportPages> run(bool& cancelled);

private:
    using Cell = Report::Table::Cell;

    // One column of a table's plain rows, as a document lays out its cells:
    // read from a document holding the page's top and the first row.
    struct ColumnLook {
        QTextOption option;   // the cell's text option (alignment, wrapping)
        double x = 0;         // left of the cell's text
        double lineWidth = 0; // width of the cell's lines
        int padTop = 0;       // 64ths: padding plus half the grid line
        int padBottom = 0;
        double cssTop = 0;    // the cell's own padding
        double cssBottom = 0;
    };
    // A cell of a plain row as placed on its page.
    struct CellBox {
        int contentHeight = 0; // 64ths: the height of its lines
        int firstLine = 0;     // 64ths: the height of its first line
        double height = 0;     // height of its text block (its bounding box)
    };
    struct MeasuredCell {
        CellBox box;
        std::shared_ptr<QTextLayout> text;
        int picture = -1;
        QSizeF pictureSize;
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
        std::vector<ColumnLook> looks;
        QList<QTextLength> widths;   // the columns' widths, fixed
    };
    struct PlacedRow {
        int top = 0;
        int height = 0;
        std::vector<MeasuredCell> cells;
    };

    // Where a row's cells go when the row begins at top (64ths) and is height
    // (64ths) tall: the top of each cell's text, centred in the row as the
    // document centres it.
    static void placeRow(const std::vector<ColumnLook>& looks, const std::vector<CellBox>& boxes, int top, int height,
                         std::vector<double>& cellTops);
    // The natural height of a plain row: its tallest cell, rounded to a pixel.
    static int rowHeight(const std::vector<ColumnLook>& looks, const std::vector<CellBox>& boxes);
    // The boxes of a row's measured cells.
    static void boxesOf(const std::vector<MeasuredCell>& cells, std::vector<CellBox>& out);

    // Tells the progress; false (cancelled set) when it answers false.
    bool keepGoing(int done, bool& cancelled) const;
    // Checks the rows' cells and notes the columns in which each row shows
    // a picture; the rows with a text left to their HTML go to fromRows.
    bool takeRows(std::vector<int>& fromRows);
    // Reads the texts left to the rows' HTML from documents of those rows.
    bool readRowTexts(const std::vector<int>& fromRows, bool& cancelled);

    // Lays a row's cells out in the columns' looks (texts seen already share
    // their layout). False when one cannot be placed for certain.
    bool measure(const std::vector<ColumnLook>& looks, const QList<Cell>& cells, std::vector<MeasuredCell>& out);
    bool measureText(const ColumnLook& look, int column, const Cell& cell, MeasuredCell& m);

    // The HTML of a page's top, with the rows given.
    QString topHtml(bool first, const std::vector<int>& rows) const;
    // The top of the first page (first) or another, for the columns that
    // show pictures: kept, or read now. Null when it cannot be read.
    std::shared_ptr<Top> topFor(bool first, quint64 pictures);
    bool readTop(bool first, quint64 pictures, Top& top);
    // The sample rows' cells that the top does not need become empty (in the
    // probe, and in row for the first one, changed marking which).
    bool blankSampleCells(QTextTable& table, int header, const std::vector<int>& sampleRows, quint64 pictures,
                          QList<Cell>& row, std::vector<bool>& changed) const;
    // The header rows' grid lines, the columns' edges and looks, and the
    // blocks of the first row's cells, from the probe.
    bool readColumns(QTextDocument& probe, QTextTable& table, int header, Top& top, std::vector<QTextBlock>& blocks) const;
    // How far above the page's end a cell's lines must end.
    void readBottomMargin(QTextDocument& probe, QTextTable& table, double gridWidth);
    // Places the probe's first row here: true, with top.firstRow set, when
    // it lands where the document put it.
    bool placeFirstRow(QTextDocument& probe, const QList<Cell>& row, const std::vector<bool>& changed,
                       const std::vector<QTextBlock>& blocks, Top& top);
    // The top as drawn: its columns as wide as the probe's.
    bool drawTop(bool first, QTextDocument& probe, QTextTable& table, int header, Top& top) const;

    // Rows from start on placed on a page below top, at most take: false
    // when one cannot be placed for certain.
    bool placeRows(const Top& top, int start, int take, ReportPages::Page& page, std::vector<PlacedRow>& placed);
    // The page's cells and grid, from its placed rows.
    void finishPage(const Top& top, const std::vector<PlacedRow>& placed, ReportPages::Page& page);

    // Whether the document stretches a page's last row down to the page's
    // end when none of the next row's first lines stay on the page.
    std::optional<bool> stretchesLastRow(const Top& top, bool first, int row, const PlacedRow& last,
                                         const std::vector<CellBox>& nextBoxes);
    // The tops of the cells of the last row (and of the next, withNext) in
    // a document of the page's top, a blank row spacer pixels tall and them.
    bool cellTopsOf(const Top& top, bool first, int row, int spacer, bool withNext, std::vector<double>& lastTops,
                    std::vector<double>& nextTops) const;

    const ReportLayout& owner_;
    const Report::Progress& progress_;
    const Report::Table& t_;
    QSizeF body_;
    int total_ = 0;
    int columns_ = 0;
    int pageHeight_ = 0;                 // 64ths
    std::vector<quint64> pictureColumns_; // the columns in which a row shows a picture
    QList<QList<Cell>> rowCells_;        // the cells, their texts read from the rows where left to them

    std::shared_ptr<ReportPages> laid_;
    QHash<QString, int> pictureIndex_;
    QFont font_;
    int cellBottomMargin_ = -1; // 64ths above the page's end where a cell's padding ends
    int rowBottomLimit_ = 0;    // 64ths: where a row before one moved to the next page ends

    // Texts seen already (dates, percentages, empty cells) share their
    // layout: it is drawn where each cell is.
    std::vector<QTextCharFormat> formats_;
    QHash<QString, std::shared_ptr<QTextLayout>> layouts_;
    // Scratch lists of a row's cells.
    std::vector<MeasuredCell> measured_;
    std::vector<double> cellTops_;
    std::vector<CellBox> boxes_;

    QHash<quint64, std::shared_ptr<Top>> tops_[2];

    // The answer of stretchesLastRow depends on where the rows go down the
    // page and on their cells' lines: rows placed alike below the same page
    // top share it.
    QHash<QByteArray, bool> stretchAnswers_;
    int spacerLess_ = -1; // px: how much shorter than the rows it stands for the blank row's picture is
};
