#pragma once
// The records of the account book: the filter of the records tab, the
// period presets, the list's order, and a record's load, save and delete.
#include "records/MoneyRows.h"

#include <QDate>
#include <QStringList>
#include <optional>

class Database;

// The filter of the records tab.
struct MoneyFilter {
    QDate from;
    QDate to;
    int type = -1;     // -1 both, 0 income, 1 expense
    QString item;      // trimmed before use; empty: any
    QString member;    // empty: any
    QString remark;    // a literal substring when not blank
};

// The stored fields of one record.
struct MoneyRecord {
    qint64 id = 0;
    QDateTime date;
    int type = 1;      // 0 income, 1 expense
    QString item;
    double amount = 0;
    QString member;
    QString remark;
    qint64 goalId = 0;
    QString goalText;
};

class MoneyBook {
public:
    explicit MoneyBook(Database& db) : db_(db) {}

    // The entries of every preset list, the empty one first.
    static QStringList presetNames();
    // The period a preset gives on today; nothing for the empty entry or
    // an unknown one.
    static std::optional<std::pair<QDate, QDate>> presetPeriod(const QString& preset, const QDate& today);
    // "<from> 至 <to> 总计".
    static QString periodText(const QDate& from, const QDate& to);
    // "%.2f￥"; amountCell: the same when above 0, else empty.
    static QString money(double v);
    static QString amountCell(double v);
    // An amount typed or read from a file: a finite decimal number (inf,
    // nan and numbers too large for a double are none), kept to two
    // decimals, rounded half away from zero as its decimal text reads
    // ("12.345" gives 12.35). Nothing for any other text.
    static std::optional<double> amountOf(const QString& text);
    // The message that refuses a text as an amount.
    static QString invalidAmountText(const QString& text);
    // The part of a remark a list shows: its first line, at most 300 characters.
    static QString remarkLine(const QString& remark);
    // The day of a record's date "yyyy-MM-dd"; empty without a date.
    static QString dayText(const LocalMoment& date);

    // The records of the filter, newest day first (ties keep the stored order).
    QVector<MoneyRow> records(const MoneyFilter& filter) const;
    // The rows of a select of moneylist's id,xmlx,xmname,szrq,remark,srje,
    // zcje,jtcy, in the order read. atMost, when known, bounds how many the
    // select can give (the table's count or its span of rowids): the list is
    // sized once for it and trimmed to what was read, instead of growing by
    // steps.
    static QVector<MoneyRow> readRows(Database& db, const QString& sql, const QVariantList& params = {},
                                       qsizetype atMost = 0);
    // How many records the book holds: a bound for any select of them.
    static qsizetype recordCount(Database& db);
    // The sums of rows: income, expense.
    static std::pair<double, double> sums(const QVector<MoneyRow>& rows);

    // The columns of the records list.
    enum Column { ItemCol = 0, DateCol, RemarkCol, IncomeCol, ExpenseCol, MemberCol, ColumnCount };
    // Orders rows by a column: texts without Latin case, dates by their
    // day, amounts by their whole part; ties keep their order.
    static void sortRows(QVector<MoneyRow>& rows, int column, bool ascending);

    std::optional<MoneyRecord> load(qint64 id) const;
    // Inserts (id 0 or gone) or updates; the row's id, or 0 on failure.
    qint64 save(const MoneyRecord& r);
    // Deletes the records in one transaction.
    bool remove(const QVector<qint64>& ids);

    // The family members' names by indexnum ascending.
    QStringList memberNames() const;

private:
    Database& db_;
};
