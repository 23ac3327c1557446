#pragma once
// The two rotating lines at the foot of a collector: a saying (mz_mrmy) and
// a tip (quillmarchinfo). Each draw steps forward through the shown rows
// (nodetype "2") in key order with a random stride, and starts again from
// the lowest key after the last one.
#include <QString>
#include <functional>
#include <optional>

class Database;

class QuoteLineStore {
public:
    struct Line {
        qint64 key = 0;
        QString text; // deciphered
    };
    // A random whole number from 0 to n - 1 (QRandomGenerator unless set).
    using Random = std::function<int(int n)>;

    // The next line of table after the row last (0: none shown yet).
    static std::optional<Line> next(Database& db, const QString& table, qint64 last, const Random& random = {});
};
