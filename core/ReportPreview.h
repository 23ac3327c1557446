#pragma once
// The print preview of a report from a window: the pages are laid out under
// a window-modal progress dialog with 取消 (shown once the work runs long)
// while the windows keep painting; nothing opens (null) when the user
// cancels. rows: the report's rows, 0 when not known.
class QPrintPreviewDialog;
class QWidget;
class Report;

QPrintPreviewDialog* PreviewReportWithProgress(QWidget* parent, const Report& report, int rows = 0);
