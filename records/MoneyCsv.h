#pragma once
// The account book's CSV file: the five columns "收支项目", "日期", "说明",
// "金额", "家庭成员", every value in double quotes (inner quotes doubled),
// lines ending CR LF, code page 936. The amount carries no type: the income
// amount when above 0, else the expense amount.
//
// The import maps the file's columns to the targets of targets() and each
// item text to an item; each row is written on its own.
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
    // The general number text of an amount ("12.5", "0").
    static QString amountText(double v);
    // The file's bytes for the rows; progress (when given) hears of each
    // row done and stops the work by returning false (nothing then).
    static std::optional<QByteArray> content(const QVector<TMoneyRow>& rows,
                                             const std::function<bool(int done)>& progress = {});
    // Every record of the table in table order (no filter).
    static QVector<TMoneyRow> allRecords(Database& db);
    // The save steps: asks for the name (".csv" appended unless it ends so),
    // asks before replacing a file, writes under a progress dialog with 取消
    // (shown when the work runs long), says "导出完成！" or "导出失败!".
    // True when the file was written.
    static bool run(QWidget* parent, const QVector<TMoneyRow>& rows);

    // ---- import
    // The targets as name=caption: xmname, szrq, remark, money, jtcy.
    static QStringList targets();
    // A date as files give it: yyyy-M-d or yyyy/M/d with an optional time
    // H:mm[:ss], or yyyy年M月d日. Invalid when it is none of them.
    static QDateTime parseDate(const QString& text);

    struct ImportFile {
        QStringList header;          // blanks removed
        QList<QStringList> rows;     // the data rows
    };
    // Reads a file (code page 936): nothing when it cannot be read.
    static std::optional<ImportFile> read(const QString& path);
    // The same from the file's text.
    static ImportFile parse(const QString& text);

    // The item mapping rows of the data rows: one per row that has the item
    // column, found by name when an item of that name exists.
    static QVector<TMoneyMapRow> mapRows(Database& db, const QList<QStringList>& rows, int itemColumn);

    // Writes the rows: columns[i] is the target of column i (empty: not
    // imported). Rows whose item text has no mapped row are skipped. The
    // number of rows written. progress is told each row (false stops).
    static int write(Database& db, const QList<QStringList>& rows, const QStringList& columns,
                     const QVector<TMoneyMapRow>& mapping, const std::function<bool(int done)>& progress = {});
};
