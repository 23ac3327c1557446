#pragma once
// "导出当前窗口数据": the tasks of a list's top-level rows written as a CSV
// file in code page 936, one line per task with the columns of columns().
#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class Database;
class QWidget;

class TaskCsvExport {
public:
    // The written columns: (column of mytask, caption) in file order.
    static const QVector<QPair<QString, QString>>& columns();

    // The progress as the file writes it: 100 "1.0", 7 "0.07", 50 "0.50".
    static QString progressText(int progress);

    // The file's bytes for the tasks (ids of the list's top-level rows;
    // group headers, id 0 or below, are left out, as are tasks that cannot
    // be read). Fields are quoted with their quotes doubled; each field is
    // followed by a comma and each line ends CR LF.
    static QByteArray content(Database& db, const QVector<int>& rootIds);
    // The same, reporting after each task how many are done; a report that
    // returns false stops the work, which then gives nothing.
    static std::optional<QByteArray> content(Database& db, const QVector<int>& rootIds,
                                             const std::function<bool(int done)>& progress);

    // The command: nothing for a list without rows; asks for the file
    // (".csv" appended unless it ends so), asks before replacing one,
    // writes it and says "导出完成！", or "导出失败!" when it cannot. A long
    // export shows its progress and can be cancelled: nothing is written
    // then.
    // True when the file was written.
    static bool run(QWidget* parent, const QVector<int>& rootIds);
};
