/*
 * Puts rows into the open account's database with plain SQL, so a test can set up what the page is
 * to list without going through the program's own stores. The schedule, task, contact and reminder
 * helpers hand a column map to insert(), which builds the statement and returns the new id, or -1
 * when it fails; in-basket items go through exec() because the caller picks their key. Times pass
 * through at(), so they are stored in the database's own format. Db() must already be the test
 * account when a helper is called.
 */
#pragma once
// Rows of the tables the today page lists, written straight into the test
// account: schedule series and occurrences, contact reminders, contacts,
// tasks and in-basket items.
#include "core/DataModule.h"
#include "platform/DbTime.h"
#include "platform/RunSql.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

namespace TodayRows {

inline bool exec(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    return RunSql(q, sql, params);
}

// A failed statement and an empty result both give an invalid QVariant, so count() reports 0 for
// either.
inline QVariant value(const QString& sql, const QVariantList& params = {})
{
    SqlQuery q(&Db());
    if (!RunSql(q, sql, params) || q.eof()) return QVariant();
    return q.value(0);
}

inline int count(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toInt(); }

// Inserts a row of table with the columns and values; its id.
inline qint64 insert(const QString& table, const QVariantMap& values)
{
    QStringList columns, marks;
    QVariantList params;
    // Columns, marks and values grow in one pass, so the nth mark binds the nth value. The map
    // runs in key order: title and groupid become (groupid,title) values (?,?).
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        marks << "?";
        params << it.value();
    }
    // Names cannot be bound as parameters and are joined into the text, so table and column names
    // must be fixed words of the test.
    if (!exec("insert into " + table + " (" + columns.join(',') + ") values (" + marks.join(',') + ")", params))
        return -1;
    return Db().lastInsertId();
}

inline QVariant at(const QDateTime& t) { return DbTime::toDb(t); }

// A schedule series and its occurrences (start, end pairs); the occurrence ids.
inline QList<qint64> addSchedule(const QString& title, const QList<QPair<QDateTime, QDateTime>>& occurrences,
                                 bool allDay = false, int progress = 0, qint64* seriesId = nullptr)
{
    const qint64 series = insert("rcmytask", {{"rctitle", title}, {"progress", progress}});
    if (seriesId) *seriesId = series;
    QList<qint64> ids;
    // Occurrences point to their series by groupid and repeat its title and progress.
    for (const auto& o : occurrences)
        ids << insert("rctable", {{"rctitle", title}, {"startdate", at(o.first)}, {"enddate", at(o.second)},
                                  {"groupid", series}, {"isqtsj", allDay ? 1 : 0}, {"rwjindw", progress}});
    return ids;
}

inline qint64 addTask(const QString& title, const QDateTime& start, const QDateTime& due,
                      const QDateTime& done = QDateTime(), int progress = 0)
{
    // The status text knows two cases: progress 100 stores 已完成, and anything else, 50 included,
    // stores 未开始.
    return insert("mytask", {{"rctitle", title}, {"startdtime", at(start)}, {"enddtime", at(due)},
                             {"Achievetime", at(done)}, {"progress", progress}, {"parentid", 0}, {"nodeindex", 0},
                             {"nodelevel", 0}, {"txxxmsg", progress == 100 ? "已完成" : "未开始"}});
}

inline void addInBasketItem(qint64 key, const QString& text, const QDateTime& created)
{
    exec("insert into usernote (keyid,nodetitle,nodetype,isjm,createdate,updatedate,gqwtx) values (?,?,'2','2',?,?,0)",
         {key, text, at(created), at(created)});
}

// A contact; name stored plain (kzfield2 "2") unless enciphered is given.
inline qint64 addContact(const QString& name, const QVariantMap& more = {})
{
    QVariantMap v{{"uname", name}, {"kzfield2", "2"}, {"nodetype", 2}, {"nodeparentkey", 0}, {"nodelevel", 1}, {"nodeindex", 0}};
    // The caller's columns overwrite the defaults, so passing kzfield2 in more replaces the "2".
    for (auto it = more.cbegin(); it != more.cend(); ++it) v[it.key()] = it.value();
    return insert("userinfo", v);
}

inline qint64 addContactReminder(qint64 contactKey, const QString& title, const QDateTime& alarm)
{
    return insert("usertable", {{"title", title}, {"alarmtime", at(alarm)}, {"startdate", at(alarm)},
                                {"groupid", contactKey}});
}

} // namespace TodayRows
