#pragma once
// The print preview of a report from a window. Its work runs under
// window-modal progress dialogs with 取消 while the windows keep painting:
// one while the report is made and its pages laid out (shown from the start
// for a long report), then one above the preview while its pages are drawn
// into it. Nothing opens (null) when the user cancels as it opens; a later
// drawing that is cancelled closes the preview.
#include <memory>

class LongWork;
class QPrintPreviewDialog;
class QWidget;
class Report;

// Reports of at least this many rows take long from their start: their
// progress shows at once rather than after LongWork's delay.
constexpr int kLongPreviewRows = 3000;
// A preview of at least this many pages shows the progress of drawing them
// at once.
constexpr int kLongPreviewPages = 60;

// The progress of making and laying out a report of rows rows (0 when not
// known) above parent: start it before the report's rows are gathered.
std::shared_ptr<LongWork> StartPreviewWork(QWidget* parent, int rows);

// Opens the preview of report above parent, laying its pages out under work
// (which closes once they are laid out) and drawing them under a progress
// of their own.
QPrintPreviewDialog* PreviewReportUnder(const std::shared_ptr<LongWork>& work, QWidget* parent, const Report& report);

// The same with a progress started here. rows: the report's rows, 0 when not
// known.
QPrintPreviewDialog* PreviewReportWithProgress(QWidget* parent, const Report& report, int rows = 0);
