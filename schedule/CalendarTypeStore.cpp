/*
 * Reads and writes the daystyle table and resolves the icon files its rows name. Rows come in
 * through one converter, which deciphers the name; save enciphers it again, and checkName
 * deciphers row by row to compare. Each write announces the id it touched, and work of several
 * updates runs in a Transaction. save tests neither the name nor the icon name, so checkName and
 * iconNameFor belong before it.
 */
#include "schedule/CalendarTypeStore.h"

#include "core/ChangeNotices.h"
#include "core/FileRoutines.h"
#include "core/TextCipher.h"
#include "platform/AppDir.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/VclColor.h"

#include <QFileInfo>
#include <QSet>

namespace {

// A type's icon name as stored: only a bare file name stays inside the
// style folder.
bool calendarIconNameIsBare(const QString& name)
{
    // Refuses either kind of separator and the two dot names: "a.ico" passes, "../a.ico" does not.
    // An empty name is refused because it would stand for the folder itself.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

CalendarTypeRow calendarTypeOf(const SqlQuery& q)
{
    CalendarTypeRow t;
    t.id = q.toInt(QStringLiteral("id"));
    t.name = DecryptHex(q.str(QStringLiteral("myname")));
    t.color = VclColor::decode(q.str(QStringLiteral("mycolor")), QColor(Qt::white));
    t.iconFile = q.str(QStringLiteral("myimg"));
    t.builtIn = q.toBool(QStringLiteral("systemdef"));
    t.shown = q.toBool(QStringLiteral("selected"));
    t.indexnum = q.toInt(QStringLiteral("indexnum"));
    return t;
}

// calendarTypeOf reads these columns by name, so a column it needs has to be listed here.
const QString kCalendarTypeColumns = QStringLiteral("id,myname,mycolor,myimg,indexnum,systemdef,selected");

} // namespace

CalendarTypeStore::CalendarTypeStore(Database& db) : db_(db) {}

QString CalendarTypeStore::styleFolder() { return AppDir() + QStringLiteral("res/style/"); }

QString CalendarTypeStore::defaultIconName() { return QStringLiteral("默认日历.ico"); }

// Tries three places in turn: the type's own file, the default icon in the style folder, then the
// default icon in the program's resources. The last path is returned without a check.
QString CalendarTypeStore::iconPathOf(const QString& iconFile)
{
    if (calendarIconNameIsBare(iconFile) && QFileInfo(styleFolder() + iconFile).isFile()) return styleFolder() + iconFile;
    const QString def = styleFolder() + defaultIconName();
    if (QFileInfo(def).isFile()) return def;
    return QStringLiteral(":/style/") + defaultIconName();
}

// Does not look at the disk, unlike iconPathOf, so the path may name a file that does not exist.
QString CalendarTypeStore::ownIconPath(const QString& iconFile)
{
    return calendarIconNameIsBare(iconFile) ? styleFolder() + iconFile : QString();
}

// A failed query gives an empty list, the same as an empty table.
QList<CalendarTypeRow> CalendarTypeStore::load(bool renumber)
{
    QList<CalendarTypeRow> out;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select ") + kCalendarTypeColumns +
                       QStringLiteral(" from daystyle order by indexnum,id")))
        return out;
    for (; !q.eof(); q.next()) out << calendarTypeOf(q);
    if (!renumber) return out;

    Transaction tx(db_);
    bool changed = false;
    for (int i = 0; i < out.size(); ++i) {
        // Only rows out of place are written: ids 4, 7, 9 with stored places 1, 3, 3 need one
        // update, which gives id 7 place 2.
        if (out[i].indexnum == i + 1) continue;
        // q can be reused for the updates because the loop above has already copied its rows into
        // out.
        if (!RunSql(q, QStringLiteral("update daystyle set indexnum=? where id=?"), {i + 1, out[i].id})) return out;
        out[i].indexnum = i + 1;
        ChangeNotices::announce(RecordKind::CalendarType, out[i].id, ChangeKind::Updated);
        changed = true;
    }
    if (changed) tx.commit();
    return out;
}

std::optional<CalendarTypeRow> CalendarTypeStore::find(int id)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select ") + kCalendarTypeColumns + QStringLiteral(" from daystyle where id=?"), {id}) ||
        q.eof())
        return std::nullopt;
    return calendarTypeOf(q);
}

// The built-in flag is read from the table, not taken from the caller's list. False covers a
// missing type, a built-in one and a failed delete alike; the icon file stays on disk.
bool CalendarTypeStore::remove(int id)
{
    const std::optional<CalendarTypeRow> t = find(id);
    if (!t || t->builtIn) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("delete from daystyle where id=?"), {id})) return false;
    ChangeNotices::announce(RecordKind::CalendarType, id, ChangeKind::Deleted);
    return true;
}

// The two updates belong together: if either fails, the method returns before anything is
// announced or committed.
bool CalendarTypeStore::setPlaces(int firstId, int firstPlace, int secondId, int secondPlace)
{
    Transaction tx(db_);
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update daystyle set indexnum=? where id=?"), {firstPlace, firstId}) ||
        !RunSql(q, QStringLiteral("update daystyle set indexnum=? where id=?"), {secondPlace, secondId}))
        return false;
    ChangeNotices::announce(RecordKind::CalendarType, firstId, ChangeKind::Updated);
    ChangeNotices::announce(RecordKind::CalendarType, secondId, ChangeKind::Updated);
    return tx.commit();
}

CalendarTypeStore::NameCheck CalendarTypeStore::checkName(const QString& name, int exceptId)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return NameCheck::Empty;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select id,myname from daystyle"))) return NameCheck::Ok;
    for (; !q.eof(); q.next()) {
        // The edited type may keep its own name. With exceptId 0 no row is skipped, so a new type
        // is compared with them all.
        if (exceptId > 0 && q.toInt(QStringLiteral("id")) == exceptId) continue;
        // Both sides are trimmed but case counts: "Work" and "work" are two names.
        if (DecryptHex(q.str(QStringLiteral("myname"))).trimmed() == n) return NameCheck::Taken;
    }
    return NameCheck::Ok;
}

// Example: name "a/b" with suffix "PNG" gives "a_b.png", or "a_b_2.png" when another type holds
// that name. The names come from the table; files lying in the folder are not looked at.
QString CalendarTypeStore::iconNameFor(const QString& name, const QString& suffix, int exceptId)
{
    QString base = name.trimmed();
    for (QChar& c : base)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('*') ||
            c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
            c == QLatin1Char('|') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) base = QStringLiteral("日历");
    const QString ext = suffix.toLower();

    // The files of the other types, and the default icon.
    QSet<QString> taken{defaultIconName().toLower()};
    SqlQuery q(&db_);
    if (RunSql(q, QStringLiteral("select id,myimg from daystyle")))
        for (; !q.eof(); q.next())
            if (q.toInt(QStringLiteral("id")) != exceptId) taken.insert(q.str(QStringLiteral("myimg")).toLower());

    QString candidate = ext.isEmpty() ? base : base + QLatin1Char('.') + ext;
    for (int n = 2; taken.contains(candidate.toLower()); ++n)
        candidate = base + QStringLiteral("_%1").arg(n) + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    return candidate;
}

// An id above 0 updates that row; otherwise a new row is inserted. Each failure returns 0 before
// the final commit succeeds.
int CalendarTypeStore::save(const Style& s, QString* error)
{
    auto fail = [&](const SqlQuery& q) {
        // The statement's own error is preferred; the database's is used when the statement has
        // none, as when the transaction did not start.
        if (error) *error = q.lastError().isEmpty() ? db_.lastError() : q.lastError();
        return 0;
    };
    Transaction tx(db_);
    SqlQuery q(&db_);
    if (!tx.isActive()) return fail(q);
    QString name;
    try {
        // The name is enciphered before the first write, so a CipherError leaves the table as it
        // was.
        name = EncryptHex(s.name.trimmed());
    } catch (const CipherError&) {
        if (error) *error = QStringLiteral("名称无法保存");
        return 0;
    }
    // Bound by position: both statements list these five columns in this order and add their own
    // values behind them. selected is written as true on every save.
    const QVariantList values{name, VclColor::encode(s.color), s.iconFile, true, s.iconBytes};
    int id = s.id;
    if (id > 0) {
        if (!RunSql(q, QStringLiteral("update daystyle set myname=?,mycolor=?,myimg=?,selected=?,img=? where id=?"),
                    values + QVariantList{id}))
            return fail(q);
        // The statement ran but changed no row, so the type is gone from the table and must not be
        // reported as saved.
        if (db_.changes() == 0) {
            if (error) *error = QStringLiteral("该日历类型已不存在");
            return 0;
        }
        ChangeNotices::announce(RecordKind::CalendarType, id, ChangeKind::Updated);
    } else {
        // Read in the same transaction as the insert. With highest id 7 and highest indexnum 5 the
        // new type gets 8 and 6; in an empty table coalesce makes both 1.
        if (!RunSql(q, QStringLiteral("select coalesce(max(id),0)+1 as nid,coalesce(max(indexnum),0)+1 as nindex "
                                      "from daystyle")) ||
            q.eof())
            return fail(q);
        id = q.toInt(QStringLiteral("nid"));
        const int index = q.toInt(QStringLiteral("nindex"));
        if (!RunSql(q,
                    QStringLiteral("insert into daystyle (myname,mycolor,myimg,selected,img,id,indexnum) "
                                   "values (?,?,?,?,?,?,?)"),
                    values + QVariantList{id, index}))
            return fail(q);
        ChangeNotices::announce(RecordKind::CalendarType, id, ChangeKind::Inserted);
    }
    if (!tx.commit()) return fail(q);
    return id;
}
