#pragma once
// The yardsticks of the pages' first opens: the raw read, through the
// SQLite API (bench::stepAll) on the program's own keyed connection, of the
// rows each page shows when it opens, each row's numbers and texts kept in
// a small record where the page keeps them. A page's first open is goaled at
// twice its yardstick plus its fixed cost.
//
// Each is the plain read of those rows, never the page's own query: every
// range bounded on both sides in an index where the rows are found by one,
// every table read once as stored where all its rows are shown (no sort of
// whole rows: the order is the page's work), counts in one pass.
//
// Rows that the pages find by a month and day (birthdays) are read by their
// keys, as an index would find them: an account of bench/BenchEveryKind.h
// keeps the contacts of a run of days in a run of keys (its layout).
#include "bench/BenchCompare.h"
#include "bench/BenchEveryKind.h"
#include "platform/Clock.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace bench {

// A text column as a raw read keeps it.
inline QString columnText(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

// The first chars characters of a text column (all of it when negative).
inline QString columnTextPrefix(sqlite3_stmt* st, int column, int chars)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    const int bytes = sqlite3_column_bytes(st, column);
    return QString::fromUtf8(text, chars < 0 ? bytes : qMin(bytes, chars));
}

// ---------------------------------------------------------------- contacts by birthday

// The key ranges of the contacts born on the days first..last (by month and
// day), one range or two over the year's end.
inline std::vector<std::pair<qint64, qint64>> contactKeysBornBetween(const EveryKindLayout& layout, const QDate& first,
                                                                    const QDate& last)
{
    std::vector<std::pair<qint64, qint64>> out;
    if (layout.count <= 0 || !layout.firstContact) return out;
    if (first.daysTo(last) >= 365) {
        out.push_back({layout.firstContact, layout.firstContact + layout.count});
    } else if (EveryKindLayout::dayOfYear(last) < EveryKindLayout::dayOfYear(first)) {
        out.push_back(layout.contactsBornBetween(first, QDate(first.year(), 12, 31)));
        out.push_back(layout.contactsBornBetween(QDate(last.year(), 1, 1), last));
    } else {
        out.push_back(layout.contactsBornBetween(first, last));
    }
    return out;
}

// ---------------------------------------------------------------- today page

// The 今天 tab: today's occurrences, contact reminders and birthdays, tasks
// and in-basket items.
inline int readTodayRows(sqlite3* h, const EveryKindLayout& layout = {})
{
    const QDate today = Clock::today();
    const QString p = today.toString(QStringLiteral("yyyy-MM-dd")), q1 = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    // Those that start today, end today, or run through it (found among the
    // occurrences of more than a day).
    int n = stepAll(h,
                    "select rctitle,startdate,enddate,groupid,id,isqtsj,rwjindw from rctable where "
                    "(startdate>=?1 and startdate<?3) or (enddate>=?1 and enddate<?3) or "
                    "(enddate>=?3 and enddate<'9999-12-32' and substr(enddate,1,10)>substr(startdate,1,10) and "
                    "+startdate>'' and +startdate<?1)",
                    {p, p, q1});
    n += stepAll(h, "select title,alarmtime,groupid from usertable where alarmtime>=?1 and alarmtime<?2 order by id", {p, q1});
    for (const auto& [from, to] : contactKeysBornBetween(layout, today, today))
        n += stepAll(h, "select keyid,uname,udtfmt,kzfield2 from userinfo where keyid>=? and keyid<?", {from, to});
    // Each day index searched on its own: SQLite 3.15 (the SQLCipher of
    // Debian 12) makes "a=?1 or b=?1 or c=?1" over the three expression
    // indexes one IN over the last of them, and misses most of the rows.
    n += stepAll(h,
                 "select rctitle,startdtime,enddtime,id,Achievetime,progress from mytask where id in ("
                 "select id from mytask where substr(startdtime,1,10)=?1 union all "
                 "select id from mytask where substr(enddtime,1,10)=?1 union all "
                 "select id from mytask where substr(Achievetime,1,10)=?1)",
                 {p});
    n += stepAll(h,
                 "select nodetitle,isjm,createdate,keyid from usernote where substr(createdate,1,10)=?1 "
                 "order by createdate desc",
                 {p});
    return n;
}

// ---------------------------------------------------------------- in-basket

inline int readInBasketList(sqlite3* h)
{
    return stepAll(h, "select a.isjm,a.nodetype,a.keyid,a.nodetitle,a.createdate,a.updatedate,a.placenames "
                      "from usernote a");
}

// The list, the labels and the links of existing items counted by label
// in one pass.
inline int readInBasketPage(sqlite3* h)
{
    return readInBasketList(h) + stepAll(h, "select placesname,indexnum from noteplaces") +
           stepAll(h, "select placename,count(*) from notelinkplace where +noteid in (select keyid from usernote) "
                      "group by placename");
}

// ---------------------------------------------------------------- goals

inline int readGoalTree(sqlite3* h)
{
    return stepAll(h, "select id,pid,tagname,startdate,enddate,tagstate,tagjd,taglx,tagjb,tagzj,nodelevel,nodeindex,"
                      "overdate from target");
}

// ---------------------------------------------------------------- schedule view

// The window the view shows first: the 42 days around today's month, weeks
// beginning on Monday (the view's default).
struct ScheduleWindow {
    QDate first;
    QDate last;
};

inline ScheduleWindow scheduleWindowOfToday()
{
    const QDate first = everyKindWindowStart(Clock::today());
    return {first, first.addDays(41)};
}

inline int readScheduleWindow(sqlite3* h, const ScheduleWindow& w)
{
    return stepAll(h,
                   "select r.id,r.groupid,r.rctitle,r.startdate,r.enddate,r.isqtsj,r.styletype,r.isalarm,r.tasklevel,"
                   "r.activelevel,r.fjnum,r.rwjindw,r.isgroup from rctable r where "
                   "(r.startdate>=?1 and r.startdate<?2) or (r.enddate>=?1 and r.enddate<?2) or "
                   "(r.enddate>=?2 and r.enddate<'9999-12-32' and substr(r.enddate,1,10)>substr(r.startdate,1,10) and "
                   "+r.startdate<?1 and +r.startdate>'')",
                   {w.first.toString(Qt::ISODate), w.last.addDays(1).toString(Qt::ISODate)});
}

// The window's occurrences and the contact dates drawn in it (birthdays of
// contacts with a reminder, read by their keys) and its contact reminders.
inline int readSchedulePage(sqlite3* h, const ScheduleWindow& w, const EveryKindLayout& layout)
{
    int n = readScheduleWindow(h, w);
    for (const auto& [from, to] : contactKeysBornBetween(layout, w.first, w.last))
        n += stepAll(h,
                     "select keyid,uname,kzfield2,uemail,text1,glrq,srmd,udtfmt from userinfo where keyid>=? and keyid<? "
                     "and srtxsj>-1",
                     {from, to});
    n += stepAll(h,
                 "select u.id as rid,u.title,u.startdate,i.keyid,i.uname,i.kzfield2,i.uemail,i.text1 "
                 "from usertable u,userinfo i where u.groupid=i.keyid and u.startdate>=?1 and u.startdate<?2",
                 {w.first.toString(Qt::ISODate), w.last.addDays(1).toString(Qt::ISODate)});
    return n;
}

// ---------------------------------------------------------------- task view

// What a task record holds: its numbers and the texts the lists show.
struct RawTask {
    qint64 id = 0, parent = 0, index = 0, level = 0, progress = 0;
    QString subject, due, start, modified, status, environment, timeNeeded, energy, done, labels;
    int delegates = 0;
};

// The select the task store runs (the same columns, the same bound blanks),
// each row's numbers and the texts the store keeps (the subject, the day of
// the due and start times, the minute of the change time, the status and
// filter fields, the completion time) in a record, and the labels and
// delegate counts of the tasks.
inline void readTaskRows(sqlite3* h, std::vector<RawTask>& rows, QHash<qint64, size_t>& at)
{
    QString blanks;
    for (int c = 1; c <= 32; ++c) blanks += QChar(c);
    stepAll(h,
            "select id, rctitle, enddtime, startdtime, updatetime, tasklevel, progress, existfile, isalarm, "
            "case when remarck is null then 0 when unicode(remarck) > 32 then 1 "
            "when length(trim(remarck, ?)) > 0 then 1 else 0 end as hasnotes, "
            "activelevel, gzyxj, parentid, nodeindex, Achievetime, gzhj, sytime, xqjl, txxxmsg from mytask",
            {blanks}, [&](sqlite3_stmt* st) {
                RawTask t;
                t.id = sqlite3_column_int64(st, 0);
                t.subject = columnTextPrefix(st, 1, -1);
                t.due = columnTextPrefix(st, 2, 10);
                t.start = columnTextPrefix(st, 3, 10);
                t.modified = columnTextPrefix(st, 4, 16);
                t.level = sqlite3_column_int64(st, 5);
                t.progress = sqlite3_column_int64(st, 6);
                t.parent = sqlite3_column_int64(st, 12);
                t.index = sqlite3_column_int64(st, 13);
                t.done = columnTextPrefix(st, 14, -1);
                t.environment = columnTextPrefix(st, 15, -1);
                t.timeNeeded = columnTextPrefix(st, 16, -1);
                t.energy = columnTextPrefix(st, 17, -1);
                t.status = columnTextPrefix(st, 18, -1);
                at.insert(t.id, rows.size());
                rows.push_back(std::move(t));
            });
    stepAll(h, "select taskid, placename from tasklinkplace", {}, [&](sqlite3_stmt* st) {
        if (auto it = at.constFind(sqlite3_column_int64(st, 0)); it != at.cend())
            rows[*it].labels += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) + ' ';
    });
    stepAll(h, "select linkid, count(*) from useraction where flag=1 group by linkid", {}, [&](sqlite3_stmt* st) {
        if (auto it = at.constFind(sqlite3_column_int64(st, 0)); it != at.cend())
            rows[*it].delegates = sqlite3_column_int(st, 1);
    });
}

// The yardstick of the task store's reader.
inline size_t readTasks(sqlite3* h)
{
    std::vector<RawTask> rows;
    QHash<qint64, size_t> at;
    readTaskRows(h, rows, at);
    return rows.size();
}

// The yardstick of the task view: the same rows, then each task linked under
// its parent with the siblings in their order (what the least model of the
// tree must build).
inline size_t readTaskTree(sqlite3* h)
{
    std::vector<RawTask> rows;
    QHash<qint64, size_t> at;
    readTaskRows(h, rows, at);
    QHash<qint64, std::vector<size_t>> children;
    for (size_t i = 0; i < rows.size(); ++i) children[at.contains(rows[i].parent) ? rows[i].parent : 0].push_back(i);
    for (auto& list : children)
        std::sort(list.begin(), list.end(), [&](size_t a, size_t b) {
            return rows[a].index != rows[b].index ? rows[a].index < rows[b].index : rows[a].id < rows[b].id;
        });
    return rows.size() + size_t(children.size());
}

// ---------------------------------------------------------------- contacts page

struct RawContactNode {
    qint64 keyid = 0, parent = 0, level = 0, type = 0, index = 0;
    QString kz, email, name, unit, mobile, sex, office, home, importance;
};

// The contact tree's select, each row's numbers and texts kept in a record.
inline size_t readContactTree(sqlite3* h)
{
    std::vector<RawContactNode> rows;
    stepAll(h,
            "select kzfield2,keyid,nodeparentkey,nodelevel,nodetype,nodeindex,uemail,uname,uwkaddress,umtel,"
            "uxb,uwtlp,uhtlp,ulevel from userinfo order by nodelevel,nodeindex",
            {}, [&](sqlite3_stmt* st) {
                RawContactNode n;
                n.kz = columnText(st, 0);
                n.keyid = sqlite3_column_int64(st, 1);
                n.parent = sqlite3_column_int64(st, 2);
                n.level = sqlite3_column_int64(st, 3);
                n.type = sqlite3_column_int64(st, 4);
                n.index = sqlite3_column_int64(st, 5);
                n.email = columnText(st, 6);
                n.name = columnText(st, 7);
                n.unit = columnText(st, 8);
                n.mobile = columnText(st, 9);
                n.sex = columnText(st, 10);
                n.office = columnText(st, 11);
                n.home = columnText(st, 12);
                n.importance = columnText(st, 13);
                rows.push_back(std::move(n));
            });
    return rows.size();
}

// ---------------------------------------------------------------- documents page

struct RawDocumentRow {
    qint64 id = 0, level = 0, parent = 0, flag = 0, mode = 0;
    QString title, created, updated, type, marker;
};

inline void keepDocumentRow(sqlite3_stmt* st, std::vector<RawDocumentRow>& rows)
{
    RawDocumentRow r;
    r.flag = sqlite3_column_int64(st, 0);
    r.marker = columnText(st, 1);
    r.id = sqlite3_column_int64(st, 2);
    r.level = sqlite3_column_int64(st, 3);
    r.title = columnText(st, 4);
    r.parent = sqlite3_column_int64(st, 5);
    r.created = columnText(st, 6);
    r.updated = columnText(st, 7);
    r.type = columnText(st, 8);
    r.mode = sqlite3_column_int64(st, 9);
    rows.push_back(std::move(r));
}

// Both trees (references, diary) and this month's calendar list.
inline size_t readDocumentsPage(sqlite3* h)
{
    std::vector<RawDocumentRow> rows;
    auto keep = [&rows](sqlite3_stmt* st) { keepDocumentRow(st, rows); };
    stepAll(h,
            "select bhdoc,bhpsd,id,nodelevel,title,parentid,createdate,updatedate,nodetype,docmode,indexnum from dydoc "
            "where docmode=0 or docmode=1 or docmode=2 or docmode=3",
            {}, keep);
    stepAll(h,
            "select bhdoc,bhpsd,id,nodelevel,title,parentid,createdate,updatedate,nodetype,docmode from dydoc "
            "where nodetype='2' and substr(createdate,1,7)=?",
            {Clock::today().toString(QStringLiteral("yyyy-MM"))}, keep);
    return rows.size();
}

// ---------------------------------------------------------------- memo page

struct RawMemoNode {
    qint64 key = 0, parent = 0, level = 0, type = 0;
    QString title, created, updated;
};

inline size_t readMemoTree(sqlite3* h)
{
    std::vector<RawMemoNode> rows;
    stepAll(h,
            "select keyid,nodetitle,nodeparentkey,nodelevel,createdate,updatedate,nodetype,nodeindex from newnote",
            {}, [&](sqlite3_stmt* st) {
                RawMemoNode n;
                n.key = sqlite3_column_int64(st, 0);
                n.title = columnText(st, 1);
                n.parent = sqlite3_column_int64(st, 2);
                n.level = sqlite3_column_int64(st, 3);
                n.created = columnText(st, 4);
                n.updated = columnText(st, 5);
                n.type = sqlite3_column_int64(st, 6);
                rows.push_back(std::move(n));
            });
    return rows.size();
}

// ---------------------------------------------------------------- sayings page, safe, account book

struct RawSayingsRow {
    qint64 key = 0, parent = 0, level = 0;
    QString title, type;
};

// Both trees of the sayings page.
inline size_t readSayingsTrees(sqlite3* h)
{
    std::vector<RawSayingsRow> rows;
    auto take = [&](sqlite3_stmt* st) {
        RawSayingsRow r;
        r.key = sqlite3_column_int64(st, 0);
        r.title = columnText(st, 1);
        r.parent = sqlite3_column_int64(st, 2);
        r.level = sqlite3_column_int64(st, 3);
        r.type = columnText(st, 4);
        rows.push_back(std::move(r));
    };
    stepAll(h, "select keyid,nodetitle,nodeparentkey,nodelevel,nodetype from mz_mrmy", {}, take);
    stepAll(h, "select keyid,nodetitle,nodeparentkey,nodelevel,nodetype,createdate,updatedate from quillmarchinfo", {}, take);
    return rows.size();
}

struct RawSafeRow {
    qint64 id = 0;
    QString title, user, password, url, remark, updated, second;
};

// The entries of the label the safe lists when it opens (网站).
inline size_t readSafeEntries(sqlite3* h)
{
    std::vector<RawSafeRow> rows;
    stepAll(h,
            "select psdbox.id,boxtitle,boxname,boxpsd1,boxurl,boxremark,updatetime,psdwordtow from psdbox "
            "join psdboxplace on psdbox.id=psdboxplace.psdboxid where placename=?",
            {QStringLiteral("网站")}, [&](sqlite3_stmt* st) {
                RawSafeRow r;
                r.id = sqlite3_column_int64(st, 0);
                r.title = columnText(st, 1);
                r.user = columnText(st, 2);
                r.password = columnText(st, 3);
                r.url = columnText(st, 4);
                r.remark = columnText(st, 5);
                r.updated = columnText(st, 6);
                r.second = columnText(st, 7);
                rows.push_back(std::move(r));
            });
    return rows.size();
}

// The account book's records of the last 30 days (its first period).
inline int readMoneyRecords(sqlite3* h)
{
    const QDate today = Clock::today();
    return stepAll(h,
                   "select id,xmlx,xmname,szrq,remark,srje,zcje,jtcy from moneylist "
                   "where substr(szrq,1,10) between ? and ?",
                   {today.addDays(-29).toString(QStringLiteral("yyyy-MM-dd")), today.toString(QStringLiteral("yyyy-MM-dd"))});
}

} // namespace bench
