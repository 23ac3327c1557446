#pragma once
// The records behind the global search window: a keyword is looked for in
// the chosen kinds of records of the open account, and every hit names its
// record and how to open it.
//
// Most kinds keep texts enciphered, so their rows are read and deciphered
// here and the keyword is looked for as an exact substring; labels and
// attachment file names are matched by the database (LIKE, case-insensitive
// for Latin letters, the keyword's "%", "_" and "\" taken literally).
#include <QFlags>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class Database;
class SqlQuery;

enum class SearchKind : unsigned {
    InBasket = 1u << 0,   // 工作篮
    Schedule = 1u << 1,   // 日程
    Task = 1u << 2,       // 任务
    Contact = 1u << 3,    // 人脉
    Document = 1u << 4,   // 日记资料
    Sayings = 1u << 5,    // 墨舟资讯 (sayings and recommended articles)
    Memo = 1u << 6,       // 备忘录
    Attachment = 1u << 7, // 附件
    Goal = 1u << 8,       // 目标
    Label = 1u << 9,      // 标签
};
Q_DECLARE_FLAGS(SearchKinds, SearchKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(SearchKinds)

// What a hit is; its type text is the list's 类型 column.
enum class HitType {
    None, // an attachment of an unknown owner kind: empty type text
    Task,
    Schedule,
    Contact,
    Document,
    Saying,
    Recommended,
    InBasket,
    Memo,
    Goal,
    TaskAttachment,
    ScheduleAttachment,
    InBasketAttachment,
    MemoAttachment,
    DocumentAttachment,
    GoalAttachment,
};

// The editors a hit opens in.
enum class SearchTarget {
    Task,               // the task editor, task id
    ScheduleOccurrence, // the schedule item editor on one occurrence (rctable id)
    ScheduleItem,       // the schedule item editor on a series (its master id)
    Contact,            // the contact editor, keyid
    InBasket,           // the first collector window, usernote keyid
    Memo,               // a new memo editor, newnote keyid
    Goal,               // the goal editor "Target" + id
    Saying,             // the info view, sayings node (kind 5) with that keyid
    Recommended,        // the info view, articles node (kind 4) with that keyid
    Document,           // the article editor "htmledit" + id (after the password check)
    Count
};

struct SearchHit {
    QString caption;
    HitType type = HitType::None;
    // The record's key; hasId is false when the stored key is no whole number.
    qint64 id = 0;
    bool hasId = false;
    int progress = 0;         // tasks and schedule occurrences
    bool docFlag = false;     // dydoc.bhdoc
    QString docMarker;        // dydoc.bhpsd trimmed: not empty for a protected document

    QString typeText() const;
    // Completed tasks and schedule occurrences are listed struck out.
    bool isDone() const { return (type == HitType::Task || type == HitType::Schedule) && progress == 100; }
};

class GlobalSearch {
public:
    // ---- opening hits: one opener per editor, set by the module that owns
    // the editor. A hit whose editor has no opener is listed but not opened.
    using Opener = std::function<void(qint64 id)>;
    static void setOpener(SearchTarget target, Opener opener);
    static const Opener& opener(SearchTarget target);
    static void clearOpeners();
    // The editor of a hit type; none for HitType::None.
    static std::optional<SearchTarget> targetOf(HitType type);
    static QString typeText(HitType type);

    // ---- helpers
    // "%" + keyword + "%" with "\", "%" and "_" escaped by "\" (for
    // "like ? escape '\'").
    static QString containsPattern(const QString& keyword);
    // A key read from the database: integers, integral reals and texts of
    // digits (with an optional sign) are keys; anything else is none.
    static std::optional<qint64> wholeNumber(const QVariant& value);
    // The protection of a document row: its bhdoc flag and trimmed bhpsd.
    // False when there is no such row.
    static bool readDocumentProtection(Database& db, qint64 id, bool& flag, QString& marker);
    // A typed password against the open account's documents password (its
    // digest, or the plain text older accounts keep).
    static bool documentPasswordMatches(const QString& entry);

    explicit GlobalSearch(Database& db) : db_(db) {}

    // Asked now and then while the search runs (before each kind after the
    // first, and every few hundred rows): false stops it, leaving the hits
    // found so far.
    using KeepGoing = std::function<bool()>;
    void setKeepGoing(KeepGoing keepGoing) { keepGoing_ = std::move(keepGoing); }
    // Whether the last run was stopped before it looked everywhere.
    bool stopped() const { return stopped_; }

    // About how many rows a search of these kinds reads, found without
    // reading them: enough to tell a long search before it starts.
    int rowsToSearch(SearchKinds kinds);

    // The hits for keyword (trimmed of blanks) in the chosen kinds, in the
    // order 标签, 任务, 日程, 人脉, 日记资料, 墨舟资讯, 工作篮, 备忘录, 附件, 目标.
    // A kind whose statement fails adds nothing; the others still run.
    QVector<SearchHit> run(const QString& keyword, SearchKinds kinds);

private:
    struct Scan;
    void scan(const Scan& plan, const QString& k, QVector<SearchHit>& hits);
    void searchLabels(const QString& k, QVector<SearchHit>& hits);
    void searchTasks(const QString& k, QVector<SearchHit>& hits);
    void searchSchedule(const QString& k, QVector<SearchHit>& hits);
    void searchContacts(const QString& k, QVector<SearchHit>& hits);
    void searchDocuments(const QString& k, QVector<SearchHit>& hits);
    void searchSayings(const QString& k, QVector<SearchHit>& hits);
    void searchInBasket(const QString& k, QVector<SearchHit>& hits);
    void searchMemos(const QString& k, QVector<SearchHit>& hits);
    void searchAttachments(const QString& k, QVector<SearchHit>& hits);
    void searchGoals(const QString& k, QVector<SearchHit>& hits);

    bool inRowidSteps(const QString& table, const QString& sql, const QVariantList& params,
                      const std::function<void(const SqlQuery&)>& row);

    // False once the search is to stop.
    bool goOn();

    Database& db_;
    KeepGoing keepGoing_;
    bool stopped_ = false;
};
