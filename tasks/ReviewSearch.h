#pragma once
// The search of the review page: tasks found by one of their time columns
// and a date range, narrowed by a keyword, each with the record the
// groupings are later built from.
// No widgets here.
#include "tasks/TaskStore.h"

#include <QDate>
#include <QPair>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class Database;

struct ReviewCriteria {
    QString keyword;               // trimmed and cut to KeywordMaxLength before use; empty matches every task
    // 0 "All" (or nothing chosen), 1..10 the fields of fieldNames()
    int field = 0;
    // 0 blank (every task, the dates ignored), 1..6 the columns of timeFieldNames()
    int timeField = 2;
    std::optional<QDate> from;     // 时间≥ when checked
    std::optional<QDate> to;       // 时间≤ when checked
};

// One found task: the row the list shows and the record kept for grouping
// (labels and delegate names each followed by chr(24), type name, the
// one-value attributes).
struct ReviewHit {
    TaskRow row;
    TaskRow kept;
};
// Moved by its bytes when a long list of hits grows.
Q_DECLARE_TYPEINFO(ReviewHit, Q_RELOCATABLE_TYPE);

class ReviewSearch {
public:
    // The separator after each label and delegate name of a kept record.
    static constexpr QChar Separator = QChar(24);
    // The longest keyword: the widest limited text column it looks into
    // (far below what the database's pattern matching refuses).
    static constexpr int KeywordMaxLength = 255;

    explicit ReviewSearch(Database& db);

    // Told before each slice of the tasks how many of total slices are
    // read; false stops the search.
    using Progress = std::function<bool(int done, int total)>;

    // Runs the search, newest due date first. False (and no hits) when a
    // statement fails or progress stopped it (stopped() says which). The
    // tasks are read a slice of their ids at a time, each a bounded read,
    // and the hits put in order in memory.
    bool run(const ReviewCriteria& criteria, QVector<ReviewHit>& hits, const Progress& progress = {});
    bool stopped() const { return stopped_; }

    // "All", "主题", "目标", "标签", "状态", "完成率", "环境", "耗时", "精力", "行动备注", "总结"
    static const QStringList& fieldNames();
    // "", "开始时间", "截止时间", "创建时间", "修改时间", "完成时间", "提醒时间"
    static const QStringList& timeFieldNames();

private:
    Database& db_;
    bool stopped_ = false;
};
