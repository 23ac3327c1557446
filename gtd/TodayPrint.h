#pragma once
// Printing the today page: a title the user changes by clicking it in the
// preview, then one bold master line per list ("日程", "任务", " 工作篮") with
// the texts of its rows under it (one empty line under an empty list).
#include "platform/Report.h"

#include <QStringList>
#include <functional>
#include <optional>

class QPrintPreviewDialog;
class QWidget;

class TodayPrint {
public:
    static QString defaultTitle(); // "报表标题单击可以修改"
    // The report (A4 portrait, 10 mm margins).
    // step, when given, is told the rows made so far and stops the making
    // when it answers false.
    static Report report(const QString& title, const QStringList& schedule, const QStringList& tasks,
                         const QStringList& inbox, const std::function<bool(int done)>& step = {});
    // The preview; a click on the title asks for a new one ("报表标题:").
    static QPrintPreviewDialog* preview(QWidget* parent, const QStringList& schedule, const QStringList& tasks,
                                        const QStringList& inbox);
    // Asks for the report title; tests replace it. Nothing means cancelled.
    static std::function<std::optional<QString>(QWidget* parent, const QString& current)> askTitle;
};
