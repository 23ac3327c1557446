// Printing a task list: the report of 1 000 and 6 263 task rows written as
// PDF, the preview opened on them and the preview drawn again (what every
// zoom, page setup or title change asks of it); and the PDF once more with
// every fifth subject pasted with a line break or a tab. Absolute times,
// one line each; the goal is a few seconds for 6 263 rows, growing with
// the rows.
// Then the wait as the user meets it at 10 000 and 100 000 rows: the
// preview opened from the event loop above a window, when a progress
// dialog first shows, the longest stretch in which the window's events were
// not handled (a freeze: it neither paints nor answers), and when the
// preview is open with its pages drawn. The goal: a progress from the
// start and no freeze over half a second.
#include "bench/BenchCompare.h"
#include "bench/BenchFreeze.h"
#include "platform/AppDir.h"
#include "tasks/TaskPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace {

// With pasted, every fifth subject holds a line break or a tab, as text
// pasted from another program does.
QVector<TaskRow> makeRows(int count, bool pasted = false)
{
    QVector<TaskRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        TaskRow t;
        t.id = i + 1;
        t.treeLevel = i % 4;
        t.subject = QStringLiteral("任务 %1 整理材料与会议纪要").arg(i);
        if (pasted && i % 5 == 2) t.subject += i % 2 ? QStringLiteral("\r\n第二行") : QStringLiteral("\t附注");
        t.dueText = QDate(2024, 1, 1).addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd"));
        t.progress = i % 5 == 0 ? 100 : (i * 7) % 100;
        t.importance = i % 5 - 1;
        t.delegateCount = i % 10 == 0;
        t.hasReminder = i % 3 == 0;
        t.hasAttachment = i % 4 == 0;
        t.repeats = i % 6 == 0;
        t.hasNotes = i % 2 == 0;
        t.sixPointRank = i % 8 - 1;
        rows.append(t);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("QUILLMARCH_HOME", home.path().toUtf8());
    ResetAppDir();
    const TaskPrintStyle style;
    for (const int count : bench::rowCounts({1000, 6263})) {
        const QVector<TaskRow> rows = makeRows(count);
        const int reps = bench::repetitions(3);
        bench::measure(QStringLiteral("task print to PDF, %1 rows").arg(count), [&] {
            TaskPrint::report(rows, TaskPrint::defaultTitle(), style).savePdf(home.path() + QStringLiteral("/t.pdf"));
        }, reps);
        QPrintPreviewDialog* dialog = nullptr;
        bench::measure(QStringLiteral("task print preview opened, %1 rows").arg(count), [&] {
            delete dialog;
            dialog = TaskPrint::preview(nullptr, rows);
            dialog->setAttribute(Qt::WA_DeleteOnClose, false);
            QCoreApplication::processEvents();
        }, reps);
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        bench::measure(QStringLiteral("task print preview drawn again, %1 rows").arg(count), [&] {
            widget->updatePreview();
            QCoreApplication::processEvents();
        }, reps);
        delete dialog;
        const QVector<TaskRow> pastedRows = makeRows(count, true);
        bench::measure(QStringLiteral("task print to PDF, %1 rows, every fifth subject pasted").arg(count), [&] {
            TaskPrint::report(pastedRows, TaskPrint::defaultTitle(), style).savePdf(home.path() + QStringLiteral("/t.pdf"));
        }, reps);
    }
    QWidget window;
    window.resize(900, 600);
    window.show();
    for (const int count : bench::rowCounts({10000, 100000})) {
        const QVector<TaskRow> rows = makeRows(count);
        QPrintPreviewDialog* opened = nullptr;
        bench::reportWait(
            QStringLiteral("task print preview wait, %1 rows").arg(rows.size()),
            [&] { opened = TaskPrint::preview(&window, rows); }, bench::repetitions(3),
            [&] {
                delete opened;
                opened = nullptr;
            });
    }
    return bench::stopsVerdict();
}
