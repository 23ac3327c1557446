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
    Label,              // any label table; id 0 when several changed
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
};

Q_DECLARE_METATYPE(RecordKind)
Q_DECLARE_METATYPE(ChangeKind)
