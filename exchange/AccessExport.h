#pragma once
// 文件 › 导出 › 人脉, 任务 or 日程 › 数据库文件: the contacts, tasks or schedule
// items of the account as one table of a new, unkeyed database file, its
// columns named by the captions of the kind's field mapping list, so the
// Access import wizard reads the file back without manual mapping.
//
// Tables: 联系人 (first column 英文称谓, never filled), 任务 and 日历 (first
// column id). Every value is text but 提醒开关 and 全天事件 (0/1); dates
// "yyyy-MM-dd", times "HH:mm:ss", task progress as a fraction ("0.35",
// "1"); contacts of older rows deciphered. A caption used twice names its
// second column "caption(2)".
#include "exchange/CsvImport.h"

#include <QString>
#include <functional>

class Database;
class QWidget;

class AccessExport {
public:
    // Writes the file (through a temporary file beside it, renamed into
    // place once complete). False, path untouched, when anything failed;
    // *rows is the number of rows written. step, when given, is told the
    // rows written so far; when it answers false the export stops, leaving
    // no file (cancelled set).
    static bool write(Database& source, ImportMode kind, const QString& path, int* rows = nullptr,
                      const std::function<bool(int done)>& step = {}, bool* cancelled = nullptr);
    // The task progress as the file holds it: 100 → "1", 5 → "0.05", 35 → "0.35".
    static QString progressText(int percent);
    static QString tableName(ImportMode kind);

    // The command: the save dialog ("导出...", 数据库文件 (*.db), ".db"
    // appended unless the name ends so), the overwrite question, the file,
    // the file written under a progress dialog with 取消 (nothing written
    // and nothing said when cancelled), and the messages.
    static void run(QWidget* parent, ImportMode kind);
    using PickSave = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    static PickSave pickSave;
    static void resetPicker();
};
