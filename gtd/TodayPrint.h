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
    // The texts of the three lists, in print order.
    struct Lists {
        QStringList schedule, tasks, inBasket;
    };
    // Gathers the lists, telling step the rows gathered so far; false when
    // step answered false (the user cancelled).
    using Gather = std::function<bool(Lists& lists, const std::function<bool(int done)>& step)>;
    // The preview of rows rows (the lists' rows, as many as gather may
    // take): the lists are gathered under the preview's progress, shown from
    // the start for a long report, then made into the report; nothing opens
    // (null) when the user cancels. A click on the title asks for a new one
    // ("报表标题:").
    static QPrintPreviewDialog* preview(QWidget* parent, int rows, const Gather& gather);
    // Asks for the report title; tests replace it. Nothing means cancelled.
    static std::function<std::optional<QString>(QWidget* parent, const QString& current)> askTitle;
};
