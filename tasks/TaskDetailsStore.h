#pragma once
// The records behind the task details panel: the fields it shows and
// saves, the task's delegates (contacts linked by useraction rows with flag
// 1) and the delegates' CSV file. No widgets.
#include "tasks/TaskDelegate.h"

#include <QDateTime>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

class Database;

// The fields of one task as the panel shows them.
struct TaskDetails {
    int id = 0;
    QString subject;     // rctitle, trimmed
    QString goalPath;    // tagpath, trimmed
    QString notes;       // remarck, trimmed
    QString summary;     // text5, trimmed
    QString status;      // txxxmsg
    QDateTime start;     // startdtime; invalid: none
    QDateTime due;       // enddtime; invalid: none
    int progress = 0;
};

// What a save of the panel writes: only the fields its user changed (a
// field left unset keeps what is stored, whoever wrote it last).
struct TaskDetailsEdit {
    std::optional<QString> subject;
    std::optional<QString> notes;
    std::optional<QString> summary;
    std::optional<QString> status;
    std::optional<QDateTime> start;  // an invalid moment stores none
    std::optional<QDateTime> due;    // an invalid moment stores none
    std::optional<int> progress;
    bool isEmpty() const
    {
        return !subject && !notes && !summary && !status && !start && !due && !progress;
    }
};

class TaskDetailsStore {
public:
    explicit TaskDetailsStore(Database& db);

    std::optional<TaskDetails> load(int id);

    // Stores the fields the edit holds and the modification time in one
    // transaction. A task that becomes 已完成 gets progress 100, its
    // completion time (only then: a task saved as 已完成 again keeps its
    // first stamp) and its reminder occurrences done. False, with nothing
    // written, when the task is missing or a statement fails.
    bool save(int id, const TaskDetailsEdit& edit);

    // Stores whether the task has attachments (existfile).
    bool setHasAttachments(int id, bool has);

    // The task's delegates in the order they were added; names of older
    // rows (kzfield2 not "2") are deciphered.
    QVector<TaskDelegate> delegates(int taskId);
    // Makes the task's delegates exactly the contacts of keys: rows are
    // added for new ones (typestr "任务", titlemsg the subject) and removed
    // for the others; wprnum becomes their number. One transaction.
    bool setDelegates(int taskId, const QString& subject, const QVector<qint64>& keys);
    // Removes one delegate; wprnum follows.
    bool removeDelegate(int taskId, qint64 key);

    // Icon of a delegate for the contact's sex (uxb).
    static int delegateIcon(const QString& sex);

    // Writes the delegates' CSV file: a header of the captions, then one
    // line per contact linked to the task, every value in double quotes
    // (a quote inside doubled) followed by a comma; code page 936, CR LF.
    // captions: the contact columns and their captions, in order.
    static bool exportDelegates(Database& db, int taskId, const QString& path,
                                const QVector<QPair<QString, QString>>& captions);
    static QString csvValue(const QString& value);

private:
    int delegateRowCount(int taskId);
    Database& db_;
};
