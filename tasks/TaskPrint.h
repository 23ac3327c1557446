#pragma once
// Printing a task list: the rows a list hands over (each with its level),
// laid out as the task report (title, a header repeated on every page, one
// line per row with the status icons) and shown in the print preview.
//
// Each page of the task module hands over its own rows: collectRows walks a
// list's view as printing sees it.
#include "platform/Report.h"
#include "tasks/TaskStore.h"

#include <QColor>
#include <QModelIndex>
#include <QVector>
#include <functional>
#include <optional>

class QPrintPreviewDialog;
class QTreeView;
class QWidget;

struct TaskPrintStyle {
    QColor doneColor = QColor(0x99, 0x99, 0x99); // [TASK] EndFontColor
    bool plainDone = false;                      // [TASK] printStyle: completed rows not struck out
};

class TaskPrint {
public:
    // The record shown by a row of a list; nothing for a row without one.
    using RecordOf = std::function<std::optional<TaskRow>(const QModelIndex&)>;

    static QString defaultTitle();   // "报表标题单击可以修改"

    // The rows of a view in tree order, each with TreeLevel set: a row the
    // view hides is left out with everything below it; the rows below a
    // shown row are taken whether it is expanded or not.
    static QVector<TaskRow> collectRows(const QTreeView* view, const RecordOf& record);

    // The style of the settings: EndFontColor and printStyle.
    static TaskPrintStyle currentStyle();

    // The report's text of one row's subject cell: one blank and two per
    // level before the subject; a group header's caption alone.
    static QString subjectText(const TaskRow& row);

    // The report's parts (title, header, one row per task) and all of it
    // as one HTML text.
    static Report::Table table(const QVector<TaskRow>& rows, const QString& title, const TaskPrintStyle& style);
    // The same, told the rows written so far now and then; nothing when it
    // answers false (the work stopped).
    using RowSteps = std::function<bool(int done)>;
    static std::optional<Report::Table> table(const QVector<TaskRow>& rows, const QString& title,
                                              const TaskPrintStyle& style, const RowSteps& steps);
    static QString html(const QVector<TaskRow>& rows, const QString& title, const TaskPrintStyle& style);
    static Report report(const QVector<TaskRow>& rows, const QString& title, const TaskPrintStyle& style);
    static std::optional<Report> report(const QVector<TaskRow>& rows, const QString& title, const TaskPrintStyle& style,
                                        const RowSteps& steps);

    // The preview of the rows, made, laid out and drawn under progress
    // dialogs with 取消 (a long list's shows from the start) while the
    // windows keep painting; nothing (null) when it is cancelled. A click on
    // the title asks for a new one.
    static QPrintPreviewDialog* preview(QWidget* parent, const QVector<TaskRow>& rows);

    // Asks for the report title ("报表标题:" in a box titled "修改"); tests
    // replace it. Nothing means cancelled.
    static std::function<std::optional<QString>(QWidget* parent, const QString& current)> askTitle;
};
