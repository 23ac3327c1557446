#pragma once
// The goals: rows of target forming a tree, the contacts of a goal
// (taruser), the goal link columns (tagid, tagpath) of tasks, schedule items
// and their occurrences, documents, memos and account-book rows, and the
// goal's attachments (owner kind 7; older kind-6 rows where no contact has
// the id).
//
// Every write is one transaction and is announced as RecordKind::Goal (and
// the linked records' kinds where their goal changed).
#include "gtd/GoalNode.h"

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Database;

// A whole row of target.
struct GoalRecord {
    qint64 id = 0;
    qint64 pid = 0;
    int nodelevel = 0;
    int nodeindex = 0;
    QString tagname;
    QDateTime startdate;   // invalid = none
    QDateTime enddate;
    QString tagstate;
    int tagjd = 0;
    QString taglx;
    QString tagjb;
    QString taglh;
    QString tagzj;
    QByteArray tagimg;
    QString imgtype;
    bool imgchk = false;
    QDateTime insertdate;
    QDateTime updatedate;
    QDateTime overdate;
};

// A row of one of the goal editor's lists.
struct GoalLinkRow {
    GoalLink link;
    QString caption;
    QString date1; // start / created, as shown
    QString date2; // due / modified, as shown
};

// What the goal editor saves. A stored row takes only the groups of fields
// its user changed (another window may have changed the others); a new row
// takes all of them.
struct GoalSave {
    enum Field : unsigned {
        Subject = 1u << 0,
        Dates = 1u << 1,
        Progress = 1u << 2,   // tagstate, tagjd, overdate
        Kind = 1u << 3,
        Level = 1u << 4,
        Analysis = 1u << 5,   // taglh
        Summary = 1u << 6,    // tagzj
        DreamBoard = 1u << 7, // imgchk
        All = 0xffu,
    };
    GoalRecord record;             // id 0 or a missing row: a new goal under record.pid
    unsigned changed = All;
    QString newPicturePath;        // a chosen picture file to store (empty: none)
    // The goal editor's lists: rows with goal id -1 get linked; the contacts
    // replace taruser.
    QVector<GoalLink> links;
    QVector<GoalLink> contacts;
    bool contactsChanged = true;
    // The goal text written as tagpath of newly linked records; the trimmed
    // subject when empty.
    QString goalText;
};

struct GoalSaveResult {
    bool ok = false;
    qint64 id = 0;
    bool inserted = false;
};

class GoalStore {
public:
    explicit GoalStore(Database& db);

    static const QStringList& states();  // 未开始 进行中 正等待 已推迟 已完成
    static const QStringList& kinds();   // 周目标 月目标 季度目标 年度目标 远期目标
    static const QStringList& levels();  // 低 普通 高 核心
    // The sort texts of the tree page: the states, the levels, the kinds.
    static const QStringList& sortTexts();

    // Every goal, in two steps: each handed to keep as stored (the first
    // kept is number 0, the next 1, ...), where the caller keeps it in its
    // own shape (the tree page's nodes); then place called with those
    // numbers in tree order (by depth, then position, then id).
    void readTree(const std::function<void(GoalNode&&)>& keep, const std::function<void(qsizetype)>& place) const;
    // The same read a step of rows at a time (over turns of the event
    // loop): the goals are held as read, and finish() hands them over as
    // readTree does.
    class TreeRead {
    public:
        explicit TreeRead(Database& db);
        ~TreeRead();
        TreeRead(const TreeRead&) = delete;
        TreeRead& operator=(const TreeRead&) = delete;
        // Room for rows goals (how many the caller counted), so that the
        // read does not grow its lists step by step.
        void reserve(qint64 rows);
        // Reads up to rows more goals; true once every goal is read. With
        // keep, each goal is handed over as it is read (numbered as finish()
        // numbers them) instead of being held here.
        bool step(int rows, const std::function<void(GoalNode&&)>& keep = {});
        void finish(const std::function<void(GoalNode&&)>& keep, const std::function<void(qsizetype)>& place);
        // The same up to rows goals at a time (the goals put in order is one
        // step); true once every goal is handed over.
        bool finishStep(const std::function<void(GoalNode&&)>& keep, const std::function<void(qsizetype)>& place,
                        int rows);
        // How many goals there are (the smallest index walked).
        static qint64 count(Database& db);

    private:
        struct State;
        std::unique_ptr<State> s_;
    };
    std::optional<GoalNode> loadTag(qint64 id) const;
    std::optional<GoalRecord> load(qint64 id) const;
    bool exists(qint64 id) const;

    GoalSaveResult save(GoalSave& save);

    // What the tree page shows beside a goal: the first maxChars characters
    // of its 量化分析 and 总结 (and whether each goes on beyond them), and
    // its picture. A long pasted text is never read whole here.
    struct SidePanel {
        QString taglh;
        bool taglhCut = false;
        QString tagzj;
        bool tagzjCut = false;
        QByteArray tagimg;
        QString imgtype;
    };
    std::optional<SidePanel> sidePanel(qint64 id, qsizetype maxChars) const;

    // The 量化分析 and 总结 boxes of the tree page, written together; a text
    // not given (one the page shows cut) stays as stored.
    bool saveAnalysis(qint64 id, const std::optional<QString>& taglh, const std::optional<QString>& tagzj);
    // Removes the stored picture.
    bool clearPicture(qint64 id);

    // Completion from the tree page: 100, 已完成 and now as overdate;
    // reopening: 50, 进行中, no overdate.
    bool complete(qint64 id);
    bool reopen(qint64 id);

    // A move of the tree page: the moved goal's parent, position and depth,
    // the positions of the renumbered siblings, and the depth of every goal
    // below the moved one.
    struct Position {
        qint64 id = 0;
        int nodeindex = 0;
    };
    bool move(qint64 id, qint64 pid, int nodeindex, int nodelevel, const QVector<Position>& renumbered);
    // Writes a node's stored place (after a new goal joined the tree).
    bool setPlace(qint64 id, int nodeindex, int nodelevel);

    // Deletes the goal and its sub-goals (parents before children): their
    // taruser rows, attachments and target rows. Linked records keep their
    // tagid and tagpath. The ids deleted, in order; empty on failure.
    QVector<qint64> deleteGoal(qint64 id);

    // Unlinks one record at once: tagid 0 and an empty tagpath.
    bool unlink(int kind, qint64 recordId);

    // The goal editor's lists.
    QVector<GoalLinkRow> linkedTasksAndSchedules(qint64 id) const;
    QVector<GoalLink> linkedContacts(qint64 id) const;
    QVector<GoalLinkRow> linkedDocuments(qint64 id) const;
    QVector<GoalLinkRow> linkedMemos(qint64 id) const;
    QVector<GoalMoneyRow> moneyRows(qint64 id) const;
    // The tree page's related items: tasks, schedule items, contacts,
    // documents, memos (GoalNode with id, title, kind name and progress).
    QVector<GoalNode> relatedItems(qint64 id) const;

    // The picker's goals: not completed, by depth and position (id, pid, name).
    QVector<GoalNode> openGoals() const;

    // The extension of a picture file, lower case, without the dot.
    static QString pictureTypeOf(const QString& path);

private:
    bool writeLinks(qint64 goalId, const QString& goalText, QVector<GoalLink>& links);
    bool writeContacts(qint64 goalId, const QVector<GoalLink>& contacts);
    Database& db_;
};
