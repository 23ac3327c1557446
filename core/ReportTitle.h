#pragma once
// The editable title of printed reports: the text a new report starts with,
// and the box that asks for a new one when the title is clicked in the preview.
#include <QString>
#include <optional>

class QWidget;

// "报表标题单击可以修改"
QString DefaultReportTitle();

// Asks for a new title ("报表标题:" in a box titled "修改"), starting from current;
// nothing when the user cancels.
std::optional<QString> AskReportTitle(QWidget* parent, const QString& current);
