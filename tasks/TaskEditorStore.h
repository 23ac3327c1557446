#pragma once
// What the task editor reads and writes: one mytask row with its delegates
// (useraction rows of flag 1), its label links and its reminder rows.
//
// No widgets here. A save runs every statement in one transaction: the row,
// the delegates, the reminder rows and the label links all stick or none of
// them does.
#include "core/RepeatRule.h"
#include "tasks/TaskDelegate.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Database;

// The values of one task as the editor shows them.
struct TaskEditorRecord {
    qint64 id = 0;                 // 0: not stored yet
    QString subject;               // rctitle
    QString aim;                   // title (明确目标)
    qint64 goalId = 0;             // tagid; 0 none
    QString goalPath;              // tagpath
    std::optional<int> styleType;  // calendar type id
    QDate start;                   // startdtime; invalid = none
    QDate due;                     // enddtime; invalid = none
    int importance = -1;           // tasklevel
    int progress = 0;
    QString status;                // txxxmsg
    QString notes;                 // remarck
    QString summary;               // text5
    std::array<QString, 4> analysis;  // text1 .. text4
    int willingness = 0;           // sxqd
    bool alarmOn = false;          // isalarm
    QDateTime alarmAt;             // alarmdate
    QString reminderAction;        // txsjfilename
    QString repeatAction;          // soundfile
    bool flagA = true;             // txsyfs, carried
    bool flagB = true;             // txxxfs, carried
    QString environment;           // gzhj
    QString timeNeeded;            // sytime
    QString energy;                // xqjl
    QString labels;                // from the links; placenames when there are none
    QList<TaskDelegate> delegates;
    QDateTime inserted;            // inserttime
    QDateTime updated;             // updatetime
    QDateTime achieved;            // Achievetime; invalid = none

    // The repeat rule as stored.
    int activelevel = 0;
    QString daystr;
    QDateTime activestdate;
    QDateTime activedate;
    int cfnum = 0;
    bool cffs = false;
};

// Where a new task goes in the tree.
struct TaskPlace {
    int parentId = 0;
    int nodeLevel = 0;
    std::optional<int> nodeIndex;
};

// Everything a save writes besides the record's own values.
struct TaskSaveInput {
    TaskEditorRecord record;
    RepeatRule repeat;            // the repeat page
    QDate repeatTaskStart;        // the 开始日期 the repeat page counts from
    TaskPlace place;              // for a new row
    // The completion time to store: nullopt keeps the stored one, an
    // invalid moment stores none.
    std::optional<QDateTime> achieved;
    bool hasAttachments = false;  // existfile
};

struct TaskSaveResult {
    bool ok = false;
    qint64 id = 0;
    QString error;
    QStringList refusedLabels;    // names that cannot be labels ("全部")
    QDateTime inserted;
    QDateTime updated;
    QDateTime achieved;
};

class TaskEditorStore {
public:
    explicit TaskEditorStore(Database& db);

    // The task, or nothing when there is no such row (ids below 1 included).
    std::optional<TaskEditorRecord> load(qint64 id);
    // The task's delegates in the order they were saved.
    QList<TaskDelegate> delegates(qint64 id);

    // Writes the task (a new row when record.id is 0 or names no row).
    TaskSaveResult save(const TaskSaveInput& input);

    // The place of a new task as the stored rows give it: a subtask one
    // level below its parent, after the parent's stored children; a
    // top-level task after the stored top-level tasks.
    TaskPlace placeFromRows(int parentId);

    // The names of the task labels.
    QStringList labelNames();

    // The progress a 完成率 text gives: trimmed, one trailing "%" removed,
    // read as a whole number; anything unreadable gives 0.
    static int readProgress(const QString& text);
    static const QString& doneStatus();

private:
    Database& db_;
};
