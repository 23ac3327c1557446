#pragma once
// The print previews of the GTD pages (in-basket, goals, today): the report
// is made and laid out under a progress dialog with 取消 (shown from the
// start for a long report), then drawn into the preview under a progress of
// its own, while the windows keep painting; nothing opens (null) when the
// user cancels.
#include <functional>

class QPrintPreviewDialog;
class QWidget;
class Report;

// rows: the report's rows; make builds the report once the progress is up.
QPrintPreviewDialog* GtdPreview(QWidget* parent, int rows, const std::function<Report()>& make);

// A changed title made into the report under a progress of its own, above the
// preview (its click handler).
void GtdRetitle(QWidget* preview, int rows, const std::function<void()>& remake);
