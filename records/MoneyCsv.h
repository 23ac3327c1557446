#pragma once
// The account book's CSV file: the five columns "收支项目", "日期", "说明",
// "金额", "家庭成员", every value in double quotes (inner quotes doubled),
// lines ending CR LF, code page 936. The amount carries no type: each row's
// own amount (the income of an income row, the expense of an expense row,
// a negative one as it is).
//
// The import maps the file's columns to the targets of targets() and each
// item text to an item, then goes through the shared CSV import run
// (core/CsvImportRun): every row in one transaction or none; rows with an
// unmapped item, or a date or amount that cannot be read, are left out and
// listed with their lines.
#include "core/CsvImportRun.h"
#include "records/MoneyRows.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <optional>

class Database;
class QWidget;

class MoneyCsv {
public:
    // ---- export
    static QString header();
    // The general number text of an amount ("12.5", "0", "-3").
    static QString amountText(double v);
    // The amount a row is written with: its own, whatever its sign.
    static double amountOf(const MoneyRow& row);
    // The file's bytes for the rows; progress (when given) hears of each
    // row done and stops the work by returning false (nothing then).
    static std::optional<QByteArray> content(const QVector<MoneyRow>& rows,
                                             const std::function<bool(int done)>& progress = {});
    // The file's bytes for every record of the table in table order (no
    // filter), read and written a row at a time; progress as above.
    static std::optional<QByteArray> allContent(Database& db, const std::function<bool(int done)>& progress = {});
    // Every record of the table in table order (no filter).
    static QVector<MoneyRow> allRecords(Database& db);
    // The save steps for rows (导出当前窗口数据, 导出选中数据): asks for the
    // name, asks before replacing a file, writes under a progress dialog
    // with 取消 (shown when the work runs long), says "导出完成！" or
    // "导出失败!". True when the file was written.
    static bool run(QWidget* parent, const QVector<MoneyRow>& rows);
    // 导出全部数据: the same for every record; the records are read in steps
    // under the progress, shown with 取消 from the start when they are many.
    static bool runAll(QWidget* parent, Database& db);

    // ---- import
    // The targets as name=caption: xmname, szrq, remark, money, jtcy.
    static QStringList targets();
    // A date as files give it: yyyy-M-d or yyyy/M/d with an optional time
    // H:mm[:ss], or yyyy年M月d日. Invalid when it is none of them. (An
    // import also reads a file's dates with the year last, in the order
    // the file writes them.)
    static QDateTime parseDate(const QString& text);

    // The item mapping rows of the item texts (one per data row that has
    // the item column), found by name when an item of that name exists;
    // the items are read once.
    static QVector<MoneyMapRow> mapRows(Database& db, const QStringList& itemTexts);

    // Imports the data records of the file: columns[i] is the target of
    // column i (empty: not imported); a row's item text goes to the first
    // mapped row of that text. Runs under the shared progress (the wizard's
    // own bar hears of it too).
    static ImportReport importFile(QWidget* parent, Database& db, const QString& path, const QStringList& columns,
                                   const QVector<MoneyMapRow>& mapping, const CsvImportRun::Progress& progress = {});
    // "共导入 N 条收支记录" (and "，跳过 M 条"), "导入失败！" alone when
    // nothing was written, or the cancelled import's text.
    static QString summaryText(const ImportReport& report);
};
