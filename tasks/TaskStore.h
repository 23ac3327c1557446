#pragma once
// Task records and every statement the task module runs on them: the full
// load, the refresh of one task, deletion with subtasks, completion and
// reopening, the stored order of the tree and the six-point ranks.
//
// No widgets here. Every command that writes runs all of its statements in
// one transaction: either all of them stick or none does.
#include "platform/LocalMoment.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class Database;

// One task as the lists show it (a row of mytask plus its labels and
// delegate count).
struct TaskRow {
    QString subject;            // rctitle
    int id = 0;                 // id; negative only for group header rows
    QString dueText;            // enddtime "yyyy-MM-dd"; empty without due date
    QString startText;          // startdtime: "yyyy-MM-dd" (load), "yyyy-MM-dd HH:mm:ss" (refresh)
    QString modifiedText;       // updatetime: "yyyy-MM-dd HH:mm" (load), "yyyy-MM-dd HH:mm:ss" (refresh)
    int importance = -1;        // tasklevel: -1 none, 0..3 the quadrants
    int progress = 0;           // 0..100; 100 = completed
    int delegateCount = 0;
    bool hasAttachment = false; // existfile
    bool hasReminder = false;   // isalarm
    bool hasNotes = false;      // remarck not blank
    bool repeats = false;       // activelevel > 0
    int sixPointRank = -1;      // gzyxj: 1..6 ranked, anything else unranked
    int parentId = 0;           // 0 = top level
    int nodeIndex = 0;          // manual order among siblings
    int treeLevel = 0;          // filled for printing only
    QString labels;             // each label followed by one blank
    QString environment;        // gzhj
    QString timeNeeded;         // sytime
    QString energy;             // xqjl
    QString typeName;           // review page only
    QString status;             // txxxmsg
    QString delegateNames;      // review page only
    LocalMoment completionTime; // Achievetime; invalid = none
    bool subjectCut = false;    // Subject holds only the first characters of a longer rctitle

    bool isCompleted() const { return progress >= 100; }
};
// Every member moves as plain memory, so lists of tasks grow without
// copying each record.
Q_DECLARE_TYPEINFO(TaskRow, Q_RELOCATABLE_TYPE);

// One stored position change of a task: each field that is set is written.
struct TaskPositionWrite {
    int id = 0;
    std::optional<int> nodeIndex;
    std::optional<int> parentId;
    std::optional<int> nodeLevel;
};

// Completing (true) or reopening (false) one task.
struct TaskCompletion {
    int id = 0;
    bool completed = false;
};

// One load of every task (as loadTasksInto) in slices, for a reload that
// lets the event loop turn between them: the labels and delegate counts
// are read at once, then step() reads up to rows more tasks into the
// records next hands out (true once all are read).
class TaskLoad {
public:
    explicit TaskLoad(Database& db);
    // The tasks whose ids lie from firstId to lastId alone, read as the
    // load of every task reads them (a batch of new tasks).
    TaskLoad(Database& db, int firstId, int lastId);
    ~TaskLoad();
    TaskLoad(const TaskLoad&) = delete;
    TaskLoad& operator=(const TaskLoad&) = delete;

    bool step(int rows, const std::function<TaskRow&()>& next);
    // Whether the statement could not be prepared or a step failed.
    bool failed() const;

private:
    struct State;
    void start(Database& db, const QString& where, const QVariantList& range);
    std::unique_ptr<State> s_;
};

class TaskStore {
public:
    explicit TaskStore(Database& db);

    // Every task in the order the table returns them, with its labels (from
    // tasklinkplace, each followed by a blank) and its delegate count (rows
    // of useraction with flag 1).
    QVector<TaskRow> loadTasks();
    // The same tasks in the same order, each read into the record next
    // hands out. A record may hold an earlier task: every field is written
    // over. False when a statement fails (records handed out so far are
    // then of no use).
    bool loadTasksInto(const std::function<TaskRow&()>& next);

    // One task as a refresh reads it: labels from placenames, delegate
    // count from wprnum, start and modification time with seconds. None
    // when the row is missing or the statement fails.
    std::optional<TaskRow> loadTask(int id);

    bool taskExists(int id);

    // The ids of every task whose parentid chain leads to id, level by level
    // (a loop in the stored parents is walked once).
    QVector<int> storedSubtaskIds(int id);

    // Deletes each task with its label, delegate, attachment and reminder
    // rows. False (and nothing deleted) when a statement fails.
    bool deleteTasks(const QVector<int>& ids);
    // Deletes the task and all its stored subtasks.
    bool deleteTaskWithSubtasks(int id);

    // Completion: progress 100, "已完成", completion and modification time
    // now, its reminder occurrences done. Reopening: progress 50, "进行中",
    // no completion time, modification time now.
    bool setCompletion(const QVector<TaskCompletion>& changes);
    bool completeTask(int id) { return setCompletion({{id, true}}); }
    bool reopenTask(int id) { return setCompletion({{id, false}}); }

    // Writes positions (nodeindex, parentid, nodelevel) of one move.
    bool savePositions(const QVector<TaskPositionWrite>& writes);

    // Six-point priority. Gives the task rank (1..6): the holders of rank
    // and of the ranks after it, up to the first free one, move down by one;
    // when rank..6 are all taken the holder of 6 loses its rank. Returns the
    // free rank that stopped the shift (0 when there was none), or nullopt
    // when nothing was written (the task already has that rank, a bad rank,
    // or a failing statement).
    std::optional<int> setSixPointRank(int id, int rank);
    // Removes the task's rank (its modification time stays).
    bool clearSixPointRank(int id);
    // The rank an in-memory record gets after setSixPointRank(rank) shifted
    // the others and stopped at freeRank (0 = none).
    static int shiftedRank(int oldRank, int rank, int freeRank);

    // Text of the internal links of tasks, as copied to the clipboard:
    // for each task CR LF "{任务}" subject " \\Quillmarch:Task_" id, then
    // CR LF and a blank; empty for no task.
    // The whole stored subject of t: the lists read only the first
    // characters of a long one (SubjectCut), which exports and links read
    // again.
    static QString wholeSubject(const TaskRow& t);
    static QString internalLinkText(const QVector<QPair<int, QString>>& tasks);

private:
    bool deleteOne(int id, QStringList& freedCopies);

    Database& db_;
};
