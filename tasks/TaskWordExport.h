#pragma once
// The Word export of one task: our template (":/templates/task.docx")
// copied to the chosen file with each placeholder "<#Name>" of its
// document replaced by the task's value.
#include <QHash>
#include <QString>
#include <QStringList>

class Database;
class QWidget;

class TaskWordExport {
public:
    enum class Result { Done, NoTask, Cancelled, TaskGone, Failed };

    static QString templateResource();   // ":/templates/task.docx"
    // The placeholder names in the order they are filled.
    static const QStringList& fieldNames();

    // The values of the task's placeholders; empty when the task does not
    // exist (or cannot be read).
    static QHash<QString, QString> values(Database& db, int taskId);

    // Replaces each "<#Name>" of a WordprocessingML document (names match
    // without regard to case) with its value, escaped for XML; line breaks
    // of a value become line breaks of the document. Placeholders without
    // a value stay.
    static QByteArray fill(const QByteArray& documentXml, const QHash<QString, QString>& values);

    // Writes the template to fileName and fills it. False, with the file
    // removed, when any step fails.
    static bool write(const QString& fileName, const QHash<QString, QString>& values, QString* error = nullptr);

    // The command: no task (taskId 0 or below) says "请选择任务！"; ".docx"
    // is appended unless the name ends so; an existing file is replaced
    // only after "文件已经存在，确认覆盖吗？"; a task that no longer exists
    // says "选择任务数据已经不存在！" and leaves the file alone; then the
    // file is written, opened with the desktop and "导出完成！" shown, or
    // "导出失败!" when it cannot be written.
    static Result run(QWidget* parent, int taskId, const QString& chosenName);
};
