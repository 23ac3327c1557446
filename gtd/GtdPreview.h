#pragma once
// The print previews of the GTD pages (in-basket, goals, today): a long
// report is laid out under a progress dialog with 取消 while the windows
// keep painting; nothing opens (null) when the user cancels.
class QPrintPreviewDialog;
class QWidget;
class Report;

QPrintPreviewDialog* GtdPreview(QWidget* parent, const Report& report, int rows);
