#include "core/LabelStore.h"

#include "core/ChangeNotices.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "core/DelimitedText.h"

#include <QHash>

LabelStore::LabelStore(Database& db, Family family) : db_(db), family_(family) {}

QString LabelStore::labelTable() const
{
    switch (family_) {
    case Family::Schedule: return QStringLiteral("rctaskplaces");
    case Family::Inbox: return QStringLiteral("noteplaces");
    case Family::Documents: return QStringLiteral("docplaces");
    default: return QStringLiteral("taskplaces");
    }
}

QString LabelStore::linkTable() const
{
    switch (family_) {
    case Family::Schedule: return QStringLiteral("rctasklinkplace");
    case Family::Inbox: return QStringLiteral("notelinkplace");
    case Family::Documents: return QStringLiteral("doclinkplace");
    default: return QStringLiteral("tasklinkplace");
    }
}

QString LabelStore::recordTable() const
{
    switch (family_) {
    case Family::Schedule: return QStringLiteral("rcmytask");
    case Family::Inbox: return QStringLiteral("usernote");
    case Family::Documents: return QStringLiteral("dydoc");
    default: return QStringLiteral("mytask");
    }
}

// The link table's column holding the record's key.
QString LabelStore::linkColumn() const
{
    if (family_ == Family::Documents) return QStringLiteral("docid");
    return family_ == Family::Inbox ? QStringLiteral("noteid") : QStringLiteral("taskid");
}

// The record table's key column.
QString LabelStore::recordKey() const
{
    return family_ == Family::Inbox ? QStringLiteral("keyid") : QStringLiteral("id");
}

QString LabelStore::reservedName() { return QStringLiteral("全部"); }

QStringList LabelStore::splitLabels(const QString& text)
{
    QStringList names;
    for (const QString& n : SplitDelimitedText(text.trimmed()))
        if (!n.trimmed().isEmpty()) names << n.trimmed();
    return names;
}

QString LabelStore::joinLabels(const QStringList& names)
{
    QString text;
    for (const QString& n : names) text += n + QLatin1Char(' ');
    return text;
}

QList<LabelStore::Label> LabelStore::labels() const
{
    SqlQuery q(&db_);
    QHash<QString, int> usage;
    if (RunSql(q, QStringLiteral("select l.placename,count(*) from %1 t,%2 l where t.%3=l.%4 group by l.placename")
                      .arg(recordTable(), linkTable(), recordKey(), linkColumn()))) {
        for (; !q.eof(); q.next()) usage[q.value(0).toString().toLower()] += q.value(1).toInt();
    }
    QList<Label> out;
    if (!RunSql(q, QStringLiteral("select placesname,indexnum from %1").arg(labelTable()))) return out;
    for (; !q.eof(); q.next()) {
        Label l;
        l.name = q.str(QStringLiteral("placesname"));
        l.indexnum = q.toInt(QStringLiteral("indexnum"));
        l.usage = usage.value(l.name.toLower());
        out << l;
    }
    return out;
}

bool LabelStore::exists(const QString& name) const
{
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("select count(*) from %1 where placesname=? collate nocase").arg(labelTable()),
                  {name}) &&
           q.value(0).toInt() > 0;
}

LabelStore::Check LabelStore::check(const QString& name, const QString& except) const
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return Check::Empty;
    if (n == reservedName()) return Check::Reserved;
    SqlQuery q(&db_);
    const bool found =
        except.isEmpty()
            ? exists(n)
            : RunSql(q,
                     QStringLiteral("select count(*) from %1 where placesname=? collate nocase and placesname<>?")
                         .arg(labelTable()),
                     {n, except}) &&
                  q.value(0).toInt() > 0;
    return found ? Check::Exists : Check::Ok;
}

bool LabelStore::add(const QString& name)
{
    if (check(name) != Check::Ok) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("insert into %1 (placesname,subplaces,indexnum) values (?,'',0)").arg(labelTable()),
                {name.trimmed()}))
        return false;
    ChangeNotices::announce(RecordKind::Label, 0, ChangeKind::Inserted);
    return true;
}

QList<qint64> LabelStore::recordsLinkedTo(const QString& name) const
{
    QList<qint64> ids;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select distinct %2 from %1 where placename=? collate nocase").arg(linkTable(), linkColumn()),
                {name}))
        return ids;
    for (; !q.eof(); q.next()) ids << q.value(0).toLongLong();
    return ids;
}

QString LabelStore::linkedText(qint64 recordId) const
{
    QStringList names;
    SqlQuery q(&db_);
    if (RunSql(q, QStringLiteral("select placename from %1 where %2=? order by rowid").arg(linkTable(), linkColumn()), {recordId}))
        for (; !q.eof(); q.next()) {
            const QString n = q.value(0).toString().trimmed();
            if (!n.isEmpty()) names << n;
        }
    return joinLabels(names);
}

bool LabelStore::rebuildRecordText(qint64 recordId)
{
    if (family_ == Family::Documents) return true; // documents keep no labels text of their own
    const QString text = linkedText(recordId);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update %1 set placenames=? where %2=?").arg(recordTable(), recordKey()), {text, recordId}))
        return false;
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
    if (!RunSql(q, QStringLiteral("update %1 set placesname=? where placesname=? collate nocase").arg(labelTable()),
                {to, oldName}))
        return false;
    if (!RunSql(q, QStringLiteral("update %1 set placename=? where placename=? collate nocase").arg(linkTable()),
                {to, oldName}))
        return false;
    for (qint64 id : recordsLinkedTo(to))
        if (!rebuildRecordText(id)) return false;
    ChangeNotices::announce(RecordKind::Label, 0, ChangeKind::Updated);
    return tx.commit();
}

bool LabelStore::merge(const QString& from, const QString& into)
{
    if (from.compare(into, Qt::CaseInsensitive) == 0) return false;
    SqlQuery q(&db_);
    // The surviving label's name as stored.
    if (!RunSql(q, QStringLiteral("select placesname from %1 where placesname=? collate nocase").arg(labelTable()),
                {into}) ||
        q.isEmpty())
        return false;
    const QString target = q.value(0).toString();
    Transaction tx(db_);
    const QString links = linkTable();
    if (!RunSql(q, QStringLiteral("delete from %1 where placesname=? collate nocase").arg(labelTable()), {from}))
        return false;
    if (!RunSql(q,
                QStringLiteral("delete from %1 where placename=? collate nocase and %2 in "
                               "(select %2 from %1 where placename=? collate nocase)")
                    .arg(links, linkColumn()),
                {from, target}))
        return false;
    if (!RunSql(q, QStringLiteral("update %1 set placename=? where placename=? collate nocase").arg(links),
                {target, from}))
        return false;
    for (qint64 id : recordsLinkedTo(target))
        if (!rebuildRecordText(id)) return false;
    ChangeNotices::announce(RecordKind::Label, 0, ChangeKind::Updated);
    return tx.commit();
}

bool LabelStore::remove(const QStringList& names)
{
    if (names.isEmpty()) return true;
    Transaction tx(db_);
    SqlQuery q(&db_);
    QList<qint64> affected;
    for (const QString& name : names) {
        for (qint64 id : recordsLinkedTo(name))
            if (!affected.contains(id)) affected << id;
        if (!RunSql(q, QStringLiteral("delete from %1 where placesname=? collate nocase").arg(labelTable()), {name}))
            return false;
        if (!RunSql(q, QStringLiteral("delete from %1 where placename=? collate nocase").arg(linkTable()), {name}))
            return false;
    }
    for (qint64 id : affected)
        if (!rebuildRecordText(id)) return false;
    ChangeNotices::announce(RecordKind::Label, 0, ChangeKind::Updated);
    return tx.commit();
}

bool LabelStore::setIndex(const QString& name, int indexnum)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update %1 set indexnum=? where placesname=? collate nocase").arg(labelTable()),
                {indexnum, name}))
        return false;
    ChangeNotices::announce(RecordKind::Label, 0, ChangeKind::Updated);
    return true;
}

bool LabelStore::setIndexes(const QList<QPair<QString, int>>& order)
{
    Transaction tx(db_);
    SqlQuery q(&db_);
    for (const auto& [name, indexnum] : order)
        if (!RunSql(q, QStringLiteral("update %1 set indexnum=? where placesname=? collate nocase").arg(labelTable()),
                    {indexnum, name}))
            return false;
    ChangeNotices::announce(RecordKind::Label, 0, ChangeKind::Updated);
    return tx.commit();
}

bool LabelStore::saveLinks(qint64 recordId, const QString& labelsText, QStringList* refused)
{
    Transaction tx(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("delete from %1 where %2=?").arg(linkTable(), linkColumn()), {recordId})) return false;
    QStringList linked;
    bool added = false;
    for (const QString& name : splitLabels(labelsText)) {
        if (!exists(name)) {
            if (name == reservedName()) {
                if (refused) *refused << name;
                continue;
            }
            if (!RunSql(q,
                        QStringLiteral("insert into %1 (placesname,subplaces,indexnum) values (?,'',0)")
                            .arg(labelTable()),
                        {name}))
                return false;
            added = true;
        }
        bool twice = false;
        for (const QString& l : linked) twice = twice || l.compare(name, Qt::CaseInsensitive) == 0;
        if (twice) continue;
        if (!RunSql(q, QStringLiteral("insert into %1 (%2,placename) values (?,?)").arg(linkTable(), linkColumn()),
                    {recordId, name}))
            return false;
        linked << name;
    }
    if (added) ChangeNotices::announce(RecordKind::Label, 0, ChangeKind::Inserted);
    return tx.commit();
}
