#include "core/ReportPreview.h"

#include "core/LongWork.h"
#include "platform/Report.h"

QPrintPreviewDialog* PreviewReportWithProgress(QWidget* parent, const Report& report, int rows)
{
    LongWork work(parent, QStringLiteral("正在准备打印预览..."), rows, true);
    return report.preview(parent, [&work](int done, int total) {
        work.setTotal(total);
        return work.step(done);
    });
}
