#pragma once
// The reads of the in-basket page: the rows of the list (all, by label, by
// keyword), one row again, and the entries of the label filter menu. Texts
// follow the item text rule; a row's Labels is its stored placenames.
#include "gtd/InBasketRow.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

class Database;
class SqlCursor;

// Which items a list shows: those linked to a label, those whose stored
// text contains a keyword ("%" and "_" match themselves), or (both blank)
// every item.
struct InBasketListFilter {
    QString label;
    QString keyword;
};

class InBasketListReader {
public:
    explicit InBasketListReader(Database& db);

    // Every item, newest first.
    QVector<InBasketRow> all() const;
    // The items linked to label.
    QVector<InBasketRow> withLabel(const QString& label) const;
    // The items whose stored text contains keyword ("%" and "_" match
    // themselves). A blank keyword lists all.
    QVector<InBasketRow> containing(const QString& keyword) const;
    // The items filter lets through, newest first.
    QVector<InBasketRow> matching(const InBasketListFilter& filter) const;
    std::optional<InBasketRow> item(qint64 key) const;
    // The lists hold the first part of a long text (what the list shows):
    // this reads the whole text of each such row, for printing and export.
    void readWholeTexts(QVector<InBasketRow>& rows) const;

    // The label filter menu: labels in their indexnum order, each with the
    // number of its links whose item still exists; labels without any are
    // left out.
    struct LabelCount {
        QString name;
        int count = 0;
    };
    QVector<LabelCount> labelMenu() const;
    // Every label name once (the label box's list).
    QStringList labelNames() const;
    // The labels in the label menu's order (indexnum, then as added).
    QStringList labelOrder() const;
    // The labels each item is linked to, of every item that has a link
    // (an item deleted without its links among them): one pass over the
    // links, no look-up per item.
    QHash<qint64, QStringList> itemLinks() const;
    // The labels one item is linked to (none once it is gone).
    QStringList linksOf(qint64 key) const;

    // A read of the items a filter lets through, a step of rows at a time
    // (over turns of the event loop); take() gives them in the order of
    // all(). A step looks at no more than its rows of the table, so a
    // keyword that few items hold still reads in short steps. Room for
    // roomFor rows is made at once (the rows the table may hold).
    class AllRead {
    public:
        explicit AllRead(Database& db, const InBasketListFilter& filter = {}, qint64 roomFor = 0);
        ~AllRead();
        AllRead(const AllRead&) = delete;
        AllRead& operator=(const AllRead&) = delete;
        // Reads up to rows more rows; true once every row is read.
        bool step(int rows);
        QVector<InBasketRow> take();

    private:
        friend class InBasketListReader;
        struct State;
        std::unique_ptr<State> s_;
    };

private:
    // The rows of a select; newestFirst: put in the list's order (newest
    // created first, then the higher key first).
    QVector<InBasketRow> rows(const QString& sql, const QVariantList& params, bool newestFirst) const;
    Database& db_;
};
