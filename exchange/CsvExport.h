#pragma once
// 文件 › 导出 › 人脉, 任务 or 日程 › CSV: every contact, task or schedule item
// of the account as one CSV file in code page 936. The first line holds the
// captions of the kind's field mapping list; every field is followed by a
// comma and every line ends CR LF. Values are quoted with their quotes
// doubled and keep their line breaks inside the quotes, except the task
// texts, whose line breaks become one blank each. Task and schedule dates
// are written as "yyyy-MM-dd" and times as "HH:mm:ss"; contact dates as
// stored.
#include "exchange/CsvImport.h"

#include <QByteArray>
#include <functional>
#include <optional>

class Database;
class QWidget;

class CsvExport {
public:
    // The file's bytes; none when the rows cannot be read. progress is told
    // how many rows are done (false stops: none then).
    static std::optional<QByteArray> content(Database& db, ImportMode kind,
                                             const std::function<bool(int done)>& progress = {});
    // The command: asks for the file ("导出...", ".csv" appended unless it
    // ends so), asks before replacing one, writes it in one piece and says
    // "导出完成！"; "没有任何数据可被导出！" when the rows cannot be read,
    // "导出失败!" when the file cannot be written (an earlier file stays
    // whole). True when the file was written.
    static bool run(QWidget* parent, ImportMode kind);
};
