#pragma once
// Where a laid-out document puts its table: the table's rows and columns,
// its collapsed grid, the plain text of a cell, and lengths in the
// document layout's own 64ths of a pixel. The report's layouts read their
// pages' tables with these.
#include <QColor>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class QAbstractTextDocumentLayout;
class QTextDocument;
class QTextTable;

class ReportTableGeometry {
public:
    // The first table of a document.
    static QTextTable* firstTable(QTextDocument& doc);

    // The text a document made of a table's cell, when it is one block of
    // text in one look that a cell's layout shows as the document does: none
    // of its characters an object, a line or paragraph break or a control
    // character (a tab, a delete: their lines need not be as tall).
    static bool plainTextOfCell(const QTextTable& table, int row, int column, QString& out);

    // Where a row of a laid-out table begins (the top of its cells) and where
    // its text ends. A line the layout pushed onto the next page counts where
    // it went, so a row split by a page's end ends beyond it.
    struct RowExtent {
        double top = 0;
        double bottom = 0;
        double boxBottom = 0; // where the padding of its tallest cell ends
    };
    static RowExtent rowExtent(QAbstractTextDocumentLayout& layout, const QTextTable& table, int row);

    // A table whose grid is one solid collapsed line lets the report draw the
    // grid: the lines keep their room in the layout but the document draws
    // none of them. Returns the grid's colour and width; none for any other
    // table, which draws its own borders.
    static std::optional<std::pair<QColor, double>> takeOverGrid(QTextTable& table);

    // The left edges of a laid-out table's columns (the cells' padding boxes,
    // read from the first row) and the right edge of the last.
    static std::vector<double> columnEdges(QAbstractTextDocumentLayout& layout, const QTextTable& table);

    // Lengths as the document's layout keeps them: in 64ths of a pixel, cut,
    // rounded and halved the way it does, so that rows placed here land on the
    // same 64th as in a document.
    static int toFixed64(double px) { return int(px * 64.0); }
    static double fromFixed64(int v) { return v / 64.0; }
    static int roundFixed64(int v) { return (v + 32) & -64; }
};
