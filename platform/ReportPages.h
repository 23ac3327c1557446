#pragma once
// A report's laid-out pages, as its layout (ReportLayout) makes them and its
// paint draws them: each page is a page of one of the documents, with the
// cells and the grid the report draws itself on top.
#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

struct ReportPages {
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
    // A cell the report paints itself: a text laid out as the document
    // lays out its cell, or a picture.
    struct Cell {
        std::shared_ptr<QTextLayout> text; // drawn with its top-left at 'at'
        QPointF at;
        int picture = -1; // index into pictures, drawn into pictureRect
        QRectF pictureRect;
    };
    struct Page {
        std::shared_ptr<QTextDocument> doc;
        int index = 0;      // the page of doc
        double shown = 0;   // how much of that page is drawn, from its top
        std::optional<Grid> grid;
        std::vector<Cell> cells; // drawn after doc, row by row
    };
    std::vector<Page> list;
    std::vector<QPixmap> pictures;
};
