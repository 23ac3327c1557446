#include "gtd/GtdPreview.h"

#include "core/ReportPreview.h"

QPrintPreviewDialog* GtdPreview(QWidget* parent, const Report& report, int rows)
{
    return PreviewReportWithProgress(parent, report, rows);
}
