#pragma once
// The three analyses of a period: income and expense per item (comparison),
// and the records of each top-level item of one type (composition).
#include "records/MoneyRows.h"

#include <QDate>

class Database;

struct MoneyComparison {
    QVector<TMoneySumRow> income;
    QVector<TMoneySumRow> expense;
    double incomeTotal = 0;
    double expenseTotal = 0;
};

struct MoneyComposition {
    // The top-level items that received records, in tree order; each row's
    // Income holds its total and Children its records (amount in Income).
    QVector<TMoneyRow> items;
    double total = 0;
};

class MoneyAnalysis {
public:
    explicit MoneyAnalysis(Database& db) : db_(db) {}
    // Records grouped by their own item text, in the order the database gives.
    MoneyComparison comparison(const QDate& from, const QDate& to) const;
    // Records of a type filed under their top-level item (sub-item records
    // under their parent); records of unknown items are left out.
    MoneyComposition composition(int type, const QDate& from, const QDate& to) const;

private:
    Database& db_;
};
