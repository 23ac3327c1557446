#pragma once
// The rules of the flat task lists (to-do and delegated): their columns, the
// next actions the to-do list shows, its four filters with the captions
// that carry them, the values the filter menus offer and the initial sort.
// No widgets.
#include "tasks/TaskForest.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

class Database;

// The filter values in force; "全部" means no filter.
struct TodoFilter {
    QString label = all();
    QString environment = all();
    QString timeNeeded = all();
    QString energy = all();

    static QString all() { return QStringLiteral("全部"); }
};

class TodoListRules {
public:
    // Columns of the flat lists.
    enum Column {
        Subject = 0,   // 主题
        Due,           // 截止日期
        Importance,    // 重要性 (icon)
        Progress,      // 完成
        Delegates,     // 委派人 (icon)
        Reminder,      // 提醒 (icon)
        Attachment,    // 附件 (icon)
        Repeats,       // 重复提醒 (icon)
        Notes,         // 备注 (icon)
        SixPoint,      // 六点优先 (icon)
        Start,         // 开始日期
        Modified,      // 修改时间
        Completed,     // 完成时间
        ColumnCount
    };

    // The filter sub-menus, by their Tag.
    enum FilterKind { LabelFilter = 1, EnvironmentFilter, TimeFilter, EnergyFilter };

    // The column of TaskRowRules that gives a list column its text and order.
    static int ruleColumn(int column);
    static QString caption(int column);
    static QString headerHint(int column);
    static int designWidth(int column);
    static bool isIconColumn(int column);
    static QString cellText(const TaskRow& task, int column);
    // Image of the task image list for an icon column; -1 for none.
    static int iconIndex(const TaskRow& task, int column);

    // Whether a task passes the four filters: its labels contain the label
    // value, and environment, time needed and energy equal theirs.
    static bool passes(const TaskRow& task, const TodoFilter& filter);

    // The next actions, walking the tree in display order from its first
    // top-level task: completed tasks are skipped with their subtasks; a
    // task with subtasks stands for them, and shows itself (unfiltered) only
    // when all of them are completed; a task without subtasks shows when it
    // passes the filters.
    static QVector<TaskRow> collect(const TaskForest& forest, const TodoFilter& filter);

    // The values a filter menu offers, in menu order (labels in name order,
    // the other three the distinct non-blank values by their UTF-8 bytes).
    // Each distinct value is one step along the column's index (a
    // statement of one row), so the read is as long as the menu, not as
    // the account. Empty when a statement fails.
    static QStringList filterValues(Database& db, FilterKind kind);
    // The statement of one step of filterValues: the first value after
    // the one bound (one parameter; the first step binds none and finds
    // the smallest value).
    static QString filterValueStepSql(FilterKind kind, bool first);
    // The same values of the environment, time and energy menus taken from
    // the tasks in memory (labels: none; their menu reads the label links):
    // the distinct values that are not blank, in the order the statement
    // gives them (by their UTF-8 bytes).
    static QStringList filterValues(const TaskForest& forest, FilterKind kind);
    // "标签", "环境", "耗时", "精力".
    static QString filterName(FilterKind kind);
    // "标签:全部>>" and the like.
    static QString initialCaption(FilterKind kind);
    // The value a caption carries: the text between its first ":" and its
    // final ">>".
    static QString valueOfCaption(const QString& caption);
    // The caption up to its first ":", then value and ">>".
    static QString captionWithValue(const QString& caption, const QString& value);

    // Sort column and direction of the to-do list for [TASK] OrderByIndex.
    static QPair<int, Qt::SortOrder> initialSort(int orderByIndex);
};

// The walk of TodoListRules::collect in steps, for a list rebuilt over
// turns of the event loop: the forest must stay as it is until the walk
// is done (its owner drops the walk when the tree changes).
class TodoCollect {
public:
    TodoCollect(const TaskForest& forest, const TodoFilter& filter);
    // Visits up to tasks more tasks; true once the walk is done.
    bool step(int tasks);
    const TaskForest* forest() const { return &forest_; }
    QVector<TaskRow> takeRows() { return std::move(rows_); }

private:
    struct Frame {
        const QVector<int>* chain;
        qsizetype at;
        int parentId;
        bool handled;
    };
    const TaskForest& forest_;
    TodoFilter filter_;
    std::vector<Frame> stack_;
    QVector<TaskRow> rows_;
};
