/*
 * Keeps the label names of one record family, the links from records to those names, and the label
 * text some records carry, in step with each other in the database. A family selects a row of
 * table and column names, and shared SQL patterns are filled in from it, so one set of methods
 * serves all eight families. Renaming, merging and removing follow one path: change the label rows
 * and the links inside a transaction, rewrite the text of the affected records from the links,
 * announce, commit. Two families need branches of their own: memo labels and memo links share one
 * table, and member names sit in the records themselves.
 */
#include "core/LabelStore.h"

#include "core/ChangeNotices.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "core/DelimitedText.h"

#include <QHash>

// Keeps db by reference, so the database object has to outlive the store. No query runs here.
LabelStore::LabelStore(Database& db, Family family) : db_(db), family_(family) {}

// The returned reference points at a function static and stays valid for the whole run. Every
// newLabel statement binds the name first and indexnum second, which add() and saveLinks() rely
// on. A new Family value needs a case here and in ownerKindOf(), otherwise it is handled as Tasks.
const LabelStore::Schema& LabelStore::schemaOf(Family family)
{
    static const Schema tasks{"taskplaces", "placesname", "tasklinkplace", "taskid", "placename", "mytask", "id",
                              "placenames",
                              "insert into taskplaces (placesname,subplaces,indexnum) values (?,'',?)",
                              "select l.placename,count(*) from mytask t,tasklinkplace l where t.id=l.taskid "
                              "group by l.placename"};
    static const Schema schedule{"rctaskplaces", "placesname", "rctasklinkplace", "taskid", "placename", "rcmytask",
                                 "id", "placenames",
                                 "insert into rctaskplaces (placesname,subplaces,indexnum) values (?,'',?)",
                                 "select l.placename,count(*) from rcmytask t,rctasklinkplace l where t.id=l.taskid "
                                 "group by l.placename"};
    static const Schema inbox{"noteplaces", "placesname", "notelinkplace", "noteid", "placename", "usernote", "keyid",
                              "placenames",
                              "insert into noteplaces (placesname,subplaces,indexnum) values (?,'',?)",
                              "select l.placename,count(*) from usernote t,notelinkplace l where t.keyid=l.noteid "
                              "group by l.placename"};
    static const Schema documents{"docplaces", "placesname", "doclinkplace", "docid", "placename", "dydoc", "id",
                                  nullptr,
                                  "insert into docplaces (placesname,subplaces,indexnum) values (?,'',?)",
                                  "select l.placename,count(*) from dydoc t,doclinkplace l where t.id=l.docid "
                                  "group by l.placename"};
    static const Schema contacts{"userplaces", "placename", "userlinkplace", "keyid", "placename", "userinfo", "keyid",
                                 nullptr, "insert into userplaces (placename,indexnum) values (?,?)",
                                 "select l.placename,count(*) from userinfo t,userlinkplace l where t.keyid=l.keyid "
                                 "group by l.placename"};
    // Label table and link table are the same here, so a statement on $LT already reaches the
    // links. The join with newnote leaves rows that belong to no memo out of the counts.
    static const Schema memos{"newnoteplaces", "placesname", "newnoteplaces", "id", "placesname", "newnote", "keyid",
                              "placenames", "insert into newnoteplaces (id,placesname,indexnum) values (0,?,?)",
                              "select l.placesname,count(*) from newnote t,newnoteplaces l where t.keyid=l.id "
                              "group by l.placesname"};
    static const Schema safe{"psdboxpls", "plname", "psdboxplace", "psdboxid", "placename", "psdbox", "id", nullptr,
                             "insert into psdboxpls (plname,indexnum) values (?,?)",
                             "select placename,count(*) from psdboxplace where psdboxid>0 group by placename"};
    // The link table is the record table itself: a delete on $KT would delete account records, not
    // links. That is why remove() and saveLinks() ask nameInRecord() first.
    static const Schema members{"moneyuser", "xmname", "moneylist", "id", "jtcy", "moneylist", "id", nullptr,
                                "insert into moneyuser (xmname,indexnum) values (?,?)",
                                "select jtcy,count(*) from moneylist group by jtcy"};
    switch (family) {
    case Family::Members: return members;
    case Family::Schedule: return schedule;
    case Family::InBasket: return inbox;
    case Family::Documents: return documents;
    case Family::Contacts: return contacts;
    case Family::Memos: return memos;
    case Family::Safe: return safe;
    case Family::Tasks: break;
    }
    return tasks;
}

namespace {
// Turns a pattern into SQL for one family. For Tasks, "select $KN from $KT where $KK=?" becomes
// "select placename from tasklinkplace where taskid=?". Values stay as question marks for binding.
QString sqlOf(const char* pattern, const LabelStore::Schema& s)
{
    // Table and column names come from the fixed schema table, never from data.
    QString sql = QString::fromLatin1(pattern);
    sql.replace(QLatin1String("$LT"), QLatin1String(s.labelTable));
    sql.replace(QLatin1String("$LN"), QLatin1String(s.labelName));
    sql.replace(QLatin1String("$KT"), QLatin1String(s.linkTable));
    sql.replace(QLatin1String("$KK"), QLatin1String(s.linkKey));
    sql.replace(QLatin1String("$KN"), QLatin1String(s.linkName));
    sql.replace(QLatin1String("$RT"), QLatin1String(s.recordTable));
    sql.replace(QLatin1String("$RK"), QLatin1String(s.recordKey));
    // A pattern with $RX keeps the marker when the family has no text column, so callers must test
    // recordText before using one, as rebuildRecordText() does.
    if (s.recordText) sql.replace(QLatin1String("$RX"), QLatin1String(s.recordText));
    return sql;
}
} // namespace

namespace {
// The kind of records a family labels (what its notices name).
RecordKind ownerKindOf(LabelStore::Family family)
{
    switch (family) {
    case LabelStore::Family::Schedule: return RecordKind::ScheduleItem;
    case LabelStore::Family::InBasket: return RecordKind::InBasket;
    case LabelStore::Family::Documents: return RecordKind::Document;
    case LabelStore::Family::Contacts: return RecordKind::Contact;
    case LabelStore::Family::Memos: return RecordKind::Memo;
    case LabelStore::Family::Safe: return RecordKind::PasswordEntry;
    case LabelStore::Family::Members: return RecordKind::AccountBook;
    case LabelStore::Family::Tasks: break;
    }
    return RecordKind::Task;
}
} // namespace

QString LabelStore::reservedName() { return QStringLiteral("全部"); }

QStringList LabelStore::splitLabels(const QString& text)
{
    QStringList names;
    // Trimming again after the split matters for quoted names: a group holding only blanks is
    // dropped, and blanks just inside the quotes do not become part of the name.
    for (const QString& n : SplitDelimitedText(text.trimmed()))
        if (!n.trimmed().isEmpty()) names << n.trimmed();
    return names;
}

// Doubles inner quotes and wraps the name only when needed: a"b becomes "a""b", while 工作 is
// returned unchanged. The test against the blank also catches tabs, line breaks and other control
// characters.
QString LabelStore::quoteName(const QString& name)
{
    bool needsQuotes = false;
    for (const QChar c : name)
        needsQuotes = needsQuotes || c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"');
    if (!needsQuotes) return name;
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString LabelStore::joinLabels(const QStringList& names)
{
    QString text;
    for (const QString& n : names) text += quoteName(n) + QLatin1Char(' ');
    return text;
}

// Counts usage first, then reads the labels and attaches the counts by lower-cased name. An empty
// list can mean either no labels or a failed label query; a failed usage query only leaves the
// counts at 0.
QList<LabelStore::Label> LabelStore::labels() const
{
    SqlQuery q(&db_);
    QHash<QString, int> usage;
    // Links may spell one label differently, so counts are summed under the lower-cased name:
    // "Work" with 2 and "work" with 1 give 3.
    if (RunSql(q, QString::fromLatin1(schema().usage))) {
        for (; !q.eof(); q.next()) usage[q.value(0).toString().toLower()] += q.value(1).toInt();
    }
    QList<Label> out;
    QString sql;
    // A memo label has one row per memo, and rows inserted by saveMemoLinks() carry no indexnum.
    // Taking the maximum with null as 0 finds the order number whichever row holds it: rows with 5
    // and null give 5. The smallest rowid places the name where it first appeared.
    if (sharedTable())
        sql = sqlOf("select $LN,max(ifnull(indexnum,0)) from $LT group by $LN order by min(rowid)", schema());
    else if (ascendingOrder())
        sql = sqlOf("select $LN,indexnum from $LT order by indexnum", schema());
    else
        sql = sqlOf("select $LN,indexnum from $LT", schema());
    if (!RunSql(q, sql)) return out;
    QHash<QString, bool> seen;
    for (; !q.eof(); q.next()) {
        Label l;
        l.name = q.value(0).toString();
        if (l.name.trimmed().isEmpty()) continue;
        if (seen.contains(l.name.toLower())) continue;  // a name listed once, whatever its letter case
        seen.insert(l.name.toLower(), true);
        l.indexnum = q.value(1).toInt();
        l.usage = usage.value(l.name.toLower());
        out << l;
    }
    return out;
}

// A query that fails also answers false, the same as a name that is not there.
bool LabelStore::exists(const QString& name) const
{
    SqlQuery q(&db_);
    return RunSql(q, sqlOf("select count(*) from $LT where $LN=? collate nocase", schema()), {name}) &&
           q.value(0).toInt() > 0;
}

// Tests the trimmed name in a fixed order: empty, reserved, then taken. The first two need no
// database access.
LabelStore::Check LabelStore::check(const QString& name, const QString& except) const
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return Check::Empty;
    if (n == reservedName()) return Check::Reserved;
    SqlQuery q(&db_);
    // With except given, the row being renamed is left out of the count, so changing only the
    // letter case, "Work" to "WORK", is not reported as a clash with itself.
    const bool found =
        except.isEmpty()
            ? exists(n)
            : RunSql(q, sqlOf("select count(*) from $LT where $LN=? collate nocase and $LN<>?", schema()),
                     {n, except}) &&
                  q.value(0).toInt() > 0;
    return found ? Check::Exists : Check::Ok;
}

bool LabelStore::add(const QString& name, int indexnum)
{
    if (check(name) != Check::Ok) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QString::fromLatin1(schema().newLabel), {name.trimmed(), indexnum})) return false;
    ChangeNotices::announceLabels(ownerKindOf(family_), ChangeKind::Inserted);
    return true;
}

// Keys of 0 and below are skipped because memo rows with id 0 or -1 belong to no memo. The answer
// reflects the links at the moment of the call, so callers that change links must choose whether
// to ask before or after.
QList<qint64> LabelStore::recordsLinkedTo(const QString& name) const
{
    QList<qint64> ids;
    SqlQuery q(&db_);
    if (!RunSql(q, sqlOf("select distinct $KK from $KT where $KN=? collate nocase and $KK>0", schema()), {name}))
        return ids;
    for (; !q.eof(); q.next()) ids << q.value(0).toLongLong();
    return ids;
}

// Builds the text in rowid order, which for link rows inserted by saveLinks() is the order the
// names were given in. Names are quoted where needed, so splitLabels() can read the result back.
QString LabelStore::linkedText(qint64 recordId) const
{
    QStringList names;
    SqlQuery q(&db_);
    if (RunSql(q, sqlOf("select $KN from $KT where $KK=? order by rowid", schema()), {recordId}))
        for (; !q.eof(); q.next()) {
            const QString n = q.value(0).toString().trimmed();
            if (!n.isEmpty()) names << n;
        }
    return joinLabels(names);
}

// The links are the source and the text is derived, so link changes have to be made before this
// call. It opens no transaction of its own; rename(), merge() and remove() call it inside theirs.
bool LabelStore::rebuildRecordText(qint64 recordId)
{
    if (!schema().recordText) return true; // the family keeps no labels text of its own
    const QString text = linkedText(recordId);
    SqlQuery q(&db_);
    if (!RunSql(q, sqlOf("update $RT set $RX=? where $RK=?", schema()), {text, recordId})) return false;
    // Schedule items repeat the label text in their rctable rows, found by groupid, so those rows
    // are rewritten too and get a new updatetime.
    if (family_ == Family::Schedule)
        return RunSql(q, QStringLiteral("update rctable set qvtext1=?,updatetime=? where groupid=?"),
                      {text, DbTime::toDb(Clock::now()), recordId});
    return true;
}

bool LabelStore::rename(const QString& oldName, const QString& newName)
{
    const QString to = newName.trimmed();
    if (check(to, oldName) != Check::Ok) return false;
    Transaction tx(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, sqlOf("update $LT set $LN=? where $LN=? collate nocase", schema()), {to, oldName})) return false;
    // For memos the statement above has already renamed the links. For Members this one rewrites
    // jtcy in the account records.
    if (!sharedTable() &&
        !RunSql(q, sqlOf("update $KT set $KN=? where $KN=? collate nocase", schema()), {to, oldName}))
        return false;
    // The links carry the new name by now, so the records are looked up by it and not by oldName.
    for (qint64 id : recordsLinkedTo(to))
        if (!rebuildRecordText(id)) return false;
    ChangeNotices::announceLabels(ownerKindOf(family_));
    return tx.commit();
}

bool LabelStore::merge(const QString& from, const QString& into)
{
    // Merging a label into itself would delete its row and then its links, so names that differ
    // only in letter case are refused as well.
    if (from.compare(into, Qt::CaseInsensitive) == 0) return false;
    SqlQuery q(&db_);
    // The surviving label's name as stored.
    if (!RunSql(q, sqlOf("select $LN from $LT where $LN=? collate nocase", schema()), {into}) || q.isEmpty())
        return false;
    // Links are moved to the spelling stored in the label table, not to the one the caller passed.
    const QString target = q.value(0).toString();
    Transaction tx(db_);
    // A memo label's rows are its links: they are not deleted as a label row.
    if (!sharedTable() && !RunSql(q, sqlOf("delete from $LT where $LN=? collate nocase", schema()), {from}))
        return false;
    // Records that have both labels lose the link to from before the rest are moved, otherwise
    // they would end up linked to target twice. If task 7 has A and B and task 9 only A, merging A
    // into B deletes 7's A row here, and the update below turns 9's A into B. For Members this
    // matches nothing as long as each id is one record, since a record holds a single name.
    if (!RunSql(q,
                sqlOf("delete from $KT where $KN=? collate nocase and $KK in "
                      "(select $KK from $KT where $KN=? collate nocase)",
                      schema()),
                {from, target}))
        return false;
    if (!RunSql(q, sqlOf("update $KT set $KN=? where $KN=? collate nocase", schema()), {target, from})) return false;
    for (qint64 id : recordsLinkedTo(target))
        if (!rebuildRecordText(id)) return false;
    ChangeNotices::announceLabels(ownerKindOf(family_));
    return tx.commit();
}

bool LabelStore::remove(const QStringList& names)
{
    if (names.isEmpty()) return true;
    Transaction tx(db_);
    SqlQuery q(&db_);
    QList<qint64> affected;
    for (const QString& name : names) {
        // The records must be collected before the deletes below, because afterwards no link leads
        // to them. A record that had several of the names is listed once.
        for (qint64 id : recordsLinkedTo(name))
            if (!affected.contains(id)) affected << id;
        if (!RunSql(q, sqlOf("delete from $LT where $LN=? collate nocase", schema()), {name})) return false;
        // The name is blanked and the account record stays, since $KT is the record table here.
        if (nameInRecord()) {
            if (!RunSql(q, sqlOf("update $KT set $KN='' where $KN=? collate nocase", schema()), {name})) return false;
        } else if (!sharedTable() && !RunSql(q, sqlOf("delete from $KT where $KN=? collate nocase", schema()), {name})) {
            return false;
        }
    }
    // Runs after all names are gone, so each record is rewritten once, with its final text.
    for (qint64 id : affected)
        if (!rebuildRecordText(id)) return false;
    ChangeNotices::announceLabels(ownerKindOf(family_));
    return tx.commit();
}

bool LabelStore::setIndex(const QString& name, int indexnum)
{
    SqlQuery q(&db_);
    if (!RunSql(q, sqlOf("update $LT set indexnum=? where $LN=? collate nocase", schema()), {indexnum, name}))
        return false;
    ChangeNotices::announceLabels(ownerKindOf(family_));
    return true;
}

// The first failing update returns before the commit and before the notice.
bool LabelStore::setIndexes(const QList<QPair<QString, int>>& order)
{
    Transaction tx(db_);
    SqlQuery q(&db_);
    for (const auto& [name, indexnum] : order)
        if (!RunSql(q, sqlOf("update $LT set indexnum=? where $LN=? collate nocase", schema()), {indexnum, name}))
            return false;
    ChangeNotices::announceLabels(ownerKindOf(family_));
    return tx.commit();
}

// Replaces the links instead of comparing old with new, so an empty text simply leaves none. The
// record's own text column is not written here. Memos go to saveMemoLinks(), and Members are
// refused.
bool LabelStore::saveLinks(qint64 recordId, const QString& labelsText, QStringList* refused)
{
    if (sharedTable()) return saveMemoLinks(recordId, labelsText);
    if (nameInRecord()) return false;  // the record's own column is its editor's to write
    Transaction tx(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, sqlOf("delete from $KT where $KK=?", schema()), {recordId})) return false;
    QStringList linked;
    bool added = false;
    for (const QString& name : splitLabels(labelsText)) {
        if (!exists(name)) {
            // Reached only when no label of that name is stored. The name is reported through
            // refused and the remaining names are still saved.
            if (name == reservedName()) {
                if (refused) *refused << name;
                continue;
            }
            // Inserted directly and not through add(), which would announce each label separately;
            // the single notice follows after the loop.
            if (!RunSql(q, QString::fromLatin1(schema().newLabel), {name, 0})) return false;
            added = true;
        }
        bool twice = false;
        // "Work work" gives one link, spelled as it came first. The second name passes exists()
        // because of the row just inserted, and is dropped here.
        for (const QString& l : linked) twice = twice || l.compare(name, Qt::CaseInsensitive) == 0;
        if (twice) continue;
        if (!RunSql(q, sqlOf("insert into $KT ($KK,$KN) values (?,?)", schema()), {recordId, name})) return false;
        linked << name;
    }
    if (added) ChangeNotices::announceLabels(ownerKindOf(family_), ChangeKind::Inserted);
    return tx.commit();
}

// Works by moving rows between owners. If memo 12 has A and B and the new text is "B C", both rows
// go to id -1, B's row returns to 12, C gets a new row, and A stays at -1, still listed by
// labels(). The SQL names the memo table outright while the notice uses the store's family, so
// call it on a Memos store.
bool LabelStore::saveMemoLinks(qint64 memoId, const QString& labelsText)
{
    Transaction tx(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update newnoteplaces set id=-1 where id=?"), {memoId})) return false;
    QStringList linked;
    for (const QString& name : splitLabels(labelsText)) {
        if (name == reservedName()) continue;
        bool twice = false;
        for (const QString& l : linked) twice = twice || l.compare(name, Qt::CaseInsensitive) == 0;
        if (twice) continue;
        linked << name;
        // Any freed row of this name will do, including one another memo's save left behind. Rows
        // with id 0 are not taken.
        if (!RunSql(q, QStringLiteral("select rowid from newnoteplaces where id=-1 and placesname=? limit 1"), {name}))
            return false;
        if (!q.isEmpty()) {
            const qint64 row = q.value(0).toLongLong();
            if (!RunSql(q, QStringLiteral("update newnoteplaces set id=?,placesname=? where rowid=?"),
                        {memoId, name, row}))
                return false;
        } else if (!RunSql(q, QStringLiteral("insert into newnoteplaces (id,placesname) values (?,?)"), {memoId, name})) {
            return false;
        }
    }
    ChangeNotices::announceLabels(ownerKindOf(family_));
    return tx.commit();
}

// Uses id 0 and not -1, so the names remain labels and saveMemoLinks() will not reuse these rows.
// Sends no notice and leaves the memo's own text as it is.
bool LabelStore::detachMemoLinks(qint64 memoId)
{
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("update newnoteplaces set id=0 where id=?"), {memoId});
}
