#pragma once
// The print previews of the GTD pages (in-basket, goals, today): the report
// is made and laid out under a progress dialog with 取消 (shown from the
// start for a long report), then drawn into the preview under a progress of
// its own, while the windows keep painting; nothing opens (null) when the
// user cancels.
#include "platform/Report.h"

#include <functional>
#include <optional>

class QPrintPreviewDialog;
class QWidget;

// Told the rows made so far while a report's rows are made: lets the windows
// paint; false once the user has cancelled (the maker then stops).
using GtdRowStep = std::function<bool(int done)>;

// rows: the report's rows; make builds the report once the progress is up,
// telling step its rows as it goes.
QPrintPreviewDialog* GtdPreview(QWidget* parent, int rows, const std::function<Report(const GtdRowStep& step)>& make);

// A changed title made into the report's table under a progress of its own,
// above the preview (its click handler); none when the user cancelled.
std::optional<Report::Table> GtdRetitle(QWidget* preview, int rows,
                                        const std::function<Report::Table(const GtdRowStep& step)>& remake);
