#pragma once
// Printing the goal tree: the visible goals in display order, indented by
// their depth, under a title that a click in the preview changes.
#include "gtd/GoalNode.h"
#include "platform/Report.h"

#include <QVector>
#include <functional>
#include <optional>

class QPrintPreviewDialog;
class QWidget;

class GoalPrint {
public:
    static QString defaultTitle(); // "报表标题单击可以修改"
    // The 主题 cell: one blank, two per level, then the name.
    static QString titleText(const GoalNode& goal);
    // The report (A4 portrait, 10 mm margins): title band, the header
    // 主题 / 截止日期 / - / 完成 / - / 类型, one framed row per goal. step,
    // when given, is told the rows made so far and stops the making when it
    // answers false.
    static Report report(const QVector<GoalNode>& rows, const QString& title,
                         const std::function<bool(int done)>& step = {});
    // The preview; a click on the title asks for a new one.
    static QPrintPreviewDialog* preview(QWidget* parent, const QVector<GoalNode>& rows);
    // Asks for the report title; tests replace it. Nothing means cancelled.
    static std::function<std::optional<QString>(QWidget* parent, const QString& current)> askTitle;
};
