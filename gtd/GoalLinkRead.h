#pragma once
// The records linked to a goal, read a bounded number of rows per step
// through the fast row reader, for the goal page's related list and the
// goal editor's lists filled over turns of the event loop: its tasks and
// schedule items, contacts, documents and diary entries, memos and the
// account book's records, each part by its key in the order the store's
// lists give (GoalStore::linkedTasksAndSchedules and the others), the
// shown times made from the stored moments' fields. No widgets.
#include "gtd/GoalNode.h"
#include "gtd/GoalStore.h"

#include <QVector>
#include <functional>
#include <memory>

class Database;
class SqlCursor;

class GoalLinkRead {
public:
    enum class Part { Tasks, Schedules, Contacts, Documents, Memos, Money };
    // recordId > 0: only that record's rows (by its key), where it is
    // linked to the goal.
    GoalLinkRead(Database& db, qint64 goalId, QVector<Part> parts, qint64 recordId = 0);
    ~GoalLinkRead();
    GoalLinkRead(const GoalLinkRead&) = delete;
    GoalLinkRead& operator=(const GoalLinkRead&) = delete;

    // Where each row read goes (a part whose sink is unset is read all the
    // same): tasks, schedule items, documents and memos; contacts; the
    // account book's records.
    std::function<void(const GoalLinkRow&)> onLink;
    std::function<void(const GoalLink&)> onContact;
    std::function<void(const GoalMoneyRow&)> onMoney;

    // Reads up to rows more rows; true once every part is read.
    bool step(int rows);
    // Reads what is left at once.
    void readAll();
    // Whether a statement failed (its part ends there).
    bool failed() const { return failed_; }

private:
    void readRow(const SqlCursor& c);

    Database& db_;
    qint64 goalId_;
    qint64 recordId_;
    QVector<Part> parts_;
    int at_ = 0;
    std::unique_ptr<SqlCursor> cursor_;
    bool failed_ = false;
};
