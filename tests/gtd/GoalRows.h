#pragma once
// Goal rows written straight into the test account, as older data or
// another window left them.
#include "GtdRows.h"

namespace GoalRows {

inline void addGoal(qint64 id, qint64 pid, const QString& name, int nodeindex, int nodelevel, int tagjd = 0,
                    const QString& state = QStringLiteral("未开始"))
{
    GtdRows::exec("insert into target (id,pid,tagname,nodeindex,nodelevel,tagjd,tagstate,taglx,tagjb) values (?,?,?,?,?,?,?,?,?)",
                  {id, pid, name, nodeindex, nodelevel, tagjd, state, QStringLiteral("周目标"), QStringLiteral("普通")});
}

// A goal on the dream board (imgchk set) with a stored picture of type
// imgtype (none when picture is empty) and an end date (none when invalid).
inline void addDreamGoal(qint64 id, const QString& name, const QByteArray& picture = {},
                         const QString& imgtype = QStringLiteral("png"), const QDateTime& enddate = {}, int tagjd = 0)
{
    GtdRows::exec("insert into target (id,pid,tagname,nodeindex,nodelevel,tagjd,tagstate,taglx,tagjb,imgchk,tagimg,imgtype,"
                  "enddate) values (?,0,?,?,0,?,?,?,?,1,?,?,?)",
                  {id, name, int(id), tagjd, tagjd >= 100 ? QStringLiteral("已完成") : QStringLiteral("进行中"),
                   QStringLiteral("周目标"), QStringLiteral("普通"), picture.isEmpty() ? QVariant() : QVariant(picture),
                   picture.isEmpty() ? QVariant() : QVariant(imgtype), DbTime::toDb(enddate)});
}

inline QVariant goalValue(qint64 id, const QString& column)
{
    // The column name is a fixed text of the test.
    return GtdRows::value("select " + column + " from target where id=?", {id});
}

inline void addTask(qint64 id, const QString& title, qint64 tagid = 0, const QString& tagpath = QString())
{
    GtdRows::exec("insert into mytask (id,rctitle,progress,tagid,tagpath,nodeindex,nodelevel,parentid) values (?,?,0,?,?,0,0,0)",
                  {id, title, tagid, tagpath});
}

} // namespace GoalRows
