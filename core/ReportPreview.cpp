/*
 * Previewing runs under two LongWork progresses in turn: the caller's one follows the laying out
 * of the pages, then one made on demand above the preview follows their drawing, each stepped by a
 * callback handed to report.preview().
 */
#include "core/ReportPreview.h"

#include "core/LongWork.h"
#include "platform/Report.h"

std::shared_ptr<LongWork> StartPreviewWork(QWidget* parent, int rows)
{
    auto work = std::make_shared<LongWork>(parent, QStringLiteral("正在准备打印预览..."), rows, true);
    if (rows >= kLongPreviewRows) work->showNow();
    return work;
}

QPrintPreviewDialog* PreviewReportUnder(const std::shared_ptr<LongWork>& work, QWidget* parent, const Report& report)
{
    // Held weakly so that the drawing callback does not keep the layout progress alive; if it is
    // already gone, there is nothing to finish.
    const std::weak_ptr<LongWork> laidOut = work;
    return report.preview(
        parent,
        [&work](int done, int total) {
            work->setTotal(total);
            return work->step(done);
        },
        [laidOut](QWidget* preview) -> Report::Progress {
            // The pages are laid out: their drawing has a progress of its own.
            if (const std::shared_ptr<LongWork> before = laidOut.lock()) before->finish();
            // A lambda owning a unique_ptr could not be copied; through the shared holder every
            // copy steps the same progress.
            auto drawing = std::make_shared<std::unique_ptr<LongWork>>();
            return [drawing, preview](int done, int total) {
                if (!*drawing) {
                    *drawing = std::make_unique<LongWork>(preview, QStringLiteral("正在生成预览页面..."), total, true);
                    if (total >= kLongPreviewPages) (*drawing)->showNow();
                }
                (*drawing)->setTotal(total);
                return (*drawing)->step(done);
            };
        });
}

QPrintPreviewDialog* PreviewReportWithProgress(QWidget* parent, const Report& report, int rows)
{
    return PreviewReportUnder(StartPreviewWork(parent, rows), parent, report);
}
