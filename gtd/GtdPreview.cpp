/*
 * Runs a caller's report maker under a progress dialog and drops the result if the user cancelled.
 */
#include "gtd/GtdPreview.h"

#include "core/LongWork.h"
#include "core/ReportPreview.h"

QPrintPreviewDialog* GtdPreview(QWidget* parent, int rows, const std::function<Report(const GtdRowStep& step)>& make)
{
    const std::shared_ptr<LongWork> work = StartPreviewWork(parent, rows);
    const Report report = make([&work](int done) { return work->step(done); });
    // A false from step only asks the maker to stop, so it may return a partial report; this test
    // keeps that from being shown.
    if (work->cancelled()) return nullptr;
    return PreviewReportUnder(work, parent, report);
}

std::optional<Report::Table> GtdRetitle(QWidget* preview, int rows,
                                        const std::function<Report::Table(const GtdRowStep& step)>& remake)
{
    const std::shared_ptr<LongWork> work = StartPreviewWork(preview, rows);
    Report::Table table = remake([&work](int done) { return work->step(done); });
    // As above, a partly remade table is discarded.
    if (work->cancelled()) return std::nullopt;
    return table;
}
