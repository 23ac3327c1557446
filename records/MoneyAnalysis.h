#pragma once
// The three analyses of a period: income and expense per item (comparison),
// and the records of each top-level item of one type (composition).
#include "records/MoneyRows.h"

#include <QDate>
#include <functional>
#include <optional>

class Database;

struct MoneyComparison {
    QVector<MoneySumRow> income;
    QVector<MoneySumRow> expense;
    double incomeTotal = 0;
    double expenseTotal = 0;
};

struct MoneyComposition {
    // The top-level items that received records, in tree order; each row's
    // Income holds its total and Children its records (amount in Income).
    QVector<MoneyRow> items;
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
    // The same read in steps: step is told how many records were read so far
    // now and then (every kCompositionStep), and stops the read by returning
    // false (nothing is returned then).
    static constexpr int kCompositionStep = 500;
    std::optional<MoneyComposition> composition(int type, const QDate& from, const QDate& to,
                                                const std::function<bool(int done)>& step) const;
    // How many records of the type a composition of the period reads
    // (counted before it, to tell whether it takes long).
    int compositionCount(int type, const QDate& from, const QDate& to) const;

private:
    Database& db_;
};
