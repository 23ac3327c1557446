#pragma once
// An account as a busy user's grows: count records of every kind (tasks,
// schedule items, in-basket items, goals, contacts, documents and diary
// entries, memos, account-book records, safe entries, sayings), with the
// labels, groups, delegates, dates and birthdays that the pages show and
// around today, so each page's first open finds its share. The rows go in
// with plain inserts, then through the program's own upgrade once (which
// derives what it keeps beside stored rows and makes the indexes), as an
// older account that this version opened.
//
// Generating 100 000 of each takes a while: the file is kept in a cache
// folder (QM_BENCH_CACHE, else bench-accounts/ beside the bench program, in
// the build folder) under a name that holds the count, today's date (the
// pages show rows around today) and a digest of the template and of this
// generator's version, so a changed schema or generator makes it anew.
// QM_BENCH_FRESH=1 makes it anew in any case. A count of 0 is the template
// as a new account has it (the pages' fixed cost).
//
// Every row's shape is a function of its number, so a yardstick knows which
// rows a page shows without asking the page (EveryKindLayout).
#include "core/AccountService.h"
#include "core/AccountState.h"
#include "core/AccountUpgrade.h"
#include "core/InstallSettings.h"
#include "core/LunarCalendar.h"
#include "core/TextCipher.h"
#include "core/TextRoutines.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/RunSql.h"
#include "platform/SqlQuery.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>

namespace bench {

// Bumped whenever the rows the generator writes change.
inline constexpr const char* kEveryKindVersion = "every-kind 1";

// Where a kind's rows are and which of them fall on a day: what the
// yardsticks need to read the rows a page shows.
struct EveryKindLayout {
    int count = 0;
    qint64 firstContact = 0; // keyid of contact 0; contacts follow in order

    // Contact i's birthday is day i * 366 / count of the leap year 2000, so
    // the contacts born on a run of days are a run of keys.
    static int dayOfYear(const QDate& d)
    {
        const int day = d.month() == 2 && d.day() == 29 ? 29 : d.day();
        return QDate(2000, 1, 1).daysTo(QDate(2000, d.month(), day));
    }
    static QDate birthdayOf(int i, int count) { return QDate(2000, 1, 1).addDays(qint64(i) * 366 / qMax(count, 1)); }
    // The first contact number whose birthday is on or after day of the year.
    int firstBornOnOrAfter(int day) const { return count ? int((qint64(day) * count + 365) / 366) : 0; }
    // Keys [from, to) of the contacts born on the days first..last (by
    // month and day; a run over the year's end gives its first part only,
    // the caller asks for the second).
    std::pair<qint64, qint64> contactsBornBetween(const QDate& first, const QDate& last) const
    {
        const int a = dayOfYear(first), b = dayOfYear(last);
        return {firstContact + firstBornOnOrAfter(a), firstContact + firstBornOnOrAfter(b + 1)};
    }
};

// The window the schedule view shows first: the 42 days from the Monday on
// or before the first of today's month.
inline QDate everyKindWindowStart(const QDate& today)
{
    const QDate first(today.year(), today.month(), 1);
    return first.addDays(1 - first.dayOfWeek());
}

namespace everykind {

inline QString moment(const QDate& d, int secs)
{
    return QDateTime(d, QTime(0, 0).addSecs(qBound(0, secs, 86399))).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

inline void run(SqlQuery& q, const QString& sql, const QVariantList& params = {})
{
    if (!RunSql(q, sql, params)) qFatal("bench: the generator's insert failed: %s", qPrintable(q.lastError()));
}

inline void fillTasks(Database& db, int count, const QDate& today)
{
    static const char* const status[] = {"进行中", "未开始", "正等待", "已推迟"};
    SqlQuery q(&db);
    QVector<qint64> ids;
    QVector<int> levels;
    ids.reserve(count);
    levels.reserve(count);
    for (int i = 0; i < count; ++i) {
        qint64 parent = 0;
        int level = 0;
        // Three in four go under one of the last fifty made, down to four levels.
        if (i > 0 && (i * 7919) % 4 != 0) {
            const int pick = i - 1 - (i * 31) % qMin(i, 50);
            if (levels[pick] < 3) {
                parent = ids[pick];
                level = levels[pick] + 1;
            }
        }
        const bool done = i % 5 == 0;
        // Due over a year and a half around today, one in fifty today.
        const QDate due = i % 50 == 7 ? today : today.addDays(i % 540 - 360);
        const int secs = 9 * 3600 + (i * 37) % 28800;
        run(q,
            QStringLiteral("insert into mytask (rctitle, parentid, nodelevel, nodeindex, progress, txxxmsg, enddtime, "
                           "startdtime, updatetime, inserttime, tasklevel, isalarm, existfile, remarck, activelevel, gzyxj, "
                           "Achievetime, gzhj, sytime, xqjl) values (?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?,?)"),
            {QStringLiteral("任务 %1 整理材料并准备周会的汇报").arg(i), parent, level, i % 7, done ? 100 : (i * 13) % 100,
             done ? QStringLiteral("已完成") : QString::fromUtf8(status[i % 4]), moment(due, secs),
             moment(due.addDays(-10), secs), moment(due.addDays(-20), secs), moment(due.addDays(-20), secs),
             i % 5 - 1, i % 9 == 0 ? 1 : 0, i % 3 ? QVariant() : QVariant(QStringLiteral("备注：先联系客户")), i % 3, -1,
             done ? QVariant(moment(due, secs + 600)) : QVariant(), QStringLiteral("环境%1").arg(i % 9),
             QStringLiteral("%1小时").arg(i % 5), QStringLiteral("精力%1").arg(i % 4)});
        const qint64 id = db.lastInsertId();
        ids << id;
        levels << level;
        if (i % 4 == 0) run(q, QStringLiteral("insert into tasklinkplace (taskid, placename) values (?, ?)"), {id, QStringLiteral("工作")});
        if (i % 10 == 0)
            run(q, QStringLiteral("insert into useraction (linkid, flag, titlemsg, createdate) values (?, 1, ?, ?)"),
                {id, QStringLiteral("委托 %1").arg(i), moment(due.addDays(-5), secs)});
    }
    run(q, QStringLiteral("insert into taskplaces (placesname, subplaces, indexnum) values (?, '', 0)"), {QStringLiteral("工作")});
}

// Schedule items: one in twenty in the 42 days the schedule view shows
// first, the others over two years before today and one after; a tenth
// all-day, one in twenty spanning days, one in five of a series of five;
// every third with a reminder that has fired.
inline void fillSchedule(Database& db, int count, const QDate& today)
{
    SqlQuery q(&db);
    QVector<int> styles;
    {
        SqlQuery s(&db);
        if (RunSql(s, QStringLiteral("select id from daystyle order by id")))
            for (; !s.eof(); s.next()) styles << s.toInt(QStringLiteral("id"));
    }
    const QDate window = everyKindWindowStart(today);
    for (int i = 0; i < count; ++i) {
        const QDate day = i % 20 == 0 ? window.addDays((i / 20) % 42) : today.addDays(i % 1095 - 730);
        int start = (7 + (i * 7) % 12) * 3600 + ((i / 3) % 4) * 900;
        QString from = moment(day, start), to = moment(day, start + 1800 + 900 * (i % 8));
        const bool allDay = i % 10 == 3;
        if (allDay) {
            from = moment(day, 0);
            to = moment(day.addDays(1), 0);
        } else if (i % 20 == 11) {
            to = moment(day.addDays(1 + i % 3), start);
        }
        const int series = i % 5 == 0 ? i / 5 + 1 : 0;
        const bool alarm = i % 3 == 0;
        run(q,
            QStringLiteral("insert into rctable (rctitle, remarkmsg, startdate, enddate, styletype, groupid, isalarm, "
                           "alarmdate, gqwtx, fjnum, rwjindw, tasklevel, activelevel, isgroup, isqtsj, updatetime) "
                           "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {QStringLiteral("日程 %1 与客户讨论方案").arg(i), QStringLiteral("备注 %1").arg(i), from, to,
             styles.isEmpty() ? -1 : styles[i % styles.size()], series, alarm ? 1 : 0,
             alarm ? QVariant(moment(day, start - 600)) : QVariant(), alarm && day <= today ? 1 : 0, i % 10 == 0 ? 1 : 0,
             (i % 5) * 25, i % 5 - 1, i % 3, series ? 1 : 0, allDay ? 1 : 0, moment(day.addDays(-3), start)});
    }
}

// In-basket items created over the last two years, newest today; a
// quarter with one of twelve labels.
inline void fillInBasket(Database& db, int count, const QDate& today)
{
    SqlQuery q(&db);
    for (int l = 0; l < 12; ++l)
        run(q, QStringLiteral("insert into noteplaces (placesname, subplaces, indexnum) values (?, '', ?)"),
            {QStringLiteral("标签%1").arg(l), l});
    const qint64 first = db.scalar(QStringLiteral("select coalesce(max(keyid), 0) from usernote")).toLongLong() + 1;
    const QDate from = today.addDays(-730);
    for (int i = 0; i < count; ++i) {
        const QDate day = from.addDays(qint64(i) * 731 / qMax(count, 1));
        const QString created = moment(day, 8 * 3600 + (i * 53) % 36000);
        const QString label = i % 4 == 0 ? QStringLiteral("标签%1").arg(i % 12) : QString();
        run(q,
            QStringLiteral("insert into usernote (keyid, nodetitle, nodetype, nodelevel, nodeparentkey, nodeindex, createdate, "
                           "updatedate, placenames, isjm, gqwtx) values (?, ?, '2', 1, 0, ?, ?, ?, ?, '2', 0)"),
            {first + i, QStringLiteral("收集的想法 %1：回头整理会议纪要并联系客户").arg(i), i, created, created, label});
        if (!label.isEmpty())
            run(q, QStringLiteral("insert into notelinkplace (noteid, placename) values (?, ?)"), {first + i, label});
    }
}

inline void fillGoals(Database& db, int count, const QDate& today)
{
    static const char* const states[] = {"未开始", "进行中", "正等待", "已推迟", "已完成"};
    static const char* const kinds[] = {"周目标", "月目标", "季度目标", "年度目标", "远期目标"};
    static const char* const grades[] = {"低", "普通", "高", "核心"};
    SqlQuery q(&db);
    QVector<qint64> ids;
    QVector<int> levels;
    for (int i = 0; i < count; ++i) {
        qint64 parent = 0;
        int level = 1;
        if (i > 0 && i % 5 != 0) {
            const int pick = i - 1 - (i * 17) % qMin(i, 40);
            if (levels[pick] < 4) {
                parent = ids[pick];
                level = levels[pick] + 1;
            }
        }
        const bool done = i % 5 == 2;
        const QDate start = today.addDays(i % 700 - 600);
        run(q,
            QStringLiteral("insert into target (pid, nodelevel, nodeindex, tagname, startdate, enddate, tagstate, tagjd, "
                           "taglx, tagjb, tagzj, overdate, insertdate, updatedate) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {parent, level, i % 9, QStringLiteral("目标 %1 提升团队的交付质量").arg(i), moment(start, 0),
             moment(start.addDays(90), 0), QString::fromUtf8(states[done ? 4 : i % 4]), done ? 100 : (i * 11) % 100,
             QString::fromUtf8(kinds[i % 5]), QString::fromUtf8(grades[i % 4]),
             i % 3 ? QString() : QStringLiteral("总结 %1").arg(i), done ? QVariant(moment(start.addDays(60), 43200)) : QVariant(),
             moment(start, 0), moment(start, 0)});
        ids << db.lastInsertId();
        levels << level;
    }
}

// Contacts in 40 groups (ten nested), one group holding the first 2 000;
// birthdays spread over the year by number (EveryKindLayout), a third kept
// in the lunar calendar, a quarter with a birthday reminder.
inline qint64 fillContacts(Database& db, int count, const QDate& today)
{
    static const char* const family = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗";
    static const char* const given = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平";
    const QString fam = QString::fromUtf8(family), giv = QString::fromUtf8(given);
    SqlQuery q(&db);
    QVector<qint64> groups;
    for (int g = 0; g < 40; ++g) {
        const qint64 parent = g >= 30 ? groups[g - 30] : 0;
        run(q, QStringLiteral("insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, kzfield2) "
                              "values (1, ?, ?, ?, ?, '2')"),
            {parent, parent ? 2 : 1, g, QStringLiteral("分组%1").arg(g)});
        groups << db.lastInsertId();
    }
    qint64 firstContact = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 parent = i < 2000 ? groups[3] : groups[(i * 7) % groups.size()];
        const QString name = QString(fam[i % fam.size()]) + giv[(i / 20) % giv.size()] + giv[(i / 400) % giv.size()];
        const QDate born = EveryKindLayout::birthdayOf(i, count);
        const QDate birth(1960 + (i % 10) * 4, born.month(), born.day()); // leap years: 29 February exists
        const bool lunar = i % 3 == 0;
        const bool remind = i % 4 == 1;
        QString monthDay;
        if (lunar) {
            QDate thisYear(today.year(), born.month(), born.day());
            if (!thisYear.isValid()) thisYear = QDate(today.year(), 2, 28);
            monthDay = QStringLiteral("%1-%2").arg(LunarMonth(thisYear), 2, 10, QLatin1Char('0')).arg(LunarDay(thisYear), 2, 10, QLatin1Char('0'));
        }
        run(q,
            QStringLiteral("insert into userinfo (nodetype, nodeparentkey, nodelevel, nodeindex, uname, kzfield1, kzfield2, "
                           "uxb, ulevel, umtel, uwtlp, uemail, uwkaddress, uzw, glrq, udtfmt, uhsr, srmd, srtxsj, uisalart, "
                           "ufz, text2, usf2, inserttime, updatetime) "
                           "values (2, ?, ?, ?, ?, ?, '2', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {parent, groups.indexOf(parent) >= 30 ? 3 : 2, i, name, PinyinInitials(name),
             i % 2 ? QStringLiteral("男") : QStringLiteral("女"), i % 5, QStringLiteral("139%1").arg(10000000 + i),
             QStringLiteral("010-6%1").arg(1000000 + i), QStringLiteral("c%1@example.com").arg(i),
             QStringLiteral("墨舟公司%1部").arg(i % 30), QStringLiteral("经理"), moment(birth, 0),
             lunar ? QStringLiteral("阴历") : QStringLiteral("阳历"), lunar ? QVariant(monthDay) : QVariant(),
             lunar ? QVariant(monthDay) : QVariant(), remind ? 0 : -1, remind ? 1 : 0, QStringLiteral("备注 %1").arg(i),
             QStringLiteral("北京"), QStringLiteral("北京市"), moment(today.addDays(-(i % 900)), 36000),
             moment(today.addDays(-(i % 300)), 36000)});
        if (i == 0) firstContact = db.lastInsertId();
    }
    return firstContact;
}

// Documents in 200 groups (fifty nested): two thirds references, one third
// diary entries over the last thousand days; titles enciphered as the
// editor stores them.
inline void fillDocuments(Database& db, int count, const QDate& today)
{
    SqlQuery q(&db);
    const QString insert = QStringLiteral(
        "insert into dydoc (id,title,createdate,updatedate,filemsg,nodelevel,parentid,indexnum,nodetype,bhdoc,bhpsd,"
        "docmode,tagid,tagpath) values (?,?,?,?,?,?,?,?,?,0,'',?,0,'')");
    qint64 next = db.scalar(QStringLiteral("select coalesce(max(id), 0) from dydoc")).toLongLong() + 1;
    QVector<qint64> groups;
    for (int g = 0; g < 200; ++g) {
        const qint64 parent = g >= 150 ? groups[g - 150] : 0;
        run(q, insert,
            {next, EncryptHex(QStringLiteral("分组%1").arg(g)), moment(today.addDays(-1000), 28800),
             moment(today.addDays(-1000), 28800), QByteArray(), parent ? 2 : 1, parent, g, QStringLiteral("1"), 0});
        groups << next++;
    }
    const QByteArray page("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\"></head>"
                          "<body><p>page</p></body></html>");
    for (int i = 0; i < count; ++i) {
        const bool diary = i % 3 == 0;
        const QDate day = today.addDays(-(i % 1000));
        const QString stamp = moment(day, 34200);
        const int g = i % 200;
        const QString title = diary ? QStringLiteral("%1-日记 %2").arg(day.day(), 2, 10, QLatin1Char('0')).arg(i)
                                    : QStringLiteral("参考资料 %1").arg(i);
        run(q, insert,
            {next++, EncryptHex(title), stamp, stamp, page, diary ? 1 : (g >= 150 ? 3 : 2), diary ? 0 : groups[g], i,
             QStringLiteral("2"), diary ? 1 : 0});
    }
}

inline void fillMemos(Database& db, int count, const QDate& today)
{
    SqlQuery q(&db);
    QVector<qint64> groups;
    for (int g = 0; g < 50; ++g) {
        const qint64 parent = g >= 40 ? groups[g - 40] : 0;
        run(q, QStringLiteral("insert into newnote (nodetype,nodeparentkey,nodelevel,nodeindex,nodetitle,createdate,updatedate) "
                              "values (1,?,?,?,?,?,?)"),
            {parent, parent ? 2 : 1, g, QStringLiteral("分组%1").arg(g), moment(today.addDays(-800), 28800),
             moment(today.addDays(-800), 28800)});
        groups << db.lastInsertId();
    }
    for (int i = 0; i < count; ++i) {
        const int g = i % 50;
        const QDate day = today.addDays(-(i % 730));
        run(q,
            QStringLiteral("insert into newnote (nodetype,nodeparentkey,nodelevel,nodeindex,nodetitle,remark,placenames,"
                           "createdate,updatedate,stime,etime,jgfz,istx,istimetx,gqwtx) "
                           "values (2,?,?,?,?,?,?,?,?,'08:00:00','18:00:00',0,0,0,0)"),
            {groups[g], g >= 40 ? 3 : 2, i, QStringLiteral("备忘录第%1条").arg(i), QStringLiteral("内容 %1，记得处理。").arg(i),
             QStringLiteral("标签%1 ").arg(i % 20), moment(day, 32400 + i % 3600), moment(day, 36000)});
    }
}

// Account-book records over the last year, one in ten an income.
inline void fillMoney(Database& db, int count, const QDate& today)
{
    static const char* const expense[] = {"汽油费", "工作餐", "房租", "水费", "电费", "衣服", "英语"};
    static const char* const income[] = {"工资", "奖金", "分红"};
    SqlQuery q(&db);
    for (int i = 0; i < count; ++i) {
        const bool in = i % 10 == 0;
        const double amount = double((i * 7919) % 100000) / 100.0;
        run(q, QStringLiteral("insert into moneylist (tagid,xmlx,xmname,szrq,remark,srje,zcje,jtcy) values (0,?,?,?,?,?,?,?)"),
            {in ? 0 : 1, QString::fromUtf8(in ? income[i % 3] : expense[i % 7]), moment(today.addDays(-(i % 365)), (i * 97) % 86400),
             QStringLiteral("说明 %1").arg(i), in ? amount : 0.0, in ? 0.0 : amount, i % 4 ? QString() : QStringLiteral("妈妈")});
    }
}

// Safe entries under four labels, two thirds under the first (网站, the
// one the safe lists when it opens); every field enciphered.
inline void fillSafe(Database& db, int count)
{
    static const char* const labels[] = {"网站", "邮箱", "银行", "其他"};
    SqlQuery q(&db);
    for (int l = 0; l < 4; ++l)
        run(q, QStringLiteral("insert into psdboxpls (plname,indexnum) values (?,?)"), {QString::fromUtf8(labels[l]), l});
    for (int i = 0; i < count; ++i) {
        const QString label = QString::fromUtf8(labels[i % 3 ? 0 : 1 + (i / 3) % 3]);
        run(q,
            QStringLiteral("insert into psdbox (boxtype,boxtitle,boxname,boxpsd1,boxpsd2,boxurl,boxremark,updatetime,psdwordtow) "
                           "values (?,?,?,?,?,?,?,'2024-06-01 10:00:00',?)"),
            {EncryptHex(label), EncryptHex(QStringLiteral("账号%1").arg(i)), EncryptHex(QStringLiteral("user%1").arg(i)),
             EncryptHex(QStringLiteral("pw%1").arg(i)), EncryptHex(QStringLiteral("pw%1").arg(i)),
             EncryptHex(QStringLiteral("www.site%1.com").arg(i)), EncryptHex(QStringLiteral("备注%1").arg(i)),
             EncryptHex(QStringLiteral("二号%1").arg(i))});
        run(q, QStringLiteral("insert into psdboxplace (psdboxid,placename,indexnum) values (?,?,0)"), {db.lastInsertId(), label});
    }
}

inline void fillSayings(Database& db, int count)
{
    SqlQuery q(&db);
    qint64 next = db.scalar(QStringLiteral("select coalesce(max(keyid), 0) from mz_mrmy")).toLongLong() + 1;
    QVector<qint64> groups;
    for (int g = 0; g < 50; ++g) {
        run(q, QStringLiteral("insert into mz_mrmy (keyid,nodetitle,nodelevel,nodeparentkey,nodetype,nodeindex) values (?,?,1,0,'1',?)"),
            {next, EncryptHex(QStringLiteral("分组%1").arg(g)), 1000 + g});
        groups << next++;
    }
    for (int i = 0; i < count; ++i)
        run(q, QStringLiteral("insert into mz_mrmy (keyid,nodetitle,nodelevel,nodeparentkey,nodetype,nodeindex) values (?,?,2,?,'2',?)"),
            {next++, EncryptHex(QStringLiteral("第%1条名言：业精于勤，荒于嬉。").arg(i)), groups[i % 50], i});
}

} // namespace everykind

// Fills an open account (made from the template) with count of every kind
// and passes it through the upgrade. The layout of what it wrote.
inline EveryKindLayout FillEveryKind(Database& db, int count, const QDate& today = Clock::today())
{
    EveryKindLayout layout;
    layout.count = count;
    if (count > 0) {
        Transaction t(db);
        everykind::fillTasks(db, count, today);
        everykind::fillSchedule(db, count, today);
        everykind::fillInBasket(db, count, today);
        everykind::fillGoals(db, count, today);
        layout.firstContact = everykind::fillContacts(db, count, today);
        everykind::fillDocuments(db, count, today);
        everykind::fillMemos(db, count, today);
        everykind::fillMoney(db, count, today);
        everykind::fillSafe(db, count);
        everykind::fillSayings(db, count);
        if (!t.commit()) qFatal("bench: the generated rows were not written: %s", qPrintable(db.lastError()));
    }
    // As an account an older version wrote: the upgrade runs over it once.
    db.exec(QStringLiteral("pragma user_version=0"));
    UpgradeAccount(db, QLatin1String(DataVersion));
    return layout;
}

// The layout of an account FillEveryKind filled (read from the file).
inline EveryKindLayout EveryKindLayoutOf(Database& db)
{
    EveryKindLayout layout;
    layout.count = db.scalar(QStringLiteral("select count(*) from mytask")).toInt();
    layout.firstContact =
        db.scalar(QStringLiteral("select min(keyid) from userinfo where nodetype=2")).toLongLong();
    return layout;
}

inline QString EveryKindCacheFolder()
{
    const QString env = qEnvironmentVariable("QM_BENCH_CACHE");
    const QString folder = env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/bench-accounts") : env;
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

// The cached account file with count of every kind, generated when it is
// missing. Call with QUILLMARCH_HOME set (the generator reads the
// installation's keys as the program does).
inline QString EveryKindAccount(int count)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QByteArray(kEveryKindVersion));
    h.addData(QByteArray(DataVersion));
    for (const char* resource : {":/db/template.lmz", ":/db/indexes.sql"}) {
        QFile f(QString::fromLatin1(resource));
        if (f.open(QIODevice::ReadOnly)) h.addData(f.readAll());
    }
    const QString today = Clock::today().toString(QStringLiteral("yyyyMMdd"));
    const QString stem = QStringLiteral("every-%1-").arg(count);
    const QString name = stem + today + QLatin1Char('-') + QString::fromLatin1(h.result().toHex().left(12)) +
                         QStringLiteral(".lmz");
    const QDir dir(EveryKindCacheFolder());
    const QString path = dir.filePath(name);
    if (QFileInfo::exists(path) && qEnvironmentVariableIntValue("QM_BENCH_FRESH") == 0) return path;
    // Older copies of this count go (one of each count is kept).
    for (const QString& old : dir.entryList({stem + QStringLiteral("*.lmz")}, QDir::Files)) QFile::remove(dir.filePath(old));
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QString why;
    if (!AccountService::createAccountFile(part, &why)) qFatal("bench: no account from the template: %s", qPrintable(why));
    {
        std::fprintf(stderr, "bench: generating an account with %d of every kind in %s\n", count, qPrintable(dir.path()));
        Database db;
        if (!db.open(part, DbPassword())) qFatal("bench: the new account does not open: %s", qPrintable(db.lastError()));
        FillEveryKind(db, count);
        db.close();
    }
    if (!QFile::rename(part, path)) qFatal("bench: the generated account could not be kept as %s", qPrintable(path));
    return path;
}

} // namespace bench
