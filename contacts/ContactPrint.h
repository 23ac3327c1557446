#pragma once
// The contacts page's reports: the contact list as it is shown (one cell
// per column at the column's width, a header repeated on every page), the
// contact records of the contact in focus, and the grid of its 常用信息 tab.
// A4, 10 mm margins, cells framed in silver; header cells in the menu bar's
// colour, the grid's caption cells in light grey.
#include "platform/Report.h"

#include <QStringList>
#include <QVector>
#include <functional>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

struct ContactPrintColumn {
    QString caption;
    int width = 100; // pixels
};

class ContactPrint {
public:
    // The width every band spans (the usable width of the page), in pixels.
    static int bandWidth();

    // The list report: a header cell per column, then one data row per
    // list row (its caption and further texts; a missing text is empty).
    // step, when given, is told the rows made so far and stops the making
    // when it answers false.
    static Report listReport(const QVector<ContactPrintColumn>& columns, const QVector<QStringList>& rows, int fontPx,
                             const std::function<bool(int done)>& step = {});
    // The records report: the captions and widths of the attachment list's
    // three columns (the first takes what the other two leave of the band);
    // rows of title, label and time.
    static Report recordsReport(const QVector<ContactPrintColumn>& columns, const QVector<QStringList>& rows, int fontPx);
    // The details report: the grid's rows of four cells, each a quarter of
    // the band, caption cells (0 and 2) in light grey; no header.
    static Report detailsReport(const QVector<QStringList>& rows, int fontPx);

    // Shows the preview window-modally above parent once its pages are laid
    // out (long reports under a progress dialog with 取消); null when that
    // was cancelled: no preview opens.
    static QPrintPreviewDialog* preview(QWidget* parent, const Report& report);
    // The same for a report of rows rows that make builds once the progress
    // is up (shown from the start for a long list).
    // make tells step the rows made so far (up to rows) and stops making
    // them when it answers false (the user cancelled: nothing opens).
    using RowStep = std::function<bool(int done)>;
    static QPrintPreviewDialog* preview(QWidget* parent, int rows, const std::function<Report(const RowStep& step)>& make);
    // Prints through the printer dialog; false when it was cancelled or
    // nothing could be printed.
    static bool print(QWidget* parent, const Report& report);

    // The printer dialog: sets up the printer, false on Cancel. Tests put
    // their own in place.
    static std::function<bool(QWidget* parent, QPrinter& printer)> choosePrinter;
    static void resetPrinterDialog();
};
