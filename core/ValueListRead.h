#pragma once
// The values some columns of a table already hold, as an editor offers them
// in its drop-down lists (the places, the contexts, the companies used
// before): each column's distinct values that are neither NULL nor empty,
// as "select c from t where c<>'' group by c" gives them. A small table is
// read at once; a large one (100 000 rows, where grouping held the window
// for seconds) is read beside the window, in one pass over its rows in
// slices between turns of the event loop, and its lists come a moment
// after the editor shows. The read ends unfinished when its owner goes or
// the account closes.
#include <QObject>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class Database;
class SqlCursor;

class ValueListRead : public QObject {
    Q_OBJECT
public:
    enum class Order {
        Bytes, // as SQLite's group by sorts texts (their UTF-8 bytes)
        Gbk,   // as "order by ... collate GBK" (pinyin)
    };
    struct Wanted {
        QString table;     // counted first: a small one is read at once
        QStringList columns; // the columns whose values are gathered, in the lists' order
        QString where;     // a fixed condition on the rows (no data in it); empty: every row
        // Whether a row's value of a column counts (empty: every value);
        // extra holds the extra columns asked for, selected after the others.
        std::function<bool(const SqlCursor& row, int column)> keep;
        QStringList extra;
        Order order = Order::Bytes;
    };
    // Each column's values, in the order of the columns asked for.
    using Done = std::function<void(const QVector<QStringList>& values)>;

    // Starts the read of the columns asked for; done gets the lists once all rows
    // are read (before this returns when the table is small). The read is
    // owner's child: it ends with owner. Null when it ended at once.
    static ValueListRead* start(QObject* owner, Database& db, const Wanted& wanted, Done done);
    ~ValueListRead() override;

    // A table of at least this many rows is read over turns of the event
    // loop (tests make it small to see the slices).
    static int rowsReadInSlices;

private:
    ValueListRead(QObject* owner, Database& db, const Wanted& wanted, Done done);
    // Reads for a turn's share of time; true once every row is read.
    bool readSome(qint64 budgetMs);
    void turn();
    void finish();

    struct State;
    std::unique_ptr<State> s_;
};
