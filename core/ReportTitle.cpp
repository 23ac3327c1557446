/*
 * Supplies the starting title and asks for its replacement in a modal text box.
 */
#include "core/ReportTitle.h"

#include <QInputDialog>
#include <QLineEdit>

QString DefaultReportTitle() { return QStringLiteral("报表标题单击可以修改"); }

std::optional<QString> AskReportTitle(QWidget* parent, const QString& current)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, QStringLiteral("修改"), QStringLiteral("报表标题:"),
                                               QLineEdit::Normal, current, &ok);
    // ok alone tells a cancel from an emptied title, which is returned as an empty string.
    if (!ok) return std::nullopt;
    return text;
}
