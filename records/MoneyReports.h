#pragma once
// The account book's printed reports (A4 portrait, 10 mm margins): the
// records, a composition and the comparison, each a table under a title
// that a click in the preview changes; and a chart printed as it is shown.
#include "platform/Report.h"
#include "records/MoneyAnalysis.h"

#include <functional>
#include <optional>

class QChartView;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

class MoneyReports {
public:
    // One row of a report: the six cells text1..text6.
    using Cells = QStringList;
    // The rows of each report, the totals row last.
    static QList<Cells> recordRows(const QVector<MoneyRow>& rows);
    // The same, telling progress before each record how many are done;
    // nothing when progress returned false.
    static std::optional<QList<Cells>> recordRows(const QVector<MoneyRow>& rows, const std::function<bool(int done)>& progress);
    static QList<Cells> compositionRows(const MoneyComposition& c);
    static QList<Cells> comparisonRows(const MoneyComparison& c);

    enum class Kind { Records, Composition, Comparison };
    static Report report(Kind kind, const QList<Cells>& rows, const QString& title);

    // Each preview is made under the shared progress with 取消 (shown at
    // once for a long report); null when cancelled before it opened.
    static QPrintPreviewDialog* previewRecords(QWidget* parent, const QVector<MoneyRow>& rows);
    static QPrintPreviewDialog* previewComposition(QWidget* parent, const MoneyComposition& c);
    static QPrintPreviewDialog* previewComparison(QWidget* parent, const MoneyComparison& c);

    // Prints the chart on the default printer, or through the print dialog
    // when there is none. False when nothing was printed.
    static bool printChart(QChartView* chart, QWidget* parent);

    // Asks for a new title; tests replace it.
    static std::function<std::optional<QString>(QWidget* parent, const QString& current)> askTitle;
    // The printer a chart goes to (null: cancelled); tests replace it.
    static std::function<QPrinter*(QWidget* parent)> choosePrinter;
    // The last preview opened (tests look at its report).
    static std::optional<Report> lastReport;
};
