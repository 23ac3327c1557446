/*
 * Reads and writes the two info tables, mz_mrmy and quillmarchinfo, which share their tree
 * columns, so one set of statements serves both and kind picks the table. Loading goes through
 * TreeRead: its State runs the select, step() collects rows with their sort keys, and take() reads
 * what is left, sorts and hands the rows over. Titles leave here still enciphered, while the
 * writing methods encipher plain text before they touch the database. Work that spans several
 * statements runs in one Transaction and counts only once commit() succeeds.
 */
#include "records/SayingsStore.h"

#include "core/TextCipher.h"
#include "platform/Database.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"
#include "platform/SqlCursor.h"
#include "platform/SqlRowOrder.h"

#include <limits>

namespace {

// The table of a tree; the statement texts below only ever take one of these.
QString infoTable(int kind)
{
    // Any kind other than Articles means the sayings table, the same fallback
    // SayingsTreeModel::root() uses.
    return kind == SayingsStore::Articles ? QStringLiteral("quillmarchinfo") : QStringLiteral("mz_mrmy");
}

// The enciphered form of a title; false when it cannot be enciphered.
bool encipherTitle(const QString& title, QString& hex)
{
    // The exception stops here, so the writing methods can refuse a title with their ordinary
    // failure result, before any statement has run.
    try {
        hex = EncryptHex(title);
        return true;
    } catch (const CipherError&) {
        return false;
    }
}

} // namespace

// The open cursor and the rows gathered so far, kept between step() calls. The select has no order
// by; the order is made in take().
struct SayingsStore::TreeRead::State {
    State(Database& db, int kind)
        : articles(kind == Articles),
          c(db, articles ? QStringLiteral("select keyid,nodetitle,nodeparentkey,nodelevel,nodetype,createdate,updatedate "
                                          "from quillmarchinfo")
                         : QStringLiteral("select keyid,nodetitle,nodeparentkey,nodelevel,nodetype from mz_mrmy")),
          cKey(c.column(QLatin1StringView("keyid"))), cTitle(c.column(QLatin1StringView("nodetitle"))),
          cParent(c.column(QLatin1StringView("nodeparentkey"))), cLevel(c.column(QLatin1StringView("nodelevel"))),
          cType(c.column(QLatin1StringView("nodetype"))),
          cCreated(articles ? c.column(QLatin1StringView("createdate")) : -1),
          cUpdated(articles ? c.column(QLatin1StringView("updatedate")) : -1), order({false, false})
    {
        // A failed select counts as finished, so step() never reads from it; take() then reports
        // the failure.
        done = c.failed();
    }
    // The declaration order matters, as members are initialised in it: articles chooses the
    // statement, c runs it, and the column numbers are looked up in c. The two date columns stay
    // -1 for sayings and step() doesn't read them then.
    const bool articles;
    SqlCursor c;
    const int cKey, cTitle, cParent, cLevel, cType, cCreated, cUpdated;
    // By nodelevel, then nodetype, as "order by nodelevel,nodetype".
    SqlRowOrder order;
    std::vector<SayingsRow> rows;
    bool done = false;
};

SayingsStore::TreeRead::TreeRead(Database& db, int kind) : s_(std::make_unique<State>(db, kind)) {}

SayingsStore::TreeRead::~TreeRead() = default;

qint64 SayingsStore::TreeRead::count(Database& db)
{
    // One statement adds both counts, for example 300 sayings and 50 articles give 350. A failure
    // gives 0, the same as two empty tables.
    SqlCursor c(db, QStringLiteral("select (select count(*) from mz_mrmy)+(select count(*) from quillmarchinfo)"));
    return c.next() ? c.integerOr(0, 0) : 0;
}

bool SayingsStore::TreeRead::step(int rows)
{
    State& s = *s_;
    for (int n = 0; !s.done && n < rows; ++n) {
        // The end shows only when next() finds no row. With exactly 200 rows, step(200) still
        // returns false and the following call returns true.
        if (!s.c.next()) {
            s.done = true;
            break;
        }
        SayingsRow& r = s.rows.emplace_back();
        r.key = s.c.integerOr(s.cKey, 0);
        r.titleHex = s.c.textOr(s.cTitle);
        r.parentKey = s.c.integerOr(s.cParent, 0);
        // A row without a level counts as level 1, which places it directly below the root.
        r.level = int(s.c.integerOr(s.cLevel, 1));
        // Only the text "1" makes a group; any other nodetype is read as an item.
        r.group = s.c.utf8(s.cType) == QByteArrayView("1");
        if (s.articles) {
            r.created = s.c.localMoment(s.cCreated);
            r.updated = s.c.localMoment(s.cUpdated);
        }
        // Must run once for each row added, so that the sort keys and s.rows stay in step for the
        // sort in take().
        s.order.add(s.c, {s.cLevel, s.cType});
    }
    return s.done;
}

bool SayingsStore::TreeRead::take(std::vector<SayingsRow>& rows)
{
    // Finishes whatever earlier steps left unread, so take() may be called at any point, even with
    // no step() before it, as load() does.
    step(std::numeric_limits<int>::max());
    State& s = *s_;
    // Checked before anything is handed over: on failure the caller's rows stay as they were. On
    // success the new rows are appended to them, not put in their place.
    if (s.c.failed()) return false;
    s.order.sort(s.rows);
    for (SayingsRow& r : s.rows) rows.push_back(std::move(r));
    s.rows = {};
    return true;
}

bool SayingsStore::load(int kind, std::vector<SayingsRow>& rows) const { return TreeRead(db_, kind).take(rows); }

qint64 SayingsStore::insert(int kind, qint64 parentKey, int level, bool group, const QString& title, int nodeIndex,
                         const QDateTime& now)
{
    QString hex;
    if (!encipherTitle(title, hex)) return 0;
    const QString table = infoTable(kind);
    Transaction t(db_);
    if (!t.isActive()) return 0;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("select max(keyid) from ") + table)) return 0;
    // An empty table gives a null maximum, so its first key is 1; a maximum of 41 gives 42. Keys
    // therefore start above 0, which is left free to mean failure here and the root in
    // SayingsTreeModel::find().
    const qint64 key = (q.isEmpty() || q.value(0).isNull() ? 0 : q.value(0).toLongLong()) + 1;
    const QString type = group ? QStringLiteral("1") : QStringLiteral("2");
    // Only articles have date columns, and a new one starts with both set to now; for a saying,
    // now is unused.
    const bool ok =
        kind == Articles
            ? RunSql(q,
                     QStringLiteral("insert into quillmarchinfo (keyid,nodetitle,nodelevel,nodeindex,nodeparentkey,"
                                    "createdate,updatedate,nodetype) values (?,?,?,?,?,?,?,?)"),
                     {key, hex, level, nodeIndex, parentKey, DbTime::toDb(now), DbTime::toDb(now), type})
            : RunSql(q,
                     QStringLiteral("insert into mz_mrmy (keyid,nodetitle,nodelevel,nodeindex,nodeparentkey,nodetype) "
                                    "values (?,?,?,?,?,?)"),
                     {key, hex, level, nodeIndex, parentKey, type});
    if (!ok || !t.commit()) return 0;
    return key;
}

bool SayingsStore::rename(int kind, qint64 key, const QString& title)
{
    QString hex;
    if (!encipherTitle(title, hex)) return false;
    SqlQuery q(&db_);
    return RunSql(q, QStringLiteral("update ") + infoTable(kind) + QStringLiteral(" set nodetitle=? where keyid=?"),
                  {hex, key});
}

QString SayingsStore::sayingText(qint64 key) const
{
    SqlCursor c(db_, QStringLiteral("select nodetitle from mz_mrmy where keyid=?"), {key});
    return c.next() ? DecryptHex(c.textOr(0)) : QString();
}

// A saying has no body column: its whole text is its title, so saving it is a rename.
bool SayingsStore::saveSaying(qint64 key, const QString& text) { return rename(Sayings, key, text); }

QByteArray SayingsStore::articleBody(qint64 key) const
{
    SqlCursor c(db_, QStringLiteral("select msgfiles from quillmarchinfo where keyid=?"), {key});
    return c.next() ? c.value(0).toByteArray() : QByteArray();
}

bool SayingsStore::saveArticle(qint64 key, const QString& title, const QByteArray& body, const QDateTime& now)
{
    QString hex;
    if (!encipherTitle(title, hex)) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update quillmarchinfo set nodetitle=?,updatedate=?,msgfiles=? where keyid=?"),
                {hex, DbTime::toDb(now), body, key}))
        return false;
    // An update that matches no row still succeeds as a statement, so the number of changed rows
    // is what reveals a missing article.
    return db_.changes() > 0;
}

bool SayingsStore::deleteRows(int kind, const QList<qint64>& keys)
{
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    // Matches single keys and doesn't follow nodeparentkey, so the descendants of a group must be
    // in keys themselves.
    const QString sql = QStringLiteral("delete from ") + infoTable(kind) + QStringLiteral(" where keyid=?");
    for (qint64 key : keys)
        if (!RunSql(q, sql, {key})) return false;
    return t.commit();
}

bool SayingsStore::move(int kind, qint64 key, qint64 newParentKey, int newLevel)
{
    const QString table = infoTable(kind);
    Transaction t(db_);
    if (!t.isActive()) return false;
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update ") + table + QStringLiteral(" set nodeparentkey=?,nodelevel=? where keyid=?"),
                {newParentKey, newLevel, key}))
        return false;
    // Starts with the moved row, so a parent chain that leads back to it isn't followed again.
    QList<qint64> seen{key};
    if (!updateSubtreeLevels(table, key, newLevel, seen)) return false;
    return t.commit();
}

// Puts all direct children one level below key, then repeats this for those that are groups. After
// a move to level 2, the children get 3 and their children 4. It opens no transaction of its own
// and relies on the one in move().
bool SayingsStore::updateSubtreeLevels(const QString& table, qint64 key, int level, QList<qint64>& seen)
{
    SqlQuery q(&db_);
    if (!RunSql(q, QStringLiteral("update ") + table + QStringLiteral(" set nodelevel=? where nodeparentkey=?"),
                {level + 1, key}))
        return false;
    // The keys are collected first and the cursor's block closed, so no read of the table is still
    // open while the recursion updates it.
    QList<qint64> groups;
    {
        SqlCursor c(db_, QStringLiteral("select keyid from ") + table + QStringLiteral(" where nodeparentkey=? and nodetype='1'"),
                    {key});
        while (c.next()) groups << c.integer(0);
        if (c.failed()) return false;
    }
    for (qint64 g : std::as_const(groups)) {
        // seen is shared by the whole recursion. If group 7 lies below 9 and 9 below 7, each is
        // visited once and the walk ends.
        if (seen.contains(g)) continue; // a damaged tree never loops
        seen << g;
        if (!updateSubtreeLevels(table, g, level + 1, seen)) return false;
    }
    return true;
}
