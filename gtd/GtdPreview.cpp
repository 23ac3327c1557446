#include "gtd/GtdPreview.h"

#include "core/LongWork.h"
#include "core/ReportPreview.h"
#include "platform/Report.h"

QPrintPreviewDialog* GtdPreview(QWidget* parent, int rows, const std::function<Report()>& make)
{
    const std::shared_ptr<LongWork> work = StartPreviewWork(parent, rows);
    const Report report = make();
    return PreviewReportUnder(work, parent, report);
}

void GtdRetitle(QWidget* preview, int rows, const std::function<void()>& remake)
{
    const std::shared_ptr<LongWork> work = StartPreviewWork(preview, rows);
    remake();
}
