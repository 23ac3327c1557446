#pragma once
// Lays a report's pages out for a page body (CSS pixels): a whole HTML
// report as one document; a flow as one document read and laid out in
// steps; a long table a page at a time, each page a small document of the
// page's parts and the rows that fit, or, when its rows are handed over as
// plain cells, through PlainRowsLayout.
#include "platform/Report.h"
#include "platform/ReportPages.h"

#include <QSizeF>
#include <memory>

class QTextDocument;

class ReportLayout {
public:
    // progress: see Report::Progress.
    ReportLayout(const Report& report, const QSizeF& bodyPx, const Report::Progress& progress);

    // The pages; null when the work was cancelled.
    std::shared_ptr<const ReportPages> run() const;

    // What the layouts work on: the page body, the report's table and
    // pictures, and an empty document of the report's look on the body.
    const QSizeF& body() const { return body_; }
    const Report::Table& table() const { return *report_.table_; }
    const QHash<QString, QImage>& images() const { return report_.images_; }
    std::unique_ptr<QTextDocument> emptyDocument() const { return report_.emptyDocument(body_); }

private:
    // The pages of one document, each drawn whole.
    std::shared_ptr<ReportPages> wholePages(const std::shared_ptr<QTextDocument>& doc) const;
    // The pages of a flow, its document read and laid out in steps. Null
    // when cancelled.
    std::shared_ptr<const ReportPages> flowPages() const;
    // The pages of a long table, a page at a time. Null when cancelled.
    std::shared_ptr<const ReportPages> tablePages() const;
    // The next page of a long table, its rows from start on: a document of
    // the page's parts and a run of take rows (more when they all fit), of
    // which the rows whose text ends on its first page are the page's.
    // Adds the page to laid; returns how many rows it holds.
    int tablePage(ReportPages& laid, int start, int take) const;

    const Report& report_;
    QSizeF body_;
    Report::Progress progress_;
};
