#pragma once
// Memos and memo groups: rows of newnote (nodetype 1 group, 2 memo) with
// their labels (newnoteplaces, see core/LabelStore.h) and attachments (doc
// rows of owner kind 4). Changes are announced as RecordKind::Memo.
#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

class Database;

// A memo as its editor loads it.
struct MemoRecord {
    qint64 key = 0;
    QString subject;        // nodetitle
    QString text;           // remark
    QString labels;         // its links, each name followed by one blank
    qint64 parentKey = 0;
    int level = 1;
    int nodeType = 2;
    QString soundFile;
    bool once = false;      // istx
    QDateTime onceAt;       // txtime
    bool interval = false;  // istimetx
    QTime windowStart;      // stime (invalid when not a time)
    QTime windowEnd;        // etime
    int minutes = 0;        // jgfz
    qint64 goalId = 0;
    QString goalPath;
    bool fired = false;     // gqwtx
    QDateTime created;
    QDateTime updated;
};

// What a memo editor saves.
struct MemoSave {
    qint64 key = -1;            // -1 (or a key whose row is gone): a new row
    bool noRecreate = false;    // a row that is gone is not inserted again
    QString subject;            // blank: cut from the text
    QString text;
    QString labels;             // the labels box ("工作 \"生 活\" ")
    QString soundFile;
    bool once = false;
    QDateTime onceAt;
    bool interval = false;
    QTime windowStart{8, 0};
    QTime windowEnd{18, 0};
    QString minutesText = QStringLiteral("0");  // the interval box
    bool writeGoal = true;      // the embedded editor writes no goal
    qint64 goalId = 0;
    QString goalPath;
    bool reminderChanged = false;  // the reminder was edited: it may fire again
    // Where a new row goes: under the group parentKey (0 the top level) at
    // parentLevel + 1; without placement the row has no tree position.
    bool placed = false;
    qint64 parentKey = 0;
    int parentLevel = 0;
    // Runs inside the save's transaction with the memo's key (attachments);
    // false undoes the whole save.
    std::function<bool(qint64 key)> alongside;
};

struct MemoSaveResult {
    enum Outcome { Saved, Blank, Missing, Failed } outcome = Failed;
    qint64 key = 0;
    bool inserted = false;
    QString subject;            // as stored
    QDateTime created;
    QDateTime updated;
};

class MemoStore {
public:
    explicit MemoStore(Database& db);

    // The subject of a memo whose subject box is blank: the trimmed text cut
    // to 2 x SubjectLength bytes of code page 936, never half a character.
    static QString subjectOf(const QString& subject, const QString& text);
    // A subject made from the first line of the text that is not blank, cut
    // as subjectOf cuts; empty for a blank text.
    static QString subjectOfFirstLine(const QString& text);
    // The interval box as minutes: a whole number, else 0; never below 0.
    static int minutesOf(const QString& text);
    // A window time as stored: "HH:mm:00".
    static QString windowText(const QTime& t);

    std::optional<MemoRecord> load(qint64 key) const;
    bool exists(qint64 key) const;

    // The save: the row, its label links (saveNoteLabels) and what
    // alongside stores, in one transaction.
    MemoSaveResult saveNote(const MemoSave& memo);
    // Rewrites the memo's label links from a labels text: its links are
    // freed (id -1) and each name takes a freed row of its name or a new
    // one; "全部" is never stored; a blank text leaves none linked.
    bool saveNoteLabels(const QString& labels, qint64 key);

    // Deletes a memo or a group and everything below it: the rows, their
    // attachments (owner kind 4), their label links become labels of no memo
    // (id 0). One transaction.
    bool deleteNote(qint64 key);

    // 搞定！记录到日程: a finished schedule item (series and its one
    // occurrence) with the memo's title, text, reminder, sound and labels;
    // the memo's attachments copied to it (owner kind 2) and the memo
    // deleted; all or nothing. The new series id, or 0.
    struct DoneInput {
        qint64 key = -1;        // the memo as stored (-1: never stored)
        QString title;
        QString text;
        QString labels;
        QString soundFile;
        bool reminderOn = false;
        QDateTime reminderAt;
    };
    qint64 recordAsDone(const DoneInput& in);

    // A new group "备忘录" under parentKey at parentLevel + 1, position
    // index. Its key, or 0.
    qint64 newGroup(qint64 parentKey, int parentLevel, int index, const QString& caption);
    bool rename(qint64 key, const QString& caption);
    // A node's new place: parent, level and position; the levels of
    // everything below follow.
    bool move(qint64 key, qint64 parentKey, int level, int index);
    bool setIndex(qint64 key, int index);
    // Gives every member of parentKey position + 1 (a node put first).
    bool shiftIndexes(qint64 parentKey);

private:
    bool deleteTree(qint64 key);
    bool updateChildLevels(qint64 key, int level);
    Database& db_;
};
