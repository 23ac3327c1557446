#pragma once
// The notice hub: every store announces what it committed, every view,
// panel, list and editor that shows records of that kind listens and
// refreshes. Nothing reaches into another module's window to refresh it.
//
// Notices of a change made inside a transaction of the account connection
// go out only after the outermost commit; a rollback drops them.
#include <QList>
#include <QObject>
#include <QPair>
#include <QtGlobal>

// The kinds of records the modules announce. Ids are the record's own key
// (mytask.id, rcmytask.id, rctable.id, userinfo.keyid, usernote.keyid, ...).
enum class RecordKind {
    Task,               // mytask
    ScheduleItem,       // rcmytask (a series)
    ScheduleOccurrence, // rctable (one occurrence)
    Contact,            // userinfo (contacts and groups)
    ContactReminder,    // usertable
    InBasket,           // usernote
    Goal,               // target
    Memo,               // newnote
    Document,           // dydoc (references and diary)
    AccountBook,        // moneylist
    PasswordEntry,      // psdbox
    Label,              // a label table; id: the kind it labels (labelsOf)
    CalendarType,       // daystyle
    Attachment,         // doc; id is the attachment row
};

enum class ChangeKind { Inserted, Updated, Deleted };

class ChangeNotices : public QObject {
    Q_OBJECT
public:
    // The program-wide hub (created on first use, lives until the end).
    static ChangeNotices* instance();

    // Announces a change of the open account after its transaction commits
    // (at once when none is open).
    static void announce(RecordKind kind, qint64 id, ChangeKind change);
    // Announces the records of one kind that one piece of work changed (an
    // import): after the commit, recordChanged for each, then batchEnded.
    // While they go out inBatch() is true, so a view may gather them and
    // refresh once at batchEnded.
    static void announceBatch(RecordKind kind, const QList<QPair<qint64, ChangeKind>>& changes);
    static bool inBatch() { return batchDepth_ > 0; }
    // The labels of one kind of records changed (added, renamed, merged,
    // deleted, or links of a record): a Label notice whose id names that
    // kind, so a view of another kind's labels passes it by.
    static void announceLabels(RecordKind owner, ChangeKind change = ChangeKind::Updated);
    // The kind of records whose labels a Label notice is of.
    static RecordKind labelsOf(qint64 labelNoticeId) { return RecordKind(labelNoticeId); }

    // While one lives, the announcements of the account's changes are
    // gathered rather than sent: work that changes a selection of records
    // (a delete of many) calls each record's own store, and send() then
    // announces what they changed as one batch per kind (announceBatch:
    // after the outermost commit, dropped by a rollback). Call send() inside
    // the work's transaction; one never sent drops what it gathered. The
    // same change announced twice goes once.
    class Gathering {
    public:
        Gathering();
        ~Gathering();
        Gathering(const Gathering&) = delete;
        Gathering& operator=(const Gathering&) = delete;
        void send();

    private:
        QList<QPair<RecordKind, QPair<qint64, ChangeKind>>> gathered_;
        Gathering* outer_;
        bool sent_ = false;
        friend class ChangeNotices;
    };
    // Before the connection moves to another file or closes: windows holding
    // rows of the open account save or drop them now.
    static void announceAccountClosing();
    // The connection is open on a new account (views reload from it).
    static void announceAccountOpened();

Q_SIGNALS:
    void recordChanged(RecordKind kind, qint64 id, ChangeKind change);
    void batchEnded(RecordKind kind);
    void accountClosing();
    void accountOpened();

private:
    explicit ChangeNotices(QObject* parent = nullptr);
    static int batchDepth_;
    static Gathering* gathering_;
};

Q_DECLARE_METATYPE(RecordKind)
Q_DECLARE_METATYPE(ChangeKind)
