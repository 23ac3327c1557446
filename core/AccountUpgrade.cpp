/*
 * Brings the tables and columns of an opened account database up to the layout this program uses.
 * UpgradeAccount notes the table names, lets Upgrader add what is missing, stamps the data
 * version, normalises stored date texts and finally runs the index statements. The built-in lists
 * go in only right after their table is created, so a list edited later is not refilled. Two
 * markers record progress: usermsg.field1 for the data version and SQLite's user_version for the
 * date texts. AccountIsUpToDate reads both, and tests several tables and columns besides, to tell
 * whether the work is done.
 */
#include "core/AccountUpgrade.h"

#include "core/MindSweepLine.h"

#include "core/AccountState.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "platform/RunSql.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// The steps of one upgrade run. It borrows the database and does not own it; tables is the list
// UpgradeAccount reads before the first change, so it describes the file as it was opened.
struct Upgrader {
    Database& db;
    QStringList tables;

    // Looks in that list, not in the database, so a table created earlier in this run still counts
    // as missing. Case is ignored, as SQLite ignores it in table names.
    bool hasTable(const QString& t) const
    {
        for (const QString& x : tables)
            if (x.compare(t, Qt::CaseInsensitive) == 0) return true;
        return false;
    }

    bool run(const QString& sql, const QVariantList& params = {})
    {
        SqlQuery q(&db);
        return RunSql(q, sql, params);
    }

    // Adds the column with the statement given when the table lacks it.
    // False when the table cannot be read (the step is skipped).
    bool addColumn(const QString& table, const QString& column, const QString& sql)
    {
        // Read from the database itself, so a table created earlier in this run can get its column
        // too, as syncstate does with rowheld.
        const QStringList cols = db.columns(table);
        if (cols.isEmpty()) return false;
        // A column that is already there counts as success, so the caller cannot tell it from a
        // fresh one; steps that fill a new column test for it themselves.
        for (const QString& c : cols)
            if (c.compare(column, Qt::CaseInsensitive) == 0) return true;
        return run(sql);
    }

    // Fills a moneytype that was just created: xmtype 0 for income and 1 for expense, level 0 for
    // top entries and 1 for those below them.
    void insertMoneyTypes()
    {
        auto add = [this](qint64 pid, int level, int index, int type, const QString& name) {
            run(QStringLiteral("insert into moneytype (pid,nodelevel,indexnum,xmtype,xmname) values (?,?,?,?,?)"),
                {pid, level, index, type, name});
        };
        const QStringList incomes = {QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("分红"),
                                     QStringLiteral("投资收入"), QStringLiteral("礼金"), QStringLiteral("兼职"),
                                     QStringLiteral("借入款"), QStringLiteral("其它收入")};
        for (int i = 0; i < incomes.size(); ++i) add(0, 0, i, 0, incomes[i]);
        add(0, 0, 0, 1, QStringLiteral("交通"));
        // Must be read right after 交通 goes in, because the child offsets count from its id. In a
        // new table the eight incomes take ids 1 to 8, so 交通 and n are 9, 日常开支 becomes 12, and 水费
        // with offset 3 gets pid 12.
        const qint64 n = db.scalar(QStringLiteral("select max(id) from moneytype")).toLongLong();
        const QStringList expenses = {QStringLiteral("饮食"), QStringLiteral("服饰美容"), QStringLiteral("日常开支"),
                                      QStringLiteral("教育培训"), QStringLiteral("通讯电话费"), QStringLiteral("文化/娱乐"),
                                      QStringLiteral("卫生医疗费"), QStringLiteral("孝敬父母"), QStringLiteral("子女培养"),
                                      QStringLiteral("人情往来"), QStringLiteral("借出款"), QStringLiteral("其他开支")};
        for (int i = 0; i < expenses.size(); ++i) add(0, 0, i + 1, 1, expenses[i]);
        struct Child { int offset; const char* name; int index; };
        const Child children[] = {
            {0, "违章交通", 0}, {0, "汽油费", 1}, {0, "公共交通", 2}, {0, "停车过路", 3}, {0, "车辆维护", 4},
            {1, "工作餐", 5}, {1, "聚餐请客", 6}, {1, "蔬菜水果", 7},
            {2, "衣服", 0}, {2, "鞋类", 1}, {2, "护肤品", 2}, {2, "其他", 3},
            {3, "水费", 0}, {3, "电费", 1}, {3, "房租", 2}, {3, "燃气费", 3}, {3, "物业管理费", 4}, {3, "生活用品", 5},
            {4, "英语", 0}, {4, "会计", 1},
        };
        // The expense tops went in one after the other, so 饮食 is N+1 and so on.
        for (const Child& c : children) add(n + c.offset, 1, c.index, 1, QString::fromUtf8(c.name));
    }

    // The account's identity: a random text given once, which every copy
    // of the file carries along (Backup::protectCopies knows the copies of
    // an account by it, whatever their names).
    void accountMark()
    {
        if (!addColumn(QStringLiteral("usermsg"), QStringLiteral("accountmark"),
                       QStringLiteral("alter table usermsg add [accountmark] varchar(40)")))
            return;
        if (!AccountMarkOf(db).isEmpty()) return;
        // Sixteen random bytes, filled as four 32-bit words, become 32 hexadecimal characters and
        // so fit the varchar(40).
        QByteArray bytes(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        // There is no where clause, so each row of usermsg gets the same mark; a usermsg without
        // rows ends up with none.
        run(QStringLiteral("update usermsg set accountmark=?"), {QString::fromLatin1(bytes.toHex())});
    }

    void docdefpsd()
    {
        addColumn(QStringLiteral("usermsg"), QStringLiteral("docdefpsd"),
                  QStringLiteral("alter table usermsg add [docdefpsd] varchar(255)"));
    }

    // Adds the column and gives existing rows the current time. addColumn does not fit here: it
    // also returns true for a column that was there before, and the update would then overwrite
    // real times at each run.
    void rctableUpdatetime()
    {
        const QStringList cols = db.columns(QStringLiteral("rctable"));
        if (cols.isEmpty() || cols.contains(QStringLiteral("updatetime"), Qt::CaseInsensitive)) return;
        if (run(QStringLiteral("alter table rctable add [updatetime] text")))
            run(QStringLiteral("update rctable set updatetime=?"), {Clock::now()});
    }

    // Works like rctableUpdatetime, but existing tasks start with their updatetime as inserttime.
    void mytaskInserttime()
    {
        const QStringList cols = db.columns(QStringLiteral("mytask"));
        if (cols.isEmpty() || cols.contains(QStringLiteral("inserttime"), Qt::CaseInsensitive)) return;
        if (run(QStringLiteral("alter table mytask add [inserttime] text")))
            run(QStringLiteral("update mytask set inserttime=updatetime"));
    }

    // False when the table cannot be opened: the upgrade ends there and the
    // remaining steps run at the next opening.
    bool myfields(const QString& table)
    {
        if (db.columns(table).isEmpty()) return false;
        addColumn(table, QStringLiteral("myfield1"), QStringLiteral("alter table %1 add [myfield1] integer default 0").arg(table));
        addColumn(table, QStringLiteral("myfield2"), QStringLiteral("alter table %1 add [myfield2] integer default 0").arg(table));
        addColumn(table, QStringLiteral("myfield3"), QStringLiteral("alter table %1 add [myfield3] integer default 0").arg(table));
        addColumn(table, QStringLiteral("myfield4"), QStringLiteral("alter table %1 add [myfield4] varchar(255)").arg(table));
        return true;
    }
};

} // namespace

void SeedGtdNoteMain(Database& db)
{
    QFile f(QStringLiteral(":/db/mindsweep.txt"));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QStringList lines = Gbk::decode(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const std::optional<MindSweepTriggerRow> r = ReadMindSweepLine(line);
        if (!r) continue;
        // The id is written explicitly instead of being left to autoincrement, so pid values taken
        // from the list can refer to rows of the same list.
        SqlQuery q(&db);
        RunSql(q, QStringLiteral("insert into gtdnotemain (id,pid,field1,field2,ftype,nodeindex) values (?,?,?,?,?,?)"),
               {r->id, r->pid, r->caption, r->field2, r->ftype, r->nodeindex});
    }
}

namespace {

// The moment columns the day lists read by ranges on the stored text.
struct UpgradeMomentColumn {
    const char* table;
    const char* column;
};
// UpgradeAccount skips files whose user_version has reached kMomentsNormalisedVersion, so a column
// added here reaches those files only if that number is raised as well.
constexpr UpgradeMomentColumn kRangedMoments[] = {
    {"rctable", "startdate"},  {"rctable", "enddate"},      {"usertable", "alarmtime"},
    {"usertable", "startdate"}, {"mytask", "startdtime"},   {"mytask", "enddtime"},
    {"mytask", "Achievetime"},  {"usernote", "createdate"},
};

// pragma user_version once the moments above were normalised.
constexpr int kMomentsNormalisedVersion = 1;

} // namespace

// The result decides whether UpgradeAccount sets user_version; after a failure the mark stays low
// and the next upgrade tries again. Texts already converted are not touched a second time.
bool NormaliseStoredMoments(Database& db)
{
    bool fine = true;
    for (const UpgradeMomentColumn& m : kRangedMoments) {
        // Names from the list above, never from data. A text already in the
        // form is left alone (the glob decides without parsing it).
        const QString t = QLatin1String(m.table), c = QLatin1String(m.column);
        if (db.columns(t).isEmpty()) continue;
        // The glob tests the shape, the comparison tests the calendar. '2024-03-05' fails the glob
        // and becomes '2024-03-05 00:00:00'; '2023-02-31 10:00:00' passes it, but datetime() gives
        // '2023-03-03 10:00:00', so that row is rewritten too.
        const QString sql = QStringLiteral("update %1 set [%2]=datetime([%2]) where [%2] is not null and not ([%2] glob "
                                           "'[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]' "
                                           "and [%2]=datetime([%2]))")
                                .arg(t, c);
        SqlQuery q(&db);
        // RunSql stands first so that a failure in one column does not keep the later ones from
        // being tried; with fine first, && would skip them.
        fine = RunSql(q, sql) && fine;
    }
    return fine;
}

void CreateAccountIndexes(Database& db)
{
    QFile f(QStringLiteral(":/db/indexes.sql"));
    if (!f.open(QIODevice::ReadOnly)) return;
    QStringList kept;
    // Comment lines are dropped before the split, or a semicolon inside one would cut a statement
    // in two.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--"))) kept << line;
    const QStringList pieces = kept.join(QLatin1Char('\n')).split(QLatin1Char(';'));
    QString statement;
    for (const QString& piece : pieces) {
        statement += piece;
        const QString s = statement.trimmed();
        // A trigger's body holds statements of its own: it ends at its "end".
        if (s.startsWith(QLatin1String("create trigger"), Qt::CaseInsensitive) &&
            !s.endsWith(QLatin1String("end"), Qt::CaseInsensitive)) {
            // The split took this semicolon away, so it is put back before the next piece is
            // added. A trigger with one statement in its body arrives as two pieces and runs as
            // one.
            statement += QLatin1Char(';');
            continue;
        }
        statement.clear();
        if (s.isEmpty()) continue;
        db.exec(s); // an index on a column an older file lacks is skipped
    }
}

// Text that is not a number counts as not newer, so a file with an empty version still gets
// upgraded. With DataVersion at 520, "521" is newer and " 520 " is not.
bool IsNewerDataVersion(const QString& storedVersion)
{
    bool numeric = false;
    const qint64 version = storedVersion.trimmed().toLongLong(&numeric);
    return numeric && version > QByteArray(DataVersion).toLongLong();
}

void UpgradeAccount(Database& db, const QString& storedVersion)
{
    if (IsNewerDataVersion(storedVersion)) return;
    Upgrader u{db, {}};
    bool numeric = false;
    const int version = storedVersion.trimmed().toInt(&numeric);
    // A version that is not a number counts as 0 and so takes the branch for versions below 480.
    const int v = numeric ? version : 0;
    u.tables = db.tables();

    // Covers the changes from here on. Both ways out below commit explicitly, so a further return
    // would need its own commit.
    Transaction t(db);

    for (const char* table : {"rcmytask", "mytask", "userinfo", "usernote", "newnote"})
        u.addColumn(QLatin1String(table), QStringLiteral("googleid"),
                    QStringLiteral("alter table %1 add [googleid] varchar(100)").arg(QLatin1String(table)));

    // Seeding depends on the create having worked; a table that exists is left as it is, even when
    // empty.
    if (!u.hasTable(QStringLiteral("gtdnotemain"))) {
        if (u.run(QStringLiteral("create table gtdnotemain (id integer primary key autoincrement, pid integer, "
                                 "field1 text, field2 varchar(100), ftype integer, nodeindex integer)")))
            SeedGtdNoteMain(db);
    }
    if (!u.hasTable(QStringLiteral("gtdnote")))
        u.run(QStringLiteral("create table gtdnote (id integer primary key autoincrement, pid integer, field1 text, "
                             "field2 varchar(100), field3 varchar(100), field4 text, ftype integer, nodeindex integer)"));

    u.addColumn(QStringLiteral("usermsg"), QStringLiteral("moneypassword"),
                QStringLiteral("alter table usermsg add [moneypassword] varchar(200)"));
    u.accountMark();

    if (!u.hasTable(QStringLiteral("moneylist")))
        u.run(QStringLiteral("create table moneylist (id integer primary key autoincrement, tagid integer, "
                             "tagpath varchar(255), xmlx integer, xmname varchar(250), szrq text, remark text, "
                             "srje real, zcje real, jtcy varchar(100))"));
    if (!u.hasTable(QStringLiteral("moneyuser")))
        u.run(QStringLiteral("create table moneyuser (id integer primary key autoincrement, indexnum integer, "
                             "xmname varchar(250))"));
    if (!u.hasTable(QStringLiteral("moneytype"))) {
        if (u.run(QStringLiteral("create table moneytype (id integer primary key autoincrement, pid integer, "
                                 "nodelevel integer, indexnum integer, xmtype integer, xmname varchar(250))")))
            u.insertMoneyTypes();
    }

    if (!u.hasTable(QStringLiteral("taruser")))
        u.run(QStringLiteral("create table taruser (uid integer, uname varchar(50), tagid integer)"));

    // tagid and tagpath are tried only in a run that found no target table, and tagpath only once
    // tagid is in place.
    if (!u.hasTable(QStringLiteral("target"))) {
        u.run(QStringLiteral("create table target (id integer primary key autoincrement, pid integer, nodelevel integer, "
                             "nodeindex integer, tagname varchar(250), startdate text, enddate text, "
                             "tagstate varchar(50), tagjd integer, taglx varchar(50), tagjb varchar(50), taglh text, "
                             "tagzj text, tagimg blob, imgtype varchar(10), imgchk integer default 0, "
                             "insertdate text, updatedate text, overdate text)"));
        for (const char* table : {"rctable", "rcmytask", "mytask", "newnote", "dydoc"}) {
            const QString name = QLatin1String(table);
            if (u.addColumn(name, QStringLiteral("tagid"), QStringLiteral("alter table %1 add [tagid] integer").arg(name)))
                u.addColumn(name, QStringLiteral("tagpath"), QStringLiteral("alter table %1 add [tagpath] text").arg(name));
        }
    }

    // A new syncstate is made without rowheld and folder and gets both from the steps below, so
    // new and older files reach the same final layout.
    if (!u.hasTable(QStringLiteral("syncstate")))
        u.run(QStringLiteral("create table syncstate (kind varchar(20), recid integer, uid varchar(255), "
                             "filename varchar(255), itemtime text, filestamp varchar(60), rowtime text, "
                             "unique (kind, recid))"));
    // What a row held at the last sync pass (its times): the pass writes a
    // time only where the row changed it.
    u.addColumn(QStringLiteral("syncstate"), QStringLiteral("rowheld"),
                QStringLiteral("alter table syncstate add [rowheld] text"));
    // The sync's memory belongs to the collection it ran against: entries
    // gain their collection ('' until a pass claims them) and the values
    // both sides last agreed on, one entry per row and collection.
    if (!db.hasColumn(QStringLiteral("syncstate"), QStringLiteral("folder"))
        && u.run(QStringLiteral("create table syncstate_folders (kind varchar(20), recid integer, uid varchar(255), "
                                "filename varchar(255), itemtime text, filestamp varchar(60), rowtime text, "
                                "rowheld text, folder varchar(255) not null default '', agreed text, "
                                "unique (kind, folder, recid))"))) {
        // The unique key has to take in folder, and SQLite cannot change a constraint in place, so
        // the rows move to a new table that then takes the old name. Each step waits for the one
        // before, so the old table is dropped only once its rows are copied. They get '' as folder
        // and null as agreed.
        if (u.run(QStringLiteral("insert into syncstate_folders (kind,recid,uid,filename,itemtime,filestamp,rowtime,"
                                 "rowheld) select kind,recid,uid,filename,itemtime,filestamp,rowtime,rowheld "
                                 "from syncstate"))
            && u.run(QStringLiteral("drop table syncstate")))
            u.run(QStringLiteral("alter table syncstate_folders rename to syncstate"));
    }

    u.addColumn(QStringLiteral("usermsg"), QStringLiteral("opendocform"),
                QStringLiteral("alter table usermsg add [opendocform] integer default 0"));
    u.docdefpsd();
    u.rctableUpdatetime();
    u.mytaskInserttime();
    // Leaving here keeps what was done so far but skips the stamp, the moments and the indexes.
    // The || stops at the first failure: when rctable cannot be read, rcmytask gets no myfield
    // columns in this run.
    if (!u.myfields(QStringLiteral("rctable")) || !u.myfields(QStringLiteral("rcmytask"))) {
        t.commit();
        return;
    }
    // The dates a repeating series leaves out (deleted occurrences).
    u.addColumn(QStringLiteral("rcmytask"), QStringLiteral("exdates"),
                QStringLiteral("alter table rcmytask add [exdates] text"));

    const QString stamp = QStringLiteral("update usermsg set field1=? where id>0");
    if (v < 480) {
        u.docdefpsd();
        u.rctableUpdatetime();
        const QStringList cols = db.columns(QStringLiteral("daystyle"));
        if (!cols.isEmpty() && !cols.contains(QStringLiteral("indexnum"), Qt::CaseInsensitive)) {
            if (u.run(QStringLiteral("alter table daystyle add [indexnum] integer default 0")))
                u.run(QStringLiteral("update daystyle set indexnum=0"));
        }
        u.mytaskInserttime();
        u.addColumn(QStringLiteral("psdbox"), QStringLiteral("psdwordtow"),
                    QStringLiteral("alter table psdbox add [psdwordtow] varchar(255)"));
        // Gives one row per distinct placename. It runs before the delete below, so a place named
        // only by rows without a psdbox entry still enters the list.
        if (!u.hasTable(QStringLiteral("psdboxpls"))) {
            if (u.run(QStringLiteral("create table psdboxpls (plname varchar(255), indexnum integer default 0)")))
                u.run(QStringLiteral("insert into psdboxpls (plname,indexnum) select placename,0 from psdboxplace "
                                     "group by placename"));
        }
        u.run(QStringLiteral("delete from psdboxplace where psdboxid not in (select id from psdbox)"));
        u.run(stamp, {QLatin1String(DataVersion)});
    } else if (storedVersion != QLatin1String(DataVersion)) {
        // From 480 on only the stamp is left to do here. The comparison is on the text, so " 520"
        // is rewritten too and then passes the exact test in AccountIsUpToDate.
        u.run(stamp, {QLatin1String(DataVersion)});
    }

    // Once per file: the day lists' moments into the form their ranges read.
    if (db.scalar(QStringLiteral("pragma user_version")).toInt() < kMomentsNormalisedVersion &&
        NormaliseStoredMoments(db))
        db.exec(QStringLiteral("pragma user_version=%1").arg(kMomentsNormalisedVersion));

    // The letters of the contacts (resources/indexes.sql): every contact of
    // an account that had no such table is marked, its letters worked out
    // when the letter bar is first used.
    const bool initialsNew = !u.hasTable(QStringLiteral("userinitial"));
    // Runs after the columns its indexes need, and before the live db.hasTable test below, which
    // has to see the tables it creates.
    CreateAccountIndexes(db);
    if (initialsNew && db.hasTable(QStringLiteral("userinitialpending")))
        u.run(QStringLiteral("insert or ignore into userinitialpending (keyid) select keyid from userinfo where nodetype=2"));
    t.commit();
}

// A step added to UpgradeAccount without a new DataVersion needs a test here as well, as rowheld,
// folder, exdates, userinitial and the mark have; otherwise a file that lacks it is reported as
// done. A file of a newer version gives false too, so IsNewerDataVersion is needed to tell the
// cases apart.
bool AccountIsUpToDate(Database& db, const QString& storedVersion)
{
    return storedVersion == QLatin1String(DataVersion)
        && db.scalar(QStringLiteral("pragma user_version")).toInt() >= kMomentsNormalisedVersion
        && db.hasColumn(QStringLiteral("syncstate"), QStringLiteral("rowheld"))
        && db.hasColumn(QStringLiteral("syncstate"), QStringLiteral("folder"))
        && db.hasColumn(QStringLiteral("rcmytask"), QStringLiteral("exdates")) && db.hasTable(QStringLiteral("userinitial"))
        && !AccountMarkOf(db).isEmpty();
}

QString AccountMarkOf(Database& db)
{
    if (!db.columns(QStringLiteral("usermsg")).contains(QStringLiteral("accountmark"), Qt::CaseInsensitive)) return {};
    // Rows with null or '' are passed over, and the lowest id decides when several rows hold a
    // mark.
    return db.scalar(QStringLiteral("select accountmark from usermsg where ifnull(accountmark,'')<>'' order by id limit 1"))
        .toString()
        .trimmed();
}

// Must be kept in step with UpgradeAccount. syncstate_folders is left out because it takes the
// name syncstate within the run.
QStringList UpgradeCreatedTables()
{
    return {QStringLiteral("gtdnotemain"), QStringLiteral("gtdnote"),  QStringLiteral("moneylist"),
            QStringLiteral("moneyuser"),   QStringLiteral("moneytype"), QStringLiteral("taruser"),
            QStringLiteral("target"),      QStringLiteral("psdboxpls"), QStringLiteral("syncstate"),
            QStringLiteral("userinitial"), QStringLiteral("userinitialpending")};
}
