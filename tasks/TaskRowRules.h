#pragma once
// How a task row reads in the task tree: the columns, the cell texts and
// hints, the due-date words and colours, and the sort order of each column.
// No widgets; the tree model and its delegate ask here.
#include "tasks/TaskStore.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

class TaskRowRules {
public:
    // Columns of the task tree.
    enum Column {
        Subject = 0,   // 主题
        Due,           // 截止日期
        Importance,    // 重要性 (icon)
        Progress,      // 完成率
        Delegates,     // 委派人 (icon)
        Reminder,      // 提醒 (icon)
        Attachment,    // 附件 (icon)
        Repeats,       // 重复提醒 (icon)
        Notes,         // 备注 (icon)
        Start,         // 开始日期
        Modified,      // 修改时间
        Completed,     // 完成时间
        Order,         // 排序 (hidden)
        ColumnCount,
        // The six-point rank, a column of the flat lists only (sort key).
        SixPoint = 100
    };

    static QString caption(int column);      // header text; empty for icon columns
    static QString headerHint(int column);   // caption, or the hint of an icon column
    static int designWidth(int column);
    static bool isIconColumn(int column);

    // The cell's text: what the hint and the exports show.
    static QString cellText(const TaskRow& task, int column);
    // The icon of an icon column (an index of the task image list), -1 for none.
    static int iconIndex(const TaskRow& task, int column);
    // "今天", "明天", "后天", "昨天", "前天" for due dates near today, the
    // date text otherwise.
    static QString dueWord(const QString& dueText, const QDate& today);
    // Colour of the due column: blue today, red when past, black otherwise.
    static QColor dueColor(const QString& dueText, const QDate& today);
    // The look of a cell that every task list shares; an invalid value keeps
    // the view's own. Alignment (of the cell and its caption): due date and
    // progress centred. Foreground: the due date in its colour, the rest of
    // a completed row in doneColor. Font: completed rows struck out, the
    // progress of waiting tasks in italics and of postponed ones underlined.
    static QVariant cellAlignment(int column);
    static QVariant cellForeground(const TaskRow& task, int column, const QDate& today, const QColor& doneColor);
    static QVariant cellFont(const TaskRow& task, int column);
    static QString importanceName(int importance);

    // Three-way comparison of two rows for a column and direction: below 0
    // when a is shown before b. Rows without due date, without importance
    // or without rank go last in both directions; equal rows are ordered
    // by id.
    // Sorts the records as a Comparer of column and order puts them (its
    // ties fall to the id); a subject's sort key is made once per record.
    static void sortRecords(std::vector<const TaskRow*>& records, int column, Qt::SortOrder order);

    class Comparer {
    public:
        Comparer(int column, Qt::SortOrder order) : column_(column), order_(order) {}
        int compare(const TaskRow& a, const TaskRow& b) const;
        bool operator()(const TaskRow& a, const TaskRow& b) const { return compare(a, b) < 0; }

    private:
        // The sort key of a subject, by value: a reference into keys_
        // would dangle once the next key makes the hash grow.
        QByteArray subjectKey(const TaskRow& t) const;
        int column_;
        Qt::SortOrder order_;
        mutable QHash<int, QByteArray> keys_;
    };
};
