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
