/*
 * Keeps memos and groups in newnote rows and turns a finished memo into a schedule entry. saveNote
 * inserts a bare row when the key has none, then runs the same update for new and existing rows,
 * so the editable columns are filled in one place. saveNote, deleteNote, recordAsDone and move
 * work inside a Transaction: a failed step returns before the commit, and the change is announced
 * once the commit has succeeded. The recursive helpers deleteTree and updateChildLevels open no
 * transaction and announce nothing; they rely on their caller for both.
 */
#include "records/MemoStore.h"

#include "core/Attachments.h"
#include "core/ChangeNotices.h"
#include "core/LabelStore.h"
#include "core/ProgramSettings.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"

#include <QList>

MemoStore::MemoStore(Database& db) : db_(db) {}

QString MemoStore::subjectOf(const QString& subject, const QString& text)
{
    // A subject that was typed in is returned uncut. Otherwise the limit counts bytes: with a
    // subjectLength of 20 the text is cut at 40 bytes, room for 20 Chinese characters or 40 ASCII
    // ones.
    const QString s = subject.trimmed();
    if (!s.isEmpty()) return s;
    return TruncateGbk(text.trimmed(), 2 * Settings().subjectLength);
}

QString MemoStore::subjectOfFirstLine(const QString& text)
{
    // Only the lines up to the first one with text are looked at.
    qsizetype from = 0;
    // One pass takes one line. For "\r\n Milk\r\nBread" the first two passes see empty lines at
    // positions 0 and 1, because CR and LF count as separate breaks, and the third returns "Milk".
    while (from < text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r') &&
               text[end] != QChar::ParagraphSeparator && text[end] != QChar::LineSeparator)
            ++end;
        const QString line = text.mid(from, end - from).trimmed();
        if (!line.isEmpty()) return subjectOf(QString(), line);
        from = end + 1;
    }
    return QString();
}

int MemoStore::minutesOf(const QString& text)
{
    bool ok = false;
    // toInt rejects text that is not a whole int, overflow included, so "1.5" and "15 min" give 0.
    // "-3" parses but fails the n > 0 test and gives 0 too.
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QString MemoStore::windowText(const QTime& t)
{
    // Seconds are dropped, so 08:30:45 is stored as "08:30:00"; an invalid time is stored as
    // "00:00:00".
    return (t.isValid() ? t : QTime(0, 0)).toString(QStringLiteral("HH:mm")) + QStringLiteral(":00");
}

bool MemoStore::exists(qint64 key) const
{
    return db_.scalar(QStringLiteral("select count(*) from newnote where keyid=?"), {key}).toInt() > 0;
}

std::optional<MemoRecord> MemoStore::load(qint64 key) const
{
    SqlCursor c(db_,
                QStringLiteral("select keyid,nodetitle,remark,nodeparentkey,nodelevel,nodetype,soundfile,istx,txtime,"
                               "istimetx,stime,etime,jgfz,tagid,tagpath,gqwtx,createdate,updatedate "
                               "from newnote where keyid=?"),
                {key});
    if (!c.next()) return std::nullopt;
    MemoRecord m;
    m.key = c.integer(c.column(QLatin1StringView("keyid")));
    m.subject = c.textOr(c.column(QLatin1StringView("nodetitle")));
    m.text = c.textOr(c.column(QLatin1StringView("remark")));
    // Null columns get the defaults given here: a memo saved without a tree position, whose parent
    // and level are null, reads as parent 0, level 1.
    m.parentKey = c.integerOr(c.column(QLatin1StringView("nodeparentkey")), 0);
    m.level = int(c.integerOr(c.column(QLatin1StringView("nodelevel")), 1));
    m.nodeType = int(c.integerOr(c.column(QLatin1StringView("nodetype")), 2));
    m.soundFile = c.textOr(c.column(QLatin1StringView("soundfile")));
    m.once = c.flag(c.column(QLatin1StringView("istx")));
    m.onceAt = c.moment(c.column(QLatin1StringView("txtime")));
    m.interval = c.flag(c.column(QLatin1StringView("istimetx")));
    // The first five characters cut the stored "08:30:00" down to "08:30", which matches the
    // format. Empty or other text gives an invalid QTime, which windowText would write back as
    // midnight.
    m.windowStart = QTime::fromString(c.textOr(c.column(QLatin1StringView("stime"))).left(5), QStringLiteral("HH:mm"));
    m.windowEnd = QTime::fromString(c.textOr(c.column(QLatin1StringView("etime"))).left(5), QStringLiteral("HH:mm"));
    m.minutes = int(c.integerOr(c.column(QLatin1StringView("jgfz")), 0));
    m.goalId = c.integerOr(c.column(QLatin1StringView("tagid")), 0);
    m.goalPath = c.textOr(c.column(QLatin1StringView("tagpath")));
    m.fired = c.flag(c.column(QLatin1StringView("gqwtx")));
    m.created = c.moment(c.column(QLatin1StringView("createdate")));
    m.updated = c.moment(c.column(QLatin1StringView("updatedate")));
    // The labels come from the link rows, not from the placenames column that saveNote also fills.
    m.labels = LabelStore(db_, LabelStore::Family::Memos).linkedText(key);
    return m;
}

bool MemoStore::saveNoteLabels(const QString& labels, qint64 key)
{
    return LabelStore(db_, LabelStore::Family::Memos).saveMemoLinks(key, labels);
}

MemoSaveResult MemoStore::saveNote(const MemoSave& memo)
{
    MemoSaveResult res;
    // Decided before the transaction opens, so a blank memo touches nothing. Either a subject or a
    // text is enough to go on.
    if (memo.text.trimmed().isEmpty() && memo.subject.trimmed().isEmpty()) {
        res.outcome = MemoSaveResult::Blank;
        return res;
    }
    res.subject = subjectOf(memo.subject, memo.text);
    const QDateTime now = Clock::now();
    Transaction t(db_);
    // This and the later failure returns leave outcome at its initial Failed.
    if (!t.isActive()) return res;
    SqlQuery q(&db_);
    qint64 key = memo.key;
    // A key of -1 skips the query and counts as not found, just like a key whose row has been
    // deleted.
    const bool found = key > 0 && exists(key);
    if (!found) {
        if (memo.noRecreate) {
            res.outcome = MemoSaveResult::Missing;
            return res;
        }
        // Without placement the three tree columns stay null. With parentKey 0 and parentLevel 0
        // the new row gets level 1 and index 0, directly below the root.
        const QVariant parent = memo.placed ? QVariant(memo.parentKey) : QVariant();
        const QVariant level = memo.placed ? QVariant(memo.parentLevel + 1) : QVariant();
        const QVariant index = memo.placed ? QVariant(0) : QVariant();
        if (!RunSql(q,
                    QStringLiteral("insert into newnote (nodetitle,nodetype,nodeparentkey,nodelevel,nodeindex,createdate,"
                                   "gqwtx) values (?,2,?,?,?,?,0)"),
                    {res.subject, parent, level, index, DbTime::toDb(now)}))
            return res;
        // Read before the label and alongside steps, which may insert rows of their own and so
        // change the last id.
        key = db_.lastInsertId();
        // Set before the commit, so inserted and created count only when outcome ends as Saved.
        res.inserted = true;
        res.created = now;
    }
    // The order must match the question marks of the update below, eleven values from stime to
    // placenames; the key is appended last for the where clause.
    const QVariantList values{windowText(memo.windowStart), windowText(memo.windowEnd), memo.interval,
                              minutesOf(memo.minutesText), memo.soundFile, memo.once, DbTime::toDb(memo.onceAt),
                              res.subject, memo.text, DbTime::toDb(now), memo.labels};
    if (!RunSql(q,
                QStringLiteral("update newnote set stime=?,etime=?,istimetx=?,nexttxtime=null,jgfz=?,soundfile=?,istx=?,"
                               "txtime=?,nodetitle=?,nodetype=2,remark=?,updatedate=?,placenames=? where keyid=?"),
                values + QVariantList{key}))
        return res;
    if (memo.writeGoal &&
        !RunSql(q,
                memo.goalId != 0 ? QStringLiteral("update newnote set tagid=?,tagpath=? where keyid=?")
                                 : QStringLiteral("update newnote set tagpath=? where keyid=?"),
                memo.goalId != 0 ? QVariantList{memo.goalId, memo.goalPath, key} : QVariantList{memo.goalPath, key}))
        return res;
    // A changed reminder may fire again, as the in-basket's do.
    if (memo.reminderChanged && !RunSql(q, QStringLiteral("update newnote set gqwtx=0 where keyid=?"), {key}))
        return res;
    if (!saveNoteLabels(memo.labels, key)) return res;
    // Runs when the row and its links are in place, so the callback can attach things to a valid
    // key, and before the commit, so its failure still undoes them.
    if (memo.alongside && !memo.alongside(key)) return res;
    if (!t.commit()) return res;
    // An existing row keeps its creation date, which the caller did not pass in, so it is read
    // back.
    if (!res.inserted)
        res.created = DbTime::fromDb(db_.scalar(QStringLiteral("select createdate from newnote where keyid=?"), {key}));
    res.updated = now;
    res.key = key;
    res.outcome = MemoSaveResult::Saved;
    ChangeNotices::announce(RecordKind::Memo, key, res.inserted ? ChangeKind::Inserted : ChangeKind::Updated);
    return res;
}

// Must run inside the caller's transaction: a failure halfway returns false with part of the tree
// already deleted, and only leaving out the commit brings it back.
bool MemoStore::deleteTree(qint64 key)
{
    QList<qint64> children;
    {
        // The keys are collected first and the cursor's scope ends before the deletes begin. A row
        // that is its own parent is left out, as it would be visited again.
        SqlCursor c(db_, QStringLiteral("select keyid from newnote where nodeparentkey=? and keyid<>?"), {key, key});
        while (c.next()) children << c.integer(0);
        if (c.failed()) return false;
    }
    SqlQuery q(&db_);
    // The row goes before its children are visited, which also ends a ring of parents: if A and B
    // lie under each other, B's query no longer finds A.
    if (!RunSql(q, QStringLiteral("delete from newnote where keyid=?"), {key})) return false;
    if (!AttachmentStore::deleteRecordAttachments(int(key), OwnerMemo)) return false;
    if (!LabelStore(db_, LabelStore::Family::Memos).detachMemoLinks(key)) return false;
    for (qint64 child : children)
        if (!deleteTree(child)) return false;
    return true;
}

bool MemoStore::deleteNote(qint64 key)
{
    if (key <= 0) return false;
    Transaction t(db_);
    if (!deleteTree(key) || !t.commit()) return false;
    // One announcement covers the whole subtree; the keys below this one are not announced
    // separately.
    ChangeNotices::announce(RecordKind::Memo, key, ChangeKind::Deleted);
    return true;
}

qint64 MemoStore::recordAsDone(const DoneInput& in)
{
    // Stricter than saveNote: a title without text is refused.
    if (in.text.trimmed().isEmpty()) return 0;
    const QDateTime now = Clock::now();
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q,
                QStringLiteral("insert into rcmytask (rctitle,remarck,startdate,startdtime,enddate,enddtime,alarmdate,"
                               "isalarm,progress,soundfile,placenames,updatetime) values (?,?,?,?,?,?,?,?,100,?,?,?)"),
                {in.title, in.text, DbTime::toDb(now.date()), DbTime::toDb(now), DbTime::toDb(now.date()),
                 DbTime::toDb(now), DbTime::toDb(in.reminderAt), in.reminderOn, in.soundFile, in.labels,
                 DbTime::toDb(now)}))
        return 0;
    const qint64 series = db_.lastInsertId();
    // The occurrence is copied from the series row just written, so title, sound, reminder and
    // labels agree. The progress of 100 lands in rwjindw, and the ifnull calls turn columns the
    // first insert did not set into 0.
    if (!RunSql(q,
                QStringLiteral("insert into rctable (groupid,rctitle,soundfile,isalarm,alarmdate,startdate,enddate,gqwtx,"
                               "styletype,activelevel,tasklevel,rwjindw,isgroup,isqtsj,updatetime,qvtext1) "
                               "select id,rctitle,soundfile,isalarm,alarmdate,?,?,0,ifnull(styletype,0),"
                               "ifnull(activelevel,0),ifnull(tasklevel,0),progress,0,0,?,placenames "
                               "from rcmytask where id=?"),
                {DbTime::toDb(now), DbTime::toDb(now), DbTime::toDb(now), series}))
        return 0;
    const qint64 occurrence = db_.lastInsertId();
    if (!LabelStore(db_, LabelStore::Family::Schedule).saveLinks(series, in.labels)) return 0;
    if (in.key > 0) {
        // The copy has to come before deleteTree, which deletes the memo's own attachment rows.
        if (!RunSql(q,
                    QStringLiteral("insert into doc (dbtype,dbid,filename,filedatetime,filesize,fileblob) "
                                   "select ?,?,filename,filedatetime,filesize,fileblob from doc where dbtype=? and dbid=?"),
                    {int(OwnerSchedule), series, int(OwnerMemo), in.key}))
            return 0;
        if (!deleteTree(in.key)) return 0;
    }
    if (!t.commit()) return 0;
    ChangeNotices::announce(RecordKind::ScheduleItem, series, ChangeKind::Inserted);
    ChangeNotices::announce(RecordKind::ScheduleOccurrence, occurrence, ChangeKind::Inserted);
    if (in.key > 0) ChangeNotices::announce(RecordKind::Memo, in.key, ChangeKind::Deleted);
    return series;
}

qint64 MemoStore::newGroup(qint64 parentKey, int parentLevel, int index, const QString& caption)
{
    const QDateTime now = Clock::now();
    SqlQuery q(&db_);
    // level follows the parent: under a group of level 2 the new group gets level 3. Creation and
    // update dates are the same moment.
    if (!RunSql(q,
                QStringLiteral("insert into newnote (nodetitle,nodelevel,nodeindex,nodeparentkey,createdate,updatedate,"
                               "nodetype) values (?,?,?,?,?,?,1)"),
                {caption, parentLevel + 1, index, parentKey, DbTime::toDb(now), DbTime::toDb(now)}))
        return 0;
    const qint64 key = db_.lastInsertId();
    ChangeNotices::announce(RecordKind::Memo, key, ChangeKind::Inserted);
    return key;
}

bool MemoStore::rename(qint64 key, const QString& caption)
{
    SqlQuery q(&db_);
    // Leaves updatedate as it is.
    if (!RunSql(q, QStringLiteral("update newnote set nodetitle=? where keyid=?"), {caption.trimmed(), key})) return false;
    ChangeNotices::announce(RecordKind::Memo, key, ChangeKind::Updated);
    return true;
}

// Takes the level the node itself has now: with level 2 its children become 3 and their children
// 4.
bool MemoStore::updateChildLevels(qint64 key, int level)
{
    QList<qint64> children;
    {
        SqlCursor c(db_, QStringLiteral("select keyid from newnote where nodeparentkey=? and keyid<>?"), {key, key});
        while (c.next()) children << c.integer(0);
        if (c.failed()) return false;
    }
    SqlQuery q(&db_);
    if (!children.isEmpty() &&
        !RunSql(q, QStringLiteral("update newnote set nodelevel=? where nodeparentkey=?"), {level + 1, key}))
        return false;
    for (qint64 child : children)
        if (!updateChildLevels(child, level + 1)) return false;
    return true;
}

// level is the node's own new level, not its parent's as in newGroup. parentKey must not lie below
// key, since the ring this makes would keep updateChildLevels from ending.
bool MemoStore::move(qint64 key, qint64 parentKey, int level, int index)
{
    Transaction t(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update newnote set nodeparentkey=?,nodelevel=?,nodeindex=? where keyid=?"),
                {parentKey, level, index, key}))
        return false;
    if (!updateChildLevels(key, level) || !t.commit()) return false;
    ChangeNotices::announce(RecordKind::Memo, key, ChangeKind::Updated);
    return true;
}

// Siblings are not renumbered and nothing is announced.
bool MemoStore::setIndex(qint64 key, int index)
{
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("update newnote set nodeindex=? where keyid=?"), {index, key});
}

bool MemoStore::shiftIndexes(qint64 parentKey)
{
    SqlQuery q(&db_);
    // A null position counts as 0 and becomes 1, so members at null, 1 and 2 move to 1, 2 and 3
    // and position 0 is free.
    return RunSql(q, QStringLiteral("update newnote set nodeindex=ifnull(nodeindex,0)+1 where nodeparentkey=?"),
                  {parentKey});
}
